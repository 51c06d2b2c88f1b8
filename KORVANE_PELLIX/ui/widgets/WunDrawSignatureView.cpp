/*
 * Collects one finger's samples into a single path that the screen drawing, the image and the PDF
 * all stroke. A touch start resets the sample buffer, moves turn full buffers into curves, and
 * lift and cancel share one ending that adds the left-over samples and tells the delegate. The
 * buffer belongs to the stroke in progress, while the path gathers strokes until cleared.
 */
#include "KORVANE_PELLIX/ui/widgets/WunDrawSignatureView.h"

#include "platform/quartzcore/CGContext.h"
#include "platform/uikit/UIGraphics.h"

#include <vector>

void WunDrawSignatureView::initWithFrame(CGRect frame) {
  UIView::initWithFrame(frame);
  path_->setLineWidth(strokeWidth_);
  path_->setLineJoinStyle(CGLineJoin::round);
  path_->setLineCapStyle(CGLineCap::round);
}

void WunDrawSignatureView::setStrokeWidth(CGFloat width) {
  strokeWidth_ = width;
  path_->setLineWidth(width);
}

void WunDrawSignatureView::setSignatureBackgroundColor(const UIColor& color) {
  signatureBackgroundColor_ = color;
  setBackgroundColor(color);
}

void WunDrawSignatureView::draw(const CGRect&) {
  ::setStrokeColor(strokeColor_);
  path_->stroke();
}

void WunDrawSignatureView::touchesBegan(const UITouches& touches) {
  if (touches.empty()) return;
  controlPoint_ = 0;
  points_[0] = touches.front()->location(this);
  auto keep = selfView();
  if (auto d = delegate.lock()) d->didStart(*this);
}

void WunDrawSignatureView::touchesMoved(const UITouches& touches) {
  if (touches.empty()) return;
  // The index stays within 1 to 4: touchesBegan puts it at 0 and a finished curve puts it back to
  // 1.
  points_[size_t(++controlPoint_)] = touches.front()->location(this);
  if (controlPoint_ == 4) {
    auto& p = points_;
    // The fourth sample gives way to the midpoint of its neighbours: (20, 0) and (40, 10) give
    // (30, 5). It lies on the line between the control points on either side, so this curve and
    // the next meet without a corner.
    p[3] = {(p[2].x + p[4].x) / 2, (p[2].y + p[4].y) / 2};
    path_->move(p[0]);
    path_->addCurve(p[3], p[1], p[2]);
    // The joint and the fifth sample open the next curve, so three more moves complete it.
    p[0] = p[3];
    p[1] = p[4];
    controlPoint_ = 1;
  }
  setNeedsDisplay();
}

void WunDrawSignatureView::touchesEnded(const UITouches&) { finishStroke(); }

// The system took the touch away (a call, an alert): what was drawn stays, as when it lifts.
void WunDrawSignatureView::touchesCancelled(const UITouches&) { finishStroke(); }

void WunDrawSignatureView::finishStroke() {
  // Keeps the ink of the samples after the last complete curve, which a plain dot would lose.
  if (controlPoint_ > 0) {
    path_->move(points_[0]);
    for (int i = 1; i <= controlPoint_; ++i) path_->addLine(points_[size_t(i)]);
  }
  // After a tap the index is still 0, so the dot falls on the first point; the round cap is what
  // makes a zero-length line visible.
  CGPoint last = points_[size_t(controlPoint_)];
  path_->move(last);
  path_->addLine(last);
  setNeedsDisplay();
  auto keep = selfView();
  if (auto d = delegate.lock()) d->didFinish(*this);
}

void WunDrawSignatureView::clearSignature() {
  path_->removeAllPoints();
  setNeedsDisplay();
}

std::shared_ptr<UIImage> WunDrawSignatureView::signatureImage(CGFloat scale) {
  if (path_->isEmpty()) return nullptr;
  UIGraphicsBeginImageContextWithOptions(bounds().size, /*opaque=*/false, scale);
  ::setStrokeColor(strokeColor_);
  path_->stroke();
  setBackgroundColor(UIColor::white(1, 0));
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image;
}

std::shared_ptr<UIImage> WunDrawSignatureView::croppedSignatureImage(CGFloat scale) {
  auto whole = signatureImage(scale);
  if (!whole || !whole->cgImage()) return nullptr;
  // The path's bounds leave out the stroke's thickness, hence the margin. Ink at (10, 20) of 100
  // by 40 with stroke 2 and scale 2 is cut at (18, 38), 204 by 84 pixels.
  CGRect ink = path_->bounds();
  CGFloat half = strokeWidth_ / 2;
  CGRect cut{(ink.minX() - half) * scale, (ink.minY() - half) * scale, (ink.width() + strokeWidth_) * scale,
             (ink.height() + strokeWidth_) * scale};
  auto cropped = whole->cgImage()->cropping(cut);
  if (!cropped) return nullptr;
  return UIImage::fromCGImage(cropped, 1);
}

std::optional<Data> WunDrawSignatureView::signaturePDF() const {
  if (path_->isEmpty()) return std::nullopt;
  auto bytes = std::make_shared<std::vector<uint8_t>>();
  CGRect f = frame();
  auto pdf = CGContext::makePDF(bytes, {0, 0, f.width(), f.height()});
  if (!pdf) return std::nullopt;
  pdf->beginPDFPage();
  // The page's user space has y up; the view's has y down.
  pdf->translateBy(0, f.height());
  // With the shift made first, view y becomes height - y: on a page 200 high, 30 lands at 170.
  pdf->scaleBy(1, -1);
  pdf->addPath(path_->cgPath());
  pdf->setStrokeColor(strokeColor_.cgColor());
  pdf->strokePath();
  pdf->saveGState();
  pdf->endPDFPage();
  pdf->closePDF();
  // Copied only after closePDF, which writes the end of the document.
  return Data(bytes->begin(), bytes->end());
}
