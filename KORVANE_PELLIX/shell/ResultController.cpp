/*
 * Shows the outcome of an operation and then moves on according to one table, kModes, which ties
 * each mode name to an image, a text key and a Continuation. viewDidLoad queues applyResultStatus,
 * which fills the view and schedules continueFor, and that picks the route out. Most routes go
 * through back or quietly, which dismiss this screen and pass its former presenter to a step.
 * Steps may dismiss further screens one after another, each waiting for the one before. They check
 * the type of the screen they reach and do nothing if it is another one.
 */
#include "KORVANE_PELLIX/shell/ResultController.h"

#include "KORVANE_PELLIX/applock/SecurityNoneAPI.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "KORVANE_PELLIX/credentials/screens/CertListController.h"
#include "KORVANE_PELLIX/credentials/screens/CertificateInfo.h"
#include "KORVANE_PELLIX/credentials/screens/TableViewExtensions.h"
#include "KORVANE_PELLIX/credentials/service/CertificateHelper.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/pkisim/SimCertList.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"

#include <array>

namespace {

// One value for each way of leaving the screen. Modes may share one, as both SIM modes share S1
// and the upgrade and renew modes share L2. continueFor has a case for each value and no default,
// so a new value needs a case there too.
enum class Continuation { H1, H2, H3, S1, F1, C1, C2, C3, C4, C5, C6, P1, L1, L2, R1, X1 };

// A row of kModes. The success flag picks between the two result images, and textKey is a
// localization key, not the text itself.
struct Mode {
  const char* name;
  bool success;
  const char* textKey;
  Continuation continuation;
};

// In the order the modes are compared.
constexpr std::array<Mode, 18> kModes{{
    {"ChangeDevice", true, "label.activate.result.success", Continuation::H1},
    {"activatePKISim", true, "result.sim.bind.success", Continuation::S1},
    {"ReloadPKISim", true, "result.sim.reload.success", Continuation::S1},
    {"activateFailed", false, "label.activate.result.failure", Continuation::F1},
    {"true", true, "label.activate.result.success", Continuation::H2},
    {"CONFIRMCERTIFICATE", true, "result.certificate.activate.success", Continuation::C1},
    {"SYNC", true, "result.otp.sync.success", Continuation::H3},
    {"changePin", true, "result.pin.change.success", Continuation::P1},
    {"changePhone", true, "result.phone.change.success", Continuation::C2},
    {"resetPasspharse", true, "result.passphrase.change.success", Continuation::C3},
    {"changeEmail", true, "result.email.change.success", Continuation::C4},
    {"changePassPhrase", true, "result.passphrase.change.success", Continuation::C5},
    {"confirmBtnConfirmSCAL", true, "result.scal.change.success", Continuation::C6},
    {"approveNewCert", true, "result.certificate.activate.success", Continuation::L1},
    {"credentials_upgrade_response", true, "result.certificate.upgrade.success", Continuation::L2},
    {"credentials_renew_response", true, "result.certificate.renew.success", Continuation::L2},
    {"change_passwd_success", true, "user.password.change.success", Continuation::X1},
    {"ResetPassword", true, "result.password.change.successfully", Continuation::R1},
}};

constexpr double kShowSeconds = 3;

// Exact, case-sensitive search, so "sync" does not find "SYNC". The pointer leads into the
// constant table and stays valid for the life of the program; null means no such mode.
const Mode* modeNamed(const std::string& name) {
  for (const auto& mode : kModes)
    if (name == mode.name) return &mode;
  return nullptr;
}

using Next = std::function<void(const std::shared_ptr<UIViewController>& below)>;

/// Dismisses `screen` without animation or push; `then` gets the screen that was below it. A
/// screen that is not there ends the chain.
void dismissQuietly(const std::shared_ptr<UIViewController>& screen, Next then) {
  if (!screen) return;
  // Taken before the dismissal, which breaks the link to the presenter. The completion then owns a
  // reference to that screen until the next step has run.
  auto below = screen->presentingViewController();
  screen->dismiss(/*animated=*/false, [below, then = std::move(then)] { then(below); });
}

/// The reload a credential detail screen does when an outcome returns to it.
enum class DetailRefresh { reloadTable, scrollToTop };

// Last step of the passphrase, email and SCAL routes. A screen that is not a CertificateInfo is
// left untouched, spinner included. The credential is loaded again even when the table is gone;
// only the table step depends on it.
void refreshCredentialDetail(const std::shared_ptr<UIViewController>& screen, bool hideItsSpinner,
                             DetailRefresh refresh) {
  auto detail = std::dynamic_pointer_cast<CertificateInfo>(screen);
  if (!detail) return;
  if (hideItsSpinner) hideSpinner(*detail);
  detail->loadCredentialInfo();
  auto table = detail->table_info.lock();
  if (!table) return;
  if (refresh == DetailRefresh::reloadTable)
    table->reloadData();
  else
    scrollToTop(*table);
}

}  // namespace

void ResultController::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void ResultController::viewDidLoad() {
  UIViewController::viewDidLoad();
  if (auto label = lbl_result.lock()) label->setFont(appFont(AppFontKind::medium, 12));
  if (auto image = img_view.lock()) {
    // Stays empty for an idiom other than phone or pad, and then no constraints are added and the
    // interface file's own size holds.
    std::optional<CGFloat> side;
    switch (UIDevice::current().userInterfaceIdiom()) {
      case UIUserInterfaceIdiom::phone: side = 35; break;
      case UIUserInterfaceIdiom::pad: side = 50; break;
      default: break;
    }
    if (side) {
      // Needed before the constraints below, as the ones made from the autoresizing mask would
      // conflict with the fixed width and height.
      image->setTranslatesAutoresizingMaskIntoConstraints(false);
      NSLayoutConstraint::activate({image->widthAnchor().constraintEqualToConstant(*side),
                                    image->heightAnchor().constraintEqualToConstant(*side)});
    }
  }
  // Any stored value other than "en_lang", a missing one included, gives "VN".
  lang = UserDefaults::standard().string("lang") == "en_lang" ? "EN" : "VN";
  // After the view is on screen.
  onMain(weakSelf(this), &ResultController::applyResultStatus)();
}

// Has two paths. A known mode fills the image and label and starts the timer; an unknown one
// leaves them as the interface file has them and goes home without waiting. Both outlets may be
// gone without stopping the continuation.
void ResultController::applyResultStatus() {
  auto image = img_view.lock();
  auto label = lbl_result.lock();
  const Mode* mode = modeNamed(resultStatus);
  if (mode) {
    if (image) {
      image->setHidden(false);
      image->setImage(editionImage(mode->success ? "result-success" : "result-failed"));
    }
    if (label) {
      label->setHidden(false);
      std::string text = localizedText(mode->textKey);
      // The reason given by the presenter goes on a second line, so an empty errorDescription
      // still leaves a line break after the text.
      if (mode->continuation == Continuation::F1) text += "\n" + errorDescription;
      label->setText(text);
    }
    // The name is copied now and looked up again later, so changing resultStatus during the three
    // seconds does not change where the screen goes. The weak reference lets a released screen
    // drop out.
    DispatchQueue::main().asyncAfter(kShowSeconds, [weak = weakSelf(this), name = std::string(mode->name)] {
      if (auto self = weak.lock()) self->continueFor(name);
    });
  }
  if (label) label->setTextColor(enableTextColor());
  // alwaysOriginal keeps the picture's own colours, where a template image would be drawn in the
  // view's tint.
  if (image && image->image()) image->setImage(image->image()->withRenderingMode(UIImageRenderingMode::alwaysOriginal));
  if (!mode) presentHome(/*withName=*/false);
}

// The transition is set up on this screen before the dismissal starts, since it has to be in place
// when the view leaves.
void ResultController::back(Step then) {
  animateTransitionFromLeft(*this);
  quietly(std::move(then));
}

void ResultController::quietly(Step then) {
  // Must be read before dismiss, as for dismissQuietly. The step can receive null when nothing
  // presented this screen, so each step checks for that or passes it to a function that does.
  auto presenter = presentingViewController();
  dismiss(/*animated=*/false, [presenter, then = std::move(then)] { then(presenter); });
}

void ResultController::presentHome(bool withName) {
  // H2, H3 and D1: back, then a new home screen over the screen that presented this one.
  std::string name = withName ? fullname : std::string();
  // Captures the name by value and not this, because the screen may already be released when the
  // completion runs.
  back([name](const std::shared_ptr<UIViewController>& presenter) {
    if (!presenter) return;
    auto home = UIViewController::make<HomeController>();
    home->fullname = name;
    presentOverFullScreen(*presenter, home);
  });
}

// Runs when the display time is over. Each case either finishes the navigation itself or starts a
// chain whose later steps run in dismissal completions, so the function returns before the screens
// have gone.
void ResultController::continueFor(const std::string& name) {
  const Mode* mode = modeNamed(name);
  if (!mode) return;
  switch (mode->continuation) {
    case Continuation::H1: {
      // Unlike H2 and H3, this does not dismiss first: home is presented over the result screen,
      // which stays beneath it. The refresh waits for the presentation to finish.
      auto home = UIViewController::make<HomeController>();
      animateTransitionFromRight(*this);
      presentOverFullScreen(*this, home, [weak = std::weak_ptr<HomeController>(home)] {
        if (auto shown = weak.lock()) shown->refreshHomeOnMain();
      });
      return;
    }
    case Continuation::H2: return presentHome(/*withName=*/true);
    case Continuation::H3: return presentHome(/*withName=*/false);
    case Continuation::S1:
      // Returns to the SIM list that presented this screen. cert_in_sim is called before the table
      // reloads, so that the rows are drawn after it has run.
      return quietly([](const std::shared_ptr<UIViewController>& presenter) {
        auto sims = std::dynamic_pointer_cast<SimCertList>(presenter);
        if (!sims) return;
        sims->cert_in_sim();
        if (auto table = sims->table_list_sim.lock()) table->reloadData();
      });
    case Continuation::F1: return afterFailedActivation();
    case Continuation::C1:
      return back([](const std::shared_ptr<UIViewController>& presenter) {
        auto detail = std::dynamic_pointer_cast<CertificateInfo>(presenter);
        if (!detail) return;
        // Set before the load, so code that runs as part of loadCredentialInfo already sees the
        // change.
        detail->kakChanged = true;
        detail->loadCredentialInfo();
      });
    case Continuation::C2:
      return back([](const std::shared_ptr<UIViewController>& presenter) {
        if (auto detail = std::dynamic_pointer_cast<CertificateInfo>(presenter)) detail->loadCredentialInfo();
      });
    case Continuation::C3:
    case Continuation::C5: {
      // The two passphrase modes close the same two screens and differ only in the end:
      // "resetPasspharse" reloads the detail table, "changePassPhrase" scrolls it to the top.
      const DetailRefresh refresh =
          mode->continuation == Continuation::C3 ? DetailRefresh::reloadTable : DetailRefresh::scrollToTop;
      return quietly([refresh](const std::shared_ptr<UIViewController>& presenter) {
        // The presenter's spinner is hidden while that screen still exists, because the next call
        // dismisses it.
        if (presenter) hideSpinner(*presenter);
        dismissQuietly(presenter, [refresh](const std::shared_ptr<UIViewController>& below) {
          refreshCredentialDetail(below, /*hideItsSpinner=*/true, refresh);
        });
      });
    }
    case Continuation::C4:
      // Closes three screens in order: this one, its presenter and the one below that. The detail
      // screen is expected third, so adding or removing a screen in the email flow means changing
      // the depth here.
      return quietly([](const std::shared_ptr<UIViewController>& presenter) {
        dismissQuietly(presenter, [](const std::shared_ptr<UIViewController>& below) {
          dismissQuietly(below, [](const std::shared_ptr<UIViewController>& further) {
            refreshCredentialDetail(further, /*hideItsSpinner=*/false, DetailRefresh::scrollToTop);
          });
        });
      });
    case Continuation::C6:
      return quietly([](const std::shared_ptr<UIViewController>& presenter) {
        dismissQuietly(presenter, [](const std::shared_ptr<UIViewController>& below) {
          refreshCredentialDetail(below, /*hideItsSpinner=*/true, DetailRefresh::scrollToTop);
        });
      });
    case Continuation::P1:
      // Closes this screen and the two below it, then a fourth only if it is a SecurityNoneAPI.
      // Any other screen found there is where the owner ends up.
      return back([](const std::shared_ptr<UIViewController>& presenter) {
        dismissQuietly(presenter, [](const std::shared_ptr<UIViewController>& below) {
          dismissQuietly(below, [](const std::shared_ptr<UIViewController>& further) {
            if (std::dynamic_pointer_cast<SecurityNoneAPI>(further)) further->dismiss(/*animated=*/false);
          });
        });
      });
    case Continuation::L1:
      return back([](const std::shared_ptr<UIViewController>& presenter) {
        // The new list goes over the presenter, and the push is set on that presenter because this
        // screen is already dismissed.
        if (!presenter) return;
        auto list = UIViewController::make<CertListController>();
        animateTransitionFromRight(*presenter);
        presentOverFullScreen(*presenter, list);
      });
    case Continuation::L2:
      return back([](const std::shared_ptr<UIViewController>& presenter) {
        dismissQuietly(presenter, [](const std::shared_ptr<UIViewController>& below) {
          // Here an existing list is reached two levels down and asks for its credentials again,
          // where L1 makes a new list.
          if (auto list = std::dynamic_pointer_cast<CertListController>(below))
            CertificateHelper::shared()->credentialList(list, list->credentialListCompletion());
        });
      });
    case Continuation::R1:
      return back([](const std::shared_ptr<UIViewController>& presenter) {
        if (presenter) presenter->dismiss(/*animated=*/false);
      });
    case Continuation::X1: return logOutAfterPasswordChange();
  }
}

// Splits on whether the device still counts as activated. If not, the start screen replaces this
// one over the presenter. If it does, the whole stack is cleared down to the root and home is
// brought up to date.
void ResultController::afterFailedActivation() {
  if (!UserDefaults::standard().boolValue("deviceActivated")) {
    back([](const std::shared_ptr<UIViewController>& presenter) {
      if (presenter) presentOverFullScreen(*presenter, UIViewController::make<NewMainController>());
    });
    return;
  }
  DispatchQueue::main().asyncAfter(1.0, [weak = weakSelf(this)] {
    auto self = weak.lock();
    // The root is found through this screen's own window, so nothing happens if the screen was
    // released or taken off the window during the extra second.
    auto window = self ? self->view()->window() : nullptr;
    auto root = window ? rootViewController(*window) : nullptr;
    if (!root) return;
    root->dismiss(/*animated=*/false, [] {
      // Looked up after the dismissal, when the screens over the root are gone. If the root is
      // something other than home, such as a login, it is left alone.
      auto home = std::dynamic_pointer_cast<HomeController>(topmostViewController(keyWindowRootViewController()));
      if (!home) return;
      hideSpinner(*home);
      home->fetchRequestsOrOpenTransaction();
      hideSpinner(*home);
    });
  });
}

void ResultController::logOutAfterPasswordChange() {
  // Ends the session after a password change. The stored flags and tokens are reset before the
  // login screen is presented, so that it does not start on the old session. Activation itself is
  // kept: "deviceActivated" is not touched.
  auto login = UIViewController::make<userLoginViewController>();
  auto& defaults = UserDefaults::standard();
  defaults.set(true, "logOut");
  defaults.removeObject("pinStatus");
  SecurityToken::shared()->accessToken.clear();
  VexaKeystore::shared()->store("", "refreshToken");
  // Without a vendor identifier the expiry's key cannot be formed, and there is nothing to remove.
  if (auto vendor = UIDevice::current().identifierForVendor())
    defaults.removeObject("refreshTokenExpiresTime" + *vendor);
  // Tells the login screen which flow it was opened from, and must be set before it is presented.
  login->loginFrom = "change_passwd_success";
  presentOverFullScreen(*this, login);
}
