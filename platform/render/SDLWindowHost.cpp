/*
 * Opens an SDL window, turns its events into calls on a UITestDriver, and shows the drawn layer
 * tree as a texture. The constructor sets up video, window and renderer in that order and marks
 * the host open only when all of them succeeded; otherwise the reason is left in the error string.
 * After that, each pumpOnce call empties the event queue before drawing, so a frame reflects the
 * input that came before it. Event handling and drawing share one Impl, whose scale converts
 * between mouse pixels and window points.
 */
#include "platform/render/SDLWindowHost.h"

#include "platform/render/LayerRenderer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITestDriver.h"
#include "platform/uikit/UIView.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

struct SDLWindowHost::Impl {
  std::shared_ptr<UIWindow> window;  // none: the key window of each frame
  UITestDriver driver;               // the same touch and typing paths tests use, so on-screen input behaves alike
  CGFloat scale = 1;
  bool videoStarted = false;
  bool open = false;
  bool mouseDown = false;
  std::string error;
  SDL_Window* sdlWindow = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int textureWidth = 0;
  int textureHeight = 0;

  // A scale of zero or below becomes 1, so point() never divides by zero.
  Impl(std::shared_ptr<UIWindow> w, CGFloat s) : window(w), driver(w), scale(s > 0 ? s : 1) {}

  // Mouse pixels to window points: at scale 2, a click at pixel 300 is point 150.
  CGPoint point(int x, int y) const { return {x / scale, y / scale}; }

  // Looked up on every call, so without a fixed window a change of key window takes effect at the
  // next event or frame.
  std::shared_ptr<UIWindow> shown() const { return window ? window : UIWindow::keyWindow(); }

  /// The innermost scroll view under `at` that moves by `delta`; outer ones when it is at its end.
  void scroll(CGPoint at, CGPoint delta) {
    auto target = shown();
    if (!target) return;
    for (auto view = target->hitTest(at); view; view = view->superview()) {
      auto scrollView = std::dynamic_pointer_cast<UIScrollView>(view);
      if (!scrollView) continue;
      // An unchanged offset means this view could not move that way, so the loop climbs to the
      // next scroll view outside it.
      CGPoint before = scrollView->contentOffset();
      driver.scroll(scrollView, delta);
      CGPoint after = scrollView->contentOffset();
      if (before.x != after.x || before.y != after.y) return;
    }
  }

  void handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT: open = false; break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
        break;
      case SDL_MOUSEBUTTONDOWN:
        // mouseDown keeps touches paired: a second press is ignored until the release, and a
        // release without a press does nothing.
        if (e.button.button == SDL_BUTTON_LEFT && !mouseDown) {
          mouseDown = true;
          driver.touchDown(point(e.button.x, e.button.y));
        }
        break;
      case SDL_MOUSEMOTION:
        // A hovering mouse is no finger: only drags move a touch.
        if (mouseDown) driver.touchMove(point(e.motion.x, e.motion.y));
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && mouseDown) {
          mouseDown = false;
          driver.touchUp(point(e.button.x, e.button.y));
        }
        break;
      case SDL_MOUSEWHEEL: {
        // Away from the person (positive) shows what is above: the offset goes down.
        CGFloat sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        // One notch away from the person (preciseY 1) gives -40 points. A flipped wheel reports -1
        // for it, and sign turns that back into -40.
        CGPoint delta{-e.wheel.preciseX * sign * wheelStep, -e.wheel.preciseY * sign * wheelStep};
        scroll(point(e.wheel.mouseX, e.wheel.mouseY), delta);
        break;
      }
      // Characters arrive here already composed by SDL; the key events below cover only keys that
      // produce no text.
      case SDL_TEXTINPUT: driver.type(e.text.text); break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_BACKSPACE) {
          driver.backspace();
        } else if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) {
          driver.pressReturn();
        } else if (e.key.keysym.sym == SDLK_F5 && !e.key.repeat) {
          // Key repeats are filtered out above, so holding F5 makes one round trip, while a held
          // Backspace keeps deleting.
          driver.enterBackground();
          driver.enterForeground();
        }
        break;
      default: break;
    }
  }

  bool draw() {
    auto target = shown();
    if (!target) {
      error = "no window to draw";
      return false;
    }
    auto image = LayerRenderer::snapshot(*target, scale);
    if (!image || image->width() <= 0 || image->height() <= 0) {
      error = "nothing to draw";
      return false;
    }
    // The texture is reused until the image changes size, which can happen when another window
    // becomes key.
    if (!texture || textureWidth != image->width() || textureHeight != image->height()) {
      if (texture) SDL_DestroyTexture(texture);
      // The renderer's pixels are premultiplied ARGB words, which is this format on every byte order.
      texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, image->width(),
                                  image->height());
      if (!texture) {
        error = SDL_GetError();
        return false;
      }
      textureWidth = image->width();
      textureHeight = image->height();
    }
    // The pitch is in bytes, four per pixel: an image 100 wide has rows of 400 bytes, with no
    // padding between them.
    if (SDL_UpdateTexture(texture, nullptr, image->pixels().data(), image->width() * 4) != 0 ||
        SDL_RenderClear(renderer) != 0 || SDL_RenderCopy(renderer, texture, nullptr, nullptr) != 0) {
      error = SDL_GetError();
      return false;
    }
    SDL_RenderPresent(renderer);
    return true;
  }

  // Releases in reverse order of creation. The checks matter because the constructor can return
  // early, leaving later members null.
  ~Impl() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (sdlWindow) SDL_DestroyWindow(sdlWindow);
    if (videoStarted) {
      SDL_StopTextInput();
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
  }
};

SDLWindowHost::SDLWindowHost(std::shared_ptr<UIWindow> window, CGFloat scale)
    : impl_(std::make_unique<Impl>(std::move(window), scale)) {
  auto& d = *impl_;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    d.error = SDL_GetError();
    return;
  }
  // Set before the remaining checks so that the destructor shuts video down even when one of them
  // returns early.
  d.videoStarted = true;
  // Without a display SDL falls back on its own to a driver that shows nothing; only one asked
  // for by name (SDL_VIDEODRIVER, as tests do) counts as a window.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy") && !SDL_getenv("SDL_VIDEODRIVER")) {
    d.error = "no display (only SDL's " + driver + " video driver started)";
    return;
  }
  auto size = d.window ? d.window->bounds().size : UIScreen::main().bounds().size;
  // Adding 0.5 rounds to the nearest pixel (375 points at 1.5 is 562.5, so 563), and a side is at
  // least 1.
  int w = std::max(1, static_cast<int>(size.width * d.scale + 0.5));
  int h = std::max(1, static_cast<int>(size.height * d.scale + 0.5));
  d.sdlWindow = SDL_CreateWindow("KORVANE_PELLIX", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
  if (!d.sdlWindow) {
    d.error = SDL_GetError();
    return;
  }
  d.renderer = SDL_CreateRenderer(d.sdlWindow, -1, 0);
  // Machines without a GPU (and the dummy driver) still have the software renderer.
  if (!d.renderer) d.renderer = SDL_CreateRenderer(d.sdlWindow, -1, SDL_RENDERER_SOFTWARE);
  if (!d.renderer) {
    d.error = SDL_GetError();
    return;
  }
  SDL_StartTextInput();
  d.open = true;
}

SDLWindowHost::~SDLWindowHost() = default;

int SDLWindowHost::fittingScale(CGSize size) {
  // A bad size returns before SDL starts, so this path has nothing to shut down.
  if (size.width <= 0 || size.height <= 0 || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Rect usable{};
  int scale = 1;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
    scale = static_cast<int>(std::floor(std::min(usable.w / size.width, usable.h / size.height)));
  // SDL counts subsystem starts, so this undoes only the start above and leaves video running for
  // a host already open.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // A size too big for the display floors to 0 and is raised to 1. For 320 by 480 points in 1920
  // by 1040, the ratios are 6 and about 2.17, giving 2.
  return std::max(1, scale);
}

bool SDLWindowHost::isOpen() const { return impl_->open; }
const std::string& SDLWindowHost::error() const { return impl_->error; }

bool SDLWindowHost::pumpOnce() {
  auto& d = *impl_;
  if (!d.open) return false;
  SDL_Event e;
  while (d.open && SDL_PollEvent(&e)) d.handle(e);
  // Closing stops the event loop at once: events still queued are left unhandled and no last frame
  // is drawn.
  if (!d.open) return false;
  // A failed draw returns false but leaves the host open; error() holds the reason.
  return d.draw();
}
