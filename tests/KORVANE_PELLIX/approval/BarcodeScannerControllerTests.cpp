#include "KORVANE_PELLIX/approval/BarcodeScannerController.h"

#include "KORVANE_PELLIX/applock/PinSercurity.h"
#include "KORVANE_PELLIX/applock/SetupAuthenticator.h"
#include "KORVANE_PELLIX/approval/QrInfo.h"
#include "KORVANE_PELLIX/approval/QrScanInfomation.h"
#include "KORVANE_PELLIX/approval/SquareView.h"
#include "KORVANE_PELLIX/core/Edition.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/avfoundation/AVCaptureSession.h"
#include "platform/avfoundation/AVCaptureVideoPreviewLayer.h"
#include "platform/avfoundation/CameraStandIn.h"
#include "platform/foundation/StandardStreams.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/quartzcore/CAShapeLayer.h"
#include "platform/quartzcore/CATextLayer.h"
#include "platform/render/LayerRenderer.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/urlloading/URLOpener.h"
#include "tests/KORVANE_PELLIX/applock/SignOffTestSupport.h"
#include "tests/KORVANE_PELLIX/approval/ApprovalTestSupport.h"
#include "tests/KORVANE_PELLIX/approval/TransactionViewTestSupport.h"
#include "tests/platform/avfoundation/QrImage.h"

namespace {

/// The scanner presented over a plain screen of an activated device.
class BarcodeScannerTest : public ApprovalTest {
 protected:
  // Pass false where the camera does not start by itself, such as when permission is missing;
  // waiting would then run into the timeout and fail. The check inside is an EXPECT because an
  // ASSERT cannot be used in a function that returns a value.
  std::shared_ptr<BarcodeScannerController> openScanner(bool waitForCamera = true) {
    auto scanner = UIViewController::make<BarcodeScannerController>();
    presentOverFullScreen(*screen, scanner);
    harness.driver().runUntilIdle();
    if (waitForCamera) {
      EXPECT_TRUE(cameraRuns(*scanner));
    }
    return scanner;
  }

  bool cameraRuns(BarcodeScannerController& scanner) {
    auto session = scanner.captureSession();
    // Waits for at most 5 seconds and reports a timeout as false, so the caller decides whether
    // that is a failure.
    bool runs = harness.runUntil([&] { return session->isRunning(); }, 5);
    harness.driver().runUntilIdle();
    return runs;
  }

  /// A code at `rect` of the scanner's camera view, as the output delivers it: normalised to the
  /// picture the preview layer fills (aspect fill, cropped at the sides on a phone).
  std::shared_ptr<AVMetadataObject> codeAt(BarcodeScannerController& scanner, CGRect rect,
                                           std::optional<std::string> text = "QR-1") {
    CGSize picture = scanner.captureSession()->videoDevice()->activeFormatDimensions();
    CGRect layer = scanner.previewLayer()->bounds();
    // Aspect fill takes the larger of the two ratios, so the picture covers the layer and
    // overhangs on one axis. For a 390 by 844 layer and a 540 by 960 picture the scale is about
    // 0.879, the shown width 474.75 and `left` about -42.4. A code at x = 45 then lies at (45 +
    // 42.4) / 474.75, about 0.184 of the picture.
    const double scale = std::max(layer.width() / picture.width, layer.height() / picture.height);
    const double shownWidth = picture.width * scale, shownHeight = picture.height * scale;
    const double left = (layer.width() - shownWidth) / 2, top = (layer.height() - shownHeight) / 2;
    CGRect normal{(rect.minX() - left) / shownWidth, (rect.minY() - top) / shownHeight, rect.width() / shownWidth,
                  rect.height() / shownHeight};
    return std::make_shared<AVMetadataMachineReadableCodeObject>(AVMetadataObjectTypeQRCode, normal, std::move(text),
                                                                 std::vector<CGPoint>{});
  }

  /// A code well inside the scan frame.
  std::shared_ptr<AVMetadataObject> inside(BarcodeScannerController& scanner,
                                           std::optional<std::string> text = "QR-1") {
    // The code ends 210 points from the frame's left and top edges, so it fits the phone's 300
    // point frame with 90 to spare. It would stick out of the 195 point frame of a pad.
    CGRect frame = scanner.squareView->frame();
    return codeAt(scanner, {frame.minX() + 60, frame.minY() + 60, 150, 150}, std::move(text));
  }

  // Everything in `objects` arrives in one delivery, and `times` repeats that delivery. The queue
  // is drained after each one, so the count is up to date before the next arrives.
  void deliver(std::vector<std::shared_ptr<AVMetadataObject>> objects, int times = 1) {
    for (int i = 0; i < times; ++i) {
      camera->showObjects(objects);
      harness.driver().runUntilIdle();
    }
  }

  /// A layout pass of the scanner's root view, as a rotation or a presentation brings.
  void layoutPass(BarcodeScannerController& scanner) {
    scanner.view()->setNeedsLayout();
    harness.driver().layout();
    harness.driver().runUntilIdle();
  }

  // Also true when another screen has taken the scanner's place, not just when nothing is
  // presented any more.
  bool closed(BarcodeScannerController& scanner) {
    harness.driver().runUntilIdle();
    return screen->presentedViewController() != scanner.shared_from_this();
  }

  /// The relying party's QR request, pending.
  std::string createQr() {
    // The returned code is both the text to put in the QR picture and the key under which the
    // service knows the request.
    standin::QrSpec spec;
    spec.details = {{"scaIdentity", "Relying party portal"}, {"messageCaption", "Sign in to the portal"}};
    return harness.service().createQr(spec);
  }
  size_t scans() { return harness.service().requests("/qrCode/scan").size(); }
  /// The QR request screen shown in the scanner's place, once it is.
  std::shared_ptr<QrScanInfomation> requestScreen() {
    // The result of the wait is dropped on purpose: after a timeout the cast below gives null, and
    // the caller judges that.
    harness.runUntil(
        [&] { return std::dynamic_pointer_cast<QrScanInfomation>(screen->presentedViewController()) != nullptr; });
    harness.driver().runUntilIdle();
    return std::dynamic_pointer_cast<QrScanInfomation>(screen->presentedViewController());
  }

  std::shared_ptr<CameraStandIn> camera = CameraStandIn::shared();
};

TEST_F(BarcodeScannerTest, TheFrameSitsAboveTheCentreUnderItsOverlayAndIsMadeOncePerScreen) {
  camera->setAuthorizationStatus(AVAuthorizationStatus::authorized);
  // Both expected frames are centred across a 390 by 844 screen, with their middle 70 points above
  // its centre: a 300 point square at (45, 202) on the phone and a 195 point square at (97.5,
  // 254.5) on the pad.
  struct Case {
    UIUserInterfaceIdiom idiom;
    CGRect frame;
  } cases[] = {
      {UIUserInterfaceIdiom::phone, {45, 422 - 150 - 70, 300, 300}},
      {UIUserInterfaceIdiom::pad, {195 - 97.5, 422 - 97.5 - 70, 195, 195}},  // half the screen's width
  };
  for (auto c : cases) {
    // The idiom is changed before the scanner is made, so the frame is worked out for the new
    // device.
    harness.driver().changeDevice([&](DeviceFacts& device) { device.idiom = c.idiom; });
    auto scanner = openScanner();
    auto cameraView = scanner->UICameraView.lock();
    ASSERT_TRUE(scanner->squareView);
    EXPECT_EQ(scanner->squareView->frame(), c.frame);
    EXPECT_EQ(scanner->squareView->lineWidth, 10);
    EXPECT_EQ(scanner->squareView->sizeMultiplier, 0.2);
    EXPECT_EQ(scanner->navItem.lock()->title(), localizedText("text.activated.home.button.qr"));
    EXPECT_EQ(scanner->previewLayer()->videoGravity(), AVLayerVideoGravityResizeAspectFill);

    // Later sublayers are drawn over earlier ones, so the order matters: the preview at the
    // bottom, the dimming over it, and the note over the dimming where it stays readable.
    auto layers = cameraView->layer()->sublayers();
    ASSERT_GE(layers.size(), 4u);
    EXPECT_EQ(layers[0], scanner->previewLayer());
    auto dimming = std::dynamic_pointer_cast<CAShapeLayer>(layers[1]);
    ASSERT_TRUE(dimming);
    EXPECT_EQ(dimming->fillRule(), CGPathFillRule::evenOdd);
    ASSERT_TRUE(dimming->path());
    const CGRect& f = c.frame;
    // Under the even-odd rule a point inside both the outer shape and the window counts as
    // outside, which leaves the window undimmed. On the phone (65, 222) is clear, while (50, 352)
    // is still in the padding and (61, 218) is cut off by the rounded corner.
    EXPECT_FALSE(dimming->path()->contains({f.midX(), f.midY()}, CGPathFillRule::evenOdd)) << "the window is clear";
    EXPECT_FALSE(dimming->path()->contains({f.minX() + 20, f.minY() + 20}, CGPathFillRule::evenOdd));
    EXPECT_TRUE(dimming->path()->contains({f.minX() + 5, f.midY()}, CGPathFillRule::evenOdd))
        << "dimmed inside the frame's padding";
    EXPECT_TRUE(dimming->path()->contains({f.minX() + 16, f.minY() + 16}, CGPathFillRule::evenOdd))
        << "the window's corners are rounded";
    EXPECT_TRUE(dimming->path()->contains({10, 10}, CGPathFillRule::evenOdd));
    auto note = std::dynamic_pointer_cast<CATextLayer>(layers[2]);
    ASSERT_TRUE(note);
    // The pointer form of `any_cast` gives null for another type instead of throwing, so a plain
    // string in the layer fails the next assertion.
    auto text = std::any_cast<NSAttributedString>(&note->attributedString());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), localizedText("text.activated.home.barscanner.note"));
    // On the phone the frame ends at y = 502, so the note starts at 532 and is 358 points wide,
    // with a margin of 16 on both sides.
    EXPECT_EQ(note->frame(), (CGRect{16, f.maxY() + 30, 390 - 32, 22}));
    EXPECT_EQ(note->alignmentMode(), CATextLayerAlignmentMode::center);

    // Layout can run many times for one screen. The counts taken here must survive three more
    // passes, or overlays, frames and session inputs would pile up.
    const auto sublayers = layers.size();
    const auto subviews = cameraView->subviews().size();
    for (int i = 0; i < 3; ++i) layoutPass(*scanner);
    EXPECT_EQ(cameraView->layer()->sublayers().size(), sublayers) << "no second overlay";
    EXPECT_EQ(cameraView->subviews().size(), subviews) << "no second frame";
    EXPECT_EQ(scanner->captureSession()->inputs().size(), 1u);
    EXPECT_EQ(scanner->captureSession()->outputs().size(), 1u);
    EXPECT_FALSE(scanner->dataOutput()->metadataObjectTypes().empty()) << "every type the output offers";
    scanner->tapClose();
    EXPECT_TRUE(closed(*scanner));
  }
}

TEST_F(BarcodeScannerTest, SightingsInsideTheFrameCountAndTheSixteenthTakesOneCode) {
  camera->setAuthorizationStatus(AVAuthorizationStatus::authorized);
  auto scanner = openScanner();
  CGRect frame = scanner->squareView->frame();
  // On the phone this code spans x from 245 to 395 while the frame ends at 345, so 50 points stick
  // out. Forty deliveries are far more than the sixteen that would take a code.
  auto straddling = codeAt(*scanner, {frame.maxX() - 100, frame.minY() + 50, 150, 150}, "outside");
  deliver({straddling}, 40);
  EXPECT_EQ(scanner->delCnt, 0) << "partly outside never counts";
  deliver({std::make_shared<AVMetadataFaceObject>(CGRect{0.4, 0.4, 0.2, 0.2}, 1)}, 20);
  EXPECT_EQ(scanner->delCnt, 0) << "faces do not count";

  deliver({inside(*scanner, "first")}, 10);
  EXPECT_EQ(scanner->delCnt, 10);

  // Appearing again starts the count afresh; the camera stops while covered and runs again after.
  auto cover = UIViewController::make<UIViewController>();
  // Full screen style matters here: it removes the covered view, so the scanner disappears and
  // appears again. A cover over full screen would leave it in place, with no new appearance to
  // reset the count.
  cover->setModalPresentationStyle(UIModalPresentationStyle::fullScreen);
  scanner->present(cover, /*animated=*/false);
  harness.driver().runUntilIdle();
  EXPECT_FALSE(scanner->captureSession()->isRunning());
  cover->dismiss(/*animated=*/false);
  harness.driver().runUntilIdle();
  EXPECT_EQ(scanner->delCnt, 0);
  // This pass comes before the check that the camera runs again. The same pass near the end of the
  // test must leave the camera stopped, because a code has been taken by then.
  layoutPass(*scanner);
  ASSERT_TRUE(cameraRuns(*scanner));

  // Fourteen stays below the limit because the count restarted at 0; had the earlier ten been
  // kept, these would have reached 24 and taken the code.
  deliver({inside(*scanner, "second")}, 14);
  EXPECT_EQ(scanner->delCnt, 14);
  EXPECT_FALSE(scanner->qrUUIDCode);
  // The straddling code comes first in the delivery but is passed over, so the count rises by one,
  // from 14 to 15.
  deliver({straddling, inside(*scanner, "second")});
  EXPECT_EQ(scanner->delCnt, 15) << "from different codes alike";
  EXPECT_FALSE(scanner->qrUUIDCode) << "the 15th does nothing";
  // Two codes at 15 in one delivery: the first one is taken, the rest of the scan is ignored.
  const std::string code = createQr();
  // The first object raises the count from 15 to 16 and is stored. The second finds a code already
  // taken, so neither the count nor the stored text changes.
  deliver({inside(*scanner, code), inside(*scanner, "ignored")});
  EXPECT_EQ(scanner->qrUUIDCode, code);
  EXPECT_EQ(scanner->delCnt, 16);
  EXPECT_FALSE(scanner->captureSession()->isRunning()) << "the camera stops at once";
  scanner->captureSession()->startRunning();  // a delivery still on its way
  deliver({inside(*scanner, "late")}, 3);
  EXPECT_EQ(scanner->qrUUIDCode, code);
  EXPECT_EQ(scanner->delCnt, 16);
  // Stops what the test itself started, so that the check after the layout pass shows whether the
  // scanner would restart the camera.
  scanner->captureSession()->stopRunning();
  layoutPass(*scanner);
  EXPECT_FALSE(scanner->captureSession()->isRunning()) << "a taken code keeps the camera stopped";

  // One request goes out, and its screen takes the scanner's place.
  auto request = requestScreen();
  ASSERT_TRUE(request) << harness.driver().dumpControllers();
  // One request, although two codes came in the deciding delivery and three more deliveries
  // followed it.
  EXPECT_EQ(scans(), 1u);
  EXPECT_EQ(harness.service().last("/qrCode/scan")->parsedBody.value("qrCodeUUID", ""), code);
  EXPECT_EQ(request->qrCodeUUID, code);
  ASSERT_TRUE(request->reponseData);
  EXPECT_EQ(request->reponseData->error, 0);
  EXPECT_TRUE(closed(*scanner));
  EXPECT_EQ(request->modalPresentationStyle(), UIModalPresentationStyle::overFullScreen);
}

TEST_F(BarcodeScannerTest, ACodeWithoutTextStopsTheCameraWithOnlyAConsoleLine) {
  camera->setAuthorizationStatus(AVAuthorizationStatus::authorized);
  for (std::optional<std::string> text : {std::optional<std::string>(""), std::optional<std::string>()}) {
    auto scanner = openScanner();
    // Capturing starts before the deliveries, because the line is written while the sixteenth is
    // handled. `stop` ends the capture and returns the text.
    StandardStreams::Capture console(StandardStreams::Stream::output);
    deliver({inside(*scanner, text)}, 16);
    EXPECT_NE(console.stop().find(localizedText("text.activated.home.qrscanner.error.empty")), std::string::npos);
    EXPECT_FALSE(scanner->captureSession()->isRunning());
    EXPECT_FALSE(scanner->qrUUIDCode);
    EXPECT_FALSE(closed(*scanner)) << "the screen stays";
    EXPECT_FALSE(shownToastText(*screen));
    // Called directly, since a scan that stored no code does not lead here. The call must return
    // without sending anything or closing the screen.
    scanner->sendScannedCode();  // nothing stored: nothing sent
    harness.driver().runUntilIdle();
    scanner->tapClose();
    ASSERT_TRUE(closed(*scanner));
  }
}

// What the service answers to the scan, as the scanner sees it.
TEST_F(BarcodeScannerTest, ScanRepliesAreRoutedByTheirCode) {
  camera->setAuthorizationStatus(AVAuthorizationStatus::authorized);
  // The expired session case expects `PinSercurity` as its lock and types the PIN into it, which
  // is what this default is set for.
  UserDefaults::standard().set("PIN", "checkLocked");
  struct Case {
    const char* name;
    std::optional<standin::FaultAction> fault;
    bool opensRequest;
    std::optional<std::string> toast;  // on the screen below the scanner
  };
  const Case cases[] = {
      // The gate: the PIN lock over the scanner, then the stored code sent again.
      {"session expired", standin::FaultAction::reply(3209, "Token expired"), true, std::nullopt},
      {"refused", standin::FaultAction::reply(3214, "The request was refused"), false, "The request was refused"},
      {"connection dropped", standin::FaultAction::drop(), false, localizedText("result.server.connect.failure")},
      // No integer code: no answer reaches the scanner, which stays with its camera stopped.
      {"error as text", standin::FaultAction::setField("error", "0"), false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string code = createQr();
    // The fault is in place before the scan goes out. The expired session case depends on it
    // hitting just the first send, so that the one after the PIN gets a normal reply.
    if (c.fault) fault("/qrCode/scan", *c.fault);
    // The service's journal runs on through all cases, so the sends of this case are counted from
    // here.
    const size_t before = scans();
    auto scanner = openScanner();
    deliver({inside(*scanner, code)}, 16);
    // Waits for the service to have received the scan; an idle main queue alone would not show
    // that.
    ASSERT_TRUE(harness.runUntil([&] { return scans() > before; }));
    if (std::string(c.name) == "session expired") {
      std::shared_ptr<PinSercurity> lock;
      ASSERT_TRUE(harness.runUntil([&] {
        lock = std::dynamic_pointer_cast<PinSercurity>(scanner->presentedViewController());
        return lock != nullptr;
      })) << harness.driver().dumpControllers();
      harness.driver().runUntilIdle();
      // The purpose given to the lock is what leads back to the scan once the PIN is accepted.
      EXPECT_EQ(lock->typeSercurity, "qrScan");
      enterDigits(harness, seed.pin);
      // The refused send and its repeat make two. The repeat must carry the stored code, as the
      // camera has stopped and nothing new is scanned.
      ASSERT_TRUE(harness.runUntil([&] { return scans() == before + 2; }));
      EXPECT_EQ(harness.service().last("/qrCode/scan")->parsedBody.value("qrCodeUUID", ""), code);
    }
    auto request = c.opensRequest ? requestScreen() : nullptr;
    EXPECT_EQ(request != nullptr, c.opensRequest) << harness.driver().dumpControllers();
    if (!c.opensRequest) {
      // Without an expected toast this wait ends at once, and the fixed 0.3 seconds after it give
      // a late answer time to show up. Neither result is checked here, because the expectations
      // below decide.
      harness.runUntil([&] { return closed(*scanner) || !c.toast; }, 5);
      harness.runUntil([] { return false; }, 0.3);  // an answer that would still come
      harness.driver().runUntilIdle();
      // Closing and toast go together: a refusal or a lost connection is told on the screen below,
      // so the scanner has to leave. With neither an answer nor a toast it stays open.
      EXPECT_EQ(closed(*scanner), c.toast.has_value());
      EXPECT_EQ(shownToastText(*screen), c.toast);
      EXPECT_FALSE(scanner->captureSession()->isRunning());
    }
    harness.advance(6.0);  // the toast goes
    // Either the request screen or the scanner that stayed open is still presented. It must go,
    // because the next case presents its scanner from the same screen.
    if (auto shown = screen->presentedViewController()) {
      shown->dismiss(/*animated=*/false);
      harness.driver().runUntilIdle();
    }
    // Two sends for the expired session, the faulted one and its repeat, and one for the other
    // cases: a refusal or a dropped connection is not retried.
    EXPECT_EQ(scans(), before + (c.opensRequest && c.fault ? 2 : 1));
  }
}

TEST_F(BarcodeScannerTest, PermissionNotDeterminedAsksAndFollowsTheAnswer) {
  for (bool grant : {true, false}) {
    // Set again in each round, since an answer settles the permission and the question would not
    // be asked a second time.
    camera->setAuthorizationStatus(AVAuthorizationStatus::notDetermined);
    camera->setAccessAnswer(grant);
    const int asked = camera->accessRequests();
    auto scanner = openScanner(/*waitForCamera=*/false);
    // A grant is complete once the frame exists. For a refusal there is no frame to wait for, so
    // the request itself ends the wait and closing is awaited further down.
    harness.runUntil([&] { return camera->accessRequests() > asked && (!grant || scanner->squareView); });
    harness.driver().runUntilIdle();
    if (grant) {
      EXPECT_TRUE(cameraRuns(*scanner));
      EXPECT_FALSE(closed(*scanner));
      scanner->tapClose();
    } else {
      EXPECT_TRUE(harness.runUntil([&] { return closed(*scanner); })) << "refused: the scanner closes";
      // Without permission the overlay is not built at all, even for the short time before the
      // scanner closes.
      EXPECT_FALSE(scanner->squareView);
    }
    ASSERT_TRUE(closed(*scanner));
  }
}

TEST_F(BarcodeScannerTest, DeniedShowsOneAlertWhoseActionsCloseOrOpenTheSettings) {
  camera->setAuthorizationStatus(AVAuthorizationStatus::denied);
  auto opener = URLOpener::shared();
  // The scheme comes from the platform's own settings address, so switching it off makes exactly
  // that address fail to open.
  const std::string settingsScheme = *URL::make(UIApplicationOpenSettingsURLString)->scheme();
  struct Case {
    const char* action;
    bool settingsInstalled;
    bool closes;
    bool pushFromBottom;
  } cases[] = {
      {"button.title.cancel", true, true, false},
      {"text.barcode.scanner.opensetting", true, false, false},
      {"text.barcode.scanner.opensetting", false, true, true},  // the settings do not open
  };
  for (auto c : cases) {
    SCOPED_TRACE(std::string(c.action) + (c.settingsInstalled ? " installed" : " missing"));
    // Decides whether the settings can be opened. If they can, the scanner stays up behind them;
    // if not, it closes with a push from the bottom.
    opener->setSchemeInstalled(settingsScheme, c.settingsInstalled);
    auto scanner = openScanner(/*waitForCamera=*/false);
    for (int i = 0; i < 4; ++i) layoutPass(*scanner);
    // The alert is presented with an animation, which has to end before one of its actions can be
    // tapped.
    harness.advance(UIPresentationAnimationDuration);
    auto alert = std::dynamic_pointer_cast<UIAlertController>(scanner->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(harness.driver().dumpLog().find("Attempt to present"), std::string::npos)
        << "one alert, however many passes";
    // The home screen's alert, which its own test reads in full; here what tells the two apart.
    EXPECT_EQ(alert->overrideUserInterfaceStyle(), UIUserInterfaceStyle::dark);
    EXPECT_EQ(alert->attributedTitle().value_or(NSAttributedString()).string(),
              CFBundleName() + localizedText("text.barcode.scanner.alert.title"));

    // The opener is shared by the three cases, so the addresses opened earlier are subtracted.
    const size_t opened = opener->openedURLs().size();
    ASSERT_TRUE(harness.driver().tapAlertAction(localizedText(c.action)));
    std::shared_ptr<CATransition> push;  // caught while it runs
    // The push lasts 0.2 seconds, so steps of 0.05 cannot jump over it. Ten steps look for half a
    // second, and the case without a push simply runs through them.
    for (int i = 0; i < 10 && !push; ++i) {
      harness.advance(0.05);
      push = std::dynamic_pointer_cast<CATransition>(scanner->view()->layer()->animation("transition"));
    }
    harness.advance(UIPresentationAnimationDuration);
    EXPECT_EQ(closed(*scanner), c.closes);
    EXPECT_EQ(push != nullptr, c.pushFromBottom);
    if (push) {
      EXPECT_EQ(push->type(), CATransitionType::push);
      EXPECT_EQ(push->subtype(), CATransitionSubtype::fromBottom);
      EXPECT_DOUBLE_EQ(push->duration(), 0.2);
    }
    // One address is opened when the settings are installed and the scanner stays, which is the
    // second case. Cancel and the missing settings add none.
    EXPECT_EQ(opener->openedURLs().size(), opened + (c.settingsInstalled && !c.closes ? 1 : 0));
    // The scanner is still there after the settings open, so the test closes it before the next
    // case presents another.
    if (!c.closes) {
      EXPECT_EQ(opener->openedURLs().back().absoluteString(), UIApplicationOpenSettingsURLString);
      scanner->tapClose();
      harness.advance(UIPresentationAnimationDuration);
    }
    ASSERT_TRUE(closed(*scanner));
  }
  EXPECT_FALSE(camera->accessRequests()) << "a denied camera is never asked for";
}

TEST_F(BarcodeScannerTest, RestrictedLeavesABlackScreenThatOnlyCloses) {
  camera->setAuthorizationStatus(AVAuthorizationStatus::restricted);
  auto scanner = openScanner(/*waitForCamera=*/false);
  for (int i = 0; i < 2; ++i) layoutPass(*scanner);
  // Restricted is handled apart from denied: no alert, no question to the owner and no overlay,
  // even after more layout passes.
  EXPECT_FALSE(scanner->presentedViewController());
  EXPECT_FALSE(scanner->squareView);
  EXPECT_FALSE(scanner->captureSession()->isRunning());
  EXPECT_EQ(camera->accessRequests(), 0);
  scanner->tapClose();
  EXPECT_TRUE(closed(*scanner));
}

// Without a camera input the overlay shows over a black picture and nothing is ever recognised.
TEST_F(BarcodeScannerTest, WithoutACameraInputTheFrameShowsAndNothingCounts) {
  camera->setAuthorizationStatus(AVAuthorizationStatus::authorized);
  struct Case {
    const char* name;
    CameraStandIn::Fixture fixture;
    AVCaptureDevicePosition position;
    bool consoleLine;  // only the front input's platform error is written
  } cases[] = {
      {"no camera", {.hasBackCamera = false, .hasFrontCamera = false}, AVCaptureDevicePosition::back, false},
      {"back input refused", {.inputFails = true}, AVCaptureDevicePosition::back, false},
      {"front input refused", {.inputFails = true}, AVCaptureDevicePosition::front, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture must be set before the scanner is made, because the scanner picks its camera and
    // input while it sets itself up.
    camera->setFixture(c.fixture);
    StandardStreams::Capture console(StandardStreams::Stream::output);
    auto scanner = UIViewController::make<BarcodeScannerController>();
    // The position has to be set before the presentation, which is why this test does not use
    // `openScanner`.
    scanner->devicePosition = c.position;
    presentOverFullScreen(*screen, scanner);
    harness.driver().runUntilIdle();
    // The session runs even without an input, so a running session is no sign that a picture
    // arrives.
    ASSERT_TRUE(cameraRuns(*scanner));
    EXPECT_EQ(console.stop().find("Cannot Record") != std::string::npos, c.consoleLine);
    EXPECT_TRUE(scanner->squareView);
    EXPECT_TRUE(scanner->captureSession()->inputs().empty());
    // The output offers no types while no input feeds it, which is why the readable code shown
    // below is not recognised.
    EXPECT_TRUE(scanner->dataOutput()->metadataObjectTypes().empty());
    // The code is centred at (270, 400) of a 540 by 960 picture, well within the scan frame.
    // Twenty frames would pass the limit of sixteen if a camera were connected.
    CameraFrame picture = CameraFrame::blank(540, 960);
    picture.paste(qrImage("QR-1", 200), 170, 300);
    for (int i = 0; i < 20; ++i) camera->showFrame(picture);
    harness.driver().runUntilIdle();
    EXPECT_EQ(scanner->delCnt, 0);
    scanner->tapClose();
    ASSERT_TRUE(closed(*scanner));
  }
}

TEST_F(BarcodeScannerTest, TheTorchFollowsTheBackCameraOnly) {
  camera->setAuthorizationStatus(AVAuthorizationStatus::authorized);
  // Looked up anew for each tap, because the test opens three scanners and a button belongs to one
  // of them.
  auto torchButton = [&] { return harness.driver().findText(localizedText("text.barcode.scanner.torch")); };

  auto scanner = openScanner();
  auto back = scanner->defaultDevice();
  ASSERT_TRUE(harness.driver().tap(torchButton()));
  EXPECT_EQ(back->torchMode(), AVCaptureTorchMode::on);
  // Changing the torch needs the device's configuration lock. It must be released afterwards, or
  // other users of the camera would be kept out.
  EXPECT_FALSE(back->isLockedForConfiguration());
  ASSERT_TRUE(harness.driver().tap(torchButton()));
  EXPECT_EQ(back->torchMode(), AVCaptureTorchMode::off);
  scanner->tapClose();
  ASSERT_TRUE(closed(*scanner));

  // With the front camera feeding the session the control does nothing.
  auto front = UIViewController::make<BarcodeScannerController>();
  front->devicePosition = AVCaptureDevicePosition::front;
  presentOverFullScreen(*screen, front);
  harness.driver().runUntilIdle();
  ASSERT_TRUE(cameraRuns(*front));
  // Makes sure the front camera really feeds the session; otherwise the unchanged torch below
  // would prove nothing.
  ASSERT_EQ(front->currentDeviceInput()->device()->position(), AVCaptureDevicePosition::front);
  ASSERT_TRUE(harness.driver().tap(torchButton()));
  // `defaultDevice` is the back camera here too, so this shows that the tap did not light the
  // torch of a camera that is not in use.
  EXPECT_EQ(front->defaultDevice()->torchMode(), AVCaptureTorchMode::off);
  front->tapClose();
  ASSERT_TRUE(closed(*front));

  // A camera another client holds: a console line, the torch unchanged.
  camera->setFixture({.lockFails = true});
  auto locked = openScanner();
  StandardStreams::Capture console(StandardStreams::Stream::output);
  ASSERT_TRUE(harness.driver().tap(torchButton()));
  EXPECT_NE(console.stop().find("Cannot Use Camera"), std::string::npos) << "the platform's error";
  EXPECT_EQ(locked->defaultDevice()->torchMode(), AVCaptureTorchMode::off);
  locked->tapClose();
  ASSERT_TRUE(closed(*locked));
}

// The road as a person walks it: home, the scan button, the relying party's code held in front of
// the camera, the request screen in the scanner's place, a tap, the confirmed request.
TEST_F(TransactionViewTest, AScannedCodeOpensItsRequestWhichATapConfirms) {
  // With this flag off, the tap on confirm leads straight to the service, with no lock screen to
  // answer in between.
  SetupAuthenticator::shared()->setDeviceFlag(SetupAuthenticator::requireAuth, false);
  auto camera = CameraStandIn::shared();
  camera->setAuthorizationStatus(AVAuthorizationStatus::authorized);
  // The nested values return on the request screen as lists: "usd" in `messageData` and
  // "portal.example" in `rpData`, without their keys.
  standin::QrSpec spec;
  spec.details = {{"scaIdentity", "Relying party portal"},
                  {"messageCaption", "Sign in to the portal"},
                  {"message", {{"currency", "usd"}}},
                  {"rpName", {{"site", "portal.example"}}}};
  const std::string code = harness.service().createQr(spec);
  ASSERT_TRUE(harness.runUntil([&] { return sent("/messages/list") > 0; }));  // home has loaded
  harness.driver().runUntilIdle();

  ASSERT_TRUE(harness.driver().tapText(localizedText("text.activated.home.button.qr")));
  harness.driver().runUntilIdle();
  auto scanner = std::dynamic_pointer_cast<BarcodeScannerController>(home->presentedViewController());
  ASSERT_TRUE(scanner);
  ASSERT_TRUE(harness.runUntil([&] { return scanner->captureSession()->isRunning(); }));

  // The code in the middle of the picture, which the scan frame covers.
  CameraFrame picture = CameraFrame::blank(540, 960);
  picture.paste(qrImage(code, 200), 170, 300);
  // One frame every 0.1 seconds gives 15 sightings after 1.5 seconds, one short of taking the
  // code. The step of 0.1 further down brings the sixteenth, and four frames are left over.
  camera->playFrames({picture}, 0.1, /*repeat=*/20);
  harness.advance(1.5);
  EXPECT_EQ(scanner->delCnt, 15);
  {
    auto shot = LayerRenderer::snapshot(*harness.window());
    // Converting to a null view gives window coordinates, which are those of the snapshot.
    CGRect square = scanner->squareView->convertRectTo(scanner->squareView->bounds(), nullptr);
    // One colour byte is sampled at every fourth point, about 75 by 75 samples for the 300 point
    // frame. A third is enough, because the dark parts of the code and the frame's own lines lie
    // in the same square.
    int bright = 0, all = 0;
    for (int y = int(square.minY()); y < int(square.maxY()); y += 4)
      for (int x = int(square.minX()); x < int(square.maxX()); x += 4, ++all)
        bright += ((shot->pixel(x, y) >> 8) & 255) > 128;
    EXPECT_GT(bright, all / 3) << "the preview shows the white picture around the code, not black";
  }
  EXPECT_EQ(sent("/qrCode/scan"), 0u) << "fifteen sightings send nothing";
  harness.advance(0.1);
  EXPECT_EQ(scanner->qrUUIDCode, code);
  std::shared_ptr<QrScanInfomation> qr;
  ASSERT_TRUE(harness.runUntil([&] {
    qr = std::dynamic_pointer_cast<QrScanInfomation>(home->presentedViewController());
    return qr != nullptr;
  })) << harness.driver().dumpControllers();
  // The played frames end 2.0 seconds after the start, and this brings the clock past that. The
  // scan must still have been sent just once.
  harness.advance(0.5);  // the frames still shown reach a stopped camera
  EXPECT_EQ(sent("/qrCode/scan"), 1u);
  // The request was created without naming an owner; the scan is what ties it to this device's
  // user.
  EXPECT_EQ(harness.service().pendingRequest(code)->owner, seed.username);
  EXPECT_EQ(qr->lbl_messageCaption.lock()->text(), "Sign in to the portal");
  EXPECT_EQ(qr->rpData, std::vector<std::string>{"portal.example"});
  EXPECT_EQ(qr->messageData, std::vector<std::string>{"usd"});

  ASSERT_TRUE(tap("btn_confirm"));
  // The reply alone is not enough: the result label must also be visible and filled, since its
  // text is read right after.
  ASSERT_TRUE(waitForCall("/qrCode/confirm", 0, [&] {
    auto label = qr->lbl_result.lock();
    return label && !label->isHidden() && !label->text().value_or("").empty();
  }));
  EXPECT_EQ(state(code), "CONFIRMED");
  EXPECT_EQ(qr->lbl_result.lock()->text(), localizedText("prompt.requestinfo.confirmed"));
  // Counted after the confirmation, so that a rise means home has asked for its list again once
  // the request screen has closed by itself.
  const size_t lists = sent("/requests/list");
  harness.advance(2.0);
  ASSERT_TRUE(harness.runUntil([&] { return sent("/requests/list") > lists; }));
  EXPECT_FALSE(home->presentedViewController());
}

}  // namespace
