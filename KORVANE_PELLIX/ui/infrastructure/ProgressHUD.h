#pragma once

#include "platform/foundation/ScopedTimer.h"
#include "platform/quartzcore/CAShapeLayer.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <optional>
#include <string>

class UIImage;
class UIImageView;
class UILabel;
class UIToolbar;
struct Notification;

/// The ring of the heads-up display: a track and a progress arc with the percentage in the middle.
class ProgressBarView : public UIView {
 public:
  using UIView::UIView;
  void initWithFrame(CGRect frame) override;
  /// Lays the ring out again each time the view draws.
  void draw(const CGRect& rect) override;
  bool drawsContent() const override { return true; }
  void prepareLayers();
  /// Animates the arc from the last value to `progress` and shows it truncated to a whole percent
  /// (0.29 reads "28%"). A value that is not finite counts as 0.
  void setProgress(CGFloat progress, double duration);

  UIColor color = UIColor::clear();
  CGFloat progress = 0;
  std::shared_ptr<CAShapeLayer> layerCircle;
  std::shared_ptr<CAShapeLayer> layerProgress;
  std::shared_ptr<UILabel> labelPercentage;
};

/// A small rounded panel in the middle of the application's first window, kept above the
/// keyboard, with an optional status text and one content: a waiting animation, a progress ring,
/// a stroke icon or a still image. One instance (`shared()`) driven by the class operations, which
/// any thread may call: each posts one block to the main queue, so they run in call order. Shows
/// that report an outcome hide themselves after 1.25 s plus 0.03 s a character of the text.
///
/// No screen of the application shows it: the spinner, the toasts and the outcome screen are
/// what screens use.
class ProgressHUD : public UIView {
 public:
  enum class AnimatedIcon { succeed, failed, added };
  enum class AnimationType {
    systemActivityIndicator,
    horizontalCirclesPulse,
    lineScaling,
    singleCirclePulse,
    multipleCirclePulse,
    singleCircleScaleRipple,
    multipleCircleScaleRipple,
    circleSpinFade,
    lineSpinFade,
    circleRotateChase,
    circleStrokeSpin,
  };
  enum class AlertIcon {
    heart,
    doc,
    bookmark,
    moon,
    star,
    exclamation,
    flag,
    message,
    question,
    bolt,
    shuffle,
    eject,
    card,
    rotate,
    like,
    dislike,
    privacy,
    cart,
    search,
  };
  /// The platform's symbol image of the icon, or nothing when the platform does not know it.
  static std::shared_ptr<UIImage> image(AlertIcon icon);

  using UIView::UIView;
  void initWithFrame(CGRect frame) override;
  bool initWithCoder(NSCoder& coder) override;

  /// The process-wide display: as big as the main screen, hidden (alpha 0).
  static std::shared_ptr<ProgressHUD> shared();

  // Class-level settings: the same-named fields of `shared()`, read at the next show (the ring's
  // colour when the ring is next made). Main thread.
  static void setAnimationType(AnimationType type) { shared()->animationType = type; }
  static void setColorBackground(const UIColor& color) { shared()->colorBackground = color; }
  static void setColorHUD(const UIColor& color) { shared()->colorHUD = color; }
  static void setColorStatus(const UIColor& color) { shared()->colorStatus = color; }
  static void setColorAnimation(const UIColor& color) { shared()->colorAnimation = color; }
  static void setColorProgress(const UIColor& color) { shared()->colorProgress = color; }
  static void setFontStatus(const UIFont& font) { shared()->fontStatus = font; }
  static void setImageSuccess(std::shared_ptr<UIImage> image) { shared()->imageSuccess = std::move(image); }
  static void setImageError(std::shared_ptr<UIImage> image) { shared()->imageError = std::move(image); }

  // Class-level operations, from any thread. `interaction` true lets touches through to the
  // screen; false makes the backdrop catch them.
  static void dismiss();
  /// The waiting animation, until dismissed.
  static void show(std::optional<std::string> status = std::nullopt, bool interaction = true);
  /// The icon's symbol tinted with `colorAnimation` (made on the calling thread), else the
  /// waiting animation; hides itself.
  static void show(std::optional<std::string> status, AlertIcon icon, bool interaction = true);
  static void show(std::optional<std::string> status, AnimatedIcon icon, bool interaction = true);
  static void showSucceed(std::optional<std::string> status = std::nullopt, bool interaction = true);
  static void showFailed(std::optional<std::string> status = std::nullopt, bool interaction = true);
  static void showAdded(std::optional<std::string> status = std::nullopt, bool interaction = true);
  /// `image`, else `imageSuccess` as it is when the block runs.
  static void showSuccess(std::optional<std::string> status = std::nullopt, std::shared_ptr<UIImage> image = nullptr,
                          bool interaction = true);
  static void showError(std::optional<std::string> status = std::nullopt, std::shared_ptr<UIImage> image = nullptr,
                        bool interaction = true);
  /// The ring without a status text, until dismissed.
  static void showProgress(CGFloat progress, bool interaction = false);
  static void showProgress(std::optional<std::string> status, CGFloat progress, bool interaction = false);

  // Instance operations, main thread only.
  void present(std::optional<std::string> text, std::optional<CGFloat> progress,
               std::optional<AnimatedIcon> animatedIcon, std::shared_ptr<UIImage> staticImage, bool hide,
               bool interaction);
  void registerKeyboardObservers();
  void prepareBackdrop(bool interaction);
  void preparePanel();
  void prepareStatusLabel(const std::optional<std::string>& text);
  void prepareProgressView(CGFloat progress);
  void prepareAnimationView();
  void prepareAnimatedIcon(AnimatedIcon icon);
  void prepareStaticImage(std::shared_ptr<UIImage> image);
  void layoutPanel();
  /// Centres the panel above the keyboard a keyboard notification describes (none: the keyboard
  /// shown now), animated with the keyboard.
  void setupPosition(const Notification* notification);
  void tearDown();
  void hideAnimated();
  /// The height of the platform's keyboard view; 0 when the platform has none of its classes.
  CGFloat keyboardHeight() const;

  // The drawings, into `view` as it is sized, in `colorAnimation`.
  void drawHorizontalCirclesPulse(UIView& view);
  void drawLineScaling(UIView& view);
  void drawSingleCirclePulse(UIView& view);
  void drawMultipleCirclePulse(UIView& view);
  void drawSingleCircleScaleRipple(UIView& view);
  void drawMultipleCircleScaleRipple(UIView& view);
  void drawCircleSpinFade(UIView& view);
  void drawLineSpinFade(UIView& view);
  void drawCircleRotateChase(UIView& view);
  void drawCircleStrokeSpin(UIView& view);
  /// Drawn as part of the first show (the display still hidden), an icon starts 0.25 s late.
  void drawSucceedIcon(UIView& view);
  void drawFailedIcon(UIView& view);

  std::shared_ptr<UIView> viewBackground;
  std::shared_ptr<UIToolbar> toolbarHUD;
  std::shared_ptr<UILabel> labelStatus;
  std::shared_ptr<ProgressBarView> viewProgress;
  std::shared_ptr<UIView> viewAnimation;
  std::shared_ptr<UIView> viewAnimatedIcon;
  std::shared_ptr<UIImageView> staticImageView;
  ScopedTimer timer;

  AnimationType animationType = AnimationType::systemActivityIndicator;
  UIColor colorBackground = UIColor::clear();
  UIColor colorHUD = UIColor::clear();
  UIColor colorStatus = UIColor::clear();
  UIColor colorAnimation = UIColor::clear();
  UIColor colorProgress = UIColor::clear();
  UIFont fontStatus = UIFont::systemFont(24);
  std::shared_ptr<UIImage> imageSuccess;
  std::shared_ptr<UIImage> imageError;

  static const std::string keyboardWillShow;
  static const std::string keyboardWillHide;
  static const std::string keyboardDidShow;
  static const std::string keyboardDidHide;
  static const std::string orientationDidChange;

 private:
  void setDefaults();
  /// The application's first window, else a window of our own that is never shown.
  std::shared_ptr<UIWindow> firstWindow();
  std::shared_ptr<UIWindow> unshownWindow_;
};
