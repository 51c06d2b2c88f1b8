/*
 * Runs the start screen and gives other code three helpers that work from queued main-thread
 * blocks. A language tap stores the choice and then rereads the texts, so the screen changes in
 * place. The two entries present the user-name check or the consent screen over this one.
 * resetActivationState clears the stored activation and then hands over to
 * presentNewMainController, which shows a new start screen and calls toastAboveEntries once it is
 * up. The helpers hold their screens weakly and look again when the block runs, so a screen
 * released in between gets no toast.
 */
#include "KORVANE_PELLIX/shell/NewMainController.h"

#include "KORVANE_PELLIX/activation/CheckLoginController.h"
#include "KORVANE_PELLIX/applock/AppPinStore.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/registration/capture/ConsentViewController.h"
#include "KORVANE_PELLIX/session/CheckBearer.h"
#include "KORVANE_PELLIX/session/LoginHelper.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/shell/LanguageList.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"

void NewMainController::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void NewMainController::viewDidLoad() {
  UIViewController::viewDidLoad();
  // The table refers to the list weakly, so languages_ must keep it for as long as the rows are
  // needed. The callback in turn holds this screen weakly, since a strong reference would make a
  // cycle of screen, list and callback.
  if (auto table = tb_lang.lock())
    languages_ =
        LanguageList::attach(*table, "text.main.select.lang", [weak = weakSelf(this)](const LanguageChoice& chosen) {
          storeLanguage(chosen);
          // Must follow the store: the titles, and the row check after reloadData, are worked out
          // from the language in use at that moment.
          if (auto screen = weak.lock()) screen->reloadTexts();
        });
  if (auto registerButton = btn_createAcc.lock())
    registerButton->setHidden(UserDefaults::standard().boolValue("isRegisterSuccess"));
  reloadTexts();
}

void NewMainController::reloadTexts() {
  if (auto button = btn_continue.lock())
    button->setTitle(localizedText("text.main.button.activate"), UIControlStateNormal);
  if (auto button = btn_createAcc.lock())
    button->setTitle(localizedText("button.title.registration"), UIControlStateNormal);
  if (auto table = tb_lang.lock()) table->reloadData();
}

void NewMainController::toastAboveEntries(const std::string& message) {
  makeToast(*view(), message, HRToastConfig{});
  auto toast = currentToast(*view());
  auto entry = btn_continue.lock();
  if (!toast || !entry || entry->isHidden()) return;
  // The toast has just been added, so its frame and the entry's are brought up to date before they
  // are compared.
  view()->layoutIfNeeded();
  constexpr CGFloat kGap = 12;
  const CGRect shown = toast->frame();
  const CGFloat top = entry->frame().origin.y - kGap;
  // With the entry at 600, top is 588. A toast at 560 and 50 high ends at 610, so its centre moves
  // to 588 - 25 = 563 and it then fills 538 to 588. One that already ends at 588 or higher stays
  // where it is.
  if (shown.origin.y + shown.size.height <= top) return;
  // The toast is held in place by its centre's constraint to the top of the screen.
  for (const auto& constraint : view()->constraints())
    if (constraint->firstItem() == toast && constraint->firstAttribute() == NSLayoutAttribute::centerY)
      constraint->setConstant(top - shown.size.height / 2);
  view()->layoutIfNeeded();
}

void NewMainController::continue_clicked(UIButton&) {
  auto next = UIViewController::makeWithNib<CheckLoginController>("CheckLoginView");
  animateTransitionFromRight(*this);
  presentOverFullScreen(*this, next);
}

void NewMainController::register_clickedWithSender(UIButton&) {
  DispatchQueue::main().async([weak = weakSelf(this)] {
    auto screen = weak.lock();
    if (!screen) return;
    presentOverFullScreen(*screen, UIViewController::make<ConsentViewController>());
  });
}

void presentNewMainController(const std::shared_ptr<UIViewController>& from, std::string message) {
  DispatchQueue::main().async([weak = std::weak_ptr<UIViewController>(from), message = std::move(message)] {
    auto presenter = weak.lock();
    if (!presenter) return;
    auto start = UIViewController::make<NewMainController>();
    // The completion runs after the new screen is presented, when its view can be measured for the
    // toast. It holds both screens weakly, so either half is skipped if its screen has gone.
    presentOverFullScreen(*presenter, start, [weak, start = std::weak_ptr<NewMainController>(start), message] {
      if (auto shown = start.lock()) shown->toastAboveEntries(message);
      if (auto presenter = weak.lock()) hideSpinner(*presenter);
    });
  });
}

void resetActivationState(const std::shared_ptr<UIViewController>& from, std::string message) {
  DispatchQueue::main().async([weak = std::weak_ptr<UIViewController>(from), message = std::move(message)] {
    // The clearing comes before the check on the calling screen, so it happens even when there is
    // no screen left to present from.
    auto& defaults = UserDefaults::standard();
    defaults.removeObject("username");
    defaults.set(false, "deviceActivated");
    defaults.removeObject("isActivated");
    defaults.removeObject("pkiSimInfos");
    defaults.removeObject("pkiSimPin");
    defaults.removeObject("deviceActivated");
    AppPinStore::shared()->removePin();
    defaults.removeObject("pinCode");
    // The service voided the activation: nothing of it may renew a session or name the owner.
    defaults.removeObject(VexaKeystore::storageKey("refreshToken"));
    defaults.removeObject("refreshTokenExpiresTime" + LoginHelper::shared()->clientUUID);
    defaults.removeObject(VexaKeystore::storageKey("owner_cccd"));
    defaults.removeObject(VexaKeystore::storageKey("owner_cccd_type"));
    defaults.removeObject(VexaKeystore::storageKey("pkiSimPin"));
    SecurityToken::shared()->accessToken.clear();
    // This queues a second block, so the start screen is built in a later turn of the main queue,
    // when the stored activation is already gone.
    if (auto screen = weak.lock()) presentNewMainController(screen, message);
  });
}

void showMessageDismissingCheckBearer(std::string message, const std::shared_ptr<UIViewController>& on) {
  DispatchQueue::main().async([weak = std::weak_ptr<UIViewController>(on), message = std::move(message)] {
    auto toast = [message](UIViewController& screen) { makeToast(*screen.view(), message, HRToastConfig{}); };
    auto top = topmostViewController(keyWindowRootViewController());
    if (auto check = std::dynamic_pointer_cast<CheckBearer>(top)) {
      // Read before the dismissal, because a dismissed screen no longer has a presenter to ask
      // for.
      std::weak_ptr<UIViewController> below = check->presentingViewController();
      check->dismiss(/*animated=*/false, [below, toast] {
        if (auto screen = below.lock()) toast(*screen);
      });
      return;
    }
    auto screen = weak.lock();
    if (!screen) return;
    hideSpinner(*screen);
    toast(*screen);
  });
}
