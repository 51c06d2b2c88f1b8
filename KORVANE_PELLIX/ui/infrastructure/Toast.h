#pragma once

#include "KORVANE_PELLIX/ui/infrastructure/HRToastConfig.h"
#include "platform/quartzcore/CGGeometry.h"
#include "platform/uikit/UIColor.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>

class Timer;
class UIImage;
class UIView;

/// Where a toast goes: a name ("top", "bottom", "center", compared in lower case), a number (a
/// toast's centre y in its host) or a point (an activity toast's centre). Anything a kind does not
/// take, or nothing, is its fallback: the middle for a toast, `HRToastPosition` for an activity
/// toast.
using HRToastPositionValue = std::variant<std::monostate, std::string, CGFloat, CGPoint>;

// Toasts: short messages over a host view, one current toast per host. A toast fades in, stays
// for its duration from the end of its fade-in, then fades out; a tap or a newer toast on the same
// host ends it sooner. All state lives on the views (the host keeps its last toast), so a released
// host takes its toasts and their timers with it. Main thread.

/// A message toast for `HRToastDefaultDuration` at `HRToastPosition`: the form screens use. A
/// missing message or title is left out.
void makeToast(UIView& self, std::optional<std::string> message, const HRToastConfig& config);
void makeToast(UIView& self, std::optional<std::string> message, double duration, HRToastPositionValue position,
               const HRToastConfig& config);
void makeToast(UIView& self, std::optional<std::string> message, double duration, HRToastPositionValue position,
               std::optional<std::string> title, const HRToastConfig& config);
void makeToast(UIView& self, std::optional<std::string> message, double duration, HRToastPositionValue position,
               std::shared_ptr<UIImage> image, const HRToastConfig& config);
void makeToast(UIView& self, std::optional<std::string> message, double duration, HRToastPositionValue position,
               std::optional<std::string> title, std::shared_ptr<UIImage> image, const HRToastConfig& config);
/// Shows a prepared toast view; the toast that was current on `self` fades out and goes. The
/// toast's width is taken from the host as it is now and is not updated later.
void showToast(UIView& self, const std::shared_ptr<UIView>& toast, const HRToastConfig& config);
void showToast(UIView& self, const std::shared_ptr<UIView>& toast, double duration, HRToastPositionValue position,
               const HRToastConfig& config);
/// Fades `toast` out over 0.2 seconds, then removes it.
void hideToast(UIView& self, const std::shared_ptr<UIView>& toast);
void hideToast(UIView& self, const std::shared_ptr<UIView>& toast, bool immediately, const HRToastConfig& config);

/// A 100-point box with a spinning indicator (and `message` below it, when not empty), faded in
/// over the host; a second one on a host that shows one is ignored.
void makeToastActivity(UIView& self, const UIColor& color, const HRToastConfig& config);
void makeToastActivity(UIView& self, const UIColor& color, const std::string& message, const HRToastConfig& config);
void makeToastActivity(UIView& self, const UIColor& color, HRToastPositionValue position, const std::string& message,
                       const HRToastConfig& config);
/// Fades the host's activity toast out and removes it; nothing when there is none.
void hideToastActivity(UIView& self, const HRToastConfig& config);

/// The host's current toast (the last shown there, kept after it has gone), or nothing.
std::shared_ptr<UIView> currentToast(const UIView& self);
/// The timer that ends `toast` once its fade-in is over (invalid once the toast ended another
/// way), or nothing before then.
std::shared_ptr<Timer> toastTimer(const UIView& toast);
/// The host's activity toast while it is shown, or nothing.
std::shared_ptr<UIView> toastActivityView(const UIView& self);

// The class-wide toast looks, one set per process: each reads its default once and keeps it.

/// `enableTextColor` at alpha 0.3: the background (at `HRToastOpacity`) and the shadow colour.
UIColor toastBackgroundColor();
void setToastBackgroundColor(UIColor color);
/// Read by nothing; the same default as `toastMessageFontName`.
std::string toastTitleFontName();
void setToastTitleFontName(std::string name);
/// "Roboto-Regular" (the regular system font when it is missing): what a message is measured in,
/// and the text line of an activity toast.
std::string toastMessageFontName();
void setToastMessageFontName(std::string name);
/// The brand colour "vexa-backgroundColor".
UIColor toastMessageColor();
void setToastMessageColor(UIColor color);
