#pragma once

#include "platform/quartzcore/CGGeometry.h"

#include <memory>
#include <string>

class UIWindow;

/// Shows a window on screen through SDL and feeds the person's mouse and keys back into it:
/// mouse buttons become touches, typed text and Backspace/Return go to the first responder.
class SDLWindowHost {
 public:
  /// Opens an SDL window of the window's bounds times `scale`; check `isOpen()` / `error()`.
  explicit SDLWindowHost(std::shared_ptr<UIWindow> window, CGFloat scale = 1);
  ~SDLWindowHost();
  SDLWindowHost(const SDLWindowHost&) = delete;
  SDLWindowHost& operator=(const SDLWindowHost&) = delete;

  bool isOpen() const;
  const std::string& error() const;
  /// Handles pending events, then draws one frame. False once the window is closed or a frame
  /// could not be drawn.
  bool pumpOnce();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
