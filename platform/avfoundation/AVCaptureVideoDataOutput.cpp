/*
 * Passes frames of a running session to a weakly held delegate on its queue, one at a time. The
 * delivering thread copies delegate and queue under the mutex, then claims the busy flag; the
 * queued block makes the call and clears the flag.
 */
#include "platform/avfoundation/AVCaptureVideoDataOutput.h"

#include "platform/foundation/DispatchQueue.h"

std::shared_ptr<AVCaptureVideoDataOutput> AVCaptureVideoDataOutput::make() {
  return std::shared_ptr<AVCaptureVideoDataOutput>(new AVCaptureVideoDataOutput());
}

void AVCaptureVideoDataOutput::setSampleBufferDelegate(
    std::weak_ptr<AVCaptureVideoDataOutputSampleBufferDelegate> delegate, DispatchQueue* queue) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
  queue_ = queue;
}

void AVCaptureVideoDataOutput::deliver(const CameraFrame& frame) {
  auto attached = session();
  if (!attached || !attached->isRunning()) return;
  std::weak_ptr<AVCaptureVideoDataOutputSampleBufferDelegate> delegate;
  DispatchQueue* queue;
  {
    std::lock_guard lock(mutex_);
    delegate = delegate_;
    queue = queue_;
  }
  if (!queue || delegate.expired() || busy_->exchange(true)) return;
  std::weak_ptr<AVCaptureVideoDataOutput> weak = std::static_pointer_cast<AVCaptureVideoDataOutput>(shared_from_this());
  // The block holds its own reference to the flag, so the final store stays valid even when the
  // output is gone.
  auto busy = busy_;
  queue->async([weak, delegate, frame, busy] {
    auto self = weak.lock();
    auto target = delegate.lock();
    if (self && target) target->captureOutput(*self, frame, self->connection());
    busy->store(false);
  });
}
