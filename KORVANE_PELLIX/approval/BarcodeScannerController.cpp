/*
 * Scans a code with the camera and hands the request it names to the screen below. Layout passes
 * drive the start: each sizes the preview and queues an access check, which leads to the set-up
 * and then to the running session, so these steps have to bear repetition. The recogniser's
 * callback counts sightings inside the square, takes one code, stops the camera and sends the code
 * to the service. An accepted reply closes the scanner and opens the request from its presenter.
 * The flags and the count are used on the main queue; only starting the session leaves it.
 */
#include "KORVANE_PELLIX/approval/BarcodeScannerController.h"

#include "KORVANE_PELLIX/approval/QrExtension.h"
#include "KORVANE_PELLIX/approval/QrInfo.h"
#include "KORVANE_PELLIX/approval/QrScanInfomation.h"
#include "KORVANE_PELLIX/approval/SquareView.h"
#include "KORVANE_PELLIX/core/Edition.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "platform/avfoundation/AVCaptureSession.h"
#include "platform/avfoundation/AVCaptureVideoPreviewLayer.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/quartzcore/CAAnimation.h"
#include "platform/quartzcore/CAMediaTimingFunction.h"
#include "platform/quartzcore/CAShapeLayer.h"
#include "platform/quartzcore/CATextLayer.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIBezierPath.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/urlloading/URLOpener.h"

#include <cstdio>

namespace {

/// What the console shows; the owner never sees these lines.
void printLine(const std::string& line) {
  std::printf("%s\n", line.c_str());
  // Flushed at once so that a line shows even when standard output is buffered, as it is when it
  // goes to a file or a pipe.
  std::fflush(stdout);
}

// The flag is kept apart from the value so that a null result is remembered too: a device without
// a front camera is asked for it once, not at every call.
template <class T, class Make>
std::shared_ptr<T> madeOnce(bool& made, std::shared_ptr<T>& value, Make make) {
  if (!made) {
    value = make();
    made = true;
  }
  return value;
}

}  // namespace

const char* localizationKey(ScanError error) {
  switch (error) {
    case ScanError::input: return "text.activated.home.qrscanner.error.input";
    case ScanError::output: return "text.activated.home.qrscanner.error.output";
    case ScanError::empty: return "text.activated.home.qrscanner.error.empty";
  }
  return "";
}

std::shared_ptr<UIAlertController> makeCameraPermissionAlert(std::function<void()> cancel,
                                                             std::function<void()> openSettings) {
  auto title = CFBundleName() + localizedText("text.barcode.scanner.alert.title");
  auto message = localizedText("text.barcode.scanner.alert.message");
  auto alert = UIAlertController::make("", "", UIAlertControllerStyle::alert);
  alert->setAttributedTitle(
      NSAttributedString(title, {{NSAttributedStringKeys::font, appFont(AppFontKind::medium, 17)}}));
  alert->setAttributedMessage(
      NSAttributedString(message, {{NSAttributedStringKeys::font, appFont(AppFontKind::regular, 14)}}));
  alert->setOverrideUserInterfaceStyle(UIUserInterfaceStyle::dark);
  // Each button's work waits for a later turn of the main queue, so it does not run inside the
  // alert's own handler. An empty function gives a button that does nothing further.
  auto later = [](std::function<void()> work) {
    return [work = std::move(work)](UIAlertAction&) {
      if (work) DispatchQueue::main().async(work);
    };
  };
  alert->addAction(UIAlertAction::make(localizedText("button.title.cancel"), UIAlertActionStyle::default_,
                                       later(std::move(cancel))));
  alert->addAction(UIAlertAction::make(localizedText("text.barcode.scanner.opensetting"), UIAlertActionStyle::default_,
                                       later(std::move(openSettings))));
  return alert;
}

// Made once per screen.

std::shared_ptr<AVCaptureMetadataOutput> BarcodeScannerController::dataOutput() {
  return madeOnce(dataOutput_.made, dataOutput_.value, [] { return AVCaptureMetadataOutput::make(); });
}

std::shared_ptr<AVCaptureSession> BarcodeScannerController::captureSession() {
  return madeOnce(captureSession_.made, captureSession_.value, [] { return AVCaptureSession::make(); });
}

std::shared_ptr<AVCaptureDevice> BarcodeScannerController::defaultDevice() {
  return madeOnce(defaultDevice_.made, defaultDevice_.value,
                  [] { return AVCaptureDevice::defaultDevice(AVMediaTypeVideo); });
}

std::shared_ptr<AVCaptureDevice> BarcodeScannerController::frontDevice() {
  return madeOnce(frontDevice_.made, frontDevice_.value, [] {
    return AVCaptureDevice::defaultDevice(AVCaptureDeviceTypeBuiltInWideAngleCamera, AVMediaTypeVideo,
                                          AVCaptureDevicePosition::front);
  });
}

std::shared_ptr<AVCaptureDeviceInput> BarcodeScannerController::defaultCaptureInput() {
  // No camera, or one that cannot be opened, gives null, and madeOnce keeps that null for the life
  // of the screen.
  return madeOnce(defaultCaptureInput_.made, defaultCaptureInput_.value,
                  [this]() -> std::shared_ptr<AVCaptureDeviceInput> {
                    auto device = defaultDevice();
                    if (!device) return nullptr;
                    std::optional<NSError> error;
                    return AVCaptureDeviceInput::make(device, &error);
                  });
}

std::shared_ptr<AVCaptureDeviceInput> BarcodeScannerController::frontCaptureInput() {
  return madeOnce(frontCaptureInput_.made, frontCaptureInput_.value, [this]() -> std::shared_ptr<AVCaptureDeviceInput> {
    auto device = frontDevice();
    if (!device) return nullptr;
    std::optional<NSError> error;
    auto input = AVCaptureDeviceInput::make(device, &error);
    if (!input && error) printLine(error->localizedDescription);
    return input;
  });
}

std::shared_ptr<AVCaptureVideoPreviewLayer> BarcodeScannerController::previewLayer() {
  return madeOnce(previewLayer_.made, previewLayer_.value, [this] {
    auto layer = AVCaptureVideoPreviewLayer::make(captureSession());
    // Filling the view crops the camera picture at two edges, so positions in the picture and on
    // the screen differ; found codes are converted through this layer for that reason.
    layer->setVideoGravity(AVLayerVideoGravityResizeAspectFill);
    return layer;
  });
}

// Life cycle.

void BarcodeScannerController::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void BarcodeScannerController::viewDidLoad() {
  UIViewController::viewDidLoad();
  if (auto item = navItem.lock()) {
    item->setTitle(localizedText("text.activated.home.button.qr"));
    if (auto torch = item->rightBarButtonItem()) torch->setTitle(localizedText("text.barcode.scanner.torch"));
  }
  if (auto bar = navBar.lock()) bar->itemsDidChange();
  view()->setBackgroundColor(UIColor::black());
}

// Zeroing the count and the taken flag lets a screen that appears again scan anew. The set-up flag
// is left alone, so the preview and the overlay are not added a second time.
void BarcodeScannerController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  UIDevice::current().setOrientation(UIDeviceOrientation::portrait);
  delCnt = 0;
  codeTaken_ = false;
}

void BarcodeScannerController::viewWillLayoutSubviews() {
  UIViewController::viewWillLayoutSubviews();
  auto camera = UICameraView.lock();
  if (!camera) return;
  camera->layoutIfNeeded();
  auto preview = previewLayer();
  preview->layoutIfNeeded();
  // The preview is a layer and does not follow its view's size by itself, so it is fitted on each
  // pass.
  preview->setFrame(camera->bounds());
  prepareCamera(*camera);
}

void BarcodeScannerController::viewWillDisappear(bool animated) {
  UIViewController::viewWillDisappear(animated);
  // The camera is released as soon as the screen goes, also when no code was taken.
  auto session = captureSession();
  if (session->isRunning()) session->stopRunning();
}

// Access.

void BarcodeScannerController::prepareCamera(UIView& view) {
  // Queued so that the access check, which may show a prompt or an alert, runs after the current
  // layout pass. Both pointers are weak, as the screen may close in between.
  DispatchQueue::main().async([weak = weakSelf(this), camera = std::weak_ptr<UIView>(weakSelf(&view))] {
    auto self = weak.lock();
    auto shown = camera.lock();
    if (self && shown) self->checkCameraAuthorization(*shown);
  });
}

void BarcodeScannerController::checkCameraAuthorization(UIView& view) {
  auto setUp = [weak = weakSelf(this), camera = std::weak_ptr<UIView>(weakSelf(&view))] {
    auto self = weak.lock();
    auto shown = camera.lock();
    if (self && shown) self->setupScanner(*shown);
  };
  // Layout passes while the prompt is up ask nothing more, and show no alert for an answer that
  // is still on its way.
  if (awaitingAccess_) return;
  switch (AVCaptureDevice::authorizationStatus(AVMediaTypeVideo)) {
    case AVAuthorizationStatus::notDetermined: requestCameraAccess(view); break;
    case AVAuthorizationStatus::denied: showCameraPermissionAlert(); break;
    case AVAuthorizationStatus::authorized: DispatchQueue::main().async(setUp); break;
    // Restricted access is not the owner's to grant, so neither the prompt nor the alert is shown
    // and the camera is not started.
    case AVAuthorizationStatus::restricted: break;
  }
}

void BarcodeScannerController::requestCameraAccess(UIView& view) {
  // Set before asking, so a layout pass caused by the prompt itself already finds it.
  awaitingAccess_ = true;
  AVCaptureDevice::requestAccess(
      AVMediaTypeVideo, [weak = weakSelf(this), camera = std::weak_ptr<UIView>(weakSelf(&view))](bool granted) {
        // The system may answer on any queue; the flag is read by the layout passes on the main
        // queue, so it is changed there as well.
        DispatchQueue::main().async([weak, camera, granted] {
          auto self = weak.lock();
          if (!self) return;
          self->awaitingAccess_ = false;
          // A refusal given just now closes the scanner; the alert with the way to the settings is
          // kept for a refusal found on a later visit.
          if (!granted) return self->close();
          if (auto shown = camera.lock()) self->setupScanner(*shown);
        });
      });
}

// The camera.

void BarcodeScannerController::setupScanner(UIView& view) {
  const bool first = !scannerSetUp_;
  // Set before the session is configured, so a configuration that fails is reported once and not
  // tried again by the next layout pass. Later passes only fit the preview and ask for a start.
  scannerSetUp_ = true;
  if (first) configureSession();
  auto preview = previewLayer();
  preview->setFrame(view.bounds());
  if (first) {
    // Index 0 puts the picture behind everything else in the view, including the square and the
    // controls.
    view.layer()->insertSublayer(preview, 0);
    addScanFrame(view);
  }
  startScanning();
}

void BarcodeScannerController::configureSession() {
  auto session = captureSession();
  // A running session is left as it is, since its inputs and outputs are already in place.
  if (session->isRunning()) return;
  std::shared_ptr<AVCaptureDeviceInput> input;
  switch (devicePosition) {
    case AVCaptureDevicePosition::unspecified:
    case AVCaptureDevicePosition::back: input = defaultCaptureInput(); break;
    case AVCaptureDevicePosition::front: input = frontCaptureInput(); break;
    default: printLine("Do nothing"); break;
  }
  // The lambda queues the message and returns nothing, so the steps below can report and leave in
  // one statement.
  auto report = [this](ScanError error) {
    DispatchQueue::main().async([weak = weakSelf(this), error] {
      if (auto self = weak.lock()) self->printScanError(error);
    });
  };
  // Without an input this step is passed over and the output is still added. An input the session
  // refuses ends the configuration before the output is reached.
  if (input) {
    if (!session->canAddInput(input)) return report(ScanError::input);
    session->addInput(input);
  }
  auto output = dataOutput();
  if (!session->canAddOutput(output)) return report(ScanError::output);
  // The output has to join the session first: until it is connected to a camera, its list of
  // available types is empty and no code would be looked for.
  session->addOutput(output);
  // The whole picture is searched for every kind of code; the frame applies when one is taken.
  output->setMetadataObjectTypes(output->availableMetadataObjectTypes());
  // Callbacks come on the main queue, so the count, the taken flag and the square need no lock.
  // The weak delegate keeps the output from holding the screen.
  output->setMetadataObjectsDelegate(std::weak_ptr<AVCaptureMetadataOutputObjectsDelegate>(weakSelf(this)),
                                     &DispatchQueue::main());
}

CGSize BarcodeScannerController::scanFrameSize() const {
  if (UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::phone) return {300, 300};
  // Half the screen's width on other devices: a screen 768 points wide gives a square of 384.
  const CGFloat side = UIScreen::main().bounds().width() / 2;
  return {side, side};
}

void BarcodeScannerController::addScanFrame(UIView& view) {
  const CGSize size = scanFrameSize();
  const CGRect outer = view.frame();
  // Centred, then raised by 70 points. In a view of 390 by 700 at the origin, a 300-point square
  // starts at x = 195 - 150 = 45 and y = 350 - 150 - 70 = 130.
  const CGRect frame{outer.midX() - size.width / 2, outer.midY() - size.height / 2 - 70, size.width, size.height};
  squareView = UIView::make<SquareView>(frame);
  squareView->lineWidth = 10;
  squareView->sizeMultiplier = 0.2;
  view.setBackgroundColor(UIColor::black().withAlphaComponent(0.5));
  view.setAutoresizingMask(UIViewAutoresizingNone);
  view.addSubview(squareView);
  // The overlay is placed relative to the preview layer, so the preview must already be in the
  // view.
  addScanOverlay(view, frame);
}

void BarcodeScannerController::addScanOverlay(UIView& view, CGRect frame) {
  const CGRect rootBounds = this->view()->bounds();
  auto dimming = CAShapeLayer::make();
  dimming->setFrame(rootBounds);
  dimming->setFillColor(CGColor{0, 0, 0, 0.5});
  // The padding comes off both sides, hence twice from each length: a padding of 10 would turn a
  // 300-point square into a window of 280.
  const CGRect window{frame.minX() + paddingScanView, frame.minY() + paddingScanView,
                      frame.width() - 2 * paddingScanView, frame.height() - 2 * paddingScanView};
  auto path = UIBezierPath::roundedRect(window, 15);
  path->append(*UIBezierPath::rect(rootBounds));
  dimming->setPath(path->cgPath());
  // With the even-odd rule a point inside the window lies in both shapes and stays clear, while a
  // point outside it lies in one and is dimmed.
  dimming->setFillRule(CGPathFillRule::evenOdd);
  // Directly above the preview means below the square, whose layer was added at the end, so the
  // square's lines are not dimmed.
  view.layer()->insertSublayerAbove(dimming, previewLayer());

  const UIFont font = appFont(AppFontKind::medium, 14);
  auto note = CATextLayer::make();
  note->setFontName(font.fontName());
  note->setFontSize(font.pointSize());
  note->setAttributedString(NSAttributedString(
      localizedText("text.activated.home.barscanner.note"),
      {{NSAttributedStringKeys::font, font}, {NSAttributedStringKeys::foregroundColor, UIColor::lightGray()}}));
  note->setAlignmentMode(CATextLayerAlignmentMode::center);
  // A text layer draws at scale 1 unless told otherwise, which looks blurred on a denser screen.
  note->setContentsScale(UIScreen::main().scale());
  // With the square ending at y = 430 in a view 390 points wide, the note starts at y = 460 and is
  // 390 - 32 = 358 wide, leaving 16 points on each side.
  note->setFrame({16, frame.maxY() + 30, view.frame().width() - 32, 22});
  note->setForegroundColor(UIColor::lightGray().cgColor());
  view.layer()->insertSublayerAbove(note, dimming);
}

void BarcodeScannerController::startScanning() {
  DispatchQueue::main().async([weak = weakSelf(this)] {
    auto self = weak.lock();
    // A taken code keeps the camera stopped until the screen appears again.
    if (!self || self->codeTaken_) return;
    auto session = self->captureSession();
    if (session->isRunning()) return;
    // startRunning blocks until the camera runs, so it is kept off the main queue. The block holds
    // the session itself, not the screen.
    DispatchQueue::global(DispatchQoS::background).async([session] { session->startRunning(); });
  });
}

void BarcodeScannerController::metadataOutput(AVCaptureMetadataOutput&,
                                              const std::vector<std::shared_ptr<AVMetadataObject>>& objects,
                                              AVCaptureConnection&) {
  for (const auto& object : objects) {
    // Tested for each object: once a code is taken, the others in the same callback are ignored.
    // Before the set-up has made the square there is nothing to compare with.
    if (codeTaken_ || !squareView) return;
    // Converts from the camera's coordinates to the preview's, without which the comparison with
    // the square would be meaningless. The cast then drops objects that are not codes, such as
    // faces.
    auto code = std::dynamic_pointer_cast<AVMetadataMachineReadableCodeObject>(
        previewLayer()->transformedMetadataObject(object));
    if (!code) continue;
    // Only a code lying wholly inside the square counts. Sightings add up over callbacks: fifteen
    // leave the count at 15 and nothing happens, the sixteenth takes the code. The count returns
    // to 0 when the screen appears again.
    if (squareView->frame().contains(code->bounds())) ++delCnt;
    if (delCnt < 16) continue;
    // Set before anything is queued, so neither a later callback nor a pending start can bring a
    // second code. An empty code counts as taken too.
    codeTaken_ = true;
    const auto& text = code->stringValue();
    if (!text || text->empty()) {
      DispatchQueue::main().async([weak = weakSelf(this)] {
        if (auto self = weak.lock()) self->printScanError(ScanError::empty);
      });
    } else {
      // Kept so that sendScannedCode can send the same code again; the queued block carries its
      // own copy.
      qrUUIDCode = *text;
      DispatchQueue::main().async([weak = weakSelf(this), sent = *text] {
        if (auto self = weak.lock()) self->sendCode(sent);
      });
    }
    captureSession()->stopRunning();
  }
}

void BarcodeScannerController::printScanError(ScanError error) { printLine(localizedText(localizationKey(error))); }

// The request.

void BarcodeScannerController::sendScannedCode() {
  // Does nothing until a code with text has been taken.
  if (qrUUIDCode) sendCode(*qrUUIDCode);
}

void BarcodeScannerController::sendCode(const std::string& code) {
  QrExtension::shared()->scan(
      std::static_pointer_cast<UIViewController>(shared_from_this()), code,
      QrExtension::ScanCompletion("BarcodeScannerController.sendCode",
                                  [weak = weakSelf(this), code](bool success, QrInfo info) {
                                    // A failed call or an error code opens nothing from here, and
                                    // the scanner stays up.
                                    if (!success || info.error != 0) return;
                                    // The reply is passed through the callable from onMain, so the
                                    // scanner is closed on the main queue, and only if it still
                                    // exists.
                                    onMain(weak, [code](BarcodeScannerController& self, QrInfo reply) {
                                      self.presentRequestInfo(std::move(reply), code);
                                    })(std::move(info));
                                  }));
}

void BarcodeScannerController::presentRequestInfo(QrInfo info, const std::string& code) {
  // Read before closing, because a dismissed screen no longer knows its presenter. The request
  // opens in the completion, as the presenter cannot present another screen while this one is
  // still up.
  auto presenter = presentingViewController();
  dismiss(/*animated=*/false, [presenter, info = std::move(info), code]() mutable {
    if (presenter) presentQrRequest(*presenter, std::move(info), code);
  });
}

// Controls.

void BarcodeScannerController::tapClose() { close(); }

void BarcodeScannerController::close() { dismiss(/*animated=*/false); }

std::shared_ptr<AVCaptureDeviceInput> BarcodeScannerController::currentDeviceInput() {
  auto inputs = captureSession()->inputs();
  if (inputs.empty()) return nullptr;
  // The first input is enough, since configureSession adds at most one.
  return std::dynamic_pointer_cast<AVCaptureDeviceInput>(inputs.front());
}

void BarcodeScannerController::toggleTorch() {
  auto input = currentDeviceInput();
  // The torch belongs to the default camera, so it is left alone while the front one is in use.
  // Without any input the default camera is still tried.
  if (input && input->device() && input->device()->position() == AVCaptureDevicePosition::front) return;
  auto device = defaultDevice();
  if (!device || !device->hasTorch()) return;
  std::optional<NSError> error;
  // The torch mode may only be changed while the device is locked, and the lock has to be given
  // back afterwards so that others can configure the camera.
  if (!device->lockForConfiguration(&error)) {
    printLine(error ? error->localizedDescription : "the camera cannot be locked");
    return;
  }
  device->setTorchMode(device->torchMode() == AVCaptureTorchMode::on ? AVCaptureTorchMode::off
                                                                     : AVCaptureTorchMode::on);
  device->unlockForConfiguration();
}

// Permission.

void BarcodeScannerController::showCameraPermissionAlert() {
  DispatchQueue::main().async([weak = weakSelf(this)] {
    auto self = weak.lock();
    // However many layout passes ask, one alert.
    if (!self || self->presentedViewController()) return;
    // Both actions hold the screen weakly, because the screen holds the alert while it is
    // presented and a strong pointer would close the circle.
    auto alert = makeCameraPermissionAlert(
        [weak] {
          if (auto screen = weak.lock()) screen->close();
        },
        [weak] {
          if (auto screen = weak.lock()) screen->openAppSettings();
        });
    self->present(alert, /*animated=*/true);
  });
}

void BarcodeScannerController::openAppSettings() {
  DispatchQueue::main().async([weak = weakSelf(this)] {
    auto self = weak.lock();
    auto settings = URL::make(UIApplicationOpenSettingsURLString);
    if (!self || !settings) return;
    auto opener = URLOpener::shared();
    // Settings that cannot be opened end like a failed opening: a scanner without the camera is
    // of no use to the owner.
    if (!opener->canOpenURL(*settings)) return self->closeAfterFailedSettings();
    // When the settings do open, the scanner stays up behind them; only a failed opening closes
    // it.
    opener->open(*settings, {}, [weak](bool opened) {
      if (auto screen = weak.lock(); screen && !opened) screen->closeAfterFailedSettings();
    });
  });
}

void BarcodeScannerController::closeAfterFailedSettings() {
  auto transition = CATransition::make();
  transition->setDuration(0.2);
  transition->setType(CATransitionType::push);
  transition->setSubtype(CATransitionSubtype::fromBottom);
  transition->setTimingFunction(CAMediaTimingFunction::named(CAMediaTimingFunctionName::easeIn));
  // The screen closes without animation, so this 0.2-second push on the view's layer supplies the
  // movement and has to be added before the close.
  view()->layer()->addAnimation(transition, "transition");
  close();
}
