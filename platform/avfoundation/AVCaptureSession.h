#pragma once

#include "platform/avfoundation/AVCaptureDevice.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AVCaptureSession;
class AVCaptureVideoPreviewLayer;

inline const std::string AVCaptureSessionPresetHigh = "AVCaptureSessionPresetHigh";

/// The link between a session's input and one of its outputs.
class AVCaptureConnection {
 public:
  bool isEnabled() const { return true; }
};

class AVCaptureOutput : public std::enable_shared_from_this<AVCaptureOutput> {
 public:
  virtual ~AVCaptureOutput() = default;
  /// The session it is attached to, or null.
  std::shared_ptr<AVCaptureSession> session() const { return session_.lock(); }
  AVCaptureConnection& connection() { return connection_; }

 protected:
  friend class AVCaptureSession;
  virtual void attachedTo(const std::shared_ptr<AVCaptureSession>& session) { session_ = session; }
  std::weak_ptr<AVCaptureSession> session_;
  AVCaptureConnection connection_;
};

/// The camera pipeline. `startRunning` blocks until the camera runs (call it off main);
/// `stopRunning` may be called from main. Frames reach the outputs only while running.
class AVCaptureSession : public std::enable_shared_from_this<AVCaptureSession> {
 public:
  static std::shared_ptr<AVCaptureSession> make();

  bool canAddInput(const std::shared_ptr<AVCaptureInput>& input) const;
  void addInput(std::shared_ptr<AVCaptureInput> input);
  std::vector<std::shared_ptr<AVCaptureInput>> inputs() const;
  bool canAddOutput(const std::shared_ptr<AVCaptureOutput>& output) const;
  void addOutput(std::shared_ptr<AVCaptureOutput> output);
  std::vector<std::shared_ptr<AVCaptureOutput>> outputs() const;

  const std::string& sessionPreset() const { return preset_; }
  void setSessionPreset(std::string preset) { preset_ = std::move(preset); }

  void startRunning();
  void stopRunning();
  bool isRunning() const;

  /// The first device input's camera, or null.
  std::shared_ptr<AVCaptureDevice> videoDevice() const;
  /// The preview layers made for this session that are still alive.
  std::vector<std::shared_ptr<AVCaptureVideoPreviewLayer>> previewLayers() const;

 private:
  friend class AVCaptureVideoPreviewLayer;
  AVCaptureSession() = default;
  void addPreviewLayer(const std::shared_ptr<AVCaptureVideoPreviewLayer>& layer);

  mutable std::mutex mutex_;  // guards everything below
  // Weak: the layer owns its session, never the other way round.
  std::vector<std::weak_ptr<AVCaptureVideoPreviewLayer>> previewLayers_;
  std::vector<std::shared_ptr<AVCaptureInput>> inputs_;
  std::vector<std::shared_ptr<AVCaptureOutput>> outputs_;
  std::string preset_ = AVCaptureSessionPresetHigh;
  bool running_ = false;
};
