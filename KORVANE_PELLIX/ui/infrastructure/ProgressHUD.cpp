/*
 * Shows a single shared panel over the application's first window and takes it away again. The
 * static calls post a block to the main queue, and the showing ones end in `present`, which builds
 * whatever views do not exist yet, swaps the content, sizes and places the panel and, for timed
 * shows, starts the hide timer. `hideAnimated` fades the panel out and `tearDown` then drops every
 * view, so the next show starts from nothing. The display's own alpha is the state flag between
 * these steps: 0 means hidden, 1 means shown.
 */
#include "KORVANE_PELLIX/ui/infrastructure/ProgressHUD.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/infrastructure/LoadingDrawings.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/String.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBezierPath.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIToolbar.h"

#include <algorithm>
#include <cmath>
#include <numbers>

const std::string ProgressHUD::keyboardWillShow = UIKeyboardWillShowNotification;
const std::string ProgressHUD::keyboardWillHide = UIKeyboardWillHideNotification;
const std::string ProgressHUD::keyboardDidShow = UIKeyboardDidShowNotification;
const std::string ProgressHUD::keyboardDidHide = UIKeyboardDidHideNotification;
const std::string ProgressHUD::orientationDidChange = UIDeviceOrientationDidChangeNotification;

namespace {

constexpr double kFadeSeconds = 0.15;
constexpr CGFloat kEntranceScale = 1.4;
constexpr unsigned kFadeOptions = UIViewAnimationOptionCurveEaseIn | UIViewAnimationOptionAllowUserInteraction;

/// `image` re-tinted with `color`, drawn as it is from then on.
std::shared_ptr<UIImage> tinted(const std::shared_ptr<UIImage>& image, const UIColor& color) {
  // Null passes through, so an unknown symbol reaches `present` as no image and the waiting
  // animation is chosen instead.
  if (!image) return nullptr;
  auto made = image->withTintColor(color);
  // `alwaysOriginal` keeps the colour just applied; as a template image it would take the tint
  // colour of the view showing it.
  return made ? made->withRenderingMode(UIImageRenderingMode::alwaysOriginal) : nullptr;
}

// Only detaches the view. The field that owns it keeps it for reuse until `tearDown` resets the
// pointer.
void takeOut(const std::shared_ptr<UIView>& view) {
  if (view) view->removeFromSuperview();
}

}  // namespace

// ---- Progress ring ----

void ProgressBarView::initWithFrame(CGRect frame) {
  // The layers and the label are made here and not in `prepareLayers`, because `setProgress` uses
  // them before the view has drawn for the first time.
  UIView::initWithFrame(frame);
  layerCircle = CAShapeLayer::make();
  layerProgress = CAShapeLayer::make();
  labelPercentage = UIView::make<UILabel>();
}

void ProgressBarView::draw(const CGRect& rect) {
  UIView::draw(rect);
  prepareLayers();
}

void ProgressBarView::prepareLayers() {
  // Both loops walk a copy, since each removal changes the view's own list. Clearing first keeps
  // repeated draws from stacking content.
  for (auto& subview : std::vector(subviews())) subview->removeFromSuperview();
  for (auto& sublayer : std::vector(layer()->sublayers())) sublayer->removeFromSuperlayer();
  CGSize size = frame().size;
  CGPoint center{size.width / 2, size.height / 2};
  constexpr double pi = std::numbers::pi;
  // Both arcs start at twelve o'clock and make one full clockwise turn. In a 70-point view the
  // track has radius 35 and width 3, so its inner edge is at 33.5; the progress arc has radius 30
  // and width 7, so its outer edge is at 33.5 too and the two just touch.
  layerCircle->setPath(UIBezierPath::arc(center, size.width / 2, -pi / 2, 3 * pi / 2, true)->cgPath());
  layerCircle->setFillColor(UIColor::clear().cgColor());
  layerCircle->setLineWidth(3);
  layerCircle->setStrokeColor(color.cgColor());
  layerProgress->setPath(UIBezierPath::arc(center, size.width / 2 - 5, -pi / 2, 3 * pi / 2, true)->cgPath());
  layerProgress->setFillColor(UIColor::clear().cgColor());
  layerProgress->setLineWidth(7);
  layerProgress->setStrokeColor(color.cgColor());
  layerProgress->setStrokeEnd(0);
  layer()->addSublayer(layerCircle);
  layer()->addSublayer(layerProgress);
  labelPercentage->setFrame(bounds());
  labelPercentage->setTextColor(color);
  labelPercentage->setTextAlignment(NSTextAlignment::center);
  addSubview(labelPercentage);
}

void ProgressBarView::setProgress(CGFloat value, double duration) {
  // The percentage needs a finite value; anything else shows as nothing done.
  if (!std::isfinite(value)) value = 0;
  auto animation = CABasicAnimation::make("strokeEnd");
  animation->setFromValue(double(progress));
  animation->setToValue(double(value));
  animation->setDuration(duration);
  // The layer's own `strokeEnd` stays 0, so the visible arc comes from the animation alone.
  // Filling both ways and keeping the animation after it ends hold the arc at its final value;
  // otherwise it would snap back to empty.
  animation->setFillMode(CAMediaTimingFillMode::both);
  animation->setRemovedOnCompletion(false);
  // The fixed key makes a new animation replace the previous one. `progress` is updated only
  // afterwards, because the start value above needs the old one.
  layerProgress->addAnimation(animation, std::string("animation"));
  progress = value;
  // The clamp comes before the cast because converting an out-of-range double to an integer is
  // undefined. It also catches a product that overflows to infinity, such as 1e307 * 100. Values
  // above 1 are not cut to 100: 1.5 reads "150%".
  double percent = std::clamp(std::trunc(double(value) * 100), -1e15, 1e15);
  labelPercentage->setText(std::to_string(static_cast<long long>(percent)) + "%");
}

// ---- Creation and settings ----

std::shared_ptr<UIImage> ProgressHUD::image(AlertIcon icon) {
  // Indexed by the enumerator's value, so the order must match `AlertIcon`: `message` is 7 and
  // picks "envelope.fill". An enumerator added without an entry here would read past the array.
  static const char* const symbols[] = {"heart.fill",
                                        "doc.fill",
                                        "bookmark.fill",
                                        "moon.fill",
                                        "star.fill",
                                        "exclamationmark.triangle.fill",
                                        "flag.fill",
                                        "envelope.fill",
                                        "questionmark.diamond.fill",
                                        "bolt.fill",
                                        "shuffle",
                                        "eject.fill",
                                        "creditcard.fill",
                                        "rotate.right.fill",
                                        "hand.thumbsup.fill",
                                        "hand.thumbsdown.fill",
                                        "hand.raised.fill",
                                        "cart.fill",
                                        "magnifyingglass"};
  return UIImage::systemNamed(symbols[int(icon)]);
}

// Both initialisers end here, so the display starts with the same font and images either way. It
// is not run again, so values set later through the class-level setters stay.
void ProgressHUD::setDefaults() {
  fontStatus = appFont(AppFontKind::medium, 24);
  imageSuccess = tinted(UIImage::checkmarkImage(), enableTextColor());
  imageError = tinted(UIImage::removeImage(), enableTextColor());
}

void ProgressHUD::initWithFrame(CGRect frame) {
  UIView::initWithFrame(frame);
  setDefaults();
}

bool ProgressHUD::initWithCoder(NSCoder& coder) {
  if (!UIView::initWithCoder(coder)) return false;
  setDefaults();
  return true;
}

std::shared_ptr<ProgressHUD> ProgressHUD::shared() {
  return Environment::current().shared<ProgressHUD>([] {
    auto hud = UIView::make<ProgressHUD>(UIScreen::main().bounds());
    // Alpha 0 marks the display as hidden: `present` then runs its entrance, and `hideAnimated`
    // returns at once.
    hud->setAlpha(0);
    return hud;
  });
}

// ---- Class operations ----

void ProgressHUD::dismiss() {
  // Queued even when called on the main thread. A direct hide could overtake a show still waiting
  // in the queue, and that show would then stay up.
  DispatchQueue::main().async([] { shared()->hideAnimated(); });
}

void ProgressHUD::show(std::optional<std::string> status, bool interaction) {
  DispatchQueue::main().async([status, interaction] {
    shared()->present(status, std::nullopt, std::nullopt, nullptr, /*hide=*/false, interaction);
  });
}

void ProgressHUD::show(std::optional<std::string> status, AlertIcon icon, bool interaction) {
  // Made here, on the caller's thread; the colour is the shared one when it exists yet.
  auto hud = Environment::current().sharedIfMade<ProgressHUD>();
  auto made = tinted(image(icon), hud ? hud->colorAnimation : UIColor::clear());
  DispatchQueue::main().async([status, made, interaction] {
    shared()->present(status, std::nullopt, std::nullopt, made, /*hide=*/true, interaction);
  });
}

void ProgressHUD::show(std::optional<std::string> status, AnimatedIcon icon, bool interaction) {
  DispatchQueue::main().async([status, icon, interaction] {
    shared()->present(status, std::nullopt, icon, nullptr, /*hide=*/true, interaction);
  });
}

void ProgressHUD::showSucceed(std::optional<std::string> status, bool interaction) {
  show(std::move(status), AnimatedIcon::succeed, interaction);
}
void ProgressHUD::showFailed(std::optional<std::string> status, bool interaction) {
  show(std::move(status), AnimatedIcon::failed, interaction);
}
void ProgressHUD::showAdded(std::optional<std::string> status, bool interaction) {
  show(std::move(status), AnimatedIcon::added, interaction);
}

void ProgressHUD::showSuccess(std::optional<std::string> status, std::shared_ptr<UIImage> image, bool interaction) {
  DispatchQueue::main().async([status, image, interaction] {
    auto hud = shared();
    // If both images are null, `present` gets no content and shows the waiting animation, still
    // with the timed hide.
    hud->present(status, std::nullopt, std::nullopt, image ? image : hud->imageSuccess, /*hide=*/true, interaction);
  });
}

void ProgressHUD::showError(std::optional<std::string> status, std::shared_ptr<UIImage> image, bool interaction) {
  DispatchQueue::main().async([status, image, interaction] {
    auto hud = shared();
    hud->present(status, std::nullopt, std::nullopt, image ? image : hud->imageError, /*hide=*/true, interaction);
  });
}

void ProgressHUD::showProgress(CGFloat progress, bool interaction) {
  showProgress(std::nullopt, progress, interaction);
}

void ProgressHUD::showProgress(std::optional<std::string> status, CGFloat progress, bool interaction) {
  // Repeated calls reuse the ring while the display stays up, so the arc moves on from its last
  // value: 0.25 followed by 0.5 animates only the second quarter.
  DispatchQueue::main().async([status, progress, interaction] {
    shared()->present(status, progress, std::nullopt, nullptr, /*hide=*/false, interaction);
  });
}

// ---- Presenting ----

void ProgressHUD::present(std::optional<std::string> text, std::optional<CGFloat> progress,
                          std::optional<AnimatedIcon> animatedIcon, std::shared_ptr<UIImage> staticImage, bool hide,
                          bool interaction) {
  // A null backdrop means nothing is built, so the observers are registered once per appearance.
  // This must come before `prepareBackdrop`, which sets the pointer.
  if (!viewBackground) registerKeyboardObservers();
  // The order follows the nesting: the panel goes into the backdrop, and the label and the content
  // go into the panel.
  prepareBackdrop(interaction);
  preparePanel();
  prepareStatusLabel(text);
  // Each branch needs exactly its own combination. If two contents were passed, no branch would
  // run and the previous content would stay; the callers here pass at most one.
  if (progress && !animatedIcon && !staticImage)
    prepareProgressView(*progress);
  else if (!progress && !animatedIcon && staticImage)
    prepareStaticImage(staticImage);
  else if (!progress && !animatedIcon && !staticImage)
    prepareAnimationView();
  else if (!progress && animatedIcon && !staticImage)
    prepareAnimatedIcon(*animatedIcon);
  // Needs the label's text and font and the content views, so it follows all the prepare steps.
  layoutPanel();
  setupPosition(nullptr);

  viewBackground->setBackgroundColor(UIColor::clear());
  if (viewAnimation) viewAnimation->setBackgroundColor(UIColor::red());
  if (viewProgress) viewProgress->setBackgroundColor(UIColor::green());
  if (viewAnimatedIcon) viewAnimatedIcon->setBackgroundColor(UIColor::blue());

  // A new show cancels the hide of the one before. Otherwise the timer of a short message could
  // close a waiting animation that replaced it.
  timer.invalidate();
  // Only a hidden display plays the entrance; a show over a visible panel changes it in place. The
  // alpha is raised after the content is prepared because the stroke icons read it to choose their
  // delay.
  if (alpha() != 1) {
    setAlpha(1);
    toolbarHUD->setAlpha(0);
    toolbarHUD->setTransform(CGAffineTransform::makeScale(kEntranceScale, kEntranceScale));
    UIView::animate(kFadeSeconds, 0, kFadeOptions, [panel = toolbarHUD] {
      panel->setTransform(CGAffineTransform::makeScale(1 / kEntranceScale, 1 / kEntranceScale));
      panel->setAlpha(1);
    });
  }
  if (hide) {
    auto shown = labelStatus->text();
    // The label holds no text for a null or empty status, which gives 1.25 s; 20 characters give
    // 1.25 + 0.6 = 1.85 s.
    double delay = 1.25 + 0.03 * double(shown ? countCharacters(*shown) : 0);
    timer.schedule(delay, /*repeats=*/false, weakSelf(this), &ProgressHUD::hideAnimated);
  }
}

void ProgressHUD::registerKeyboardObservers() {
  auto self = std::static_pointer_cast<ProgressHUD>(selfView());
  auto& center = NotificationCenter::defaultCenter();
  // One handler serves all five names, and `setupPosition` tells them apart by name. `tearDown`
  // removes the registrations.
  for (auto* name : {&keyboardWillShow, &keyboardWillHide, &keyboardDidShow, &keyboardDidHide, &orientationDidChange})
    center.addObserver(
        self, [](ProgressHUD& hud, const Notification& notification) { hud.setupPosition(&notification); }, *name);
}

std::shared_ptr<UIWindow> ProgressHUD::firstWindow() {
  auto windows = UIApplication::shared()->windows();
  if (!windows.empty()) return windows.front();
  // Made once and kept, so the backdrop has a parent and `setupPosition` has bounds to read even
  // when the application has no window.
  if (!unshownWindow_) unshownWindow_ = UIView::make<UIWindow>(UIScreen::main().bounds());
  return unshownWindow_;
}

void ProgressHUD::prepareBackdrop(bool interaction) {
  if (!viewBackground) {
    // The size is provisional: `setupPosition` later gives the backdrop the window's bounds.
    viewBackground = UIView::make(bounds());
    firstWindow()->addSubview(viewBackground);
  }
  viewBackground->setBackgroundColor(interaction ? UIColor::clear() : colorBackground);
  // UIKit skips the whole subtree of a disabled view in hit testing, so touches pass through the
  // panel as well as the backdrop.
  viewBackground->setUserInteractionEnabled(!interaction);
}

void ProgressHUD::preparePanel() {
  if (!toolbarHUD) {
    toolbarHUD = UIView::make<UIToolbar>();
    toolbarHUD->setTranslucent(true);
    toolbarHUD->setClipsToBounds(true);
    toolbarHUD->layer()->setCornerRadius(10);
    toolbarHUD->layer()->setMasksToBounds(true);
    viewBackground->addSubview(toolbarHUD);
  }
  // Set outside the guard, so a colour changed while the panel is up applies at the next show.
  // `prepareStatusLabel` treats its font and colour the same way.
  toolbarHUD->setBackgroundColor(colorHUD);
}

void ProgressHUD::prepareStatusLabel(const std::optional<std::string>& text) {
  if (!labelStatus) {
    labelStatus = UIView::make<UILabel>();
    labelStatus->setTextAlignment(NSTextAlignment::center);
    labelStatus->setBaselineAdjustment(UIBaselineAdjustment::alignCenters);
    labelStatus->setNumberOfLines(0);
    toolbarHUD->addSubview(labelStatus);
  }
  // An empty string is stored as no text, so `layoutPanel` uses the plain square panel for it.
  labelStatus->setText(text && !text->empty() ? text : std::nullopt);
  labelStatus->setFont(fontStatus);
  labelStatus->setTextColor(colorStatus);
  labelStatus->setHidden(!text);
}

void ProgressHUD::prepareProgressView(CGFloat progress) {
  takeOut(viewAnimation);
  takeOut(viewAnimatedIcon);
  takeOut(staticImageView);
  if (!viewProgress) {
    viewProgress = UIView::make<ProgressBarView>(CGRect{0, 0, 70, 70});
    viewProgress->color = colorProgress;
  }
  // A ring that gave way to other content is still owned by its field, so it is put back here with
  // its last value instead of being made again.
  if (!viewProgress->superview()) toolbarHUD->addSubview(viewProgress);
  viewProgress->setProgress(progress, 0.2);
}

void ProgressHUD::prepareAnimationView() {
  takeOut(viewProgress);
  takeOut(viewAnimatedIcon);
  takeOut(staticImageView);
  if (!viewAnimation) viewAnimation = UIView::make(CGRect{0, 0, 60, 60});
  if (!viewAnimation->superview()) toolbarHUD->addSubview(viewAnimation);
  // The spinner is a subview while the other animations draw into the layer, so both lists are
  // emptied; otherwise each show would add one more animation on top. Subviews go first, which
  // takes their layers out too.
  for (auto& subview : std::vector(viewAnimation->subviews())) subview->removeFromSuperview();
  for (auto& sublayer : std::vector(viewAnimation->layer()->sublayers())) sublayer->removeFromSuperlayer();

  auto& view = *viewAnimation;
  // Every enumerator has a case and there is no default, so compilers can warn when a new type is
  // not handled.
  switch (animationType) {
    case AnimationType::systemActivityIndicator: {
      auto spinner = UIView::make<UIActivityIndicatorView>(view.bounds(), UIActivityIndicatorViewStyle::large);
      spinner->setColor(colorAnimation);
      spinner->setHidesWhenStopped(true);
      spinner->startAnimating();
      spinner->setTransform(CGAffineTransform::makeScale(1.6, 1.6));
      view.addSubview(spinner);
      break;
    }
    case AnimationType::horizontalCirclesPulse: drawHorizontalCirclesPulse(view); break;
    case AnimationType::lineScaling: drawLineScaling(view); break;
    case AnimationType::singleCirclePulse: drawSingleCirclePulse(view); break;
    case AnimationType::multipleCirclePulse: drawMultipleCirclePulse(view); break;
    case AnimationType::singleCircleScaleRipple: drawSingleCircleScaleRipple(view); break;
    case AnimationType::multipleCircleScaleRipple: drawMultipleCircleScaleRipple(view); break;
    case AnimationType::circleSpinFade: drawCircleSpinFade(view); break;
    case AnimationType::lineSpinFade: drawLineSpinFade(view); break;
    case AnimationType::circleRotateChase: drawCircleRotateChase(view); break;
    case AnimationType::circleStrokeSpin: drawCircleStrokeSpin(view); break;
  }
}

void ProgressHUD::prepareAnimatedIcon(AnimatedIcon icon) {
  // Made, placed and cleared as the other content views are.
  takeOut(viewProgress);
  takeOut(viewAnimation);
  takeOut(staticImageView);
  if (!viewAnimatedIcon) viewAnimatedIcon = UIView::make(CGRect{0, 0, 60, 60});
  if (!viewAnimatedIcon->superview()) toolbarHUD->addSubview(viewAnimatedIcon);
  // The icons are drawn straight into the layer. Without this, a cross shown after a tick would be
  // drawn over it.
  for (auto& sublayer : std::vector(viewAnimatedIcon->layer()->sublayers())) sublayer->removeFromSuperlayer();
  if (icon == AnimatedIcon::succeed) drawSucceedIcon(*viewAnimatedIcon);
  if (icon == AnimatedIcon::failed) drawFailedIcon(*viewAnimatedIcon);
}

void ProgressHUD::prepareStaticImage(std::shared_ptr<UIImage> image) {
  takeOut(viewProgress);
  takeOut(viewAnimation);
  takeOut(viewAnimatedIcon);
  if (!staticImageView) staticImageView = UIView::make<UIImageView>(CGRect{0, 0, 60, 60});
  if (!staticImageView->superview()) toolbarHUD->addSubview(staticImageView);
  staticImageView->setImage(std::move(image));
  // Keeps the image's proportions inside the 60 by 60 view, so a wide or tall image is not
  // stretched.
  staticImageView->setContentMode(UIViewContentMode::scaleAspectFit);
}

void ProgressHUD::layoutPanel() {
  CGFloat width = 120, height = 120;
  bool hasText = labelStatus->text().has_value();
  if (hasText) {
    // The text wraps at 250 points. A text measuring 100 by 30 gives a panel of 160 by 150 and a
    // label at x 30, y 60 + 45 = 105, which ends 15 points above the bottom edge. A text 40 wide
    // would give 100, so the minimum of 120 applies.
    CGRect r = boundingRect(*labelStatus->text(), {250, 250}, NSStringDrawingUsesLineFragmentOrigin,
                            {{NSAttributedStringKeys::font, labelStatus->font()}});
    CGFloat w = r.size.width, h = r.size.height;
    width = std::max<CGFloat>(std::ceil(w) + 60, 120);
    height = std::ceil(h) + 120;
    labelStatus->setFrame({(width - w) / 2, (height - h) / 2 + 45, w, h});
  }
  // Size goes through the bounds and position through the centre, because UIKit does not define a
  // view's frame while it carries a transform, as this panel does.
  toolbarHUD->setBounds({0, 0, width, height});
  // With text the content sits at 55, so a 60-point view covers 25 to 85 and stays clear of the
  // label; without text it is centred in the 120-point square.
  CGPoint center{width / 2, hasText ? 55 : height / 2};
  for (auto& content :
       std::initializer_list<std::shared_ptr<UIView>>{viewProgress, viewAnimation, viewAnimatedIcon, staticImageView})
    if (content) content->setCenter(center);
}

void ProgressHUD::setupPosition(const Notification* notification) {
  CGFloat keyboard = 0;
  double duration = 0;
  if (!notification) {
    keyboard = keyboardHeight();
  } else {
    // Using the keyboard's own duration makes the panel move along with it. If the notification
    // has none, the duration stays 0.
    if (auto d = notification->value<double>(UIKeyboardAnimationDurationUserInfoKey)) duration = *d;
    CGFloat height = 0;
    if (auto end = notification->value<CGRect>(UIKeyboardFrameEndUserInfoKey)) height = end->size.height;
    // The name decides, not the height alone: a hide notification also carries an end frame of the
    // keyboard's full height, placed off screen. An orientation change falls to the last branch
    // and measures the keyboard on screen.
    const auto& name = notification->name;
    if (name == keyboardWillShow || name == keyboardDidShow)
      keyboard = height;
    else if (name == keyboardWillHide || name == keyboardDidHide)
      keyboard = 0;
    else
      keyboard = keyboardHeight();
  }
  CGRect b = firstWindow()->bounds();
  auto panel = toolbarHUD;
  auto backdrop = viewBackground;
  // There is nothing to place until the first show has built both views, or once `tearDown` has
  // dropped them.
  if (!panel || !backdrop) return;
  UIView::animate(duration, 0, UIViewAnimationOptionAllowUserInteraction, [panel, backdrop, b, keyboard] {
    // The panel is centred in the space above the keyboard: a window 800 high with a keyboard of
    // 300 puts the centre at 250, and without a keyboard at 400.
    panel->setCenter({b.size.width / 2, (b.size.height - keyboard) / 2});
    backdrop->setFrame(b);
  });
}

CGFloat ProgressHUD::keyboardHeight() const {
  // These are internal UIKit views with no public type, so they are recognised by class name, from
  // the window through its container to the host view.
  const std::string windowClass = "UIRemoteKeyboardWindow", containerClass = "UIInputSetContainerView",
                    hostClass = "UIInputSetHostView";
  if (!NSClassFromString(windowClass) || !NSClassFromString(containerClass) || !NSClassFromString(hostClass)) return 0;
  auto& registry = UIClassRegistry::shared();
  for (auto& window : UIApplication::shared()->windows()) {
    if (!registry.isSubclass(window->className(), windowClass)) continue;
    for (auto& container : window->subviews()) {
      if (!registry.isSubclass(container->className(), containerClass)) continue;
      for (auto& host : container->subviews())
        if (registry.isSubclass(host->className(), hostClass)) return host->frame().size.height;
    }
  }
  // No keyboard found counts as height 0, so the panel is centred in the whole window.
  return 0;
}

// ---- Hiding ----

void ProgressHUD::hideAnimated() {
  // A dismiss with nothing on screen ends here, as does a hide that comes after the display has
  // already been taken down.
  if (alpha() != 1 || !toolbarHUD) return;
  auto panel = toolbarHUD;
  UIView::animate(
      kFadeSeconds, 0, kFadeOptions,
      [panel] {
        panel->setTransform(CGAffineTransform::makeScale(0.3, 0.3));
        panel->setAlpha(0);
      },
      [weak = weakSelf(this)](bool) {
        // The weak reference lets the fade end quietly if the display has gone. Views go first and
        // then the alpha drops to 0, so the next `present` builds them again and plays its
        // entrance.
        auto self = weak.lock();
        if (!self) return;
        self->tearDown();
        self->setAlpha(0);
      });
}

void ProgressHUD::tearDown() {
  // Observers go first, so no notification reaches a display that is being taken apart. One call
  // with the object's address covers all the names it registered for.
  NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  // Views are detached from the inside out, and each pointer is reset because the prepare steps
  // take null to mean that the view must be made. The null backdrop also makes the next `present`
  // register its observers again.
  takeOut(staticImageView);
  staticImageView.reset();
  takeOut(viewAnimatedIcon);
  viewAnimatedIcon.reset();
  takeOut(viewAnimation);
  viewAnimation.reset();
  takeOut(viewProgress);
  viewProgress.reset();
  takeOut(labelStatus);
  labelStatus.reset();
  takeOut(toolbarHUD);
  toolbarHUD.reset();
  takeOut(viewBackground);
  viewBackground.reset();
  // A dismiss that comes before the delay has run out would otherwise leave the hide pending.
  timer.invalidate();
}

// ---- Drawings ----

void ProgressHUD::drawHorizontalCirclesPulse(UIView& view) {
  // Size and colour are read once, at the call, here and in the drawings below. A colour set later
  // shows only when the animation is next prepared.
  drawPulsingDots(*view.layer(), view.frame().size, colorAnimation.cgColor());
}
void ProgressHUD::drawLineScaling(UIView& view) {
  drawScalingBars(*view.layer(), view.frame().size, colorAnimation.cgColor());
}
void ProgressHUD::drawSingleCirclePulse(UIView& view) {
  drawPulse(*view.layer(), view.frame().size, colorAnimation.cgColor());
}
void ProgressHUD::drawMultipleCirclePulse(UIView& view) {
  drawRipple(*view.layer(), view.frame().size, colorAnimation.cgColor());
}
void ProgressHUD::drawSingleCircleScaleRipple(UIView& view) {
  // Shares `drawRingPulse` with the multiple variant; only the flag differs.
  drawRingPulse(*view.layer(), view.frame().size, colorAnimation.cgColor(), /*multiple=*/false);
}
void ProgressHUD::drawMultipleCircleScaleRipple(UIView& view) {
  drawRingPulse(*view.layer(), view.frame().size, colorAnimation.cgColor(), /*multiple=*/true);
}
void ProgressHUD::drawCircleSpinFade(UIView& view) {
  drawDotCircle(*view.layer(), view.frame().size, colorAnimation.cgColor());
}
void ProgressHUD::drawLineSpinFade(UIView& view) {
  drawBarSpinner(*view.layer(), view.frame().size, colorAnimation.cgColor());
}
void ProgressHUD::drawCircleRotateChase(UIView& view) {
  drawOrbitingDots(*view.layer(), view.frame().size, colorAnimation.cgColor());
}
void ProgressHUD::drawCircleStrokeSpin(UIView& view) {
  drawArcSpinner(*view.layer(), view.frame().size, colorAnimation.cgColor(), 3, CGLineCap::butt);
}

void ProgressHUD::drawSucceedIcon(UIView& view) {
  // Alpha is still 0 only while the first show prepares its content. The 0.25 s wait outlasts the
  // 0.15 s entrance, so the strokes start about 0.1 s after the panel has settled.
  double delay = alpha() == 0 ? 0.25 : 0;
  drawStrokes(*view.layer(), {checkmarkPath(view.frame().size.width)}, colorAnimation.cgColor(), 0.25, delay);
}

void ProgressHUD::drawFailedIcon(UIView& view) {
  // Same rule as for the tick: over a panel already on screen the strokes start at once.
  double delay = alpha() == 0 ? 0.25 : 0;
  drawStrokes(*view.layer(), crossPaths(view.frame().size.width), colorAnimation.cgColor(), 0.15, delay);
}
