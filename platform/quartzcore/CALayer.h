#pragma once

#include "platform/quartzcore/CAAnimation.h"
#include "platform/quartzcore/CATransform3D.h"
#include "platform/quartzcore/CAValue.h"
#include "platform/quartzcore/CGColor.h"
#include "platform/quartzcore/CGGeometry.h"
#include "platform/quartzcore/CGImage.h"
#include "platform/quartzcore/CGPath.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CALayer;
class CGContext;

/// What a layer asks of its owner (a view is the delegate of its own layer). Held weakly.
class CALayerDelegate {
 public:
  virtual ~CALayerDelegate() = default;
  virtual void drawLayer(CALayer& /*layer*/, CGContext& /*ctx*/) {}
  virtual void layoutSublayersOfLayer(CALayer& /*layer*/) {}
  /// True when the delegate drew the layer's content itself.
  virtual bool displayLayer(CALayer& /*layer*/) { return false; }
  virtual bool drawsLayerContent(const CALayer& /*layer*/) const { return false; }
};

enum class CALayerContentsGravity { center, top, bottom, left, right, resize, resizeAspect, resizeAspectFill };

/// A layer of the tree that the renderer draws. Main thread only. Sublayers are owned, the
/// superlayer and the delegate are weak. Animations are recorded and run by the Environment's
/// clock; nothing is drawn between frames, but `presentation()` gives the values at "now".
class CALayer : public std::enable_shared_from_this<CALayer> {
 public:
  static std::shared_ptr<CALayer> make() { return std::make_shared<CALayer>(); }
  CALayer() = default;
  virtual ~CALayer();
  /// The class's name, for logs and the renderer's choices.
  virtual const char* className() const { return "CALayer"; }

  // Geometry.
  CGRect bounds() const { return bounds_; }
  virtual void setBounds(const CGRect& b);
  CGPoint position() const { return position_; }
  virtual void setPosition(CGPoint p);
  CGPoint anchorPoint() const { return anchorPoint_; }
  void setAnchorPoint(CGPoint p);
  CGFloat zPosition() const { return zPosition_; }
  void setZPosition(CGFloat z) {
    checkMainThread("CALayer.setZPosition");
    zPosition_ = z;
  }
  /// From position, anchor point, bounds and transform.
  CGRect frame() const;
  void setFrame(const CGRect& f);
  CATransform3D transform() const { return transform_; }
  void setTransform(const CATransform3D& t) {
    checkMainThread("CALayer.setTransform");
    transform_ = t;
  }
  CGAffineTransform affineTransform() const { return CATransform3DGetAffineTransform(transform_); }
  void setAffineTransform(const CGAffineTransform& t) {
    checkMainThread("CALayer.setAffineTransform");
    transform_ = CATransform3DMakeAffineTransform(t);
  }
  CATransform3D sublayerTransform() const { return sublayerTransform_; }
  void setSublayerTransform(const CATransform3D& t) {
    checkMainThread("CALayer.setSublayerTransform");
    sublayerTransform_ = t;
  }

  // Looks.
  std::optional<CGColor> backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<CGColor> c);
  CGFloat cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(CGFloat r) {
    checkMainThread("CALayer.setCornerRadius");
    cornerRadius_ = r;
  }
  bool masksToBounds() const { return masksToBounds_; }
  void setMasksToBounds(bool m) {
    checkMainThread("CALayer.setMasksToBounds");
    masksToBounds_ = m;
  }
  CGFloat borderWidth() const { return borderWidth_; }
  void setBorderWidth(CGFloat w) {
    checkMainThread("CALayer.setBorderWidth");
    borderWidth_ = w;
  }
  std::optional<CGColor> borderColor() const { return borderColor_; }
  void setBorderColor(std::optional<CGColor> c) {
    checkMainThread("CALayer.setBorderColor");
    borderColor_ = c;
  }
  std::optional<CGColor> shadowColor() const { return shadowColor_; }
  void setShadowColor(std::optional<CGColor> c) {
    checkMainThread("CALayer.setShadowColor");
    shadowColor_ = c;
  }
  CGSize shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(CGSize s) {
    checkMainThread("CALayer.setShadowOffset");
    shadowOffset_ = s;
  }
  CGFloat shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(CGFloat r) {
    checkMainThread("CALayer.setShadowRadius");
    shadowRadius_ = r;
  }
  float shadowOpacity() const { return shadowOpacity_; }
  void setShadowOpacity(float o) {
    checkMainThread("CALayer.setShadowOpacity");
    shadowOpacity_ = o;
  }
  const std::optional<CGPath>& shadowPath() const { return shadowPath_; }
  void setShadowPath(std::optional<CGPath> p) {
    checkMainThread("CALayer.setShadowPath");
    shadowPath_ = std::move(p);
  }
  float opacity() const { return opacity_; }
  void setOpacity(float o) {
    checkMainThread("CALayer.setOpacity");
    opacity_ = o;
  }
  bool isHidden() const { return hidden_; }
  void setHidden(bool h) {
    checkMainThread("CALayer.setHidden");
    hidden_ = h;
  }
  bool shouldRasterize() const { return shouldRasterize_; }
  void setShouldRasterize(bool r) {
    checkMainThread("CALayer.setShouldRasterize");
    shouldRasterize_ = r;
  }
  CGFloat rasterizationScale() const { return rasterizationScale_; }
  void setRasterizationScale(CGFloat s) {
    checkMainThread("CALayer.setRasterizationScale");
    rasterizationScale_ = s;
  }
  std::shared_ptr<CGImage> contents() const { return contents_; }
  void setContents(std::shared_ptr<CGImage> c) {
    checkMainThread("CALayer.setContents");
    contents_ = std::move(c);
  }
  CGFloat contentsScale() const { return contentsScale_; }
  void setContentsScale(CGFloat s) {
    checkMainThread("CALayer.setContentsScale");
    contentsScale_ = s;
  }
  CALayerContentsGravity contentsGravity() const { return contentsGravity_; }
  void setContentsGravity(CALayerContentsGravity g) {
    checkMainThread("CALayer.setContentsGravity");
    contentsGravity_ = g;
  }
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool o) {
    checkMainThread("CALayer.setOpaque");
    opaque_ = o;
  }
  const std::string& name() const { return name_; }
  void setName(std::string n) {
    checkMainThread("CALayer.setName");
    name_ = std::move(n);
  }
  std::shared_ptr<CALayer> mask() const { return mask_; }
  void setMask(std::shared_ptr<CALayer> m) {
    checkMainThread("CALayer.setMask");
    mask_ = std::move(m);
  }

  // Tree.
  std::shared_ptr<CALayer> superlayer() const { return superlayer_.lock(); }
  const std::vector<std::shared_ptr<CALayer>>& sublayers() const { return sublayers_; }
  void addSublayer(const std::shared_ptr<CALayer>& layer);
  void insertSublayer(const std::shared_ptr<CALayer>& layer, size_t index);
  void insertSublayer(const std::shared_ptr<CALayer>& layer, const std::shared_ptr<CALayer>& above, bool isAbove);
  void insertSublayerAbove(const std::shared_ptr<CALayer>& layer, const std::shared_ptr<CALayer>& sibling) {
    insertSublayer(layer, sibling, true);
  }
  void insertSublayerBelow(const std::shared_ptr<CALayer>& layer, const std::shared_ptr<CALayer>& sibling) {
    insertSublayer(layer, sibling, false);
  }
  void removeFromSuperlayer();
  void replaceSublayer(const std::shared_ptr<CALayer>& old, const std::shared_ptr<CALayer>& with);
  void setSublayers(std::vector<std::shared_ptr<CALayer>> layers);
  std::weak_ptr<CALayerDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<CALayerDelegate> d) { delegate_ = std::move(d); }

  /// A point in this layer's coordinates in `other`'s (nothing: the root's).
  CGPoint convertPoint(CGPoint p, const CALayer* to) const;
  CGRect convertRect(const CGRect& r, const CALayer* to) const;

  // Display and layout.
  void setNeedsDisplay() {
    checkMainThread("CALayer.setNeedsDisplay");
    needsDisplay_ = true;
  }
  bool needsDisplay() const { return needsDisplay_; }
  void displayIfNeeded();
  /// Redraws the content: the delegate's display, else `draw(in:)` into a bitmap as big as bounds.
  virtual void display();
  virtual void drawInContext(CGContext& ctx);
  void setNeedsLayout() {
    checkMainThread("CALayer.setNeedsLayout");
    needsLayout_ = true;
  }
  bool needsLayout() const { return needsLayout_; }
  void layoutIfNeeded();
  virtual void layoutSublayers();
  /// Set once the layer has been shown (a display pass or a render); `presentation()` waits for it.
  bool hasBeenDisplayed() const { return displayed_; }
  void markDisplayed() { displayed_ = true; }
  /// What a renderer keeps of this layer from one frame to the next (platform/render's blurred
  /// shadow, with what it was made from, to check it still fits). Not copied into presentations;
  /// dropped with the layer.
  const std::shared_ptr<void>& renderCache() const { return renderCache_; }
  void setRenderCache(std::shared_ptr<void> cache) const { renderCache_ = std::move(cache); }

  // Time.
  float speed() const { return speed_; }
  void setSpeed(float s);
  double timeOffset() const { return timeOffset_; }
  void setTimeOffset(double t);
  double beginTime() const { return beginTime_; }
  void setBeginTime(double t);
  /// `t` in `from`'s time (nothing: media time) in this layer's time.
  double convertTime(double t, const CALayer* from) const;
  double localTimeNow() const;

  // Animations.
  /// Adds a copy; the same key replaces the old one, which stops unfinished. A copy without a
  /// duration takes the current transaction's, else 0.25 s; without a begin time, "now".
  void addAnimation(const std::shared_ptr<CAAnimation>& anim, std::optional<std::string> key = std::nullopt);
  /// The attached copy, or nothing.
  std::shared_ptr<CAAnimation> animation(const std::string& key) const;
  std::vector<std::string> animationKeys() const;
  void removeAnimation(const std::string& key);
  void removeAllAnimations();

  /// A copy with the running animations' values at the clock's now; nothing before first display.
  std::shared_ptr<CALayer> presentation() const;
  /// The same copy regardless of display (the renderer uses it).
  std::shared_ptr<CALayer> presentationNow() const;

  // Key-value access used by animations: "position", "position.x", "opacity", "transform.scale",
  // "transform.rotation.z", "bounds.size.width", "strokeEnd", ...
  virtual CAValue valueForKeyPath(const std::string& keyPath) const;
  virtual void setValueForKeyPath(const CAValue& value, const std::string& keyPath);

  CALayer(const CALayer&);  // presentation copies: no tree, no animations
  /// The main-thread rule, called by the mutating members (`Thread::checkMainThread`).
  static void checkMainThread(const char* what);
  CALayer& operator=(const CALayer&) = delete;

 protected:
  /// A copy of the same class for `presentation()`.
  virtual std::shared_ptr<CALayer> clone() const { return std::make_shared<CALayer>(*this); }

 private:
  struct AnimationEntry;
  struct TimingState;
  void scheduleCheck(const std::shared_ptr<CAAnimation>& anim);
  void stopAnimation(size_t index, bool finished);
  void checkAnimations();
  void rescheduleSubtree();
  double mediaTimeFor(double localTime) const;
  void applyAnimations(CALayer& presentation) const;

  CGRect bounds_;
  CGPoint position_;
  CGPoint anchorPoint_{0.5, 0.5};
  CGFloat zPosition_ = 0;
  CATransform3D transform_;
  CATransform3D sublayerTransform_;
  std::optional<CGColor> backgroundColor_;
  CGFloat cornerRadius_ = 0;
  bool masksToBounds_ = false;
  CGFloat borderWidth_ = 0;
  std::optional<CGColor> borderColor_ = CGColor{0, 0, 0, 1};
  std::optional<CGColor> shadowColor_ = CGColor{0, 0, 0, 1};
  CGSize shadowOffset_{0, -3};
  CGFloat shadowRadius_ = 3;
  float shadowOpacity_ = 0;
  std::optional<CGPath> shadowPath_;
  float opacity_ = 1;
  bool hidden_ = false;
  bool shouldRasterize_ = false;
  CGFloat rasterizationScale_ = 1;
  std::shared_ptr<CGImage> contents_;
  CGFloat contentsScale_ = 1;
  CALayerContentsGravity contentsGravity_ = CALayerContentsGravity::resize;
  bool opaque_ = false;
  std::string name_;
  std::shared_ptr<CALayer> mask_;
  std::weak_ptr<CALayer> superlayer_;
  std::vector<std::shared_ptr<CALayer>> sublayers_;
  std::weak_ptr<CALayerDelegate> delegate_;
  bool needsDisplay_ = false;
  bool needsLayout_ = false;
  bool displayed_ = false;
  float speed_ = 1;
  double timeOffset_ = 0;
  double beginTime_ = 0;
  std::vector<std::shared_ptr<AnimationEntry>> animations_;
  uint64_t nextAnonymousKey_ = 0;
  mutable std::shared_ptr<void> renderCache_;
};
