#pragma once

#include "platform/avfoundation/AVCaptureSession.h"
#include "platform/avfoundation/AVMetadataObject.h"

#include <memory>
#include <mutex>
#include <vector>

class AVCaptureMetadataOutput;
class DispatchQueue;

class AVCaptureMetadataOutputObjectsDelegate {
 public:
  virtual ~AVCaptureMetadataOutputObjectsDelegate() = default;
  virtual void metadataOutput(AVCaptureMetadataOutput& output,
                              const std::vector<std::shared_ptr<AVMetadataObject>>& objects,
                              AVCaptureConnection& connection) = 0;
};

/// Recognises codes and faces in the session's pictures and delivers them, in the order found,
/// on the delegate queue.
class AVCaptureMetadataOutput : public AVCaptureOutput {
 public:
  static std::shared_ptr<AVCaptureMetadataOutput> make();

  /// Empty until the output is attached to a session that has an input.
  std::vector<AVMetadataObjectType> availableMetadataObjectTypes() const;
  std::vector<AVMetadataObjectType> metadataObjectTypes() const;
  /// Types that are not available are dropped with a log line (the platform throws).
  void setMetadataObjectTypes(std::vector<AVMetadataObjectType> types);
  /// Held weakly; `queue` must outlive the output (the main queue does).
  void setMetadataObjectsDelegate(std::weak_ptr<AVCaptureMetadataOutputObjectsDelegate> delegate, DispatchQueue* queue);
  std::shared_ptr<AVCaptureMetadataOutputObjectsDelegate> metadataObjectsDelegate() const;
  /// Normalised; the whole picture by default.
  CGRect rectOfInterest() const;
  void setRectOfInterest(CGRect rect);

  /// What the camera saw in one picture: the objects of the chosen types whose centre lies in the
  /// rectangle of interest go to the delegate. Nothing while the session is not running.
  void deliver(const std::vector<std::shared_ptr<AVMetadataObject>>& objects);

 private:
  AVCaptureMetadataOutput() = default;
  mutable std::mutex mutex_;  // guards everything below
  std::vector<AVMetadataObjectType> types_;
  std::weak_ptr<AVCaptureMetadataOutputObjectsDelegate> delegate_;
  DispatchQueue* queue_ = nullptr;
  CGRect rectOfInterest_{0, 0, 1, 1};
};
