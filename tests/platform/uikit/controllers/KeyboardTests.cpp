/*
 * Checks how the on-screen keyboard follows the field being edited: the window it puts up, the
 * touches it takes, the notifications it posts and when it goes away. KeyboardScreen builds a
 * scrolling field that starts under the keyboard and a button that stays there, and its observer
 * passes the did-show notification to ScrollsClear, which moves the field. The tests tap and then
 * advance the clock, because the did notifications come 0.25 seconds after the will ones. The
 * notification centre, the keyboard and the window list are shared, so a test takes its observers
 * out again.
 */
#include "ControllerTestSupport.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/render/LayerRenderer.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextField.h"

#include <gtest/gtest.h>

namespace {
// What a screen's keyboard listener does: once the keyboard is up, the field scrolls clear of it.
struct ScrollsClear {
  // The screen owns both views. The listener holds them weakly and does nothing once either is
  // gone or the notification carries no end frame.
  std::weak_ptr<UIScrollView> scroll;
  std::weak_ptr<UIView> field;
  void keyboardDidShow(const Notification& n) {
    auto s = scroll.lock();
    auto f = field.lock();
    auto end = n.value<CGRect>(UIKeyboardFrameEndUserInfoKey);
    if (!s || !f || !end) return;
    // The inset has to come before the scroll. It cuts the visible height from 844 to 844 - 291 =
    // 553, so the field, whose bottom edge is at 740 in the content, moves up by 187. Without the
    // inset the field would already count as visible and would stay under the keyboard.
    s->setContentInset({0, 0, end->size.height, 0});
    // frame() is in the superview's coordinates, so this works for a field that is a direct
    // subview of the scroll view.
    s->scrollRectToVisible(f->frame(), false);
  }
};

struct KeyboardScreen : Screen {
  std::shared_ptr<UIScrollView> scroll = UIView::make<UIScrollView>(CGRect{0, 0, 390, 844});
  std::shared_ptr<UITextField> code = UIView::make<UITextField>(CGRect{20, 700, 350, 40});
  // The button spans 790 to 834 and sits on the root view, not in the scroll view, so scrolling
  // the field clear does not bring it out from under the keyboard.
  std::shared_ptr<UIButton> send = UIButton::button(UIButtonType::system, {20, 790, 350, 44});
  ScrollsClear listener;
  std::shared_ptr<void> token;
  int sent = 0;
  KeyboardScreen() {
    show(controller("root"));
    auto root = rootViewController(*window)->view();
    root->setBackgroundColor(UIColor::white());
    code->setPlaceholder("Code");
    code->setKeyboardType(UIKeyboardType::numberPad);
    scroll->setContentSize({390, 1200});
    scroll->addSubview(code);
    root->addSubview(scroll);
    send->setTitle("Send", UIControlStateNormal);
    send->addAction([this](UIControl&) { ++sent; }, UIControlEventTouchUpInside);
    root->addSubview(send);
    listener.scroll = scroll;
    listener.field = code;
    // The observer and the button action both capture this, so the screen must stay at one address
    // while they are registered.
    token =
        NotificationCenter::defaultCenter().addObserver(UIKeyboardDidShowNotification, nullptr, nullptr,
                                                        [this](const Notification& n) { listener.keyboardDidShow(n); });
    driver.layout();
  }
  // The shared centre outlives the screen, and a block left in it would call into a destroyed
  // listener. The body runs before the members go, so the token is still valid here.
  ~KeyboardScreen() { NotificationCenter::defaultCenter().removeObserver(token); }
};

std::shared_ptr<UIWindow> keyboardWindow() {
  // Looks the window up by class name through the registry, which gives the tests a null result
  // when no keyboard is up.
  for (auto& w : UIWindow::windows())
    if (UIClassRegistry::shared().isSubclass(w->className(), "UIRemoteKeyboardWindow")) return w;
  return nullptr;
}
}  // namespace

TEST(KeyboardTest, TheKeyboardIsAWindowAboveTheAppThatCoversWhatIsUnderItAndTakesItsTouches) {
  KeyboardScreen s;
  ASSERT_TRUE(s.driver.tap(s.code));
  ASSERT_TRUE(s.code->isFirstResponder());
  CGFloat pad = 291;  // a number pad on this phone
  EXPECT_EQ(UIKeyboard::shared().frame(), CGRect(0, 844 - pad, 390, pad));
  auto keyboard = keyboardWindow();
  ASSERT_TRUE(keyboard) << "the keyboard is a window of its own";
  EXPECT_EQ(UIWindow::windows().back(), keyboard) << "above the application's";
  EXPECT_FALSE(keyboard->isKeyWindow());
  EXPECT_EQ(s.driver.window(), s.window) << "the driver keeps acting on the application's window";

  // Until the screen scrolls the field clear, the keyboard lies over it.
  EXPECT_FALSE(UITestDriver::isVisible(*s.code));
  EXPECT_FALSE(s.driver.findText("Code"));
  EXPECT_FALSE(s.driver.tap(s.send)) << "the button is under the keyboard";
  // This is the middle of the send button, 790 + 22, so a touch that fell through the panel would
  // raise sent.
  s.driver.tap(CGPoint{195, 812});
  EXPECT_EQ(s.sent, 0) << "a touch on the keyboard is the keyboard's";
  EXPECT_FALSE(s.driver.findText("Send"));

  // The panel is drawn over the window, in a screenshot too.
  auto shot = LayerRenderer::snapshot(*s.window);
  // The panel covers 553 to 844, so y 824 falls inside it and y 400 is well above it. The top byte
  // of a pixel is its alpha.
  uint32_t panel = shot->pixel(195, 844 - 20), above = shot->pixel(195, 400);
  EXPECT_EQ(above, 0xffffffffu);
  EXPECT_NE(panel, 0xffffffffu);
  EXPECT_EQ(panel >> 24, 0xffu) << "an opaque panel";

  s.driver.advance(0.25);  // did-show: the listener scrolls
  EXPECT_TRUE(UITestDriver::isVisible(*s.code));
  EXPECT_TRUE(s.driver.findText("Code"));
  EXPECT_LE(s.code->convertRectTo(s.code->bounds(), nullptr).maxY(), 844 - pad);

  s.code->resignFirstResponder();
  // The keyboard's window stays until the hide has run its quarter second, so the clock moves
  // before the window is looked for.
  s.driver.advance(0.25);
  EXPECT_FALSE(keyboardWindow());
  EXPECT_TRUE(s.driver.tap(s.send));
  EXPECT_EQ(s.sent, 1);
  EXPECT_EQ(LayerRenderer::snapshot(*s.window)->pixel(195, 844 - 20), 0xffffffffu) << "the panel is gone";
}

TEST(KeyboardTest, MovingBetweenFieldsChangesTheKeyboardWithoutHidingItAndDidFollowsWillAQuarterSecondLater) {
  Screen s;
  s.show(s.controller("root"));
  auto root = rootViewController(*s.window)->view();
  auto name = UIView::make<UITextField>(CGRect{20, 100, 300, 40});
  auto pin = UIView::make<UITextField>(CGRect{20, 160, 300, 40});
  pin->setKeyboardType(UIKeyboardType::numberPad);
  root->addSubview(name);
  root->addSubview(pin);
  s.driver.layout();
  std::vector<std::string> seen;
  auto& center = NotificationCenter::defaultCenter();
  std::vector<std::shared_ptr<void>> tokens;
  // Taken before the first tap, so the recorded times count from the start of the test whatever
  // the clock shows.
  double start = s.env->clock().uptime();
  for (auto* n :
       {&UIKeyboardWillShowNotification, &UIKeyboardDidShowNotification, &UIKeyboardWillHideNotification,
        &UIKeyboardDidHideNotification, &UIKeyboardWillChangeFrameNotification, &UIKeyboardDidChangeFrameNotification})
    tokens.push_back(center.addObserver(*n, nullptr, nullptr, [&, name = *n](const Notification& note) {
      auto end = note.value<CGRect>(UIKeyboardFrameEndUserInfoKey);
      auto curve = note.value<int>(UIKeyboardAnimationCurveUserInfoKey);
      auto duration = note.value<double>(UIKeyboardAnimationDurationUserInfoKey);
      char at[16];
      std::snprintf(at, sizeof at, "%.2f", s.env->clock().uptime() - start);
      // Cuts the 10 characters of "UIKeyboard" from the front and the 12 of "Notification" from
      // the back, 22 in all, which leaves "WillShow". Height, curve and duration follow, and a
      // missing or unexpected value adds words that break the comparison below.
      seen.push_back(std::string(at) + " " + name.substr(10, name.size() - 22) + " " +
                     std::to_string(int(end ? end->size.height : -1)) + (curve && *curve == 7 ? "" : " no curve") +
                     (duration && *duration == 0.25 ? "" : " no duration"));
    }));
  s.driver.tap(name);
  s.driver.advance(0.5);
  s.driver.tap(pin);
  s.driver.advance(0.5);
  pin->resignFirstResponder();
  s.driver.advance(0.5);
  // The blocks refer to locals of this test, so they must leave the shared centre before it
  // returns.
  for (auto& t : tokens) center.removeObserver(t);
  // Each change gives two will entries at the moment of the tap or resign and two did entries 0.25
  // seconds later. The hide still reports a height of 291, because the end frame keeps its size.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "0.00 WillChangeFrame 336", "0.00 WillShow 336", "0.25 DidChangeFrame 336", "0.25 DidShow 336",
                      // The next field's keyboard replaces it: no hide in between.
                      "0.50 WillChangeFrame 291", "0.50 WillShow 291", "0.75 DidChangeFrame 291", "0.75 DidShow 291",
                      "1.00 WillChangeFrame 291", "1.00 WillHide 291", "1.25 DidChangeFrame 291", "1.25 DidHide 291"}));
}

TEST(KeyboardTest, AFieldThatLeavesTheWindowTakesTheKeyboardWithIt) {
  KeyboardScreen s;
  // With an offset of 400 the field shows at 700 - 400 = 300, above the keyboard's top edge at
  // 553, so the keyboard does not cover it.
  s.scroll->setContentOffset({0, 400});
  s.driver.layout();
  ASSERT_TRUE(s.driver.tap(s.code));
  ASSERT_TRUE(UIKeyboard::shared().isVisible());
  // The field leaves the window along with its superview. The fixture still owns both, so the
  // field can be asked about its state afterwards.
  s.scroll->removeFromSuperview();  // the screen goes, its field editing
  s.driver.runUntilIdle();
  EXPECT_FALSE(s.code->isFirstResponder());
  EXPECT_FALSE(UIKeyboard::shared().isVisible());
  EXPECT_FALSE(keyboardWindow());
}

TEST(KeyboardTest, AScreenPresentedOverAnEditingFieldTakesTheKeyboardUntilItIsDismissed) {
  KeyboardScreen s;
  s.scroll->setContentOffset({0, 400});
  s.driver.layout();
  ASSERT_TRUE(s.driver.tap(s.code));
  auto alert = UIAlertController::make("Wrong code", std::nullopt, UIAlertControllerStyle::alert);
  alert->addAction(UIAlertAction::make("OK", UIAlertActionStyle::default_));
  rootViewController(*s.window)->present(alert, false);
  s.driver.runUntilIdle();
  EXPECT_FALSE(s.code->isFirstResponder());
  EXPECT_FALSE(UIKeyboard::shared().isVisible()) << "the alert's buttons are not under a keyboard";
  // No idle run follows the tap: editing has to be back by the time the alert action returns.
  ASSERT_TRUE(s.driver.tapAlertAction("OK"));
  EXPECT_TRUE(s.code->isFirstResponder()) << "the field edits again";
  EXPECT_TRUE(UIKeyboard::shared().isVisible());
}
