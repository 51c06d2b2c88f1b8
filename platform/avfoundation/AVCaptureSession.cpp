/*
 * Holds the inputs, outputs and running state of a capture pipeline and tells CameraStandIn when
 * it starts. The session owns its inputs and outputs, while outputs and preview layers are linked
 * back weakly or held weakly, so no ownership cycle forms. One mutex guards the lists and the
 * running flag. It is not recursive, so the methods release it before they call another that takes
 * it.
 */
#include "platform/avfoundation/AVCaptureSession.h"

#include "platform/avfoundation/CameraStandIn.h"

#include <algorithm>

std::shared_ptr<AVCaptureSession> AVCaptureSession::make() {
  return std::shared_ptr<AVCaptureSession>(new AVCaptureSession());
}

bool AVCaptureSession::canAddInput(const std::shared_ptr<AVCaptureInput>& input) const {
  std::lock_guard lock(mutex_);
  if (!input) return false;
  // One camera at a time, and an input only once.
  return inputs_.empty();
}

void AVCaptureSession::addInput(std::shared_ptr<AVCaptureInput> input) {
  // The check takes the mutex itself, so it has to come before the lock below. A refused input is
  // ignored silently.
  if (!canAddInput(input)) return;
  std::lock_guard lock(mutex_);
  inputs_.push_back(std::move(input));
}

std::vector<std::shared_ptr<AVCaptureInput>> AVCaptureSession::inputs() const {
  std::lock_guard lock(mutex_);
  return inputs_;
}

bool AVCaptureSession::canAddOutput(const std::shared_ptr<AVCaptureOutput>& output) const {
  std::lock_guard lock(mutex_);
  // An output that already has a living session is refused, whether that session is this one or
  // another.
  if (!output || output->session()) return false;
  return std::find(outputs_.begin(), outputs_.end(), output) == outputs_.end();
}

void AVCaptureSession::addOutput(std::shared_ptr<AVCaptureOutput> output) {
  if (!canAddOutput(output)) return;
  // Gives the output its link back, from which it learns whether pictures may be delivered.
  // shared_from_this needs a session owned by a shared_ptr, which make provides.
  output->attachedTo(shared_from_this());
  std::lock_guard lock(mutex_);
  outputs_.push_back(std::move(output));
}

std::vector<std::shared_ptr<AVCaptureOutput>> AVCaptureSession::outputs() const {
  std::lock_guard lock(mutex_);
  return outputs_;
}

void AVCaptureSession::startRunning() {
  {
    std::lock_guard lock(mutex_);
    if (running_) return;
    running_ = true;
  }
  CameraStandIn::shared()->sessionStarted(shared_from_this());
}

void AVCaptureSession::stopRunning() {
  std::lock_guard lock(mutex_);
  running_ = false;
}

bool AVCaptureSession::isRunning() const {
  std::lock_guard lock(mutex_);
  return running_;
}

std::shared_ptr<AVCaptureDevice> AVCaptureSession::videoDevice() const {
  std::lock_guard lock(mutex_);
  // Inputs that are not device inputs are passed over.
  for (auto& input : inputs_)
    if (auto device = std::dynamic_pointer_cast<AVCaptureDeviceInput>(input)) return device->device();
  return nullptr;
}

void AVCaptureSession::addPreviewLayer(const std::shared_ptr<AVCaptureVideoPreviewLayer>& layer) {
  std::lock_guard lock(mutex_);
  // Layers that have gone leave expired entries; clearing them on each addition keeps the list
  // from growing.
  std::erase_if(previewLayers_, [](const auto& weak) { return weak.expired(); });
  previewLayers_.push_back(layer);
}

std::vector<std::shared_ptr<AVCaptureVideoPreviewLayer>> AVCaptureSession::previewLayers() const {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<AVCaptureVideoPreviewLayer>> layers;
  // The result holds strong references, so these layers stay alive while the caller uses them.
  for (const auto& weak : previewLayers_)
    if (auto layer = weak.lock()) layers.push_back(std::move(layer));
  return layers;
}
