#include "platform/render/SDLWindowHost.h"

#include "platform/foundation/Environment.h"
#include "platform/uikit/UIButton.h"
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
  std::strncpy(e.text.text, text, sizeof e.text.text - 1);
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
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    window = UIView::make<UIWindow>({0, 0, 120, 80});
    window->setBackgroundColor(UIColor::white());
    window->makeKeyAndVisible();
    host = std::make_unique<SDLWindowHost>(window, 2);
    if (!host->isOpen()) GTEST_SKIP() << "SDL cannot open a window: " << host->error();
  }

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
  EXPECT_EQ(field->text(), "Ký!");

  pushKey(SDLK_RETURN);
  ASSERT_TRUE(host->pumpOnce()) << host->error();
  EXPECT_TRUE(returned);
}

TEST_F(SDLWindowHostTest, QuitClosesTheHost) {
  ASSERT_TRUE(host->pumpOnce()) << host->error();
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  EXPECT_FALSE(host->pumpOnce());
  EXPECT_FALSE(host->isOpen());
}

}  // namespace
