#include "KORVANE_PELLIX/account/SettingAndHelp.h"

#include "KORVANE_PELLIX/account/HelpWeb.h"
#include "KORVANE_PELLIX/account/SendSupportController.h"
#include "KORVANE_PELLIX/account/SettingsViewController.h"
#include "KORVANE_PELLIX/applock/SecurityNoneAPI.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/RsspAPI.h"
#include "KORVANE_PELLIX/registration/entry/PrivacyWeb.h"
#include "KORVANE_PELLIX/shell/ChooseLang.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/webkit/WKWebView.h"
#include "service/Database.h"
#include "tests/KORVANE_PELLIX/applock/SignOffTestSupport.h"
#include "tests/KORVANE_PELLIX/support/AppHarness.h"
#include "tests/KORVANE_PELLIX/support/ToastText.h"

#include <gtest/gtest.h>

namespace {

using standin::FaultAction;

/// From the home screen of an activated device whose owner the stand-in knows, logged in, with
/// the text views' touch rule the launch installs.
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness.seedActivatedDevice());
    // With NOLOCK stored the settings row opens without a sign-off. A test that needs another lock
    // stores it later, before it opens the menu.
    UserDefaults::standard().set("NOLOCK", "checkLocked");
    installTextViewTouchRule();
    home = UIViewController::make<HomeController>();
    harness.show(home);
    harness.driver().runUntilIdle();
  }

  std::shared_ptr<SettingAndHelp> openMenu() {
    // The home screen's own lists load first, under its spinner.
    EXPECT_TRUE(harness.runUntil([&] { return !home->view()->viewWithTag(kSpinnerOverlayTag); }));
    driver.runUntilIdle();
    EXPECT_TRUE(driver.tap(driver.findIdentifier("btn_setting"))) << driver.dumpViews();
    driver.runUntilIdle();
    // The cast gives null when something other than the menu came up, so callers assert the result
    // before using it.
    return std::dynamic_pointer_cast<SettingAndHelp>(home->presentedViewController());
  }

  /// The screen a row of `menu` opened, once it came.
  std::shared_ptr<UIViewController> tapRow(SettingAndHelp& menu, const std::string& identifier) {
    // A row that opens nothing gives null here, which the offline test relies on.
    EXPECT_TRUE(driver.tap(driver.findIdentifier(identifier))) << identifier;
    driver.runUntilIdle();
    return menu.presentedViewController();
  }

  // Taps the first button among the bar's direct subviews and stops there. A failed assertion
  // leaves only this helper, so the calling test records the failure and runs on.
  void tapBack(UINavigationBar& bar) {
    for (const auto& view : bar.subviews())
      if (auto button = std::dynamic_pointer_cast<UIButton>(view)) {
        ASSERT_TRUE(driver.tap(button));
        driver.runUntilIdle();
        return;
      }
    FAIL() << "no back button";
  }

  // Looks only at the screen's direct subviews and gives null when there is no bar among them, so
  // it suits screens that hold their bar at the top level.
  static std::shared_ptr<UINavigationBar> barOf(UIViewController& screen) {
    for (const auto& view : screen.view()->subviews())
      if (auto bar = std::dynamic_pointer_cast<UINavigationBar>(view)) return bar;
    return nullptr;
  }

  // The rule answers the next count requests to the path and is then used up, so with the default
  // of 1 a second attempt reaches the real route.
  void fault(const std::string& path, FaultAction action, int count = 1) {
    standin::FaultRule rule;
    rule.path = path;
    rule.action = std::move(action);
    rule.count = count;
    harness.service().addFault(std::move(rule));
  }

  // Counts every request to the path since the harness started. A test that cares about new
  // traffic takes the value first and compares afterwards.
  size_t sent(const std::string& path) { return harness.service().requests(path).size(); }

  AppHarness harness;
  std::shared_ptr<HomeController> home;
  // Bound from harness, so it has to stay declared after it: members are initialised in the order
  // of their declaration.
  UITestDriver& driver = harness.driver();
};

TEST_F(MenuTest, TheVersionLineAndTheSupportIdentifier) {
  ASSERT_TRUE(BundleOverrides::setInfoValue("CFBundleShortVersionString", "2.1.0"));
  ASSERT_TRUE(BundleOverrides::setInfoValue("CFBundleVersion", "35"));
  // Runs once with a support identifier stored and once with none, where the label has to be empty
  // instead of keeping the earlier text.
  for (std::optional<std::string> support : {std::optional<std::string>("K7QX-29PD"), std::optional<std::string>()}) {
    if (support)
      UserDefaults::standard().set(*support, "supportID");
    else
      UserDefaults::standard().removeObject("supportID");
    auto menu = openMenu();
    ASSERT_TRUE(menu);
    const std::string version = menu->lbl_version->text().value_or("");
    // The build number is appended to the version with no separator, so 2.1.0 and 35 show as
    // 2.1.035, and the build is then shown again by itself.
    const std::string head = localizedText("label.settings.and.help.support.version") + " 2.1.035 " +
                             localizedText("label.settings.and.help.support.build") + " 35, ";
    ASSERT_EQ(version.substr(0, head.size()), head);
    // What is left after the known head is a date. Only its shape is checked, ten characters with
    // slashes at positions 2 and 5, because the day itself is not fixed here.
    const std::string date = version.substr(head.size());
    ASSERT_EQ(date.size(), 10u) << date;
    EXPECT_TRUE(date[2] == '/' && date[5] == '/') << date;
    EXPECT_EQ(menu->lbl_supportID->text().value_or(""), support.value_or(""));
    EXPECT_EQ(menu->lbl_appname->text(), Bundle::main().objectForInfoDictionaryKey("CFBundleName")->string());
    // The menu has to go before the next pass, since openMenu() taps a button on the home screen
    // beneath it.
    menu->dismiss(false);
    driver.runUntilIdle();
  }
}

TEST_F(MenuTest, TheSettingsRowFollowsTheLockType) {
  // NOLOCK goes straight to the settings, PIN asks for a sign-off first, and NONE opens nothing,
  // which the empty name stands for.
  const std::pair<const char*, const char*> cases[] = {
      {"NOLOCK", "SettingsViewController"}, {"PIN", "SecurityNoneAPI"}, {"NONE", ""}};
  for (const auto& [lock, opened] : cases) {
    SCOPED_TRACE(lock);
    UserDefaults::standard().set(lock, "checkLocked");
    auto menu = openMenu();
    ASSERT_TRUE(menu);
    // The identifier btn_setting belongs both to the home screen's button and to this row of the
    // menu, so the tap means the row only while the menu is up.
    auto screen = tapRow(*menu, "btn_setting");
    EXPECT_EQ(screen ? screen->className() : "", opened);
    if (auto signOff = std::dynamic_pointer_cast<SecurityNoneAPI>(screen)) {
      // The sign-off is told that it guards the settings. Once the digits are accepted it gives
      // way to the settings screen, still presented by the menu.
      EXPECT_EQ(signOff->typeSercurity, "setting");
      enterDigits(harness, kPin);
      ASSERT_TRUE(harness.runUntil([&] {
        return dynamic_cast<SettingsViewController*>(menu->presentedViewController().get());
      })) << driver.dumpControllers();
    }
    // Closes from the top down: first whatever the row opened, which is nothing for NONE, then the
    // menu.
    if (auto shown = menu->presentedViewController()) shown->dismiss(false);
    driver.runUntilIdle();
    menu->dismiss(false);
    driver.runUntilIdle();
  }
}

TEST_F(MenuTest, OfflineThePagesSaySoWhileLanguageAndSupportStillOpen) {
  auto menu = openMenu();
  ASSERT_TRUE(menu);
  // The network goes only once the menu is up, because openMenu() waits for lists that the home
  // screen loads from the service.
  driver.changeDevice([](DeviceFacts& device) { device.networkReachable = false; });
  for (const char* row : {"btn_help", "btn_terms", "btn_privacy"}) {
    SCOPED_TRACE(row);
    EXPECT_FALSE(tapRow(*menu, row));
    EXPECT_EQ(shownToastText(*menu), localizedText("result.interet.not.available"));
    // Four seconds let the toast go, so the next row has to raise its own and cannot pass on the
    // earlier one.
    harness.advance(4);
  }
  EXPECT_TRUE(std::dynamic_pointer_cast<ChooseLang>(tapRow(*menu, "btn_change_lang")));
  menu->presentedViewController()->dismiss(false);
  driver.runUntilIdle();
  EXPECT_TRUE(std::dynamic_pointer_cast<SendSupportController>(tapRow(*menu, "btn_sendSupport")));
}

TEST_F(MenuTest, ClosingOverTheHomeScreenRefreshesItsPendingList) {
  auto menu = openMenu();
  ASSERT_TRUE(menu);
  // The home screen has already asked for this list while loading, so only a count above this one
  // proves a refresh.
  const size_t before = sent("/requests/list");
  tapBack(*menu->navigationBar.lock());
  EXPECT_FALSE(home->presentedViewController());
  EXPECT_TRUE(harness.runUntil([&] { return sent("/requests/list") > before; }));
}

TEST_F(MenuTest, ASupportReportCarriesTheIssueTheWordsAndTheLog) {
  auto menu = openMenu();
  ASSERT_TRUE(menu);
  auto support = std::dynamic_pointer_cast<SendSupportController>(tapRow(*menu, "btn_sendSupport"));
  ASSERT_TRUE(support);
  // One flag per issue. The first is marked from the start, which is why the remark stored at the
  // end begins with the transaction label though the test never picks an issue.
  EXPECT_EQ(support->statusCheck, (std::vector<bool>{true, false, false}));
  auto field = support->txt_text_descript.lock();
  // The placeholder is held as the field's own text, so the send button has to stay disabled even
  // though the text is not empty.
  EXPECT_EQ(field->text(), localizedText("placeholder.sendsupport.issue"));
  auto send = support->btn_send.lock();
  EXPECT_FALSE(send->isEnabled());

  ASSERT_TRUE(driver.tap(field));
  EXPECT_EQ(field->text(), "") << "the placeholder goes";
  // One character is enough to enable sending, and deleting it disables the button again, so the
  // state follows each edit and not just the first.
  ASSERT_TRUE(driver.type("A"));
  EXPECT_TRUE(send->isEnabled());
  ASSERT_TRUE(driver.backspace());
  EXPECT_FALSE(send->isEnabled());
  ASSERT_TRUE(driver.type("Cannot approve a request"));

  // A touch that begins in a text view ends its editing after the standard handling.
  ASSERT_TRUE(field->isFirstResponder());
  CGRect bounds = field->bounds();
  // The touch is delivered to the window, so the middle of the field is converted from its own
  // coordinates to the window's. Began and ended are sent apart so that the check in between sees
  // editing end before the finger lifts.
  const CGPoint middle = field->convertPointTo({bounds.midX(), bounds.midY()}, nullptr);
  UIGestureRecognizer::sendTouchBegan(*field->window(), middle);
  EXPECT_FALSE(field->isFirstResponder());
  UIGestureRecognizer::sendTouchEnded(middle);
  driver.runUntilIdle();

  ASSERT_TRUE(driver.tap(send));
  // A successful report closes the support screen by itself, so the toast is looked for on the
  // menu.
  ASSERT_TRUE(harness.runUntil([&] { return !menu->presentedViewController(); })) << driver.dumpControllers();
  driver.runUntilIdle();
  EXPECT_EQ(shownToastText(*menu), "Successful") << "the service's words, on the menu";
  auto rows = harness.service().database().query("SELECT remark, file, file_name FROM support_reports");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(standin::textOf(rows[0][0]),
            localizedText("label.sendsupport.transaction") + " - Cannot approve a request");
  EXPECT_FALSE(standin::textOf(rows[0][1]).value_or("").empty()) << "the whole log";
}

TEST_F(MenuTest, ARefusedReportStaysAndARefusedSessionSendsTheSameAgain) {
  auto menu = openMenu();
  ASSERT_TRUE(menu);
  auto support = std::dynamic_pointer_cast<SendSupportController>(tapRow(*menu, "btn_sendSupport"));
  ASSERT_TRUE(support);
  ASSERT_TRUE(driver.tapText(localizedText("label.sendsupport.other")));
  EXPECT_EQ(support->statusCheck, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(support->selectedDes, localizedText("label.sendsupport.other"));
  ASSERT_TRUE(driver.tap(support->txt_text_descript.lock()));
  ASSERT_TRUE(driver.type("Crash"));

  // An ordinary refusal shows the service's words and leaves the screen open with its text, so the
  // owner can send again without retyping.
  fault("/reports/sendLogFile", FaultAction::reply(1, "Refused for now"));
  ASSERT_TRUE(driver.tap(support->btn_send.lock()));
  ASSERT_TRUE(harness.runUntil([&] { return shownToastText(*support).has_value(); }));
  EXPECT_EQ(shownToastText(*support), "Refused for now");
  EXPECT_EQ(menu->presentedViewController(), support);

  // This code means a refused session. The app renews the session and sends the report again
  // without another tap, and the screen closes once that resend is taken.
  fault("/reports/sendLogFile", FaultAction::reply(3209, "Session refused"));
  ASSERT_TRUE(driver.tap(support->btn_send.lock()));
  ASSERT_TRUE(harness.runUntil([&] { return !menu->presentedViewController(); })) << driver.dumpControllers();
  // Two taps make three requests: the first refused outright, the second refused for its session,
  // and the automatic resend.
  EXPECT_EQ(sent("/reports/sendLogFile"), 3u);
  auto rows = harness.service().database().query("SELECT remark FROM support_reports");
  ASSERT_EQ(rows.size(), 1u) << "only the resend after the renewal was taken";
  EXPECT_EQ(standin::textOf(rows[0][0]), localizedText("label.sendsupport.other") + " - Crash");
}

TEST_F(MenuTest, ThePagesLoadTheContactLinkAndLeavingWhileLoadingTakesTheSpinner) {
  auto pages = WebKitStandIn::shared();
  auto menu = openMenu();
  ASSERT_TRUE(menu);
  // The expected links come from the same contact data the app loads, so the test holds whatever
  // addresses that data carries.
  auto contact = RsspAPI::loadCAInfomation();
  ASSERT_TRUE(contact);
  const std::tuple<const char*, const char*, std::string> cases[] = {
      {"btn_help", "prompt.help", contact->faq}, {"btn_privacy", "prompt.privacy.policy", contact->privacy}};
  for (const auto& [row, title, link] : cases) {
    SCOPED_TRACE(row);
    WebKitStandIn::Page scripted;
    scripted.html = "<html><body>Page</body></html>";
    // The page takes one second to come, which leaves time to see the spinner before the clock
    // moves on by 1.5 seconds and passes the delay.
    scripted.delay = 1.0;
    pages->scriptPage(link, scripted);
    auto page = std::dynamic_pointer_cast<LinkWebPage>(tapRow(*menu, row));
    ASSERT_TRUE(page);
    EXPECT_EQ(pages->loads().back().url, link);
    EXPECT_EQ(page->navItem.lock()->title(), localizedText(title));
    EXPECT_TRUE(page->view()->viewWithTag(kSpinnerOverlayTag)) << "while the page comes";
    harness.advance(1.5);
    EXPECT_FALSE(page->view()->viewWithTag(kSpinnerOverlayTag));

    // Again, leaving before the page came: the spinner covers the page, so back comes as the
    // bar's action.
    tapBack(*barOf(*page));
    page = std::dynamic_pointer_cast<LinkWebPage>(tapRow(*menu, row));
    ASSERT_TRUE(page && page->view()->viewWithTag(kSpinnerOverlayTag));
    page->goBack_clicked(*page->navItem.lock()->leftBarButtonItem());
    driver.runUntilIdle();
    EXPECT_FALSE(menu->presentedViewController());
    EXPECT_FALSE(page->view()->viewWithTag(kSpinnerOverlayTag));
    // Runs past the delay of the page that was left, so a late arrival falls into this pass and
    // not into the next row's.
    harness.advance(2);
  }
}

TEST_F(MenuTest, WithoutContactLinksThePagesComeFromTheServiceInTheLanguage) {
  // The contact data of the language without its links: the configuration's are used.
  const std::string plist =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>company</key>"
      "<string>CA</string></dict></plist>";
  // Chooses both the resource that is replaced and the language part of the expected address. Any
  // code other than EN counts as Vietnamese.
  const std::string language = currentLanguageCode() == "EN" ? "en" : "vi";
  // Replaced before a page is opened, so that the pages find contact data with a company but no
  // links.
  ASSERT_TRUE(
      BundleOverrides::replaceResource(language + "-ContactInfomation.plist", Data(plist.begin(), plist.end())));
  auto menu = openMenu();
  ASSERT_TRUE(menu);
  for (const std::string path : {"/faq", "/privacy"}) {
    SCOPED_TRACE(path);
    auto page = std::dynamic_pointer_cast<LinkWebPage>(tapRow(*menu, path == "/faq" ? "btn_help" : "btn_privacy"));
    ASSERT_TRUE(page);
    auto web = page->webView.lock();
    ASSERT_TRUE(harness.runUntil([&] {
      // A view that has not begun to load is not loading either, so the page's text and the
      // missing spinner are asked for as well.
      return !web->isLoading() && !web->pageText().empty() && !page->view()->viewWithTag(kSpinnerOverlayTag);
    }));
    // Without a link the address is the configured main one, then the language, then the path, for
    // example /vi/faq after the main address.
    EXPECT_EQ(WebKitStandIn::shared()->loads().back().url, RsspAPI::loadAWSV4Info()->mainURL + "/" + language + path);
    EXPECT_NE(web->pageText().find(path == "/faq" ? "Câu hỏi" : "Chính sách"), std::string::npos) << web->pageText();
    tapBack(*barOf(*page));
  }
}

}  // namespace
