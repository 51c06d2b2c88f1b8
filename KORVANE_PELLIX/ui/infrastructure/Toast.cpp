/*
 * Builds, shows and ends short messages and a spinner box laid over a host view. The makeToast
 * forms all end in the longest one, which builds a container and hands it to showToast; that call
 * replaces the host's previous toast, measures and places the new one, fades it in and only then
 * starts its timer. The timer, a tap, hideToast or a newer toast ends it with a fade. State is
 * kept as associations on the views, the host knowing its current toast and activity box and each
 * toast owning its timer, while colours and font names sit in a class-wide bag.
 */
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/foundation/ScopedTimer.h"
#include "platform/foundation/String.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/AssociatedKey.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIStackView.h"
#include "platform/uikit/UITapGestureRecognizer.h"

namespace {

// The three per-view associations; the four class-wide looks live in the class bag below.
const AssociatedKey<std::shared_ptr<UIView>> currentToastKey{"HRToastView"};
const AssociatedKey<std::shared_ptr<ScopedTimer>> toastTimerKey{"HRToastTimer"};
const AssociatedKey<std::shared_ptr<UIView>> activityViewKey{"HRToastActivityView"};

constexpr const char* kBackgroundColorKey = "HRToastBackgroundColor";
constexpr const char* kTitleFontNameKey = "HRToastTitleFontName";
constexpr const char* kMessageFontNameKey = "HRToastMessageFontName";
constexpr const char* kMessageColorKey = "HRToastMessageColor";

// The fade of a toast ended by its timer or a tap: a default record's, whatever it was shown with.
constexpr double kDefaultFadeDuration = 0.2;

// Reads a class-wide setting as `T`, creating it on first use. A missing key, or an entry holding
// another type, gets the value of `makeDefault`, which is stored before it is returned, so later
// reads give that same value until a setter replaces it.
template <class T, class Make>
T classSetting(const char* key, Make makeDefault) {
  auto& bag = UIView::classBag<UIView>();
  if (auto found = bag.find(key); found != bag.end())
    if (auto* value = std::any_cast<T>(&found->second)) return *value;
  T value = makeDefault();
  bag[key] = value;
  return value;
}

// The value must hold exactly the type the getter asks for: std::any_cast does not convert, so a
// `const char*` under a font key would count as missing and be overwritten by the default.
void setClassSetting(const char* key, std::any value) { UIView::classBag<UIView>()[key] = std::move(value); }

std::string defaultFontName() {
  if (auto font = UIFont::named("Roboto-Regular", 12)) return font->fontName();
  return UIFont::systemFont(12, UIFontWeight::regular).fontName();
}

std::shared_ptr<UIView> sharedView(UIView& view) { return std::static_pointer_cast<UIView>(view.shared_from_this()); }

// Lower-cases a named position, so "Top" and "TOP" both match "top". A number, a point or no
// position gives nullopt, which leaves the choice to the caller.
std::optional<std::string> positionName(const HRToastPositionValue& position) {
  if (auto* name = std::get_if<std::string>(&position)) return lowercased(*name);
  return std::nullopt;
}

std::shared_ptr<UIView> makeToastContainer(const HRToastConfig& config) {
  auto container = UIView::make();
  container->setTranslatesAutoresizingMaskIntoConstraints(false);
  container->layer()->setCornerRadius(config.HRToastCornerRadius);
  container->layer()->setZPosition(config.HRToastzPosition);
  const UIColor background = toastBackgroundColor();
  // `withAlphaComponent` replaces the alpha rather than multiplying it: a background at 0.3 with
  // an HRToastOpacity of 0.8 is drawn at 0.8. The shadow below keeps the colour's own alpha.
  container->setBackgroundColor(background.withAlphaComponent(config.HRToastOpacity));
  if (config.HRToastDisplayShadow) {
    container->layer()->setShadowColor(background.cgColor());
    container->layer()->setShadowOpacity(float(config.HRToastShadowOpacity));
    container->layer()->setShadowRadius(config.HRToastShadowRadius);
    container->layer()->setShadowOffset(config.HRToastShadowOffset);
  }
  return container;
}

void hugTightly(UIView& view) {
  view.setContentHuggingPriority(UILayoutPriorityRequired, NSLayoutConstraintAxis::horizontal);
  view.setContentHuggingPriority(UILayoutPriorityRequired, NSLayoutConstraintAxis::vertical);
}

// Adds the horizontal row that holds the optional image and the text column. Its top and bottom
// are pinned to the container, so the content's height decides the container's height, which
// showToast later measures.
std::shared_ptr<UIStackView> makeToastStack(UIView& container, const HRToastConfig& config) {
  auto row = UIView::make<UIStackView>();
  row->setTranslatesAutoresizingMaskIntoConstraints(false);
  row->setBackgroundColor(UIColor::clear());
  row->setAxis(NSLayoutConstraintAxis::horizontal);
  row->setAlignment(UIStackViewAlignment::center);
  row->setDistribution(UIStackViewDistribution::fill);
  row->setSpacing(config.HRToastVerticalMargin);
  hugTightly(*row);
  container.addSubview(row);
  const CGFloat margin = config.HRToastHorizontalMargin;
  // Required constraints centre the row and hold it inside the margins. These equalities also draw
  // its edges out to the margins, but at low priority, so they give way when stronger constraints
  // call for a narrower row.
  auto leftPreferred = row->leftAnchor().constraintEqualTo(container.leftAnchor(), margin);
  leftPreferred->setPriority(UILayoutPriorityDefaultLow);
  auto rightPreferred = row->rightAnchor().constraintEqualTo(container.rightAnchor(), -margin);
  rightPreferred->setPriority(UILayoutPriorityDefaultLow);
  NSLayoutConstraint::activate({
      row->centerXAnchor().constraintEqualTo(container.centerXAnchor()),
      row->leftAnchor().constraintGreaterThanOrEqualTo(container.leftAnchor(), margin),
      row->rightAnchor().constraintLessThanOrEqualTo(container.rightAnchor(), -margin),
      leftPreferred,
      rightPreferred,
      row->topAnchor().constraintEqualTo(container.topAnchor(), config.HRToastVerticalMargin),
      row->bottomAnchor().constraintEqualTo(container.bottomAnchor(), -config.HRToastVerticalMargin),
  });
  return row;
}

void addToastContent(const std::optional<std::string>& message, const std::optional<std::string>& title,
                     UIStackView& row, const HRToastConfig& config) {
  auto column = UIView::make<UIStackView>();
  column->setBackgroundColor(UIColor::clear());
  column->setAxis(NSLayoutConstraintAxis::vertical);
  column->setAlignment(UIStackViewAlignment::fill);
  column->setDistribution(UIStackViewDistribution::fill);
  column->setSpacing(config.HRToastVerticalMargin);
  hugTightly(*column);
  row.addArrangedSubview(column);
  if (title) {
    // Keeps the label class's own font and the default text colour.
    auto label = UIView::make<UILabelPadding_Center>();
    label->setText(*title);
    label->setNumberOfLines(0);
    label->setLineBreakMode(NSLineBreakMode::byWordWrapping);
    label->setAlpha(1);
    label->setContentHuggingPriority(751, NSLayoutConstraintAxis::vertical);
    column->addArrangedSubview(label);
  }
  if (message) {
    auto label = UIView::make<UILabelPadding_Center>();
    label->setText(*message);
    label->setNumberOfLines(config.HRToastMaxMessageLines);
    // The label draws in its own font at every layout pass; this one only sizes the toast.
    if (auto font = UIFont::named(toastMessageFontName(), config.HRToastFontSize)) label->setFont(*font);
    label->setLineBreakMode(NSLineBreakMode::byWordWrapping);
    label->setTextAlignment(NSTextAlignment::center);
    label->setTextColor(toastMessageColor());
    label->setBackgroundColor(UIColor::clear());
    label->setAlpha(1);
    label->setContentHuggingPriority(751, NSLayoutConstraintAxis::vertical);
    column->addArrangedSubview(label);
  }
}

// Gives the toast's centre, measured from the host's top. With a host 800 high, a toast 60 high
// and an offset of 20, "top" gives 50, "bottom" 750 and "center" 400. Other names, a point or no
// position also give the middle; a number is used as it is, without the offset.
CGFloat toastCenterY(const UIView& host, const HRToastPositionValue& position, CGFloat toastHeight,
                     const HRToastConfig& config) {
  const CGFloat hostHeight = host.bounds().size.height;
  if (auto name = positionName(position)) {
    if (*name == "top") return toastHeight / 2 + config.HRToastPositionVerticalOffset;
    if (*name == "bottom") return hostHeight - toastHeight / 2 - config.HRToastPositionVerticalOffset;
    return hostHeight / 2;
  }
  if (auto* y = std::get_if<CGFloat>(&position)) return *y;
  return hostHeight / 2;
}

// Keeps the box clear of the edge by HRToastVerticalMargin, not by the offset that toasts use. For
// a host of 400 by 800, a box 100 high and a margin of 10, "top" is (200, 60) and "bottom" (200,
// 740). An unknown name gives nullopt so that the caller can fall back.
std::optional<CGPoint> namedActivityCenter(const std::string& name, const UIView& host, CGFloat boxHeight,
                                           const HRToastConfig& config) {
  const CGSize size = host.bounds().size;
  if (name == "top") return CGPoint{size.width / 2, boxHeight / 2 + config.HRToastVerticalMargin};
  if (name == "bottom") return CGPoint{size.width / 2, size.height - boxHeight / 2 - config.HRToastVerticalMargin};
  if (name == "center") return CGPoint{size.width / 2, size.height / 2};
  return std::nullopt;
}

// Tries a point first, then a known name, then the configured position. A number is not taken as a
// centre here, unlike in toastCenterY, and goes on to the fallback. The box must already have its
// size, since its height is read from its bounds.
CGPoint toastActivityCenter(const UIView& host, const HRToastPositionValue& position, const UIView& box,
                            const HRToastConfig& config) {
  const CGFloat boxHeight = box.bounds().size.height;
  if (auto* point = std::get_if<CGPoint>(&position)) return *point;
  if (auto name = positionName(position))
    if (auto center = namedActivityCenter(*name, host, boxHeight, config)) return *center;
  // The fallback is `HRToastPosition`; when that names nothing either, the bottom, once.
  if (auto center = namedActivityCenter(lowercased(config.HRToastPosition), host, boxHeight, config)) return *center;
  return *namedActivityCenter("bottom", host, boxHeight, config);
}

// Takes the toast off the host and turns the host's user interaction on, whatever it was before.
// The host's association stays, so currentToast still returns the removed view.
void removeToast(UIView& host, const std::shared_ptr<UIView>& toast) {
  toast->removeFromSuperview();
  host.setUserInteractionEnabled(true);
}

// Clears the association only when it still names this box, so a late completion cannot drop a
// newer one. Clearing it is what lets makeToastActivity show another box.
void removeToastActivity(UIView& host, const std::shared_ptr<UIView>& box) {
  box->removeFromSuperview();
  if (activityViewKey.get(host) == box) activityViewKey.remove(host);
}

// A toast still fading in for the first time has no timer yet, and then nothing happens. An
// invalidated timer stays attached to its toast.
void invalidateToastTimer(UIView& toast) {
  if (auto timer = toastTimerKey.get(toast)) (*timer)->invalidate();
}

/// Fades `toast` out from where it stands, then removes it from `host` (when there still is one).
void fadeOutAndRemove(const std::weak_ptr<UIView>& host, const std::shared_ptr<UIView>& toast, double duration) {
  // The completion runs after this call has returned, so it holds weak pointers and keeps neither
  // view alive. The first block runs before `animate` returns and can capture by reference.
  std::weak_ptr<UIView> weakToast = toast;
  UIView::animate(
      duration, 0, UIViewAnimationOptionCurveEaseIn | UIViewAnimationOptionBeginFromCurrentState,
      [&toast] { toast->setAlpha(0); },
      [host, weakToast](bool) {
        auto toast = weakToast.lock();
        if (!toast) return;
        if (auto h = host.lock())
          removeToast(*h, toast);
        else
          toast->removeFromSuperview();
      });
}

void toastTimerDidFinish(const std::weak_ptr<UIView>& host, const std::weak_ptr<UIView>& toast) {
  if (auto t = toast.lock()) fadeOutAndRemove(host, t, kDefaultFadeDuration);
}

// Starts the one-shot timer that ends the toast. The toast owns the timer through its association
// and the timer owns its callback, so the callback holds the toast weakly to avoid a reference
// cycle.
void startToastTimer(UIView& host, const std::shared_ptr<UIView>& toast, double duration) {
  auto timer = std::make_shared<ScopedTimer>();
  std::weak_ptr<UIView> weakHost = weakSelf(&host);
  std::weak_ptr<UIView> weakToast = toast;
  timer->schedule(duration, /*repeats=*/false, weakToast,
                  [weakHost, weakToast](UIView&) { toastTimerDidFinish(weakHost, weakToast); });
  toastTimerKey.set(*toast, std::move(timer));
}

// Stops a running timer first, so that it cannot start a second fade during this one. The
// completion only detaches the toast: unlike removeToast, it leaves the host's interaction setting
// alone.
void handleToastTapped(UIView& toast) {
  invalidateToastTimer(toast);
  auto shown = sharedView(toast);
  UIView::animate(
      kDefaultFadeDuration, 0, UIViewAnimationOptionCurveEaseIn | UIViewAnimationOptionBeginFromCurrentState,
      [&shown] { shown->setAlpha(0); },
      [weak = std::weak_ptr<UIView>(shown)](bool) {
        if (auto t = weak.lock()) t->removeFromSuperview();
      });
}

}  // namespace

void makeToast(UIView& self, std::optional<std::string> message, const HRToastConfig& config) {
  makeToast(self, std::move(message), config.HRToastDefaultDuration, config.HRToastPosition, config);
}

void makeToast(UIView& self, std::optional<std::string> message, double duration, HRToastPositionValue position,
               const HRToastConfig& config) {
  makeToast(self, std::move(message), duration, std::move(position), std::nullopt, nullptr, config);
}

void makeToast(UIView& self, std::optional<std::string> message, double duration, HRToastPositionValue position,
               std::optional<std::string> title, const HRToastConfig& config) {
  makeToast(self, std::move(message), duration, std::move(position), std::move(title), nullptr, config);
}

void makeToast(UIView& self, std::optional<std::string> message, double duration, HRToastPositionValue position,
               std::shared_ptr<UIImage> image, const HRToastConfig& config) {
  makeToast(self, std::move(message), duration, std::move(position), std::nullopt, std::move(image), config);
}

// The image goes into the row before the text column, which puts it on the leading side. All
// content must be in place before showToast, because that call measures the height once and fixes
// it.
void makeToast(UIView& self, std::optional<std::string> message, double duration, HRToastPositionValue position,
               std::optional<std::string> title, std::shared_ptr<UIImage> image, const HRToastConfig& config) {
  auto container = makeToastContainer(config);
  auto row = makeToastStack(*container, config);
  if (image) {
    auto imageView = UIImageView::makeWithImage(std::move(image));
    hugTightly(*imageView);
    row->addArrangedSubview(imageView);
  }
  addToastContent(message, title, *row, config);
  showToast(self, container, duration, std::move(position), config);
}

void showToast(UIView& self, const std::shared_ptr<UIView>& toast, const HRToastConfig& config) {
  showToast(self, toast, config.HRToastDefaultDuration, config.HRToastPosition, config);
}

// The previous toast fades out while the new one fades in, unless both are the same view. The
// layout steps depend on each other: the toast is added, its width is set, its height is measured
// at that width, and only then can its centre be computed.
void showToast(UIView& self, const std::shared_ptr<UIView>& toast, double duration, HRToastPositionValue position,
               const HRToastConfig& config) {
  std::weak_ptr<UIView> host = weakSelf(&self);
  if (auto previous = currentToastKey.get(self); previous && *previous && *previous != toast) {
    invalidateToastTimer(**previous);
    fadeOutAndRemove(host, *previous, config.HRToastFadeDuration);
  }
  toast->setAlpha(0);
  if (config.HRToastHidesOnTap) {
    auto tap = UIGestureRecognizer::make<UITapGestureRecognizer>();
    // The recogniser belongs to the toast, so the toast is passed weakly as its target and is
    // found again through the recogniser when tapped.
    tap->addTarget(std::weak_ptr<void>(toast), "handleToastTapped:", [](UIGestureRecognizer& recognizer) {
      if (auto tapped = recognizer.view()) handleToastTapped(*tapped);
    });
    toast->addGestureRecognizer(tap);
    toast->setUserInteractionEnabled(true);
    toast->setExclusiveTouch(true);
  }
  self.addSubview(toast);
  // The host's width now: the toast does not follow a later change.
  const CGFloat inset = self.bounds().size.width * (1 - config.HRToastMaxWidth) / 2;
  // With a host 400 points wide and an HRToastMaxWidth of 0.8, the inset is 400 * 0.2 / 2 = 40 on
  // each side and the toast is 320 wide.
  NSLayoutConstraint::activate({toast->leftAnchor().constraintEqualTo(self.leftAnchor(), inset),
                                toast->rightAnchor().constraintEqualTo(self.rightAnchor(), -inset)});
  const CGFloat width = self.bounds().size.width - 2 * inset;
  // The width is required and the height only weakly wanted, so the result is the smallest height
  // that fits the content wrapped at that width.
  const CGFloat height = toast
                             ->systemLayoutSizeFitting(CGSize{width, UILayoutFittingCompressedSize.height},
                                                       UILayoutPriorityRequired, UILayoutPriorityFittingSizeLevel)
                             .height;
  NSLayoutConstraint::activate(
      {toast->heightAnchor().constraintEqualToConstant(height),
       toast->centerYAnchor().constraintEqualTo(self.topAnchor(), toastCenterY(self, position, height, config))});
  // Recorded before the fade starts, so a toast shown during this fade already finds this one as
  // its predecessor.
  currentToastKey.set(self, toast);
  std::weak_ptr<UIView> weakToast = toast;
  // UIKit ignores touches on a view being animated unless AllowUserInteraction is set; with it a
  // tap works during the fade-in.
  UIView::animate(
      config.HRToastFadeDuration, 0, UIViewAnimationOptionCurveEaseOut | UIViewAnimationOptionAllowUserInteraction,
      [&toast] { toast->setAlpha(1); },
      [host, weakToast, duration](bool) {
        // The toast's time starts when its fade-in ends, finished or not.
        auto h = host.lock();
        auto t = weakToast.lock();
        if (h && t) startToastTimer(*h, t, duration);
      });
}

void hideToast(UIView& self, const std::shared_ptr<UIView>& toast) {
  hideToast(self, toast, /*immediately=*/false, HRToastConfig{});
}

// A null toast is ignored. A timer already attached is stopped first, so it cannot start another
// fade for a toast that is on its way out.
void hideToast(UIView& self, const std::shared_ptr<UIView>& toast, bool immediately, const HRToastConfig& config) {
  if (!toast) return;
  invalidateToastTimer(*toast);
  if (immediately)
    removeToast(self, toast);
  else
    fadeOutAndRemove(weakSelf(&self), toast, config.HRToastFadeDuration);
}

void makeToastActivity(UIView& self, const UIColor& color, const HRToastConfig& config) {
  makeToastActivity(self, color, config.HRToastActivityPositionDefault, "", config);
}

void makeToastActivity(UIView& self, const UIColor& color, const std::string& message, const HRToastConfig& config) {
  makeToastActivity(self, color, config.HRToastActivityPositionDefault, message, config);
}

void makeToastActivity(UIView& self, const UIColor& color, HRToastPositionValue position, const std::string& message,
                       const HRToastConfig& config) {
  // The association lasts until a fade-out has ended, so a call made during that fade is ignored
  // too.
  if (activityViewKey.get(self)) return;
  auto box = UIView::make(CGRect{0, 0, config.HRToastActivityWidth, config.HRToastActivityHeight});
  box->layer()->setCornerRadius(config.HRToastCornerRadius);
  box->setCenter(toastActivityCenter(self, position, *box, config));
  box->setBackgroundColor(color.withAlphaComponent(config.HRToastOpacity));
  box->setAlpha(0);
  // The box is placed by frame, without constraints. All four margins flex, so it keeps its size
  // and a change of the host's size goes into the space around it.
  box->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                           UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
  if (config.HRToastDisplayShadow) {
    box->layer()->setShadowColor(UIColor::black().cgColor());
    box->layer()->setShadowOpacity(float(config.HRToastShadowOpacity));
    box->layer()->setShadowRadius(config.HRToastShadowRadius);
    box->layer()->setShadowOffset(config.HRToastShadowOffset);
  }
  auto indicator = UIView::make<UIActivityIndicatorView>(CGRect{}, UIActivityIndicatorViewStyle::large);
  indicator->setColor(UIColor::black());
  const CGSize indicatorSize = indicator->intrinsicContentSize();
  indicator->setFrame(CGRect{0, 0, indicatorSize.width, indicatorSize.height});
  const CGSize boxSize = box->bounds().size;
  indicator->setCenter(CGPoint{boxSize.width / 2, boxSize.height / 2});
  box->addSubview(indicator);
  indicator->startAnimating();
  if (!message.empty()) {
    // Makes room for the text. In a box 100 high with an indicator 40 high, the indicator's centre
    // moves from 50 to 40, its bottom edge is then at 60, and the label runs from 70 to 90.
    indicator->setCenter(CGPoint{indicator->center().x, indicator->center().y - 10});
    const CGFloat indicatorBottom = indicator->frame().origin.y + indicator->frame().size.height;
    auto label = UIView::make<UILabel>(CGRect{0, indicatorBottom + 10, boxSize.width, 20});
    label->setTextColor(UIColor::black());
    label->setTextAlignment(NSTextAlignment::center);
    // A count of 10 gets 16 points and a count of 11 gets 13. When the font is missing the label
    // keeps its own.
    if (auto font = UIFont::named(toastMessageFontName(), countCharacters(message) < 11 ? 16 : 13))
      label->setFont(*font);
    label->setText(message);
    box->addSubview(label);
  }
  self.addSubview(box);
  activityViewKey.set(self, box);
  UIView::animate(config.HRToastFadeDuration, 0, UIViewAnimationOptionCurveEaseOut, [&box] { box->setAlpha(1); });
}

// The association is cleared in the completion, not here, so toastActivityView still returns the
// box during the fade.
void hideToastActivity(UIView& self, const HRToastConfig& config) {
  auto box = activityViewKey.get(self);
  if (!box || !*box) return;
  std::weak_ptr<UIView> host = weakSelf(&self);
  std::weak_ptr<UIView> weakBox = *box;
  UIView::animate(
      config.HRToastFadeDuration, 0, UIViewAnimationOptionCurveEaseOut, [&box] { (*box)->setAlpha(0); },
      [host, weakBox](bool) {
        auto h = host.lock();
        auto b = weakBox.lock();
        if (h && b) removeToastActivity(*h, b);
      });
}

std::shared_ptr<UIView> currentToast(const UIView& self) { return currentToastKey.value(self, nullptr); }

std::shared_ptr<Timer> toastTimer(const UIView& toast) {
  auto timer = toastTimerKey.get(toast);
  return timer && *timer ? (*timer)->timer() : nullptr;
}

std::shared_ptr<UIView> toastActivityView(const UIView& self) { return activityViewKey.value(self, nullptr); }

UIColor toastBackgroundColor() {
  return classSetting<UIColor>(kBackgroundColorKey, [] { return enableTextColor().withAlphaComponent(0.3); });
}
void setToastBackgroundColor(UIColor color) { setClassSetting(kBackgroundColorKey, color); }

std::string toastTitleFontName() { return classSetting<std::string>(kTitleFontNameKey, defaultFontName); }
void setToastTitleFontName(std::string name) { setClassSetting(kTitleFontNameKey, std::move(name)); }

// The name is settled on the first read, so a stored system fallback stays even if
// "Roboto-Regular" becomes available later.
std::string toastMessageFontName() { return classSetting<std::string>(kMessageFontNameKey, defaultFontName); }
void setToastMessageFontName(std::string name) { setClassSetting(kMessageFontNameKey, std::move(name)); }

UIColor toastMessageColor() {
  return classSetting<UIColor>(kMessageColorKey, [] { return mainBackgroundColor(); });
}
void setToastMessageColor(UIColor color) { setClassSetting(kMessageColorKey, color); }
