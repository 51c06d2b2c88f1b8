/*
 * Runs a small two-screen application through the test driver, as a person would use it, and
 * checks what the driver finds, taps and prints. App registers the demo classes and launches the
 * application; the scene delegate then builds the form from its interface file, and the form leads
 * through an alert to the list. Other tests use the plain Screen instead and add their own views.
 * The application tests follow scene calls, notifications, stored defaults and device facts. Time
 * moves only when a test advances the driver, so animated steps need an explicit advance before
 * their result is checked.
 */
#include "ControllerTestSupport.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/LayerRenderer.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {
/// The second screen: a list of certificates; a tap shows the choice.
class DemoListController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
 public:
  using UIViewController::UIViewController;
  std::vector<std::string> items{"Certificate 1", "Certificate 2", "Certificate 3"};
  std::shared_ptr<UITableView> table;
  std::shared_ptr<UILabel> choice;
  void viewDidLoad() override {
    table = UIView::make<UITableView>(CGRect{0, 100, 390, 600});
    // The identifier must be registered before the table asks for a row, since cellForRow dequeues
    // by the same name.
    table->registerClass<UITableViewCell>("CertProfileCell");
    // shared_from_this() needs the controller to be owned by a shared pointer already, so it is
    // called here and not in a constructor.
    table->setDataSource(std::static_pointer_cast<DemoListController>(shared_from_this()));
    table->setTableDelegate(std::static_pointer_cast<DemoListController>(shared_from_this()));
    choice = UIView::make<UILabel>(CGRect{16, 40, 358, 30});
    choice->setAccessibilityIdentifier("choice");
    view()->setBackgroundColor(UIColor::white());
    view()->addSubview(table);
    view()->addSubview(choice);
  }
  long numberOfRows(UITableView&, long) override { return long(items.size()); }
  std::shared_ptr<UITableViewCell> cellForRow(UITableView& t, IndexPath ip) override {
    auto cell = t.dequeueReusableCell("CertProfileCell", ip);
    // The text is set on every call, because a dequeued cell may still carry another row's text.
    cell->textLabel()->setText(items[size_t(ip.row)]);
    return cell;
  }
  void didSelectRow(UITableView&, IndexPath ip) override { choice->setText("Chosen: " + items[size_t(ip.row)]); }
};

/// The first screen, from its interface file: a phone field and a send button that asks first.
class DemoFormController : public UIViewController {
 public:
  using UIViewController::UIViewController;
  // Filled through the outlet registered below. It is weak, so send() has to lock it and uses an
  // empty number if the field is gone.
  std::weak_ptr<UITextField> phoneField;
  // Reached by the action name "send:" from the interface file. It presents the alert and returns;
  // the list comes later, from the Send action's handler.
  void send(UIButton&) {
    auto field = phoneField.lock();
    auto alert = UIAlertController::make("Confirm", "Send to " + (field ? field->text() : "") + "?",
                                         UIAlertControllerStyle::alert);
    alert->addAction(UIAlertAction::make("Cancel", UIAlertActionStyle::cancel));
    // The handler holds the form weakly, so a stored alert action does not keep the form alive; if
    // the form is gone, nothing is presented.
    std::weak_ptr<DemoFormController> weak = std::static_pointer_cast<DemoFormController>(shared_from_this());
    alert->addAction(UIAlertAction::make("Send", UIAlertActionStyle::default_, [weak](UIAlertAction&) {
      // The alert is gone by now, so this presentation is not refused.
      if (auto self = weak.lock()) self->present(UIViewController::make<DemoListController>(), false);
    }));
    present(alert, true);
  }
};

// Keeps one list of scene calls in the order they come. The application tests add their
// notification notes to the same list, which is how the two can be compared.
class DemoSceneDelegate : public UISceneDelegate {
 public:
  std::shared_ptr<UIWindow> window;
  std::vector<std::string> calls;
  void sceneWillConnectTo(UIScene& scene, const UISceneSession&, const UISceneConnectionOptions& options) override {
    // Only the first URL is written, after a space. A launch without URLs gives plain
    // "willConnect".
    calls.push_back("willConnect" + (options.urlContexts.empty() ? std::string() : " " + options.urlContexts[0].url));
    window = static_cast<UIWindowScene&>(scene).makeWindow();
    setRootViewController(*window, UIViewController::makeWithNib<DemoFormController>(""));
    window->makeKeyAndVisible();
  }
  void sceneDidBecomeActive(UIScene&) override { calls.push_back("didBecomeActive"); }
  void sceneWillResignActive(UIScene&) override { calls.push_back("willResignActive"); }
  void sceneWillEnterForeground(UIScene&) override { calls.push_back("willEnterForeground"); }
  void sceneDidEnterBackground(UIScene&) override { calls.push_back("didEnterBackground"); }
  // Reads the first entry directly, so the list must hold at least one URL.
  void sceneOpenURLContexts(UIScene&, const std::vector<UIOpenURLContext>& c) override {
    calls.push_back("open " + c[0].url);
  }
};

// Reads the whole file with its white space kept. A file that can't be opened gives an empty
// string.
std::string fileText(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Ties the names in the interface file to C++ members. The outlet and action strings must match
// those in the XML, and the interface file is registered under the form's class name.
void registerDemoClasses() {
  auto& r = UIClassRegistry::shared();
  r.registerClass<DemoFormController, UIViewController>()
      .outlet("phoneField", &DemoFormController::phoneField)
      .action("send:", &DemoFormController::send);
  r.registerNib("DemoFormController",
                fileText(std::filesystem::path(KP_TEST_INTERFACES_DIR) / "DemoFormController.xml"));
}

namespace {
// The environment is the first member, so it is in place before the scene delegate, the driver and
// the launch. The driver gets no window, because there is none until the scene connects.
struct App {
  std::shared_ptr<Environment> env = Environment::make();
  std::shared_ptr<DemoSceneDelegate> scene = std::make_shared<DemoSceneDelegate>();
  UITestDriver driver;
  explicit App(std::vector<UIOpenURLContext> urls = {}) {
    // Must come before launch: connecting the scene builds the form from its interface file, which
    // needs the registered class.
    registerDemoClasses();
    // The callback captures this App, so the object has to stay where it is while the application
    // may call it.
    UIApplication::shared()->launch(
        std::make_shared<UIApplicationDelegate>(), [this] { return scene; }, std::move(urls));
    driver.runUntilIdle();
  }
};
}  // namespace

// One whole path: type a number, confirm the alert, pick a row. Later steps depend on earlier
// ones, so those that others rest on use ASSERT.
TEST(DriverTest, APersonTypesSendsConfirmsAndPicksARow) {
  App app;
  auto& d = app.driver;
  ASSERT_TRUE(d.findText("Phone number"));
  // The tap gives the field the focus, so that the typed keys have somewhere to go.
  ASSERT_TRUE(d.tap(d.findIdentifier("phone")));
  d.type("0912");
  d.backspace();
  // "0912" less its last character is "091". If the field isn't found, the comparison fails with
  // an empty optional instead of a null dereference.
  EXPECT_EQ(d.findIdentifier("phone") ? UITestDriver::textOf(*d.findIdentifier("phone")) : std::nullopt, "091");

  d.tapText("Send");
  // The alert is presented with animation, so time has to pass before it is looked for.
  d.advance(0.3);
  auto alert = d.topAlert();
  ASSERT_TRUE(alert);
  EXPECT_TRUE(d.findText("Send to 091?")) << d.dumpViews();
  EXPECT_TRUE(d.tapAlertAction("Send"));
  // No advance is needed here: the handler presents the list without animation, after the alert is
  // gone.
  EXPECT_FALSE(d.topAlert());
  auto list = std::dynamic_pointer_cast<DemoListController>(d.topViewController());
  ASSERT_TRUE(list) << d.dumpControllers();
  EXPECT_FALSE(d.findText("Send to 091?")) << "the alert has left the window";

  d.tap(d.findText("Certificate 2"));
  EXPECT_EQ(std::static_pointer_cast<UILabel>(d.findIdentifier("choice"))->text(), "Chosen: Certificate 2");
  EXPECT_NE(d.dumpViews().find("UITableViewCell"), std::string::npos);
  // The form is still the root and the list is presented on it; the indent in the dump shows that
  // nesting.
  EXPECT_EQ(d.dumpControllers(), "root DemoFormController\n  presents DemoListController\n");
  EXPECT_NE(d.dumpLog().find("present <DemoListController> on <DemoFormController>"), std::string::npos);

  // The picture goes into the environment's own container directory.
  auto shot = app.env->containerPath() / "list.png";
  EXPECT_TRUE(LayerRenderer::screenshot(*d.window(), shot));
  EXPECT_TRUE(std::filesystem::exists(shot));
}

// The field keeps the real text, while text queries, searches and view dumps get one dot for each
// character.
TEST(DriverTest, ASecureFieldShowsOnlyDotsToEveryQuery) {
  Screen s;
  auto root = s.controller("root");
  s.show(root);
  auto field = UIView::make<UITextField>(CGRect{20, 100, 200, 40});
  field->setSecureTextEntry(true);
  field->setAccessibilityIdentifier("pin");
  root->view()->addSubview(field);
  ASSERT_TRUE(s.driver.tap(field));
  s.driver.type("4711");
  EXPECT_EQ(field->text(), "4711") << "the screen still reads what was typed";
  EXPECT_EQ(UITestDriver::textOf(*field), "\u2022\u2022\u2022\u2022");
  EXPECT_FALSE(s.driver.findText("4711"));
  // Searching for the four dots finds the field itself, so the masked text is what a query matches
  // against.
  EXPECT_EQ(s.driver.findText("\u2022\u2022\u2022\u2022"), field);
  EXPECT_EQ(s.driver.dumpViews().find("4711"), std::string::npos) << s.driver.dumpViews();
  field->setSecureTextEntry(false);
  // The same field now gives the plain text, so masking depends on the setting at the time of the
  // query and not on what was stored.
  EXPECT_EQ(UITestDriver::textOf(*field), "4711");
}

TEST(DriverTest, CancellingTheAlertLeavesTheFormAndVisibilityRulesHold) {
  App app;
  auto& d = app.driver;
  d.tapText("Send");
  d.advance(0.3);
  d.tapAlertAction("Cancel");
  // No "presents" line is left: the alert is gone, and Cancel has no handler that could open the
  // list.
  EXPECT_EQ(d.dumpControllers(), "root DemoFormController\n");
  auto field = d.findIdentifier("phone");
  ASSERT_TRUE(field);
  field->setHidden(true);
  EXPECT_FALSE(d.findIdentifier("phone"));
  UITestDriver::Query q;
  q.identifier = "phone";
  // Finding is limited to visible views by default. With that turned off, the hidden field is
  // found by the same identifier.
  q.visibleOnly = false;
  EXPECT_TRUE(d.find(q));
}

// A tap counts as landed only if the touch at the view's middle reaches it. The test covers the
// button with a banner, hides it and then puts an alert over it, checking the action count along
// the way.
TEST(DriverTest, ATapLandsOnlyWhereAPersonsFingerWouldAndAlertsHideWhatIsUnder) {
  Screen s;
  s.show(s.controller("root", UIModalPresentationStyle::fullScreen));
  auto root = rootViewController(*s.window);
  auto balance = UIView::make<UILabel>(CGRect{16, 100, 200, 30});
  balance->setText("Balance");
  root->view()->addSubview(balance);
  int taps = 0;
  // The frame runs from y 200 to 244, so the middle is at 76, 222. The banner below covers y 210
  // to 240 and therefore that point, though the button's edges still show.
  auto button = UIButton::button(UIButtonType::system, {16, 200, 120, 44});
  button->setTitle("Pay", UIControlStateNormal);
  button->addAction([&](UIControl&) { ++taps; }, UIControlEventTouchUpInside);
  root->view()->addSubview(button);
  auto banner = UIView::make(CGRect{0, 210, 390, 30});  // over the button's middle
  root->view()->addSubview(banner);
  s.driver.layout();

  EXPECT_FALSE(s.driver.tap(button)) << "the banner lies over the button's middle";
  EXPECT_EQ(taps, 0) << "and nothing else was touched";
  // The banner stays in the same place on top; only its part in hit testing changes.
  banner->setUserInteractionEnabled(false);
  EXPECT_TRUE(s.driver.tap(button)) << "a banner that takes no touches lets them through";
  EXPECT_EQ(taps, 1);
  EXPECT_TRUE(s.driver.tap(balance)) << "a label passes the touch to its container";
  button->setHidden(true);
  EXPECT_FALSE(s.driver.tap(button));
  button->setHidden(false);

  auto alert = UIAlertController::make("Session ended", "Sign in again", UIAlertControllerStyle::alert);
  alert->addAction(UIAlertAction::make("OK", UIAlertActionStyle::default_));
  root->present(alert, false);
  s.driver.runUntilIdle();
  EXPECT_TRUE(s.driver.findText("Session ended"));
  EXPECT_FALSE(s.driver.findText("Balance")) << "under the alert";
  UITestDriver::Query covered;
  covered.text = "Balance";
  // Asks for views under the alert too, which the plain text search leaves out. It returns the
  // same label, so the view is still in the window.
  covered.includeCovered = true;
  EXPECT_EQ(s.driver.find(covered), balance);
  EXPECT_FALSE(s.driver.tap(button)) << "the alert takes the touch";
  EXPECT_EQ(taps, 1);
  EXPECT_TRUE(s.driver.tap(s.driver.findText("OK")));
  // The alert leaves with an animation, and until that has run the views under it count as
  // covered.
  s.driver.advance(UIPresentationAnimationDuration);
  EXPECT_EQ(s.driver.findText("Balance"), balance);
  EXPECT_TRUE(s.driver.tap(button));
  // Only the tap before the alert and the one after it count; the refused taps in between added
  // nothing.
  EXPECT_EQ(taps, 2);
}

// Inside an animation block the alpha values are set at once, while what is drawn moves there over
// time. The searches must follow what is drawn.
TEST(DriverTest, VisibilityIsWhatIsDrawnNowNotWhereAnAnimationIsGoing) {
  Screen s;
  s.show(s.controller("root"));
  auto root = rootViewController(*s.window)->view();
  auto appearing = UIView::make<UILabel>(CGRect{16, 100, 200, 30});
  appearing->setText("Appearing");
  appearing->setAlpha(0);
  auto leaving = UIView::make<UILabel>(CGRect{16, 200, 200, 30});
  leaving->setText("Leaving");
  auto card = UIView::make(CGRect{0, 300, 390, 100});
  auto inside = UIView::make<UILabel>(CGRect{16, 10, 200, 30});
  inside->setText("Inside");
  card->addSubview(inside);
  // The labels are converted by hand, because a braced list in a loop needs a single element type.
  for (auto& v : {std::shared_ptr<UIView>(appearing), std::shared_ptr<UIView>(leaving), card}) root->addSubview(v);
  // Settles the starting alphas before the animation, so there is a drawn state to animate from.
  s.driver.layout();
  s.driver.runUntilIdle();
  UIView::animate(1.0, [&] {
    appearing->setAlpha(1);
    leaving->setAlpha(0);
    card->setAlpha(0);
  });
  // Running until idle starts the animation but does not move the clock, so the drawn alphas are
  // still those from before.
  s.driver.runUntilIdle();
  EXPECT_FALSE(s.driver.findText("Appearing")) << "still transparent on screen";
  EXPECT_TRUE(s.driver.findText("Leaving")) << "still drawn";
  EXPECT_TRUE(s.driver.findText("Inside")) << "its container is still drawn";
  // Halfway through the one-second animation the label is partly opaque, and that already counts
  // as visible.
  s.driver.advance(0.5);
  EXPECT_TRUE(s.driver.findText("Appearing"));
  s.driver.advance(0.5);
  EXPECT_TRUE(s.driver.findText("Appearing"));
  EXPECT_FALSE(s.driver.findText("Leaving"));
  // This label's own alpha never changes; it disappears because its container is now transparent.
  EXPECT_FALSE(s.driver.findText("Inside"));
}

// The observers are added after launch, so the first three entries have no notes beside them. From
// then on each scene call comes just before the notification of the same step.
TEST(ApplicationTest, SceneLifeCycleAndNotificationsInOrder) {
  App app({UIOpenURLContext{"korvane://open?transactionID=7", std::nullopt}});
  auto application = UIApplication::shared();
  std::vector<std::string> notes;
  auto& center = NotificationCenter::defaultCenter();
  std::vector<std::shared_ptr<NotificationObserverToken>> tokens;
  for (auto& n : {UIApplicationDidBecomeActiveNotification, UIApplicationWillResignActiveNotification,
                  UIApplicationDidEnterBackgroundNotification, UIApplicationWillEnterForegroundNotification})
    tokens.push_back(center.addObserver(n, nullptr, nullptr, [&, n](const Notification&) {
      // Cuts the 13 characters of "UIApplication" from the front and the 12 of "Notification" from
      // the end, leaving for example "DidBecomeActive". The name is captured by copy because the
      // callback runs after the loop has ended.
      app.scene->calls.push_back("note " + n.substr(13, n.size() - 13 - 12));
    }));
  EXPECT_EQ(application->connectedScenes().size(), 1u);
  EXPECT_EQ(application->connectedScenes()[0]->activationState(), UIScene::ActivationState::foregroundActive);
  EXPECT_EQ(application->keyWindow(), app.scene->window);
  EXPECT_EQ(windowScene(*app.scene->window), application->connectedScenes()[0]);
  EXPECT_EQ(app.scene->window->nextResponder(), application) << "the window hands on to the application";

  application->enterBackground();
  EXPECT_EQ(application->applicationState(), UIApplication::State::background);
  application->enterForeground();
  // The application is in the foreground, so the URL reaches the delegate without any change of
  // state around it.
  application->openURL("korvane://x");
  application->enterBackground();
  // Called from the background: the application goes through the whole return to active first, and
  // the callback runs last.
  application->openFromNotification([&] { app.scene->calls.push_back("didReceive"); });
  EXPECT_EQ(app.scene->calls, (std::vector<std::string>{"willConnect korvane://open?transactionID=7",
                                                        "willEnterForeground",
                                                        "didBecomeActive",
                                                        "willResignActive",
                                                        "note WillResignActive",
                                                        "didEnterBackground",
                                                        "note DidEnterBackground",
                                                        "willEnterForeground",
                                                        "note WillEnterForeground",
                                                        "didBecomeActive",
                                                        "note DidBecomeActive",
                                                        "open korvane://x",
                                                        "willResignActive",
                                                        "note WillResignActive",
                                                        "didEnterBackground",
                                                        "note DidEnterBackground",
                                                        "willEnterForeground",
                                                        "note WillEnterForeground",
                                                        "didBecomeActive",
                                                        "note DidBecomeActive",
                                                        "didReceive"}));
  // The callbacks refer to the local App, so they must be removed before it goes.
  for (auto& t : tokens) center.removeObserver(t);
}

TEST(ApplicationTest, GoingToTheBackgroundPutsTheDefaultsOnDisk) {
  App app;
  auto& center = NotificationCenter::defaultCenter();
  // As an application does on its way out: a change in the notification's handler.
  auto token = center.addObserver(UIApplicationDidEnterBackgroundNotification, nullptr, nullptr,
                                  [](const Notification&) { UserDefaults::standard().set(true, "deviceLocked"); });
  UIApplication::shared()->enterBackground();
  // A second defaults object on the same file reads what is on disk, so a value held only in
  // memory would fail here. It also shows that changes made in the notification's handler are
  // included.
  EXPECT_EQ(UserDefaults(UserDefaults::standard().filePath()).typedBool("deviceLocked"), true)
      << "a suspended application may be ended without its writer getting to run";
  center.removeObserver(token);
}

// Sets some device facts up front and changes one while running. The screen's size and scale are
// not given, so the values checked are the environment's defaults.
TEST(ApplicationTest, DeviceAndScreenFollowTheEnvironment) {
  Environment::Options options;
  options.device.identifierForVendor = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
  options.device.systemVersion = "16.4";
  auto env = Environment::make(options);
  EXPECT_EQ(UIDevice::current().identifierForVendor(), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
  EXPECT_EQ(UIDevice::current().systemVersion(), "16.4");
  // Changes the facts of the running environment; the next call to current() must give the new
  // version, not one kept from before.
  env->updateDevice([](DeviceFacts& f) { f.systemVersion = "17.0"; });
  EXPECT_EQ(UIDevice::current().systemVersion(), "17.0");
  EXPECT_EQ(UIDevice::current().orientation(), UIDeviceOrientation::portrait);
  EXPECT_EQ(UIScreen::main().bounds(), (CGRect{0, 0, 390, 844}));
  EXPECT_EQ(UIScreen::main().scale(), 3);
}
