#pragma once

#include "platform/avfoundation/AVMetadataObject.h"
#include "platform/quartzcore/CALayer.h"

#include <memory>
#include <mutex>
#include <string>

class AVCaptureSession;
class CGImage;

using AVLayerVideoGravity = std::string;
inline const AVLayerVideoGravity AVLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
inline const AVLayerVideoGravity AVLayerVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";
inline const AVLayerVideoGravity AVLayerVideoGravityResize = "AVLayerVideoGravityResize";

/// Shows the latest picture the camera gave its running session as the layer's contents, placed
/// by the video gravity. A stopped session leaves the last picture frozen, as the phone does;
/// a session never run shows nothing.
class AVCaptureVideoPreviewLayer : public CALayer {
 public:
  static std::shared_ptr<AVCaptureVideoPreviewLayer> make(std::shared_ptr<AVCaptureSession> session);
  explicit AVCaptureVideoPreviewLayer(std::shared_ptr<AVCaptureSession> session) : session_(std::move(session)) {}
  const char* className() const override { return "AVCaptureVideoPreviewLayer"; }

  const std::shared_ptr<AVCaptureSession>& session() const { return session_; }
  const AVLayerVideoGravity& videoGravity() const { return gravity_; }
  void setVideoGravity(AVLayerVideoGravity gravity);

  /// `object` with its bounds and corners in this layer's coordinates: the picture (of the
  /// session's camera's size) is scaled and centred by the video gravity, so with aspect fill the
  /// cropped parts fall outside the bounds. Null without a session camera, for an empty layer, or
  /// for no object.
  std::shared_ptr<AVMetadataObject> transformedMetadataObject(const std::shared_ptr<AVMetadataObject>& object) const;

 private:
  friend class CameraStandIn;
  /// From any thread: `picture` becomes the contents on main unless the session stopped first.
  void showPicture(std::shared_ptr<CGImage> picture);
  void takePendingPicture();

  std::shared_ptr<AVCaptureSession> session_;
  AVLayerVideoGravity gravity_ = AVLayerVideoGravityResizeAspect;
  std::mutex pendingMutex_;  // guards the two below
  // Only the newest picture waits for main: a slow main thread drops the older ones.
  std::shared_ptr<CGImage> pending_;
  bool hopQueued_ = false;
};
