#pragma once

#include "platform/uikit/UIViewController.h"
#include "platform/vendor/veriko/VERIKOScanFaceView.h"
#include "platform/vendor/veriko/VerikoTypes.h"

#include <memory>
#include <optional>
#include <string>

/// The framework's own face-authentication screen, shown by `VerikoICAO::startFaceAuth`: it runs
/// one face session against the document number and closes itself, then completes once with the
/// check's result (on main).
class VERIKOFaceAuthViewController : public UIViewController, public VERIKOScanFaceViewDelegate {
 public:
  using UIViewController::UIViewController;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  SubjectCreate subject;
  std::string documentNumber;
  VERIKOCompletion<FaceResult> completion;
  const std::shared_ptr<VERIKOScanFaceView>& faceView() const { return faceView_; }

  void didHandleScanFaceForResult(VERIKOScanFaceView&, const FaceResult& result) override { result_ = result; }
  void didFinish(VERIKOScanFaceView& view, bool finished) override;
  void didHandleError(VERIKOScanFaceView&, VERIKOError error) override {
    close(VERIKOResult<FaceResult>::failure(error));
  }

 private:
  void close(VERIKOResult<FaceResult> result);
  std::shared_ptr<VERIKOScanFaceView> faceView_;
  std::optional<FaceResult> result_;
  bool closing_ = false;
};
