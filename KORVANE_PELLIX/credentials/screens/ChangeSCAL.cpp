/*
 * Fills the rows from the presenter's inputs, then drives a two-step exchange with the service.
 * changeScalRequest reads level and count back from the rows; the reply's handler stores the
 * response id and passes the challenge on to be signed, and changeScalResponse follows after a
 * delay. The id, signature and code live in members, so the second step can be repeated alone
 * after a session renewal. Both reply handlers sort codes alike: 0 goes on, 3208 to 3210 renew the
 * session, 3211 to 3213 reset the activation, and other codes end in a toast.
 */
#include "KORVANE_PELLIX/credentials/screens/ChangeSCAL.h"

#include "KORVANE_PELLIX/applock/IdentityLock.h"
#include "KORVANE_PELLIX/applock/LockScreenOpeners.h"
#include "KORVANE_PELLIX/applock/LogAppWindow.h"
#include "KORVANE_PELLIX/applock/OperationKeys.h"
#include "KORVANE_PELLIX/applock/ReauthenticationGate.h"
#include "KORVANE_PELLIX/applock/SignOffButtons.h"
#include "KORVANE_PELLIX/core/DataHelpers.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/credentials/screens/ServiceReplies.h"
#include "KORVANE_PELLIX/credentials/service/CertificateHelper.h"
#include "KORVANE_PELLIX/crypto/VexaAuthData.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/shell/ResultController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/CheckButtons.h"
#include "KORVANE_PELLIX/ui/styled/StackViews.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIStackView.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace {

// Seconds between signing the challenge and sending the response.
constexpr double kResponseDelay = 1.0;
// Seconds the spinner stays up between a successful response and the outcome screen.
constexpr double kOutcomeDelay = 0.5;

// Both bounds belong to the range: 3208, 3209 and 3210 lead to a renewal and a repeat of the step
// that was refused, while 3211 already falls to the next test.
bool refusesTheSession(int64_t code) { return code >= 3208 && code <= 3210; }
bool endsTheActivation(int64_t code) { return code >= 3211 && code <= 3213; }

// The visible check image is the only record of a choice. A row that no longer exists counts as
// not chosen.
bool chosen(const std::shared_ptr<button_checked>& row) { return row && !row->imageCheck->isHidden(); }

// A missing row and a label without text both give an empty string, so callers cannot tell the two
// apart.
std::string labelText(const std::shared_ptr<button_checked>& row) {
  return row ? row->label->text().value_or("") : std::string();
}

void setLabel(const std::weak_ptr<button_checked>& row, const std::string& text) {
  if (auto shown = row.lock()) shown->label->setText(text);
}

/// The reply's object; nothing for a body that is no JSON object, which this screen leaves
/// unanswered.
std::optional<JSON> replyDictionary(const Data& data) {
  // Fragments are allowed, so a bare value such as 3 decodes without error; the object test after
  // it is what turns such a body away.
  auto decoded = JSONSerialization::jsonObject(data, JSONReadingOptions::fragmentsAllowed);
  if (!decoded || !decoded->is_object()) return std::nullopt;
  return decoded;
}

}  // namespace

void ChangeSCAL::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void ChangeSCAL::viewDidLoad() {
  UIViewController::viewDidLoad();
  logAppWindow();
  // Hidden first and shown again below only for a count outside the standard ones. The stack
  // clean-up further down relies on this flag.
  if (auto extra = btn_sign_5.lock()) extra->setHidden(true);

  // The level labels are data as well as display: chosenLevel hands their text to the request and
  // presentOutcome parses it as a number, so they must stay plain digits.
  setLabel(btn_scal_1, "1");
  setLabel(btn_scal_2, "2");
  setLabel(btn_sign_1, "1");
  setLabel(btn_sign_10, "10");
  setLabel(btn_sign_100, "100");
  setLabel(btn_sign_1000, "1,000");
  setLabel(btn_sign_10000, "10,000");
  setLabel(btn_checked_unlimited, localizedText("label.certificate.total.unlimited"));
  if (auto band = label_SCA.lock()) band->setText(localizedText("certificate.info.scal"));
  if (auto band = label_multisign.lock()) band->setText(localizedText("certificate.info.multisign"));
  if (auto item = navItem.lock()) item->setTitle(localizedText("label.certificate.manage.change.scal"));

  auto one = btn_scal_1.lock();
  auto two = btn_scal_2.lock();
  // An empty scal_default equals neither entry, so both check images then stay as the interface
  // file left them and sendChangeRequest later refuses to send. With 2, the first row loses its
  // check and the second gets it.
  if (scal_default == arrayScal[1]) {
    if (one) one->imageCheck->setHidden(true);
    if (two) two->imageCheck->setHidden(false);
  } else if (scal_default == arrayScal[0]) {
    if (one) one->imageCheck->setHidden(false);
    if (two) two->imageCheck->setHidden(true);
  }

  // Pairs each count, spelled as the service writes it, with its row. The keys must cover the
  // entries of arrayMutilSign: a count found there but absent here would pass the test below and
  // choose no row.
  const std::pair<const char*, std::weak_ptr<button_checked>> standard[] = {
      {"1", btn_sign_1},       {"10", btn_sign_10},       {"100", btn_sign_100},
      {"1000", btn_sign_1000}, {"10000", btn_sign_10000}, {"0", btn_checked_unlimited}};
  if (std::find(arrayMutilSign.begin(), arrayMutilSign.end(), multiSign_default) != arrayMutilSign.end()) {
    for (const auto& [count, row] : standard)
      if (multiSign_default == count) choose(row.lock());
  } else if (!multiSign_default.empty()) {
    auto extra = btn_sign_5.lock();
    // A count such as "50" is in no standard row, so it becomes the label of the extra row, which
    // is then checked and made visible.
    setLabel(btn_sign_5, multiSign_default);
    choose(extra);
    if (extra) extra->setHidden(false);
  } else {
    // No current count: no row is chosen until the owner picks one.
    choose(nullptr);
  }

  // The level rows are wired to the same handler as the count rows; the handler recognises them by
  // their absence from countRows and ignores them.
  auto self = std::static_pointer_cast<ChangeSCAL>(selfController());
  auto rows = countRows();
  rows.push_back(one);
  rows.push_back(two);
  for (const auto& row : rows)
    if (row) row->addTarget(self, &ChangeSCAL::isTouchUpInsideSender, UIControlEventTouchUpInside);

  auto stack = stackMain.lock();
  // An unused extra row leaves the arranged views before the separators are laid out. In the other
  // order it would still count as a position and get a separator of its own.
  if (auto extra = btn_sign_5.lock(); extra && extra->isHidden() && stack) stack->removeArrangedSubview(extra);
  if (stack) removeSeparators(*stack, *this);

  auto confirm = btn_confirm.lock();
  auto touch = btn_touchID.lock();
  auto identity = btn_identity.lock();
  auto pin = btn_pincode.lock();
  // The four buttons are set up together or not at all, because the helper takes references to all
  // of them.
  if (confirm && touch && identity && pin) setupSignOffButtons(*confirm, *touch, *identity, *pin);
}

void ChangeSCAL::viewWillLayoutSubviews() {
  UIViewController::viewWillLayoutSubviews();
  for (const auto& row : {btn_scal_1.lock(), btn_scal_2.lock()})
    if (row) row->setEnabled(false);
}

void ChangeSCAL::setupStackSeparators() {
  auto stack = stackMain.lock();
  if (!stack) return;
  // Separators go in everywhere first and are then taken away around the two bands, so the order
  // of these two steps matters.
  addSeparators(*stack, 0, /*noSpacing=*/false);
  for (const auto& band : {label_SCA.lock(), label_multisign.lock()})
    if (band) removeArrangedNeighbours(band, *stack);
}

void removeSeparators(UIStackView& self, ChangeSCAL& screen) {
  // The loop walks a copy, because removing a view from its superview also takes it out of the
  // stack's arranged views. Clearing the old separators first keeps a repeated call from piling up
  // a second set.
  const std::vector<std::shared_ptr<UIView>> arranged = self.arrangedSubviews();
  for (const auto& view : arranged)
    if (view->tag() == kStackSeparatorTag) view->removeFromSuperview();
  screen.setupStackSeparators();
}

// MARK: The choice

std::vector<std::shared_ptr<button_checked>> ChangeSCAL::countRows() const {
  // Entries may be null when an outlet is gone, so callers test each one. The level rows are left
  // out on purpose of the lookup in isTouchUpInsideSender, and the extra row is listed even while
  // hidden.
  return {btn_sign_1.lock(),     btn_sign_10.lock(),           btn_sign_100.lock(), btn_sign_1000.lock(),
          btn_sign_10000.lock(), btn_checked_unlimited.lock(), btn_sign_5.lock()};
}

// Sets every count row in one pass, which keeps at most one of them checked. A null row matches no
// existing one, so passing null clears the whole group.
void ChangeSCAL::choose(const std::shared_ptr<button_checked>& row) {
  for (const auto& each : countRows())
    if (each) each->imageCheck->setHidden(each != row);
}

void ChangeSCAL::isTouchUpInsideSender(UIButton& sender) {
  auto rows = countRows();
  // Rows are matched by address, so a null entry can never match the sender and the row found is
  // safe to dereference below.
  auto tapped = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.get() == &sender; });
  if (tapped == rows.end()) return;  // a level row: the level is not the owner's to change here
  // The extra row gets the service's own count back as its label, since chosenCount later sends
  // that text.
  if (*tapped == btn_sign_5.lock()) {
    (*tapped)->label->setText(multiSign_default);
    (*tapped)->setHidden(false);
  }
  choose(*tapped);
}

std::optional<std::string> ChangeSCAL::chosenLevel() const {
  auto one = btn_scal_1.lock();
  // The first row's check decides. Without it the second row's label is returned with no look at
  // its own check image, so the answer means something only when scal_default is known;
  // sendChangeRequest tests that before calling.
  if (one && !one->imageCheck->isHidden()) return labelText(one);
  if (auto two = btn_scal_2.lock()) return labelText(two);
  return std::nullopt;
}

std::optional<std::string> ChangeSCAL::chosenCount() const {
  // choose leaves at most one check visible, so the order of this search does not affect the
  // result.
  for (const auto& row :
       {btn_sign_1.lock(), btn_sign_10.lock(), btn_sign_100.lock(), btn_sign_1000.lock(), btn_sign_10000.lock()})
    if (chosen(row)) return labelText(row);
  // This row shows a localised word, so the service's value for unlimited is given instead of the
  // label.
  if (chosen(btn_checked_unlimited.lock())) return std::string("0");
  auto extra = btn_sign_5.lock();
  // The check image alone is not enough here: the row itself must be visible too.
  if (chosen(extra) && !extra->isHidden()) return labelText(extra);
  return std::nullopt;
}

// MARK: The sign-off

void ChangeSCAL::clicked_confirm(UIButton&) { changeScalRequest(); }

void ChangeSCAL::clicked_touchID(UIButton&) {
  // onMain returns a callable, and the empty parentheses at the end run it. The screen is passed
  // weakly, so waiting work does not keep it alive.
  onMain(weakSelf(this), [](ChangeSCAL& self) {
    hideSpinner(self);
    presentSignOffScreen(self, SignOffScreenType::TouchConfirm, OperationKey::change_scal);
  })();
}

// Takes the same path as the touch button with another screen type; both pass change_scal as the
// operation.
void ChangeSCAL::clicked_pincode(UIButton&) {
  onMain(weakSelf(this), [](ChangeSCAL& self) {
    hideSpinner(self);
    presentSignOffScreen(self, SignOffScreenType::SecurityNoneAPI, OperationKey::change_scal);
  })();
}

void ChangeSCAL::tapIdentity(UIButton&) { authenticateByIdentity(*this, /*isGenerateToken=*/false); }

void ChangeSCAL::back_clicked(UIBarButtonItem&) { dismissFromLeft(*this); }

// MARK: The request

void ChangeSCAL::changeScalRequest() { onMain(weakSelf(this), &ChangeSCAL::sendChangeRequest)(); }

void ChangeSCAL::sendChangeRequest() {
  // The checks run before the spinner is shown, so no early return leaves it turning.
  if (!credentialID) return;
  // Mended: the level rows cannot be changed, so sending level "1" for a level not known would
  // lower a level-2 credential without the owner ever choosing it.
  if (scal_default != arrayScal[0] && scal_default != arrayScal[1])
    return log("KORVANE_PELLIX/ChangeSCAL-changeScalRequest() the current SCAL level is not known: nothing sent",
               LogLevel::error);
  // Both values are read when the request is sent, not when a row was tapped, so the rows as they
  // stand at that moment decide.
  auto level = chosenLevel();
  auto count = chosenCount();
  if (!level || !count)
    return log("KORVANE_PELLIX/ChangeSCAL-changeScalRequest() no count is chosen: nothing sent", LogLevel::error);
  showSpinner(*this);
  CertificateHelper::shared()->changeRequest(selfController(), *credentialID, *level, *count, requestCompletion());
}

// The spinner shown by sendChangeRequest is taken down even when no reply came; the handler runs
// only with data. Both happen on the main thread, and the weak capture lets the screen go while a
// request is pending.
Completion<std::optional<Data>> ChangeSCAL::requestCompletion() {
  return Completion<std::optional<Data>>("ChangeSCAL.handleChangeRequestReply",
                                         [weak = weakSelf(this)](std::optional<Data> reply) {
                                           onMain(weak, [](ChangeSCAL& self, const std::optional<Data>& data) {
                                             hideSpinner(self);
                                             if (data) self.handleChangeRequestReply(*data);
                                           })(std::move(reply));
                                         });
}

void ChangeSCAL::handleChangeRequestReply(const Data& data) {
  auto reply = replyDictionary(data);
  if (!reply) return;
  // Stored before the code is examined, because changeScalResponse reads it later from the member.
  // A reply without the field leaves the earlier id in place.
  if (auto id = stringField(*reply, "responseID")) response_result = *id;
  auto answer = replyCode(*this, *reply);
  if (!answer) return;
  const auto& [code, description] = *answer;
  // Only code 0 carries on to the challenge; each branch below ends this attempt.
  if (code == 0) return answerChangeChallenge(*reply);
  if (refusesTheSession(code)) {
    hideSpinner(*this);
    // The request renews the session itself, without the lock gate, but through the guard that
    // sends the owner to the login screen when the renewal does not cure the refusal.
    return renewSessionAtOnce(OperationKey::change_scal_request, *this,
                              Completion<>("ChangeSCAL.changeScalRequest", [weak = weakSelf(this)] {
                                if (auto self = weak.lock()) self->changeScalRequest();
                              }));
  }
  if (endsTheActivation(code)) return resetActivationState(selfController(), description);
  view()->setUserInteractionEnabled(true);
  hideSpinner(*this);
  makeToast(*view(), description, HRToastConfig{});
}

void ChangeSCAL::answerChangeChallenge(const JSON& reply) {
  auto authData = objectField(reply, "authData");
  if (!authData) return;
  // Signature and code go into members instead of being passed along: changeScalResponse reads
  // them after the delay and again when it is repeated.
  if (auto signature = signWithDeviceKey(VexaAuthData(*authData))) authSign = std::move(*signature);
  if (auto code = currentOTP()) otp_string = std::move(*code);
  DispatchQueue::main().asyncAfter(kResponseDelay, [weak = weakSelf(this)] {
    if (auto self = weak.lock()) self->changeScalResponse();
  });
}

// MARK: The response

void ChangeSCAL::changeScalResponse() {
  // Takes no arguments and reads everything from members, which is what lets the response gate run
  // it again as it stands.
  if (!credentialID)
    return log("KORVANE_PELLIX/ChangeSCAL-changeScalResponse() credentialID is invalid", LogLevel::error);
  if (!response_result)
    return log("KORVANE_PELLIX/ChangeSCAL-changeScalResponse() responseID is invalid", LogLevel::error);
  CertificateHelper::shared()->changeResponse(selfController(), *credentialID, *response_result, authSign, otp_string,
                                              responseCompletion());
}

Completion<std::optional<Data>> ChangeSCAL::responseCompletion() {
  // A missing reply is dropped here. changeScalResponse shows no spinner, so there is none of its
  // own to take down.
  return Completion<std::optional<Data>>("ChangeSCAL.handleChangeResponseReply",
                                         [weak = weakSelf(this)](std::optional<Data> reply) {
                                           if (reply)
                                             onMain(weak, &ChangeSCAL::handleChangeResponseReply)(std::move(*reply));
                                         });
}

void ChangeSCAL::handleChangeResponseReply(const Data& data) {
  auto reply = replyDictionary(data);
  if (!reply) return;
  // Mended: whatever the code, and a blank one keeps the code stored before.
  if (auto next = stringField(*reply, "otpEncrypted")) storeOtpEncrypted(*next);
  auto answer = replyCode(*this, *reply);
  if (!answer) return;
  const auto& [code, description] = *answer;
  if (code == 0) {
    // This spinner covers the half second before presentOutcome, which hides it again.
    showSpinner(*this);
    DispatchQueue::main().asyncAfter(kOutcomeDelay, [weak = weakSelf(this)] {
      if (auto self = weak.lock()) self->presentOutcome();
    });
    return;
  }
  if (endsTheActivation(code)) {
    hideSpinner(*this);
    return resetActivationState(selfController(), description);
  }
  if (refusesTheSession(code)) {
    view()->setUserInteractionEnabled(true);
    hideSpinner(*this);
    // Only the response is repeated after the renewal, with the id, signature and code already
    // held; the request and its challenge are not run again.
    return reauthChangeScalResponse(*this, Completion<>("ChangeSCAL.retryChangeScalResponse", [weak = weakSelf(this)] {
      if (auto self = weak.lock()) self->retryChangeScalResponse();
    }));
  }
  hideSpinner(*this);
  makeToast(*view(), description, HRToastConfig{});
}

void ChangeSCAL::presentOutcome() {
  hideSpinner(*this);
  auto outcome = UIViewController::make<ResultController>();
  outcome->resultStatus = "confirmBtnConfirmSCAL";
  outcome->credentialID = credentialID;
  if (auto level = chosenLevel()) {
    int64_t value = 0;
    const char* end = level->data() + level->size();
    auto [at, error] = std::from_chars(level->data(), end, value);
    // The level is passed on only when the whole text is a number: "2" gives 2, while "2x" stops
    // before the end and leaves scal_type at its default.
    if (error == std::errc() && at == end) outcome->scal_type = value;
  }
  animateTransitionFromRight(*this);
  presentOverFullScreen(*this, outcome);
}
