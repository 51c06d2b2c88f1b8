/*
 * Plays the camera hardware and the permission prompt for capture sessions. Sessions register
 * themselves when they start and are held weakly; a shown frame goes first to video outputs, then
 * to preview layers, and last to metadata outputs as decoded codes. One mutex guards the state,
 * and deliveries are made from a copied list of sessions after it is released. Devices are created
 * on demand from the current fixture and reused until the fixture changes or the process restarts.
 */
#include "platform/avfoundation/CameraStandIn.h"

#include "platform/avfoundation/AVCaptureMetadataOutput.h"
#include "platform/avfoundation/AVCaptureSession.h"
#include "platform/avfoundation/AVCaptureVideoDataOutput.h"
#include "platform/avfoundation/AVCaptureVideoPreviewLayer.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/quartzcore/CGImage.h"

namespace {

// Grey to opaque ARGB, the form layer contents take.
std::shared_ptr<CGImage> pictureOf(const CameraFrame& frame) {
  std::vector<uint32_t> pixels(frame.luminance.size());
  for (size_t i = 0; i < pixels.size(); ++i) {
    uint32_t grey = frame.luminance[i];
    // The grey value is repeated in red, green and blue under a full alpha byte: 0x80 becomes
    // 0xFF808080.
    pixels[i] = 0xFF000000u | grey << 16 | grey << 8 | grey;
  }
  return CGImage::make(frame.width, frame.height, std::move(pixels));
}

}  // namespace

std::shared_ptr<CameraStandIn> CameraStandIn::shared() {
  return Environment::current().deviceShared<CameraStandIn>([] { return std::make_shared<CameraStandIn>(); });
}

void CameraStandIn::setFixture(Fixture fixture) {
  std::lock_guard lock(mutex_);
  fixture_ = fixture;
  // Dropping the cached devices makes the next device() call build them from the new fixture;
  // devices already handed out keep their old settings.
  back_.reset();
  front_.reset();
}

void CameraStandIn::setAuthorizationStatus(AVAuthorizationStatus status) {
  std::lock_guard lock(mutex_);
  status_ = status;
}

void CameraStandIn::setAccessAnswer(bool grant) {
  std::lock_guard lock(mutex_);
  grant_ = grant;
}

int CameraStandIn::accessRequests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

AVAuthorizationStatus CameraStandIn::authorizationStatus() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void CameraStandIn::requestAccess(std::function<void(bool)> completion) {
  bool granted;
  {
    std::lock_guard lock(mutex_);
    // Counted on every call, even when the status is already settled and the stored answer is
    // returned.
    ++requests_;
    // The prompt shows once; afterwards the stored answer comes back.
    if (status_ == AVAuthorizationStatus::notDetermined)
      status_ = grant_ ? AVAuthorizationStatus::authorized : AVAuthorizationStatus::denied;
    granted = status_ == AVAuthorizationStatus::authorized;
  }
  // The answer was fixed under the lock, but the completion runs later on a global queue without
  // it, so it may call back into this object.
  DispatchQueue::global().async([completion = std::move(completion), granted] { completion(granted); });
}

std::shared_ptr<AVCaptureDevice> CameraStandIn::device(AVCaptureDevicePosition position) {
  std::lock_guard lock(mutex_);
  if (position == AVCaptureDevicePosition::front) {
    if (!fixture_.hasFrontCamera) return nullptr;
    // The front camera is built without a torch whatever the fixture says; only the back camera
    // has a setting for it.
    if (!front_) front_ = std::make_shared<AVCaptureDevice>(position, false, fixture_.lockFails, fixture_.inputFails);
    return front_;
  }
  if (!fixture_.hasBackCamera) return nullptr;
  if (!back_)
    back_ = std::make_shared<AVCaptureDevice>(AVCaptureDevicePosition::back, fixture_.backHasTorch, fixture_.lockFails,
                                              fixture_.inputFails);
  return back_;
}

void CameraStandIn::processRestarted() {
  std::shared_ptr<AVCaptureDevice> back, front;  // let go outside the lock
  // Locals are destroyed in reverse order, so this guard releases the mutex before back and front
  // let go of their devices.
  std::lock_guard lock(mutex_);
  back = std::move(back_);
  front = std::move(front_);
  sessions_.clear();
}

void CameraStandIn::sessionStarted(const std::shared_ptr<AVCaptureSession>& session) {
  std::lock_guard lock(mutex_);
  // Removes sessions that have since been destroyed, so the list does not grow with each new one.
  std::erase_if(sessions_, [](const auto& weak) { return weak.expired(); });
  // A session started again after a stop is already known: one delivery per picture.
  for (const auto& known : sessions_)
    if (known.lock() == session) return;
  sessions_.push_back(session);
}

void CameraStandIn::deliverToSessions(const std::vector<std::shared_ptr<AVMetadataObject>>& objects,
                                      std::optional<CGSize> size) {
  std::vector<std::shared_ptr<AVCaptureSession>> sessions;
  {
    // Strong references are gathered under the lock and used after it. They keep the sessions
    // alive during delivery, and code reached from an output can call this object without blocking
    // on the mutex.
    std::lock_guard lock(mutex_);
    for (auto& weak : sessions_)
      if (auto session = weak.lock()) sessions.push_back(session);
  }
  for (auto& session : sessions) {
    if (!session->isRunning()) continue;
    // The size is set before the objects go out, so a preview layer that converts their bounds
    // uses the dimensions of the picture they came from.
    if (size)
      if (auto device = session->videoDevice()) device->setActiveFormatDimensions(*size);
    for (auto& output : session->outputs())
      if (auto metadata = std::dynamic_pointer_cast<AVCaptureMetadataOutput>(output)) metadata->deliver(objects);
  }
}

void CameraStandIn::showFrame(const CameraFrame& frame) {
  if (frame.isValid()) {
    std::vector<std::shared_ptr<AVCaptureSession>> sessions;
    {
      std::lock_guard lock(mutex_);
      for (auto& weak : sessions_)
        if (auto session = weak.lock()) sessions.push_back(session);
    }
    // No running check is needed in this loop, since the video output's deliver() makes its own.
    for (auto& session : sessions)
      for (auto& output : session->outputs())
        if (auto video = std::dynamic_pointer_cast<AVCaptureVideoDataOutput>(output)) video->deliver(frame);
    std::vector<std::shared_ptr<AVCaptureVideoPreviewLayer>> previews;
    for (auto& session : sessions)
      if (session->isRunning())
        for (auto& layer : session->previewLayers()) previews.push_back(std::move(layer));
    if (!previews.empty()) {
      // Converted once and shared by all the layers; without a preview the conversion is skipped.
      auto picture = pictureOf(frame);
      for (auto& layer : previews) layer->showPicture(picture);
    }
  }
  if (!frame.isValid()) return;
  bool wanted = false;  // decoding is the costly part: only for a running metadata output
  {
    std::lock_guard lock(mutex_);
    for (auto& weak : sessions_)
      if (auto session = weak.lock(); session && session->isRunning())
        for (auto& output : session->outputs())
          wanted = wanted || std::dynamic_pointer_cast<AVCaptureMetadataOutput>(output) != nullptr;
  }
  std::vector<std::shared_ptr<AVMetadataObject>> objects;
  if (wanted)
    for (auto& code : decodeMachineReadableCodes(frame)) objects.push_back(code);
  // Called even when no code was found: running sessions still take on the frame's size, and their
  // metadata outputs receive an empty list.
  deliverToSessions(objects, CGSize{double(frame.width), double(frame.height)});
}

void CameraStandIn::showObjects(std::vector<std::shared_ptr<AVMetadataObject>> objects) {
  // With no size given, the camera's active format dimensions stay as they were.
  deliverToSessions(objects, std::nullopt);
}

void CameraStandIn::playFrames(std::vector<CameraFrame> frames, TimeInterval interval, int repeat) {
  auto shared = std::make_shared<std::vector<CameraFrame>>(std::move(frames));
  std::weak_ptr<CameraStandIn> weak = CameraStandIn::shared();
  // A negative repeat counts as 0. Three frames with repeat 2 give 6 showings, and i = 4 shows
  // frame 1 after five intervals. An empty list gives 0, so the modulo below never divides by
  // zero.
  size_t count = shared->size() * size_t(std::max(repeat, 0));
  for (size_t i = 0; i < count; ++i) {
    DispatchQueue::main().asyncAfter(interval * double(i + 1), [weak, shared, i] {
      if (auto self = weak.lock()) self->showFrame((*shared)[i % shared->size()]);
    });
  }
}
