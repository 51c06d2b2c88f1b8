#pragma once

#include "platform/quartzcore/CGGeometry.h"

#include <memory>
#include <string>

class UIWindow;

/// Shows a window on screen through SDL and feeds the person's mouse and keys back into it:
/// the left button becomes touches, typed text and Backspace/Return go to the first responder,
/// the wheel scrolls the scroll view under the pointer, and F5 sends the application to the
/// background and brings it back (as a person leaving the app and returning).
class SDLWindowHost {
 public:
  /// Opens an SDL window of the window's bounds times `scale`; check `isOpen()` / `error()`.
  /// Without a window it shows the application's key window of each frame, screen-sized.
  explicit SDLWindowHost(std::shared_ptr<UIWindow> window, CGFloat scale = 1);

  /// The largest whole scale, at least 1, at which `size` points fit the usable area of the
  /// first display; 1 when SDL knows no display.
  static int fittingScale(CGSize size);
  /// Points the wheel scrolls per notch.
  static constexpr CGFloat wheelStep = 40;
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
