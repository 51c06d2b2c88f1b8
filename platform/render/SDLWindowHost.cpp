#include "platform/render/SDLWindowHost.h"

#include "platform/render/LayerRenderer.h"
#include "platform/uikit/UITestDriver.h"
#include "platform/uikit/UIView.h"

#include <SDL.h>

struct SDLWindowHost::Impl {
  std::shared_ptr<UIWindow> window;
  UITestDriver driver;  // the same touch and typing paths tests use, so on-screen input behaves alike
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

  Impl(std::shared_ptr<UIWindow> w, CGFloat s) : window(w), driver(w), scale(s > 0 ? s : 1) {}

  CGPoint point(int x, int y) const { return {x / scale, y / scale}; }

  void handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT: open = false; break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
        break;
      case SDL_MOUSEBUTTONDOWN:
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
      case SDL_TEXTINPUT: driver.type(e.text.text); break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_BACKSPACE)
          driver.backspace();
        else if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)
          driver.pressReturn();
        break;
      default: break;
    }
  }

  bool draw() {
    auto image = LayerRenderer::snapshot(*window, scale);
    if (!image || image->width() <= 0 || image->height() <= 0) {
      error = "nothing to draw";
      return false;
    }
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
    if (SDL_UpdateTexture(texture, nullptr, image->pixels().data(), image->width() * 4) != 0 ||
        SDL_RenderClear(renderer) != 0 || SDL_RenderCopy(renderer, texture, nullptr, nullptr) != 0) {
      error = SDL_GetError();
      return false;
    }
    SDL_RenderPresent(renderer);
    return true;
  }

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
  if (!d.window) {
    d.error = "no window";
    return;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    d.error = SDL_GetError();
    return;
  }
  d.videoStarted = true;
  auto size = d.window->bounds().size;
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

bool SDLWindowHost::isOpen() const { return impl_->open; }
const std::string& SDLWindowHost::error() const { return impl_->error; }

bool SDLWindowHost::pumpOnce() {
  auto& d = *impl_;
  if (!d.open) return false;
  SDL_Event e;
  while (d.open && SDL_PollEvent(&e)) d.handle(e);
  if (!d.open) return false;
  return d.draw();
}
