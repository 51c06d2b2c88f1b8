/*
 * Plays a scripted face session to the delegate and, when asked, has the backend judge the face.
 * Starting a session schedules the script's events on main, and each is passed on only if its
 * session is still running when it falls due. The check is not sent by the session itself: the
 * host has to call finalizeChallenge, typically on hearing of the finish.
 */
#include "platform/vendor/veriko/VERIKOScanFaceView.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/vendor/veriko/VerikoBackend.h"

std::shared_ptr<FaceViewStandIn> FaceViewStandIn::shared() {
  // The person before the camera is not the app's process: their script outlasts a restart.
  return Environment::current().deviceShared<FaceViewStandIn>([] { return std::make_shared<FaceViewStandIn>(); });
}

void VERIKOScanFaceView::getChallenge(std::function<void()> finished) {
  DispatchQueue::main().asyncAfter(FaceViewStandIn::shared()->challengeDelay, std::move(finished));
}

void VERIKOScanFaceView::startSession() {
  if (running_) return;
  running_ = true;
  // The number ties events to their session. Start gives 1, stop makes it 2 and a new start 3: an
  // old event holding 1 finds `running_` true again, but 3 is not 1, so it is dropped.
  uint64_t session = ++session_;
  std::weak_ptr<VERIKOScanFaceView> weak = std::static_pointer_cast<VERIKOScanFaceView>(shared_from_this());
  // Each event is copied into its block, so a script set during a session takes effect from the
  // next start.
  for (const auto& event : FaceViewStandIn::shared()->events()) {
    DispatchQueue::main().asyncAfter(event.at, [weak, session, event] {
      auto self = weak.lock();
      if (!self || !self->running_ || self->session_ != session) return;
      self->fire(event);
    });
  }
}

void VERIKOScanFaceView::stopSession() {
  running_ = false;
  ++session_;
}

void VERIKOScanFaceView::finalizeCordinate() { ++finalizations_; }

void VERIKOScanFaceView::fire(const FaceEvent& event) {
  // The strong pointer keeps the delegate alive through the call, even if the call makes its owner
  // let go of it.
  auto d = delegate();
  if (!d) return;
  using K = FaceEvent::Kind;
  switch (event.kind) {
    case K::faceFrameTimeOut: return d->getFaceFrameTimeOut(*this, event.seconds);
    case K::centerFace: return d->didCenterFace(*this, event.flag);
    case K::moveFaceCloser: return d->didMoveFaceCloser(*this, event.flag);
    case K::holdFaceSteady: return d->didHoldFaceSteady(*this, event.flag);
    case K::moreThanOneFace: return d->didHadMoreOneFace(*this, event.flag);
    case K::blinkEye: return d->didBlinkEye(*this, event.flag);
    case K::centerNose: return d->didCenterNose(*this, event.flag);
    case K::detectionType: return d->didHandleDetectionType(*this, event.text);
    case K::livenessFailure: return d->didHandleLivenessFailure(*this, event.error);
    case K::finish: return d->didFinish(*this, event.flag);
    case K::error: return d->didHandleError(*this, event.error);
  }
}

void VERIKOScanFaceView::finalizeChallenge(std::function<void(bool)> onComplete) {
  auto backend = VerikoBackend::shared();
  std::weak_ptr<VERIKOScanFaceView> weak = std::static_pointer_cast<VERIKOScanFaceView>(shared_from_this());
  // The inputs are copied now, so later changes to the view's fields do not reach a check already
  // sent. With no method set, LIVENESS applies and a success goes to didHandleLivenessOk.
  auto method = methodType.value_or(FaceMethod::LIVENESS);
  auto subject = subjectObj.value_or(SubjectCreate());
  auto cardNo = card_no;
  bool hasFrame = !original_frame.empty();
  VERIKOCompletion<FaceResult> answer = [weak, method, onComplete](VERIKOResult<FaceResult> result) {
    DispatchQueue::main().async([weak, method, onComplete, result] {
      auto self = weak.lock();
      // When the view is gone, `onComplete` is not called either, so a host must keep the view
      // until the answer comes.
      if (!self) return;
      if (auto d = self->delegate()) {
        if (!result.isSuccess())
          d->didHandleError(*self, result.error());
        else if (method == FaceMethod::LIVENESS || method == FaceMethod::KYC_NON_CHIP)
          d->didHandleLivenessOk(*self, result.value());
        else
          d->didHandleScanFaceForResult(*self, result.value());
      }
      // Runs after the delegate call, in the same turn of main: the authentication screen relies
      // on this to find its result stored. It runs even when there is no delegate.
      if (onComplete) onComplete(result.isSuccess());
    });
  };
  backend->run<FaceResult>(
      "finalizeChallenge", {subject.subject_id, rawValue(method), cardNo}, std::move(answer),
      [backend, subject, method, cardNo, hasFrame] { return backend->checkFace(subject, method, cardNo, hasFrame); });
}
