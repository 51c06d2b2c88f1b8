/*
 * Filters the objects seen in a picture and hands the remaining ones to a delegate on its queue.
 * Setup has an order: the output must be attached to a session with an input before types are
 * chosen, because the choice is checked against what is available at that moment. After that,
 * deliver drops objects by type and position and queues one call with the rest. The mutex guards
 * the settings, which may be changed from one thread while a picture arrives on another.
 */
#include "platform/avfoundation/AVCaptureMetadataOutput.h"

#include "platform/foundation/DispatchQueue.h"

#include <algorithm>
#include <cstdio>

std::shared_ptr<AVCaptureMetadataOutput> AVCaptureMetadataOutput::make() {
  return std::shared_ptr<AVCaptureMetadataOutput>(new AVCaptureMetadataOutput());
}

std::vector<AVMetadataObjectType> AVCaptureMetadataOutput::availableMetadataObjectTypes() const {
  auto attached = session();
  if (!attached || attached->inputs().empty()) return {};
  return {AVMetadataObjectTypeFace,      AVMetadataObjectTypeQRCode,        AVMetadataObjectTypeEAN13Code,
          AVMetadataObjectTypeEAN8Code,  AVMetadataObjectTypeCode128Code,   AVMetadataObjectTypePDF417Code,
          AVMetadataObjectTypeAztecCode, AVMetadataObjectTypeDataMatrixCode};
}

std::vector<AVMetadataObjectType> AVCaptureMetadataOutput::metadataObjectTypes() const {
  std::lock_guard lock(mutex_);
  return types_;
}

void AVCaptureMetadataOutput::setMetadataObjectTypes(std::vector<AVMetadataObjectType> types) {
  // Availability is read before the mutex is taken, as it depends on the session and not on the
  // state guarded here. The new list replaces the old one entirely: if nothing in it is available,
  // no types remain and deliver passes nothing on.
  auto available = availableMetadataObjectTypes();
  std::vector<AVMetadataObjectType> kept;
  for (auto& type : types) {
    if (std::find(available.begin(), available.end(), type) == available.end()) {
      std::fprintf(stderr, "AVCaptureMetadataOutput: unsupported type %s dropped\n", type.c_str());
      continue;
    }
    kept.push_back(type);
  }
  std::lock_guard lock(mutex_);
  types_ = std::move(kept);
}

void AVCaptureMetadataOutput::setMetadataObjectsDelegate(std::weak_ptr<AVCaptureMetadataOutputObjectsDelegate> delegate,
                                                         DispatchQueue* queue) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
  queue_ = queue;
}

std::shared_ptr<AVCaptureMetadataOutputObjectsDelegate> AVCaptureMetadataOutput::metadataObjectsDelegate() const {
  std::lock_guard lock(mutex_);
  return delegate_.lock();
}

CGRect AVCaptureMetadataOutput::rectOfInterest() const {
  std::lock_guard lock(mutex_);
  return rectOfInterest_;
}

void AVCaptureMetadataOutput::setRectOfInterest(CGRect rect) {
  std::lock_guard lock(mutex_);
  rectOfInterest_ = rect;
}

void AVCaptureMetadataOutput::deliver(const std::vector<std::shared_ptr<AVMetadataObject>>& objects) {
  auto attached = session();
  // A picture that arrives after the session stops, or before the output is attached, is dropped.
  if (!attached || !attached->isRunning()) return;
  std::vector<std::shared_ptr<AVMetadataObject>> chosen;
  DispatchQueue* queue;
  {
    std::lock_guard lock(mutex_);
    queue = queue_;
    if (!queue || delegate_.expired()) return;
    for (auto& object : objects) {
      if (!object || std::find(types_.begin(), types_.end(), object->type()) == types_.end()) continue;
      // The centre decides, not the overlap. With a rectangle of interest covering x from 0 to
      // 0.5, an object from 0.2 to 0.4 has its centre at 0.3 and passes; one from 0.4 to 0.8 has
      // it at 0.6 and is left out, though it reaches inside.
      CGPoint centre{object->bounds().midX(), object->bounds().midY()};
      if (!rectOfInterest_.contains(centre)) continue;
      chosen.push_back(object);
    }
  }
  if (chosen.empty()) return;
  // shared_from_this comes from the base class, hence the cast. The block holds the output weakly,
  // so a waiting delivery does not keep it alive.
  std::weak_ptr<AVCaptureMetadataOutput> weak = std::static_pointer_cast<AVCaptureMetadataOutput>(shared_from_this());
  queue->async([weak, chosen] {
    auto self = weak.lock();
    if (!self) return;
    // The delegate is looked up when the block runs, so one set in the meantime gets the objects.
    // The mutex is free again by the time it is called, which lets it change this output's
    // settings.
    if (auto delegate = self->metadataObjectsDelegate()) delegate->metadataOutput(*self, chosen, self->connection());
  });
}
