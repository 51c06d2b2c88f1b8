#pragma once

#include "platform/foundation/Data.h"
#include "platform/uikit/UIBezierPath.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

#include <array>
#include <memory>
#include <optional>

class WunDrawSignatureView;

/// Told when a finger touches the pad and when it lifts (or the system takes the touch away).
class WunSignatureDelegate {
 public:
  virtual ~WunSignatureDelegate() = default;
  virtual void didStart(WunDrawSignatureView& pad) = 0;
  virtual void didFinish(WunDrawSignatureView& pad) = 0;
};

/// A pad the owner signs on with one finger. The finger's track becomes cubic curves smoothed
/// over five samples at a time; the ink builds up over strokes until it is cleared, and can be
/// taken as an image (whole or cut to the ink) or as a one-page PDF document.
class WunDrawSignatureView : public UIView {
 public:
  using UIView::UIView;
  void initWithFrame(CGRect frame) override;

  CGFloat strokeWidth() const { return strokeWidth_; }
  void setStrokeWidth(CGFloat width);
  const UIColor& strokeColor() const { return strokeColor_; }
  /// Shown from the next redraw on, on all the ink; the pad asks for none.
  void setStrokeColor(const UIColor& color) { strokeColor_ = color; }
  const UIColor& signatureBackgroundColor() const { return signatureBackgroundColor_; }
  /// Also the view's background; the default is not applied by itself.
  void setSignatureBackgroundColor(const UIColor& color);

  std::weak_ptr<WunSignatureDelegate> delegate;

  void clearSignature();
  bool hasSignature() const { return !path_->isEmpty(); }
  /// The pad's whole size at `scale` on a transparent ground; nothing while empty. Leaves the pad
  /// itself transparent from then on.
  std::shared_ptr<UIImage> signatureImage(CGFloat scale);
  /// Cut to the ink (half the stroke width around it), at scale 1; nothing while empty.
  std::shared_ptr<UIImage> croppedSignatureImage(CGFloat scale);
  /// One page of the pad's size with the ink upright; nothing while empty or when the document
  /// cannot be made.
  std::optional<Data> signaturePDF() const;

  const UIBezierPath& path() const { return *path_; }

  bool drawsContent() const override { return true; }
  void draw(const CGRect& rect) override;
  void touchesBegan(const UITouches& touches) override;
  void touchesMoved(const UITouches& touches) override;
  void touchesEnded(const UITouches& touches) override;
  void touchesCancelled(const UITouches& touches) override;

 private:
  /// The samples after the last complete curve are drawn as a line, then a dot where the finger
  /// left (the whole mark of a tap).
  void finishStroke();

  CGFloat strokeWidth_ = 2;
  UIColor strokeColor_ = UIColor::black();
  UIColor signatureBackgroundColor_ = UIColor::cyan();
  std::shared_ptr<UIBezierPath> path_ = UIBezierPath::make();
  std::array<CGPoint, 5> points_{};
  int controlPoint_ = 0;
};
