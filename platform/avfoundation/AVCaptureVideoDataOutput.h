#pragma once

#include "platform/avfoundation/AVCaptureSession.h"
#include "platform/avfoundation/CameraFrame.h"

#include <atomic>
#include <memory>
#include <mutex>

class AVCaptureVideoDataOutput;
class DispatchQueue;

class AVCaptureVideoDataOutputSampleBufferDelegate {
 public:
  virtual ~AVCaptureVideoDataOutputSampleBufferDelegate() = default;
  virtual void captureOutput(AVCaptureVideoDataOutput& output, const CameraFrame& frame,
                             AVCaptureConnection& connection) = 0;
};

/// Hands each picture of a running session to its delegate, on the delegate queue. A picture
/// that arrives while the delegate still works on the previous one is dropped, as the platform
/// does by default (late frames are discarded).
class AVCaptureVideoDataOutput : public AVCaptureOutput {
 public:
  static std::shared_ptr<AVCaptureVideoDataOutput> make();
  /// Held weakly; `queue` must outlive the output.
  void setSampleBufferDelegate(std::weak_ptr<AVCaptureVideoDataOutputSampleBufferDelegate> delegate,
                               DispatchQueue* queue);
  bool alwaysDiscardsLateVideoFrames() const { return true; }
  void deliver(const CameraFrame& frame);

 private:
  AVCaptureVideoDataOutput() = default;
  std::mutex mutex_;  // guards delegate_, queue_
  std::weak_ptr<AVCaptureVideoDataOutputSampleBufferDelegate> delegate_;
  DispatchQueue* queue_ = nullptr;
  std::shared_ptr<std::atomic<bool>> busy_ = std::make_shared<std::atomic<bool>>(false);
};
