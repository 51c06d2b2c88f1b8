#pragma once

#include "platform/avfoundation/AVMetadataObject.h"
#include "platform/quartzcore/CALayer.h"

#include <memory>
#include <string>

class AVCaptureSession;

using AVLayerVideoGravity = std::string;
inline const AVLayerVideoGravity AVLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
inline const AVLayerVideoGravity AVLayerVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";
inline const AVLayerVideoGravity AVLayerVideoGravityResize = "AVLayerVideoGravityResize";

/// Shows a session's pictures. The stand-in draws nothing of the camera; it keeps the geometry,
/// so metadata can be placed on screen as the person sees it.
class AVCaptureVideoPreviewLayer : public CALayer {
 public:
  static std::shared_ptr<AVCaptureVideoPreviewLayer> make(std::shared_ptr<AVCaptureSession> session);
  explicit AVCaptureVideoPreviewLayer(std::shared_ptr<AVCaptureSession> session) : session_(std::move(session)) {}
  const char* className() const override { return "AVCaptureVideoPreviewLayer"; }

  const std::shared_ptr<AVCaptureSession>& session() const { return session_; }
  const AVLayerVideoGravity& videoGravity() const { return gravity_; }
  void setVideoGravity(AVLayerVideoGravity gravity) { gravity_ = std::move(gravity); }

  /// `object` with its bounds and corners in this layer's coordinates: the picture (of the
  /// session's camera's size) is scaled and centred by the video gravity, so with aspect fill the
  /// cropped parts fall outside the bounds. Null without a session camera, for an empty layer, or
  /// for no object.
  std::shared_ptr<AVMetadataObject> transformedMetadataObject(const std::shared_ptr<AVMetadataObject>& object) const;

 private:
  std::shared_ptr<AVCaptureSession> session_;
  AVLayerVideoGravity gravity_ = AVLayerVideoGravityResizeAspect;
};
