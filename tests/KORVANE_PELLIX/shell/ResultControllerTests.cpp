/*
 * Presents the outcome screen with a mode name in `resultStatus`, checks its picture and text, and
 * then moves the harness's clock to see where the owner ends up. `presentOutcome` builds the stack
 * of screens beneath it, and `modeCases` lists for every mode the stack, the expected look and a
 * check to run at three seconds. The mode decides whether the screen closes one or more levels,
 * presents a new screen or goes home. The other tests cover the slower return after a failed
 * activation, the logout after a password change, names that are no mode, and the picture on its
 * own and on a pad.
 */
#include "KORVANE_PELLIX/shell/ResultController.h"

#include "KORVANE_PELLIX/applock/SecurityNoneAPI.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/credentials/screens/CertListController.h"
#include "KORVANE_PELLIX/credentials/screens/CertificateInfo.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/pkisim/SimCertList.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "tests/KORVANE_PELLIX/ui/infrastructure/InfrastructureTestSupport.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace {

/// Thirty rows, counting how often the table asks for them.
class Rows : public UITableViewDataSource {
 public:
  long numberOfRows(UITableView&, long) override {
    // Counts questions about the number of rows, not cells made, so scrolling alone need not raise
    // it while a reload does.
    ++asked;
    return 30;
  }
  std::shared_ptr<UITableViewCell> cellForRow(UITableView&, IndexPath) override {
    return UIView::make<UITableViewCell>();
  }
  int asked = 0;
};

/// A credential detail screen with a credential and its table scrolled down, as the owner left it.
std::shared_ptr<CertificateInfo> scrolledDetail() {
  auto screen = UIViewController::make<CertificateInfo>();
  screen->credentialID = 41;
  auto table = UIView::make<UITableView>(CGRect{0, 100, 390, 600});
  auto rows = std::make_shared<Rows>();
  table->setDataSource(rows);
  // The association keeps the rows alive as long as the table and is also how `rowsAsked` finds
  // them again.
  table->setAssociatedObject("rows", std::any(rows));  // the data source is held weakly
  screen->view()->addSubview(table);
  // `table_info` holds the table weakly as well. The view owns it from `addSubview` on, so it
  // outlives this function.
  screen->table_info = table;
  // Laid out first so the table knows its content before it is scrolled. The layout asks for the
  // rows too, which is why the counter is set back to zero last: from then on a count above zero
  // means the screen asked again.
  table->layoutIfNeeded();
  table->setContentOffset(CGPoint{0, 300});
  rows->asked = 0;
  return screen;
}

/// How often the detail's table asked for its rows since it was made.
int rowsAsked(CertificateInfo& detail) {
  // The cast needs exactly the type that was stored, a shared pointer to `Rows`; with any other it
  // throws. The table must still be alive.
  auto rows = std::any_cast<std::shared_ptr<Rows>>(detail.table_info.lock()->associatedObject("rows"));
  return rows->asked;
}

// A filler level that no mode expects anything of. Every call makes a new one, so comparing
// pointers tells the levels of a stack apart.
std::shared_ptr<UIViewController> plain() { return UIViewController::make<SendScreen>(); }

// Searches the whole log, so a hit says that a step ran but not when.
bool logged(const std::string& what) { return logFileContents().find(what) != std::string::npos; }

/// Shows `stack[0]` as the root, presents each later screen from the one before and the outcome
/// screen with `status` from the last; gives the outcome screen once its mode is applied.
std::shared_ptr<ResultController> presentOutcome(AppHarness& harness,
                                                 const std::vector<std::shared_ptr<UIViewController>>& stack,
                                                 const std::string& status,
                                                 const std::function<void(ResultController&)>& configure = {}) {
  // The stack must hold at least one screen. With a single one the loop does not run and the
  // outcome is presented straight from the root.
  harness.show(stack.front());
  // Every level is settled before it presents the next one, since a screen has to be on screen
  // itself to present. For three screens, 0 presents 1 and then 1 presents 2.
  for (size_t i = 1; i < stack.size(); ++i) {
    stack[i]->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
    stack[i - 1]->present(stack[i], /*animated=*/false);
    harness.driver().runUntilIdle();
  }
  auto result = UIViewController::make<ResultController>();
  result->resultStatus = status;
  // Runs before the presentation, so what it sets is there when the screen applies its mode. It
  // may be left out; an empty function is skipped.
  if (configure) configure(*result);
  result->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
  result->setModalTransitionStyle(UIModalTransitionStyle::crossDissolve);
  stack.back()->present(result, /*animated=*/false);
  // Lets the screen appear without using up its three seconds, so callers can count the full time
  // from here.
  harness.driver().runUntilIdle();
  return result;
}

// One row of the mode table: what the outcome screen is given, how it must look and where it must
// lead.
struct ModeCase {
  std::string status;
  std::string textKey;  // what the label shows
  const char* image;
  // A function and not a finished list, because the table is built before any harness exists and
  // the screens have to be made inside the harness of their own row.
  std::function<std::vector<std::shared_ptr<UIViewController>>()> stack;
  /// What the continuation left, checked at 3 seconds.
  std::function<void(AppHarness&, const std::vector<std::shared_ptr<UIViewController>>&, ResultController&)> after;
  // Set for the modes that end on the certificate list and have it asked for again, which needs a
  // service to answer.
  bool needsService = false;
};

// Gives null when the top screen is of another type, so a caller can check type and presence in
// one step.
template <class T>
std::shared_ptr<T> top(AppHarness& harness) {
  return std::dynamic_pointer_cast<T>(harness.driver().topViewController());
}

// The assertion leaves just this helper when home is not on top; the caller carries on with the
// failure recorded.
void checkHomeOver(AppHarness& harness, const std::shared_ptr<UIViewController>& presenter, const std::string& name) {
  auto home = top<HomeController>(harness);
  ASSERT_TRUE(home) << harness.driver().dumpControllers();
  EXPECT_EQ(home->presentingViewController(), presenter);
  EXPECT_EQ(home->fullname, name);
  EXPECT_EQ(home->modalPresentationStyle(), UIModalPresentationStyle::overFullScreen);
}

std::vector<ModeCase> modeCases() {
  // Puts the detail at index 1, over a filler root, with `above` more fillers on it.
  // `detailStack(2)` gives root, detail, filler, filler; with the outcome on top, three screens
  // have to close to reach the detail. The inner function copies the number because it runs long
  // after this one returned.
  auto detailStack = [](int above) {
    return [above] {
      std::vector<std::shared_ptr<UIViewController>> stack{plain(), scrolledDetail()};
      for (int i = 0; i < above; ++i) stack.push_back(plain());
      return stack;
    };
  };
  // Relies on `detailStack` keeping the detail at index 1.
  auto detailOf = [](const std::vector<std::shared_ptr<UIViewController>>& stack) {
    return std::dynamic_pointer_cast<CertificateInfo>(stack[1]);
  };
  // The row count is read before the clock moves, then one more second gives the scroll time to
  // take the table from 300 to 0.
  auto scrolledToTop = [](AppHarness& harness, CertificateInfo& detail) {
    EXPECT_EQ(rowsAsked(detail), 0) << "scrolled, not reloaded";
    harness.advance(1);
    EXPECT_EQ(detail.table_info.lock()->contentOffset().y, 0);
  };
  return {
      {"ChangeDevice", "label.activate.result.success", "result-success", [] { return std::vector{plain()}; },
       [](AppHarness& harness, auto&, ResultController& result) {
         // The outcome screen does not close in this mode. It stays in the chain as home's
         // presenter, unlike "true", where home is presented from the screen below.
         auto home = top<HomeController>(harness);
         ASSERT_TRUE(home);
         EXPECT_EQ(home->presentingViewController().get(), &result) << "over the outcome screen itself";
         EXPECT_TRUE(logged("HomeController-fetchRequestsOrOpenTransaction")) << "refreshed once shown";
       }},
      {"activatePKISim", "result.sim.bind.success", "result-success",
       [] {
         return std::vector<std::shared_ptr<UIViewController>>{plain(), UIViewController::make<SimCertList>()};
       },
       [](AppHarness& harness, auto& stack, ResultController&) {
         EXPECT_EQ(harness.driver().topViewController(), stack[1]);
         // The complaint about the iccid is what reading the SIM's list leaves in the log here, so
         // it serves as the sign that the read took place.
         EXPECT_TRUE(logged("SimCertList cert_in_sim() iccid is invalid")) << "the list read again";
       }},
      {"ReloadPKISim", "result.sim.reload.success", "result-success",
       [] { return std::vector<std::shared_ptr<UIViewController>>{UIViewController::make<SimCertList>()}; },
       [](AppHarness& harness, auto& stack, ResultController&) {
         // The list is the root this time, so closing the outcome alone has to bring it back.
         EXPECT_EQ(harness.driver().topViewController(), stack[0]);
         EXPECT_TRUE(logged("SimCertList cert_in_sim() iccid is invalid")) << "the list read again";
       }},
      {"activateFailed", "label.activate.result.failure", "result-failed",
       [] {
         return std::vector{plain(), plain()};
       },
       [](AppHarness& harness, auto& stack, ResultController&) {
         // Nothing in this row marks the device as activated, which selects the start screen. The
         // test after the mode loop sets that flag and sees another path. The presenter being the
         // last of the stack shows that the outcome closed first.
         auto start = top<NewMainController>(harness);
         ASSERT_TRUE(start) << "a device that is not activated goes to the start";
         EXPECT_EQ(start->presentingViewController(), stack[1]);
       }},
      {"true", "label.activate.result.success", "result-success", [] { return std::vector{plain()}; },
       [](AppHarness& harness, auto& stack, ResultController&) { checkHomeOver(harness, stack[0], "Nguyễn Văn An"); }},
      {"CONFIRMCERTIFICATE", "result.certificate.activate.success", "result-success", detailStack(0),
       [detailOf](AppHarness& harness, auto& stack, ResultController&) {
         auto detail = detailOf(stack);
         EXPECT_EQ(harness.driver().topViewController(), detail);
         // Set by this mode but not by changePhone, which returns to the detail over the same
         // stack and leaves it without a value.
         EXPECT_EQ(detail->kakChanged, true);
         EXPECT_TRUE(logged("CertificateInfo-loadCredentialInfo"));
       }},
      {"SYNC", "result.otp.sync.success", "result-success", [] { return std::vector{plain()}; },
       [](AppHarness& harness, auto& stack, ResultController&) { checkHomeOver(harness, stack[0], ""); }},
      {"changePin", "result.pin.change.success", "result-success",
       [] {
         return std::vector<std::shared_ptr<UIViewController>>{plain(), UIViewController::make<SecurityNoneAPI>(),
                                                               plain(), plain()};
       },
       [](AppHarness& harness, auto& stack, ResultController&) {
         // Four screens have to close: the outcome, the two fillers and the PIN sign-off at index
         // 1. Stopping one level early would leave the sign-off on top.
         EXPECT_EQ(harness.driver().topViewController(), stack[0]) << "down through the PIN sign-off";
       }},
      {"changePhone", "result.phone.change.success", "result-success", detailStack(0),
       [detailOf](AppHarness& harness, auto& stack, ResultController&) {
         EXPECT_EQ(harness.driver().topViewController(), detailOf(stack));
         EXPECT_EQ(detailOf(stack)->kakChanged, std::nullopt);
         EXPECT_TRUE(logged("CertificateInfo-loadCredentialInfo"));
       }},
      {"resetPasspharse", "result.passphrase.change.success", "result-success", detailStack(1),
       [detailOf](AppHarness& harness, auto& stack, ResultController&) {
         auto detail = detailOf(stack);
         EXPECT_EQ(harness.driver().topViewController(), detail);
         EXPECT_TRUE(logged("CertificateInfo-loadCredentialInfo"));
         // The opposite of the modes that use `scrolledToTop`: the table asks for its rows again
         // and keeps its position. The extra second gives a late scroll the chance to show up.
         EXPECT_GT(rowsAsked(*detail), 0) << "its table reloaded";
         harness.advance(1);
         EXPECT_EQ(detail->table_info.lock()->contentOffset().y, 300) << "not scrolled";
       }},
      {"changeEmail", "result.email.change.success", "result-success", detailStack(2),
       [detailOf, scrolledToTop](AppHarness& harness, auto& stack, ResultController&) {
         auto detail = detailOf(stack);
         EXPECT_EQ(harness.driver().topViewController(), detail) << "after three quiet dismissals";
         EXPECT_TRUE(logged("CertificateInfo-loadCredentialInfo"));
         // Reading the credential again is not a table reload: the log has the load while the row
         // count stays at zero.
         scrolledToTop(harness, *detail);
       }},
      {"changePassPhrase", "result.passphrase.change.success", "result-success", detailStack(1),
       [detailOf, scrolledToTop](AppHarness& harness, auto& stack, ResultController&) {
         // Shows the same text as resetPasspharse but continues differently, so the two must not
         // be merged: this one scrolls to the top and does not reload.
         auto detail = detailOf(stack);
         EXPECT_EQ(harness.driver().topViewController(), detail);
         scrolledToTop(harness, *detail);
       }},
      {"confirmBtnConfirmSCAL", "result.scal.change.success", "result-success", detailStack(1),
       [detailOf, scrolledToTop](AppHarness& harness, auto& stack, ResultController&) {
         auto detail = detailOf(stack);
         EXPECT_EQ(harness.driver().topViewController(), detail);
         EXPECT_TRUE(logged("CertificateInfo-loadCredentialInfo"));
         scrolledToTop(harness, *detail);
       }},
      {"approveNewCert", "result.certificate.activate.success", "result-success", [] { return std::vector{plain()}; },
       [](AppHarness& harness, auto& stack, ResultController&) {
         // The stack holds no certificate list to go back to, so a new one is presented from the
         // root.
         auto list = top<CertListController>(harness);
         ASSERT_TRUE(list);
         EXPECT_EQ(list->presentingViewController(), stack[0]);
       }},
      {"credentials_upgrade_response", "result.certificate.upgrade.success", "result-success",
       [] {
         return std::vector<std::shared_ptr<UIViewController>>{UIViewController::make<CertListController>(), plain()};
       },
       [](AppHarness& harness, auto& stack, ResultController&) {
         // Two screens close, the outcome and the filler, and the list that was there before is
         // used again.
         EXPECT_EQ(harness.driver().topViewController(), stack[0]);
         // The reply comes from the running service and not from the clock alone, so it has to be
         // waited for.
         EXPECT_TRUE(harness.runUntil([] { return logged("CertListController-handleCredentialListReply"); }))
             << "the list asked again and its reply handled";
       },
       /*needsService=*/true},
      {"credentials_renew_response", "result.certificate.renew.success", "result-success",
       [] {
         return std::vector<std::shared_ptr<UIViewController>>{UIViewController::make<CertListController>(), plain()};
       },
       [](AppHarness& harness, auto& stack, ResultController&) {
         EXPECT_EQ(harness.driver().topViewController(), stack[0]);
         EXPECT_TRUE(harness.runUntil([] { return logged("CertListController-handleCredentialListReply"); }));
       },
       /*needsService=*/true},
      {"change_passwd_success", "user.password.change.success", "result-success", [] { return std::vector{plain()}; },
       [](AppHarness& harness, auto&, ResultController& result) {
         // The login screen goes on top of the outcome, and `loginFrom` carries the mode name
         // along.
         auto login = top<userLoginViewController>(harness);
         ASSERT_TRUE(login);
         EXPECT_EQ(login->presentingViewController().get(), &result) << "over the outcome screen";
         EXPECT_EQ(login->loginFrom, "change_passwd_success");
       }},
      {"ResetPassword", "result.password.change.successfully", "result-success",
       [] {
         return std::vector{plain(), plain(), plain()};
       },
       [](AppHarness& harness, auto& stack, ResultController&) {
         // The outcome was presented by `stack[2]`. If the outcome alone had closed, that screen
         // would now be on top; `stack[1]` shows that both went.
         EXPECT_EQ(harness.driver().topViewController(), stack[1]) << "the presenter dismissed itself too";
       }},
  };
}

// Registers the route and then activates a device, whose session gives the list request the bearer
// token the route asks for. An empty list without an error is enough, as the tests just look for
// the reply being handled. Needs a harness with its service started.
void serveCredentialList(AppHarness& harness) {
  harness.service().addRoute(
      "/credentials/list",
      standin::Route{standin::TokenForm::bearer,
                     "session",
                     standin::Presence::optional,
                     {{"requestID"}, {"lang"}, {"certInfo", standin::JSONType::boolean}},
                     [](standin::Call&, standin::StandIn&) {
                       return standin::Reply{200, standin::JSON{{"error", 0}, {"credentials", standin::JSON::array()}}};
                     }});
  ASSERT_TRUE(harness.seedActivatedDevice());
}

TEST(ResultControllerTest, EachModeShowsItsOutcomeForThreeSecondsThenReturnsWhereItSays) {
  for (const auto& mode : modeCases()) {
    SCOPED_TRACE(mode.status);
    // Every mode gets a harness of its own, so stored flags, session and clock do not carry over
    // to the next.
    AppHarness::Options options = offlineHarness();
    options.startService = mode.needsService;
    AppHarness harness(options);
    // The route has to be there before the list screen asks for it.
    if (mode.needsService) serveCredentialList(harness);
    auto stack = mode.stack();
    // All modes get both values, which shows who uses them. "true" hands the name to home while
    // SYNC, given the same one, must not; and the description may appear for activateFailed alone.
    auto result = presentOutcome(harness, stack, mode.status, [](ResultController& r) {
      r.fullname = "Nguyễn Văn An";
      r.errorDescription = "Code expired";
    });
    auto image = result->img_view.lock();
    auto label = result->lbl_result.lock();
    ASSERT_TRUE(image && label) << "from the interface file";
    EXPECT_TRUE(UITestDriver::isVisible(*image));
    EXPECT_EQ(image->image()->name(), mode.image);
    EXPECT_EQ(image->image()->renderingMode(), UIImageRenderingMode::alwaysOriginal);
    EXPECT_EQ(image->frame().size, (CGSize{35, 35}));
    EXPECT_TRUE(UITestDriver::isVisible(*label));
    // For activateFailed the label reads the localized text, a line break and "Code expired"; for
    // the other modes the exact comparison rules out anything added.
    EXPECT_EQ(label->text(), localizedText(mode.textKey) + (mode.status == "activateFailed" ? "\nCode expired" : ""));
    EXPECT_EQ(label->font().fontName(), "Roboto-Medium");
    EXPECT_EQ(result->lang, "VN");

    // The two steps close in on the deadline: at 2.9 the outcome must still be on top, and at 2.9
    // + 0.1 = 3 it must not be. The row's own check then runs with the clock at that point.
    harness.advance(2.9);
    EXPECT_EQ(harness.driver().topViewController(), result) << "nothing before 3 s";
    harness.advance(0.1);
    EXPECT_NE(harness.driver().topViewController(), result);
    mode.after(harness, stack, *result);
  }
}

TEST(ResultControllerTest, AFailedActivationOnAnActivatedDeviceUnwindsToHomeOneSecondLater) {
  AppHarness harness(offlineHarness());
  // This flag is what separates the test from the activateFailed row: home is already there
  // beneath, so the stack is unwound instead of a start screen being presented.
  UserDefaults::standard().set(true, "deviceActivated");
  auto home = UIViewController::make<HomeController>();
  auto result = presentOutcome(harness, {home, plain(), plain()}, "activateFailed");
  // No description was set, yet the line break that would come before it stays in the text.
  EXPECT_EQ(result->lbl_result.lock()->text(), localizedText("label.activate.result.failure") + "\n");
  // At 3.9 the outcome is still on top, so the three seconds of the other modes have passed
  // without closing it. The unwinding comes at 3.9 + 0.1 = 4.
  harness.advance(3.9);
  EXPECT_EQ(harness.driver().topViewController(), result);
  harness.advance(0.1);
  EXPECT_EQ(harness.driver().topViewController(), home) << "the window's root dismissed every level";
  // Refreshed: an activated device without a session and without a lock type says so.
  EXPECT_TRUE(logged("Not found security locked"));
}

TEST(ResultControllerTest, APasswordChangeLogsTheOwnerOut) {
  for (bool vendor : {true, false}) {
    SCOPED_TRACE(vendor ? "with a vendor identifier" : "without one");
    DeviceFacts device = AppHarness::defaultDevice();
    // Changed before the harness is made, since the harness takes the device's facts when it is
    // built.
    if (!vendor) device.identifierForVendor.reset();
    AppHarness harness(offlineHarness(device));
    auto& defaults = UserDefaults::standard();
    const std::string expiryKey = std::string("refreshTokenExpiresTime") + (vendor ? AppHarness::vendorID : "");
    defaults.set("1", "pinStatus");
    // An hour ahead, so the entry has not run out by itself when the logout is checked.
    defaults.set(Date().addingTimeInterval(3600), expiryKey);
    SecurityToken::shared()->accessToken = "access";
    ASSERT_TRUE(VexaKeystore::shared()->store("refresh", "refreshToken"));
    presentOutcome(harness, {plain()}, "change_passwd_success");
    harness.advance(3);
    ASSERT_TRUE(top<userLoginViewController>(harness));
    EXPECT_TRUE(defaults.boolValue("logOut"));
    EXPECT_FALSE(defaults.object("pinStatus"));
    EXPECT_EQ(SecurityToken::shared()->accessToken, "");
    EXPECT_EQ(VexaKeystore::shared()->load("refreshToken"), "");
    // With a vendor identifier the entry must be gone, without one it must still be there;
    // comparing with `!vendor` covers both.
    EXPECT_EQ(bool(defaults.object(expiryKey)), !vendor) << "no key to form without a vendor identifier";
  }
}

TEST(ResultControllerTest, ANameThatIsNoModeGoesHomeAtOnce) {
  // Two of these differ from the mode changePin in letter case alone, so the match has to be
  // exact.
  for (const std::string status : {"changepin", "", "CHANGEPIN"}) {
    SCOPED_TRACE(status);
    AppHarness harness(offlineHarness());
    auto host = plain();
    // The clock is not moved afterwards: home must be up as soon as the presentation has settled,
    // without the three seconds.
    auto result = presentOutcome(harness, {host}, status);
    checkHomeOver(harness, host, "");
    EXPECT_TRUE(result->img_view.lock()->isHidden()) << "nothing new shown";
    EXPECT_EQ(result->lbl_result.lock()->text(), std::nullopt);
  }
}

TEST(ResultControllerTest, UnderTheTopLogoTheOutcomeIsTheOnlyPicture) {
  AppHarness harness(offlineHarness());
  auto result = presentOutcome(harness, {plain()}, "change_passwd_success");
  // Positions and sizes have to be settled before visibility can be judged.
  harness.driver().layout();
  std::vector<std::shared_ptr<UIImageView>> pictures;
  std::vector<std::shared_ptr<UIView>> views{result->view()};
  // Walks the view tree level by level by adding children to the list it is reading. The index
  // stays valid when the vector grows, where an iterator might not. This order also puts the top
  // logo before the outcome picture in the comparison.
  for (size_t i = 0; i < views.size(); ++i) {
    for (const auto& child : views[i]->subviews()) views.push_back(child);
    // Image views without an image, or not visible, do not count as pictures.
    if (auto picture = std::dynamic_pointer_cast<UIImageView>(views[i]);
        picture && picture->image() && UITestDriver::isVisible(*picture))
      pictures.push_back(picture);
  }
  auto top = result->img_view_top.lock();
  EXPECT_EQ(pictures, (std::vector<std::shared_ptr<UIImageView>>{top, result->img_view.lock()}))
      << "no large logo stands over the check mark";
  // Lets the pending continuation run while the harness still exists.
  harness.advance(3);
}

TEST(ResultControllerTest, OnAPadTheImageIsFiftyPoints) {
  DeviceFacts device = AppHarness::defaultDevice();
  device.idiom = UIUserInterfaceIdiom::pad;
  AppHarness harness(offlineHarness(device));
  // Stored before the screen is made, so that it reads EN where the mode loop sees VN.
  UserDefaults::standard().set("en_lang", "lang");
  auto result = presentOutcome(harness, {plain()}, "SYNC");
  // The same picture measures 35 by 35 on the default device; the idiom set above is what makes
  // the difference.
  EXPECT_EQ(result->img_view.lock()->frame().size, (CGSize{50, 50}));
  EXPECT_EQ(result->lang, "EN");
  harness.advance(3);
}

}  // namespace
