/*
 * Reads the document's chip while asking the service whether the document is already registered,
 * two answers that may come in either order. Load starts the read, then sends the check;
 * `showChipData` opens the review screen only once both are in, and a chip result that comes first
 * waits in `chipBeforeExistence_`. A read without data makes the retry button usable again, and a
 * retry while NFC is unavailable locks further tries behind a countdown. Answers are handled on
 * the main queue and hold the screen weakly, so they are dropped once it has closed.
 */
#include "KORVANE_PELLIX/registration/capture/NFCStep2ViewController.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/CheckInternet.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/registration/capture/ChipRoadLook.h"
#include "KORVANE_PELLIX/registration/capture/NFCStep1ViewController.h"
#include "KORVANE_PELLIX/registration/capture/RegisterViewController.h"
#include "KORVANE_PELLIX/registration/entry/CitizenDetailViewController.h"
#include "KORVANE_PELLIX/registration/service/IdentityCreate.h"
#include "KORVANE_PELLIX/registration/service/IdentityUpdate.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/CounterProgressBar.h"
#include "KORVANE_PELLIX/ui/infrastructure/HRToastConfig.h"
#include "KORVANE_PELLIX/ui/infrastructure/StyledAlerts.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITextView.h"

namespace {

constexpr int kRetryLock = 10;
constexpr char kSource[] = "KORVANE_PELLIX/registration/service/IdentityCreate scanNFC";

}  // namespace

void NFCStep2ViewController::loadView() { loadInterfaceFile(*this, "NFCStep2ViewController"); }

void NFCStep2ViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  setupView();
  // Comes after `setupView`, because both write the retry button's text and state. The existence
  // check below is sent even when the read could not start, as `startChipReading` then simply
  // returns.
  startChipReading();
  Navexv2::shared()->checkExist(selfController(), std::nullopt, Navexv2::shared()->cardNumber(),
                                Completion<std::optional<Data>>("NFCStep2ViewController.checkExist",
                                                                [weak = weakSelf(this)](std::optional<Data> body) {
                                                                  if (auto screen = weak.lock())
                                                                    screen->handleCheckExistReply(std::move(body));
                                                                }));
}

void NFCStep2ViewController::setupView() {
  auto navex = Navexv2::shared();
  const bool passport = navex->isPassport();
  if (auto picture = img_nfc.lock()) picture->setImage(UIImage::named(passport ? "nfc-passport" : "nfc_citizen"));
  if (auto note = tv_notifi.lock()) {
    NSParagraphStyle centred;
    centred.alignment = NSTextAlignment::center;
    note->setAttributedText(NSAttributedString(localizedText("text.register.chip.nfc.change.notifi"),
                                               {{NSAttributedStringKeys::font, appFont(AppFontKind::regular, 14)},
                                                {NSAttributedStringKeys::foregroundColor, enableTextColor()},
                                                {NSAttributedStringKeys::paragraphStyle, centred}}));
    note->setEditable(false);
    note->setBounces(false);
    note->setTextAlignment(NSTextAlignment::center);
    note->setTextColor(enableTextColor());
  }
  if (auto change = btn_changeMethod.lock()) {
    change->label->setText(localizedText("text.register.chip.nfc.change.method"));
    change->isContinue = false;
    if (auto image = UIImage::named("refresh-enabled")) change->right_image_enable = image;
    if (auto image = UIImage::named("refresh-disabled")) change->right_image_disable = image;
    change->setupView();
    // The other method opens capture for a citizen card only, see `changeToPhotoMethod`, so a
    // passport is not offered it.
    change->setHidden(passport);
  }
  if (auto container = navigationController()) container->setNavigationBarHidden(false, /*animated=*/false);
  if (auto bar = nav.lock()) styleRegistrationBar(*bar, navex->navigationTitle());
  if (auto label = lbl1.lock()) {
    label->setTextColor(enableTextColor());
    label->setNumberOfLines(0);
    label->setTextAlignment(NSTextAlignment::center);
    label->setLineBreakMode(NSLineBreakMode::byWordWrapping);
    label->setFont(appFont(AppFontKind::medium, 14));
    label->setText(localizedText("text.method.biometric.read.id.card_detail"));
  }
  if (auto reload = reloadButton.lock()) {
    reload->label->setText(localizedText("text.button.retry"));
    reload->imgResend->setHidden(false);
    reload->setEnabled(true);
  }
}

// Undoes the busy look that `startChipReading` queues, both the text and the disabled state. A
// read that ends without data has to come through here, or the button would stay disabled and no
// retry would be possible.
void NFCStep2ViewController::showIdle() {
  auto reload = reloadButton.lock();
  if (!reload) return;
  reload->label->setText(localizedText("text.button.retry"));
  reload->setEnabled(true);
}

void NFCStep2ViewController::startChipReading() {
  if (!CheckInternet::isConnected()) {
    showNoInternet(*this);
    return showIdle();
  }
  auto navex = Navexv2::shared();
  // Three outcomes: true reads through `IdentityUpdate`, false through `IdentityCreate`, and no
  // value starts nothing and leaves the button as it is.
  auto known = navex->isExistCard();
  if (!known) return;
  // The new-identity road needs its subject: without one nothing would answer and the screen
  // would stay busy for good, so it says so and stays idle.
  if (!*known && !IdentityCreate::shared()->subjectCreate()) {
    log(std::string(kSource) + " scannfc failed: phoneSubject is empty", LogLevel::error);
    return showIdle();
  }
  // Queued before the read, so the busy look always comes before the read's own answer.
  DispatchQueue::main().async([weak = weakSelf(this)] {
    auto screen = weak.lock();
    if (!screen) return;
    if (auto reload = screen->reloadButton.lock()) {
      reload->setEnabled(false);
      reload->label->setText(localizedText("register.navex.v2.nfc2.button.reload.process"));
    }
  });
  // Whichever queue the reader answers on, the result is moved into a block on the main queue,
  // since `showChipData` touches views and the waiting state.
  Completion<std::optional<NFCInfo>> done("NFCStep2ViewController.scanNFC",
                                          [weak = weakSelf(this)](std::optional<NFCInfo> info) {
                                            DispatchQueue::main().async([weak, info = std::move(info)] {
                                              if (auto screen = weak.lock()) screen->showChipData(info);
                                            });
                                          });
  if (*known)
    IdentityUpdate::shared()->scanNFC(std::move(done));
  else
    IdentityCreate::shared()->scanNFC(std::move(done));
}

// Can run twice for one read: first from the reader, and again from `handleCheckExistReply` if the
// result had to wait for the existence check.
void NFCStep2ViewController::showChipData(std::optional<NFCInfo> info) {
  // A read without data does not wait for the existence check; the button is freed at once.
  if (!info) return showIdle();
  // The button keeps its busy look while the result waits, so a second read cannot be started from
  // it in the meantime.
  if (!existenceSettled_) {
    chipBeforeExistence_ = std::move(info);
    return;
  }
  auto review = UIViewController::make<CitizenDetailViewController>();
  review->result = std::move(info);
  // Read only after the check has settled, so it carries the service's answer, or the earlier
  // value of the flag if the check brought none.
  review->isUsernameExist = isExistCardInRSSP;
  unwindThenPresent(selfController(), 1, review);
}

void NFCStep2ViewController::tapTryAgain(UIButton&) { retryReading(); }

void NFCStep2ViewController::retryReading() {
  const auto message = localizedText("register.navex.v2.nfc.notAvailable");
  // During a lock a tap only repeats the message. Without this test each tap could schedule
  // another timer on the same counter, which would then run down faster.
  if (isRunningCounter) return makeToast(*view(), message, HRToastConfig{});
  // Availability is asked only outside a lock, so NFC that becomes available during the countdown
  // takes effect on the first tap after it.
  if (Navexv2::shared()->isAvailabelNFC()) return startChipReading();
  makeToast(*view(), message, HRToastConfig{});
  // Set here and not left to the first tick, which comes a second later; a tap in between would
  // otherwise start a second timer.
  isRunningCounter = true;
  showCountdown();
  timer = Timer::scheduledTimer(1.0, /*repeats=*/true, weakTimerBlock(weakSelf(this), &NFCStep2ViewController::update));
}

void NFCStep2ViewController::update() { countdownTick(); }

void NFCStep2ViewController::showCountdown() {
  auto reload = reloadButton.lock();
  if (!reload) return;
  reload->progressBar->setHidden(false);
  reload->numberDelay->setHidden(false);
  reload->imgResend->setHidden(true);
}

void NFCStep2ViewController::hideCountdown() {
  auto reload = reloadButton.lock();
  if (!reload) return;
  reload->progressBar->setHidden(true);
  reload->numberDelay->setHidden(true);
  reload->imgResend->setHidden(false);
}

// Runs once a second during a lock. From 10 the first tick shows 9 and the tenth shows 0; the
// eleventh finds the counter at 0 and ends the lock, so a full lock lasts about eleven seconds.
void NFCStep2ViewController::countdownTick() {
  auto reload = reloadButton.lock();
  if (counter >= 1) {
    --counter;
    isRunningCounter = true;
    // Only the drawing depends on the button; the counter falls without it too, so the lock still
    // ends.
    if (reload) {
      reload->numberDelay->setText(std::to_string(counter));
      reload->progressBar->createCircularPath();
      reload->progressBar->progressAnimation(std::nullopt, 1.0);
    }
    return;
  }
  if (reload) {
    reload->numberDelay->setHidden(true);
    reload->progressBar->setHidden(true);
  }
  isRunningCounter = false;
  // The repeating timer has to stop before the counter is refilled for the next lock. If it kept
  // running, its next tick would find 10 and begin a new lock unasked.
  timer.invalidate();
  counter = kRetryLock;
  hideCountdown();
}

void NFCStep2ViewController::backItemTap(UIBarButtonItem&) { confirmLeavingChipRoad(*this); }

void NFCStep2ViewController::changeToOCRScan(UIButton&) { confirmChangeMethod(); }

void NFCStep2ViewController::confirmChangeMethod() {
  DispatchQueue::main().async([weak = weakSelf(this)] {
    auto screen = weak.lock();
    if (!screen) return;
    showConfirmAlert(
        *screen, "", localizedText("text.register.chip.nfc.change.message"),
        [weak] {
          // Needs the live screen, because the change of method starts from its presenter; if the
          // screen has gone, OK does nothing.
          if (auto shown = weak.lock()) shown->changeToPhotoMethod();
        },
        [] {});
  });
}

void NFCStep2ViewController::changeToPhotoMethod() {
  auto navex = Navexv2::shared();
  navex->setIsCannotNFC(true);
  navex->reset();
  // Taken before `dismiss`, since a dismissed screen no longer has a presenter. If the presenter
  // is some other kind of screen the cast gives null, and the road closes without opening the
  // photo capture.
  auto choice = std::weak_ptr<RegisterViewController>(
      std::dynamic_pointer_cast<RegisterViewController>(presentingViewController()));
  // The capture opens from the completion, when this screen is off the presenter and the presenter
  // is free to present again.
  dismiss(/*animated=*/false, [choice] {
    if (auto screen = choice.lock()) screen->openPhotoRegistration(OCRType::CITIZEN_CARD);
  });
}

// Settles the existence check whatever the reply. No body, a body that is not JSON and a reply
// with an error all leave the flags as they were, yet still release a waiting chip result, which
// would otherwise never be shown.
void NFCStep2ViewController::handleCheckExistReply(std::optional<Data> body) {
  DispatchQueue::main().async([weak = weakSelf(this), body = std::move(body)] {
    auto screen = weak.lock();
    if (!screen) return;
    if (body) {
      // With exceptions off, bad input comes back as a discarded value, which must be tested
      // before any field is read.
      auto reply = JSON::parse(body->begin(), body->end(), nullptr, /*allow_exceptions=*/false);
      if (reply.is_discarded()) {
        log("checkExist: the reply is not JSON", LogLevel::error);
      } else if (reply.is_object() && integerField(reply, "error").value_or(0) == 0) {
        const bool exist = boolField(reply, "exist").value_or(false);
        IdentityUpdate::shared()->setRsspCCCDIsExist(exist);
        screen->isExistCardInRSSP = exist;
      }
    }
    // Must be set before the waiting result is passed on, or `showChipData` would put it straight
    // back to wait.
    screen->existenceSettled_ = true;
    if (auto chip = std::move(screen->chipBeforeExistence_)) {
      // Moving from an optional leaves it holding a moved-from value, not empty, so it is cleared
      // by hand.
      screen->chipBeforeExistence_.reset();
      screen->showChipData(std::move(chip));
    }
  });
}

// This and the two session callbacks below only write to the log; the chip's data reaches the
// screen through the completion given to `scanNFC`.
void NFCStep2ViewController::tagReaderSessionDidBecomeActive(NFCTagReaderSession& session) {
  log("NFCTag DidBecomeActive: " + session.description(), LogLevel::info);
}

void NFCStep2ViewController::tagReaderSessionDidInvalidateWithError(NFCTagReaderSession& session,
                                                                    const NSError& error) {
  log("NFCTag " + session.description() + " \n didInvalidateWithError: " + error.localizedDescription, LogLevel::error);
}

void NFCStep2ViewController::tagReaderSessionDidDetect(NFCTagReaderSession& session, const std::vector<NFCTag>& tags) {
  std::string list = "[";
  // The separator goes before each tag but the first: two tags A and B give "[A, B]", and no tags
  // give "[]".
  for (size_t i = 0; i < tags.size(); ++i) list += (i ? ", " : "") + tags[i].description();
  log("NFCTAG " + session.description() + " \n didDetect: " + list + "]", LogLevel::info);
}
