/*
 * Shows camera pictures as layer contents and maps normalised metadata into layer coordinates. An
 * incoming picture is parked under a mutex and a single hop to main fetches it, so the camera side
 * does not wait for the layer to be updated. Both the contents placement and the coordinate
 * mapping follow the stored video gravity.
 */
#include "platform/avfoundation/AVCaptureVideoPreviewLayer.h"

#include "platform/avfoundation/AVCaptureSession.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/quartzcore/CGImage.h"

#include <algorithm>

namespace {

CALayerContentsGravity contentsGravityFor(const AVLayerVideoGravity& gravity) {
  if (gravity == AVLayerVideoGravityResizeAspectFill) return CALayerContentsGravity::resizeAspectFill;
  if (gravity == AVLayerVideoGravityResize) return CALayerContentsGravity::resize;
  return CALayerContentsGravity::resizeAspect;
}

}  // namespace

std::shared_ptr<AVCaptureVideoPreviewLayer> AVCaptureVideoPreviewLayer::make(
    std::shared_ptr<AVCaptureSession> session) {
  auto layer = std::make_shared<AVCaptureVideoPreviewLayer>(session);
  // The session needs a shared pointer to the layer, so registration comes after construction;
  // with a null session the layer is registered nowhere.
  if (session) session->addPreviewLayer(layer);
  return layer;
}

void AVCaptureVideoPreviewLayer::setVideoGravity(AVLayerVideoGravity gravity) {
  // Converted first, because the move below leaves the argument's value unspecified.
  setContentsGravity(contentsGravityFor(gravity));
  gravity_ = std::move(gravity);
}

void AVCaptureVideoPreviewLayer::showPicture(std::shared_ptr<CGImage> picture) {
  std::lock_guard lock(pendingMutex_);
  pending_ = std::move(picture);
  // A hop already queued will fetch this newer picture: three pictures arriving before main runs
  // cause one hop, which takes the third.
  if (hopQueued_) return;
  hopQueued_ = true;
  onMain(weakSelf(this), &AVCaptureVideoPreviewLayer::takePendingPicture)();
}

void AVCaptureVideoPreviewLayer::takePendingPicture() {
  std::shared_ptr<CGImage> picture;
  {
    std::lock_guard lock(pendingMutex_);
    picture = std::move(pending_);
    // Cleared in the same locked step as the take, so a picture stored afterwards queues its own
    // hop instead of waiting unseen.
    hopQueued_ = false;
  }
  // A picture still on its way when the session stopped is not shown: the preview stays frozen.
  if (!picture || !session_ || !session_->isRunning()) return;
  setContentsGravity(contentsGravityFor(gravity_));
  setContents(std::move(picture));
}

std::shared_ptr<AVMetadataObject> AVCaptureVideoPreviewLayer::transformedMetadataObject(
    const std::shared_ptr<AVMetadataObject>& object) const {
  if (!object || !session_) return nullptr;
  auto device = session_->videoDevice();
  if (!device) return nullptr;
  CGSize picture = device->activeFormatDimensions();
  CGRect layer = bounds();
  if (picture.width <= 0 || picture.height <= 0 || layer.width() <= 0 || layer.height() <= 0) return nullptr;

  // Example: a 100x200 picture in a 100x100 layer gives sx 1 and sy 0.5. Aspect fill uses 1, so
  // 100x200 is shown at offsetY -50; aspect uses 0.5, so 50x100 is shown at offsetX 25.
  double sx = layer.width() / picture.width, sy = layer.height() / picture.height;
  if (gravity_ == AVLayerVideoGravityResizeAspectFill) {
    sx = sy = std::max(sx, sy);
  } else if (gravity_ == AVLayerVideoGravityResizeAspect) {
    sx = sy = std::min(sx, sy);
  }
  double shownWidth = picture.width * sx, shownHeight = picture.height * sy;
  double offsetX = layer.minX() + (layer.width() - shownWidth) / 2;
  double offsetY = layer.minY() + (layer.height() - shownHeight) / 2;
  auto toLayer = [&](CGPoint p) { return CGPoint{offsetX + p.x * shownWidth, offsetY + p.y * shownHeight}; };

  CGRect normal = object->bounds();
  CGPoint topLeft = toLayer(normal.origin);
  CGRect converted{topLeft, CGSize{normal.width() * shownWidth, normal.height() * shownHeight}};
  std::vector<CGPoint> corners;
  if (auto code = std::dynamic_pointer_cast<AVMetadataMachineReadableCodeObject>(object))
    for (auto corner : code->corners()) corners.push_back(toLayer(corner));
  return object->copyWithBounds(converted, corners);
}
