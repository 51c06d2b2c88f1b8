/*
 * Pushes synthetic mouse, text, wheel and key events onto SDL's own queue, then lets one pumpOnce
 * call deliver them to the views. The fixture shows a 120 by 80 point window at scale 2, so event
 * positions are in pixels while view frames are in points. Nothing reaches a view until the pump,
 * which is why the tests push first, pump, and check afterwards.
 */
#include "platform/render/SDLWindowHost.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextField.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

void pushMouse(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
    // The held left button makes the motion part of a drag rather than a hover.
    e.motion.state = SDL_BUTTON_LMASK;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
  }
  SDL_PushEvent(&e);
}

void pushText(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // The event starts zeroed and the copy stops one byte short of the array, so the text stays
  // terminated; longer UTF-8 text is cut by bytes.
  std::strncpy(e.text.text, text, sizeof e.text.text - 1);
  SDL_PushEvent(&e);
}

void pushWheel(int x, int y, float notches) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  // The whole-number field drops fractions (0.5 becomes 0); preciseY keeps them.
  e.wheel.y = static_cast<Sint32>(notches);
  e.wheel.preciseY = notches;
  e.wheel.mouseX = x;
  e.wheel.mouseY = y;
  SDL_PushEvent(&e);
}

void pushKey(SDL_Keycode key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = key;
  SDL_PushEvent(&e);
}

class SDLWindowHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL picks its video driver when video starts, so this must come before the host is made. The
    // dummy driver needs no display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    window = UIView::make<UIWindow>({0, 0, 120, 80});
    window->setBackgroundColor(UIColor::white());
    window->makeKeyAndVisible();
    host = std::make_unique<SDLWindowHost>(window, 2);
    // A skip in SetUp keeps the test body from running, so the tests use the host without checking
    // it again.
    if (!host->isOpen()) GTEST_SKIP() << "SDL cannot open a window: " << host->error();
  }

  // Members are destroyed in reverse order: the host goes before its window, and the environment
  // goes last.
  std::shared_ptr<Environment> env = Environment::make();
  std::shared_ptr<UIWindow> window;
  std::unique_ptr<SDLWindowHost> host;
};

TEST_F(SDLWindowHostTest, MouseClickInPixelsTapsTheButtonUnderIt) {
  auto button = UIButton::button(UIButtonType::system, {10, 10, 40, 20});
  button->setTitle("Go", UIControlStateNormal);
  window->addSubview(button);
  int fired = 0;
  button->addAction([&](UIControl&) { ++fired; }, UIControlEventTouchUpInside);

  // Pixels are twice the points: (50, 40) is (25, 20), inside the button.
  pushMouse(SDL_MOUSEBUTTONDOWN, 50, 40);
  pushMouse(SDL_MOUSEMOTION, 52, 42);
  // The finger has moved by one point, to (26, 21), still within the button's 10 to 50 by 10 to
  // 30, so the tap counts.
  pushMouse(SDL_MOUSEBUTTONUP, 52, 42);
  ASSERT_TRUE(host->pumpOnce()) << host->error();
  EXPECT_EQ(fired, 1);

  // A press outside the button (200, 120) -> (100, 60) never reaches it.
  pushMouse(SDL_MOUSEBUTTONDOWN, 200, 120);
  pushMouse(SDL_MOUSEBUTTONUP, 200, 120);
  ASSERT_TRUE(host->pumpOnce()) << host->error();
  EXPECT_EQ(fired, 1);
}

TEST_F(SDLWindowHostTest, TextAndEditingKeysGoToTheFirstResponder) {
  auto field = UIView::make<UITextField>({10, 40, 100, 30});
  window->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());
  bool returned = false;
  field->addAction([&](UIControl&) { returned = true; }, UIControlEventEditingDidEndOnExit);

  pushText("Kýx");
  pushKey(SDLK_BACKSPACE);
  pushText("!");
  ASSERT_TRUE(host->pumpOnce()) << host->error();
  // The three events of one pump apply in order: the backspace takes the x and leaves the two-byte
  // ý whole.
  EXPECT_EQ(field->text(), "Ký!");

  pushKey(SDLK_RETURN);
  ASSERT_TRUE(host->pumpOnce()) << host->error();
  EXPECT_TRUE(returned);
}

TEST_F(SDLWindowHostTest, QuitClosesTheHost) {
  // A successful pump first shows that the quit event is what ends the next one.
  ASSERT_TRUE(host->pumpOnce()) << host->error();
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  EXPECT_FALSE(host->pumpOnce());
  EXPECT_FALSE(host->isOpen());
}

TEST_F(SDLWindowHostTest, TheWheelScrollsWhatIsUnderThePointerOnly) {
  auto list = UIView::make<UIScrollView>({0, 0, 60, 80});
  list->setContentSize({60, 400});
  auto other = UIView::make<UIScrollView>({60, 0, 60, 80});
  other->setContentSize({60, 400});
  window->addSubview(list);
  window->addSubview(other);
  auto row = UIView::make({0, 0, 60, 30});  // the touch lands on a row inside the list
  list->addSubview(row);

  // Two notches toward the person, at (20, 20) in points: the list moves down its content.
  pushWheel(40, 40, -2);
  ASSERT_TRUE(host->pumpOnce()) << host->error();
  // A negative wheel value raises the offset, so -2 notches give two steps.
  EXPECT_EQ(list->contentOffset().y, 2 * SDLWindowHost::wheelStep);
  EXPECT_EQ(other->contentOffset().y, 0);
  // Away from the person past the top: it stops there.
  pushWheel(40, 40, 5);
  ASSERT_TRUE(host->pumpOnce()) << host->error();
  EXPECT_EQ(list->contentOffset().y, 0);
}

TEST_F(SDLWindowHostTest, F5SendsTheApplicationAwayAndBack) {
  // Done before the observers are added, so this activation is not among what they hear.
  UIApplication::shared()->becomeActive();
  std::vector<std::string> heard;
  auto& center = NotificationCenter::defaultCenter();
  auto background = center.addObserver(UIApplicationDidEnterBackgroundNotification, nullptr, nullptr,
                                       [&](const Notification&) { heard.push_back("background"); });
  auto active = center.addObserver(UIApplicationDidBecomeActiveNotification, nullptr, nullptr,
                                   [&](const Notification&) { heard.push_back("active"); });
  pushKey(SDLK_F5);
  ASSERT_TRUE(host->pumpOnce()) << host->error();
  EXPECT_EQ(heard, (std::vector<std::string>{"background", "active"}));
  EXPECT_EQ(UIApplication::shared()->applicationState(), UIApplication::State::active);
  // The observers write to a local vector by reference, so they must go before it does.
  center.removeObserver(background);
  center.removeObserver(active);
}

TEST_F(SDLWindowHostTest, WithoutAWindowTheKeyWindowOfEachFrameIsShown) {
  SDLWindowHost follower(nullptr, 1);
  ASSERT_TRUE(follower.isOpen()) << follower.error();
  ASSERT_TRUE(follower.pumpOnce()) << follower.error();
  // The key window changes between two pumps, and its size from 120 by 80 to 50 by 50.
  auto next = UIView::make<UIWindow>({0, 0, 50, 50});
  next->makeKeyAndVisible();
  EXPECT_TRUE(follower.pumpOnce()) << follower.error();
}

// The tighter side decides, rounded down: for 100 by 100 the width allows 10 and the height 768 /
// 100 = 7.68, hence 7.
TEST(SDLWindowHostScaleTest, TheLargestWholeScaleThatFitsTheDisplay) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  // The dummy display is 1024 by 768 pixels.
  EXPECT_EQ(SDLWindowHost::fittingScale({100, 100}), 7);
  EXPECT_EQ(SDLWindowHost::fittingScale({390, 844}), 1) << "at least 1, even when it does not fit";
  // An empty size has no ratio to take, and still gives 1.
  EXPECT_EQ(SDLWindowHost::fittingScale({0, 0}), 1);
}

}  // namespace
