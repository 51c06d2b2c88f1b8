#include "platform/avfoundation/AVCaptureDevice.h"
#include "platform/avfoundation/AVCaptureMetadataOutput.h"
#include "platform/avfoundation/AVCaptureSession.h"
#include "platform/avfoundation/AVCaptureVideoPreviewLayer.h"
#include "platform/avfoundation/CameraFrame.h"
#include "platform/avfoundation/CameraStandIn.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/render/LayerRenderer.h"
#include "tests/platform/avfoundation/QrImage.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <fstream>

namespace {

// Each tuple is a text and the top-left pixel of its 200-pixel code in a 600 x 800 picture, so x
// may go up to 400 and y up to 600 before a code leaves the frame.
CameraFrame pictureWith(std::vector<std::tuple<std::string, int, int>> codes) {
  CameraFrame frame = CameraFrame::blank(600, 800);
  for (auto& [text, x, y] : codes) frame.paste(qrImage(text, 200), x, y);
  return frame;
}

// Bounds are fractions of the picture with the origin at the top left, so pixel positions are
// divided by 600 across and 800 down.
TEST(CameraFrameTest, DecodesTheCodesInAPictureWithNormalisedBounds) {
  auto env = Environment::make();
  auto one = decodeMachineReadableCodes(pictureWith({{"QR-UUID-1234", 100, 300}}));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0]->type(), AVMetadataObjectTypeQRCode);
  EXPECT_EQ(one[0]->stringValue(), "QR-UUID-1234");
  // A code at x = 100 gives 100/600 = 0.167. The tolerance of 0.02 is 12 pixels across, and 16
  // pixels down for the next check.
  EXPECT_NEAR(one[0]->bounds().minX(), 100.0 / 600, 0.02);
  EXPECT_NEAR(one[0]->bounds().minY(), 300.0 / 800, 0.02);
  EXPECT_NEAR(one[0]->bounds().width(), 200.0 / 600, 0.03);
  EXPECT_EQ(one[0]->corners().size(), 4u);

  // The two codes lie apart, in opposite corners. The texts are sorted before comparing because
  // the decoder's order is not part of what is checked.
  auto two = decodeMachineReadableCodes(pictureWith({{"left", 20, 20}, {"right", 360, 520}}));
  std::vector<std::string> texts;
  for (auto& code : two) texts.push_back(code->stringValue().value_or("?"));
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"left", "right"}));

  EXPECT_TRUE(decodeMachineReadableCodes(CameraFrame::blank(300, 300)).empty());
  EXPECT_TRUE(decodeMachineReadableCodes(CameraFrame{}).empty()) << "an empty frame is no error";
  // A 100 x 100 picture needs 10,000 luminance bytes and this one has ten, so the decoder has to
  // compare sizes before it reads pixels.
  CameraFrame torn{100, 100, std::vector<uint8_t>(10, 0)};
  EXPECT_TRUE(decodeMachineReadableCodes(torn).empty()) << "a frame with too few pixels is refused";

  // The stream is a temporary, destroyed at the end of the statement, so the text is flushed to
  // disk before fromPNG opens the file.
  auto garbage = env->containerPath() / "garbage.png";
  std::ofstream(garbage) << "not a png";
  EXPECT_FALSE(CameraFrame::fromPNG(garbage));
  EXPECT_FALSE(CameraFrame::fromPNG(env->containerPath() / "missing.png"));
}

TEST(AVCaptureDeviceTest, PermissionAndCamerasFollowTheFixture) {
  auto env = Environment::make();
  auto camera = CameraStandIn::shared();
  EXPECT_EQ(AVCaptureDevice::authorizationStatus(AVMediaTypeVideo), AVAuthorizationStatus::notDetermined);
  // The answer has to be set before the request, since it decides what the callback receives. Here
  // it also moves the status from notDetermined to denied.
  camera->setAccessAnswer(false);
  std::atomic<int> answers{0};
  std::atomic<bool> granted{true}, onMain{true};
  AVCaptureDevice::requestAccess(AVMediaTypeVideo, [&](bool g) {
    // The result is stored before the count goes up, so once the wait below sees answers == 1,
    // granted already holds the reply. It starts as true, so a false can only come from the
    // callback.
    granted = g;
    onMain = Thread::isMainThread();
    answers++;
  });
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return answers == 1; }));
  EXPECT_FALSE(granted);
  EXPECT_EQ(AVCaptureDevice::authorizationStatus(AVMediaTypeVideo), AVAuthorizationStatus::denied);
  // A raw number must come back unchanged and not be mapped onto one of the other statuses.
  camera->setAuthorizationStatus(static_cast<AVAuthorizationStatus>(7));
  EXPECT_EQ(static_cast<int>(AVCaptureDevice::authorizationStatus(AVMediaTypeVideo)), 7);

  auto back = AVCaptureDevice::defaultDevice(AVMediaTypeVideo);
  ASSERT_TRUE(back);
  EXPECT_EQ(back, AVCaptureDevice::defaultDevice(AVMediaTypeVideo)) << "the same camera each time";
  EXPECT_EQ(back->position(), AVCaptureDevicePosition::back);
  EXPECT_TRUE(back->hasTorch());
  std::optional<NSError> error;
  // The torch obeys only between lock and unlock: on is set inside the lock and sticks, while the
  // off after the unlock leaves it on.
  ASSERT_TRUE(back->lockForConfiguration(&error));
  back->setTorchMode(AVCaptureTorchMode::on);
  back->unlockForConfiguration();
  back->setTorchMode(AVCaptureTorchMode::off);  // not locked: ignored
  EXPECT_EQ(back->torchMode(), AVCaptureTorchMode::on);
  auto front = AVCaptureDevice::defaultDevice(AVCaptureDeviceTypeBuiltInWideAngleCamera, AVMediaTypeVideo,
                                              AVCaptureDevicePosition::front);
  ASSERT_TRUE(front);
  EXPECT_FALSE(front->hasTorch());

  // Replaces the whole camera setup in mid-test, so devices are asked for again afterwards. The
  // back camera stays, because the lock and input failures need a device to fail on.
  camera->setFixture(
      {.hasBackCamera = true, .hasFrontCamera = false, .backHasTorch = false, .lockFails = true, .inputFails = true});
  EXPECT_FALSE(AVCaptureDevice::defaultDevice(AVCaptureDeviceTypeBuiltInWideAngleCamera, AVMediaTypeVideo,
                                              AVCaptureDevicePosition::front));
  auto plain = AVCaptureDevice::defaultDevice(AVMediaTypeVideo);
  EXPECT_FALSE(plain->hasTorch());
  EXPECT_FALSE(plain->lockForConfiguration(&error));
  // Stops the test if no error was filled in, since the next line dereferences the optional.
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain, AVFoundationErrorDomain);
  EXPECT_FALSE(AVCaptureDeviceInput::make(plain, &error));
  EXPECT_TRUE(error);
}

// Turns what the output delivers into a flat list of strings, in arrival order across calls, so
// that a test can compare the whole history at once.
struct Sightings : AVCaptureMetadataOutputObjectsDelegate {
  std::vector<std::string> seen;
  bool allOnMain = true;
  void metadataOutput(AVCaptureMetadataOutput&, const std::vector<std::shared_ptr<AVMetadataObject>>& objects,
                      AVCaptureConnection&) override {
    // Once false it stays false, so a single delivery off the main thread is still visible at the
    // end of a test.
    allOnMain = allOnMain && Thread::isMainThread();
    for (auto& object : objects) {
      // The cast gives null for objects that are not codes, and those are recorded by type, such
      // as "face". A code without text becomes "<no text>", which keeps it apart from a code whose
      // text is empty.
      auto code = std::dynamic_pointer_cast<AVMetadataMachineReadableCodeObject>(object);
      seen.push_back(code ? code->stringValue().value_or("<no text>") : object->type());
    }
  }
};

// Holds shared ownership of all three parts, so they live as long as the test keeps its Pipeline.
struct Pipeline {
  std::shared_ptr<AVCaptureSession> session = AVCaptureSession::make();
  std::shared_ptr<AVCaptureMetadataOutput> output = AVCaptureMetadataOutput::make();
  std::shared_ptr<Sightings> delegate = std::make_shared<Sightings>();
};

// Returns a session that has already started. The checks are EXPECT and not ASSERT because a gtest
// ASSERT returns nothing and cannot be used in a function with a result.
Pipeline runningPipeline(RunLoop& loop) {
  Pipeline p;
  auto input = AVCaptureDeviceInput::make(AVCaptureDevice::defaultDevice(AVMediaTypeVideo), nullptr);
  // An unconnected output offers no types. The list is therefore read again after addOutput, and
  // setting the types before that would select nothing.
  EXPECT_TRUE(p.output->availableMetadataObjectTypes().empty());
  EXPECT_TRUE(p.session->canAddInput(input));
  p.session->addInput(input);
  // The same input, and below the same output, is refused a second time.
  EXPECT_FALSE(p.session->canAddInput(input));
  EXPECT_TRUE(p.session->canAddOutput(p.output));
  p.session->addOutput(p.output);
  EXPECT_FALSE(p.session->canAddOutput(p.output));
  p.output->setMetadataObjectTypes(p.output->availableMetadataObjectTypes());
  p.output->setMetadataObjectsDelegate(p.delegate, &DispatchQueue::main());
  std::atomic<bool> started{false};
  auto session = p.session;
  // Starts the session away from the main thread while the caller's loop keeps turning. The block
  // has its own copy of the session pointer, so it does not depend on p.
  DispatchQueue::global(DispatchQoS::background).async([session, &started] {
    session->startRunning();
    started = true;
  });
  EXPECT_TRUE(loop.runUntil([&] { return started.load(); }));
  return p;
}

// Expects decoded frames and injected objects to share one ordered stream to the delegate.
TEST(AVCaptureMetadataOutputTest, FramesOnTheClockAndInjectedObjectsArriveOnMainInOrder) {
  auto env = Environment::make();
  auto p = runningPipeline(env->mainRunLoop());
  EXPECT_EQ(p.session->sessionPreset(), AVCaptureSessionPresetHigh);
  EXPECT_EQ(p.output->rectOfInterest(), (CGRect{0, 0, 1, 1}));
  EXPECT_EQ(p.output->metadataObjectTypes().size(), 8u);

  CameraStandIn::shared()->playFrames({pictureWith({{"code-A", 200, 300}})}, 0.1, /*repeat=*/3);
  // Frames fall due at 0.1 and 0.2, so 0.25 seconds yield two sightings. The same code is reported
  // for each frame, with no merging of repeats.
  env->clock().advance(0.25);
  EXPECT_EQ(p.delegate->seen, (std::vector<std::string>{"code-A", "code-A"}));
  auto face = std::make_shared<AVMetadataFaceObject>(CGRect{0.4, 0.4, 0.2, 0.2}, 1);
  auto empty = std::make_shared<AVMetadataMachineReadableCodeObject>(
      AVMetadataObjectTypeQRCode, CGRect{0.1, 0.1, 0.2, 0.2}, "", std::vector<CGPoint>{});
  auto binary = std::make_shared<AVMetadataMachineReadableCodeObject>(
      AVMetadataObjectTypeQRCode, CGRect{0.1, 0.1, 0.2, 0.2}, std::nullopt, std::vector<CGPoint>{});
  // The objects are queued at 0.25, ahead of the third frame due at 0.3. The next advance, to
  // 0.35, therefore delivers face, empty and binary first and "code-A" last.
  CameraStandIn::shared()->showObjects({face, empty, binary});
  env->clock().advance(0.1);
  EXPECT_EQ(p.delegate->seen, (std::vector<std::string>{"code-A", "code-A", "face", "", "<no text>", "code-A"}));
  EXPECT_TRUE(p.delegate->allOnMain);

  // Types the output does not offer are dropped from the list, while the valid one is kept.
  p.output->setMetadataObjectTypes({AVMetadataObjectTypeQRCode, "com.example.unknown"});
  EXPECT_EQ(p.output->metadataObjectTypes(), std::vector<AVMetadataObjectType>{AVMetadataObjectTypeQRCode});
  p.session->stopRunning();
  CameraStandIn::shared()->showFrame(pictureWith({{"after-stop", 200, 300}}));
  // Drains the loop before counting, so a delivery still waiting in the queue could not be missed.
  // The six are two frames, three objects and the third frame.
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(p.delegate->seen.size(), 6u) << "a stopped camera sees nothing";
  p.session->startRunning();
  // The object is a QR code, so it passes the narrowed type list. A count of seven also shows that
  // the picture shown while stopped is not replayed.
  CameraStandIn::shared()->showObjects({empty});
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(p.delegate->seen.size(), 7u) << "started again, it sees each picture once";
}

TEST(CameraStandInTest, ARestartKeepsThePermissionAndDropsTheSessions) {
  auto env = Environment::make();
  auto camera = CameraStandIn::shared();
  std::atomic<int> answers{0};
  AVCaptureDevice::requestAccess(AVMediaTypeVideo, [&](bool) { answers++; });
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return answers == 1; }));
  auto p = runningPipeline(env->mainRunLoop());
  // Keeping this pointer also keeps the old device's address in use, so the later inequality
  // cannot be spoiled by a new device at the same address.
  auto before = AVCaptureDevice::defaultDevice(AVMediaTypeVideo);

  env->restartProcess();

  EXPECT_EQ(CameraStandIn::shared(), camera);
  EXPECT_EQ(AVCaptureDevice::authorizationStatus(AVMediaTypeVideo), AVAuthorizationStatus::authorized);
  // The new answer would refuse, but the permission was already decided, so the second request
  // must still report true.
  camera->setAccessAnswer(false);
  bool granted = false;
  AVCaptureDevice::requestAccess(AVMediaTypeVideo, [&](bool g) {
    granted = g;
    answers++;
  });
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return answers == 2; }));
  EXPECT_TRUE(granted) << "asked once on the device, not once per process";
  EXPECT_NE(AVCaptureDevice::defaultDevice(AVMediaTypeVideo), before) << "the process's camera objects went";
  // The test still owns the old session and its delegate, so the silence comes from the session
  // being cut off and not from its destruction.
  camera->showObjects({std::make_shared<AVMetadataFaceObject>(CGRect{0.4, 0.4, 0.2, 0.2}, 1)});
  env->mainRunLoop().runUntilIdle();
  EXPECT_TRUE(p.delegate->seen.empty()) << "the old process's session sees nothing";
}

// Converts normalised bounds to layer points, using a code whose expected place can be worked out
// by hand.
TEST(AVCaptureVideoPreviewLayerTest, AspectFillMapsNormalisedBoundsIntoTheCroppedLayer) {
  auto env = Environment::make();
  auto p = runningPipeline(env->mainRunLoop());
  auto layer = AVCaptureVideoPreviewLayer::make(p.session);
  layer->setVideoGravity(AVLayerVideoGravityResizeAspectFill);
  auto object = std::make_shared<AVMetadataMachineReadableCodeObject>(
      AVMetadataObjectTypeQRCode, CGRect{0.25, 0.5, 0.5, 0.25}, "x", std::vector<CGPoint>{{0.25, 0.5}});
  EXPECT_FALSE(layer->transformedMetadataObject(object)) << "an empty layer";
  // A 1080 x 1920 picture filling a 375 x 500 layer: scaled by 375/1080, its top and bottom cropped.
  layer->setFrame(CGRect{0, 0, 375, 500});
  auto converted =
      std::dynamic_pointer_cast<AVMetadataMachineReadableCodeObject>(layer->transformedMetadataObject(object));
  ASSERT_TRUE(converted);
  // The shown height is 1920 x 0.3472 = 666.67, so top is (500 - 666.67) / 2 = -83.33. The code
  // then starts at -83.33 + 333.33 = 250 and is 166.67 high.
  double scale = 375.0 / 1080, shownHeight = 1920 * scale, top = (500 - shownHeight) / 2;
  EXPECT_NEAR(converted->bounds().minX(), 93.75, 1e-6);
  EXPECT_NEAR(converted->bounds().minY(), top + 0.5 * shownHeight, 1e-6);
  EXPECT_NEAR(converted->bounds().height(), 0.25 * shownHeight, 1e-6);
  EXPECT_EQ(converted->stringValue(), "x");
  // Corners go through the same mapping as the bounds, so the corner at (0.25, 0.5) also lands at
  // y = 250.
  EXPECT_NEAR(converted->corners()[0].y, converted->bounds().minY(), 1e-6);
  // This object spans -83.33 to -50 in the layer. It is still converted, with negative
  // coordinates, and not clipped or dropped.
  auto outside = std::make_shared<AVMetadataObject>(AVMetadataObjectTypeFace, CGRect{0.4, 0.0, 0.2, 0.05});
  EXPECT_LT(layer->transformedMetadataObject(outside)->bounds().minY(), 0) << "cropped away above the layer";
  EXPECT_FALSE(AVCaptureVideoPreviewLayer::make(AVCaptureSession::make())->transformedMetadataObject(object));
}

// Four bands of grey, top to bottom, in a picture twice as tall as wide.
CameraFrame bandedPicture(std::array<uint8_t, 4> greys) {
  // Each band is 30 rows, so y / 30 runs from 0 to 3. A taller picture would index past the four
  // greys.
  CameraFrame frame = CameraFrame::blank(60, 120);
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) frame.luminance[size_t(y * frame.width + x)] = greys[size_t(y / 30)];
  return frame;
}

// The grey drawn at (x, y) of a 120 x 120 render, or -1 where nothing is drawn.
int greyAt(const CALayer& layer, int x, int y) {
  // Renders afresh on each call, so it reflects the layer's present gravity and contents. One
  // colour channel is enough for a grey, and -1 keeps an undrawn pixel apart from black, which is
  // 0.
  auto image = LayerRenderer::render(layer, CGSize{120, 120});
  uint32_t p = image->pixel(x, y);
  return (p >> 24) == 0 ? -1 : int((p >> 8) & 255);
}

TEST(AVCaptureVideoPreviewLayerTest, ShowsTheRunningSessionsLatestPictureByItsGravity) {
  auto env = Environment::make();
  auto p = runningPipeline(env->mainRunLoop());
  auto layer = AVCaptureVideoPreviewLayer::make(p.session);
  layer->setFrame(CGRect{0, 0, 120, 120});
  // This layer has the same size but a session that was never started, so the picture shown next
  // must not reach it.
  auto idle = AVCaptureVideoPreviewLayer::make(AVCaptureSession::make());
  idle->setFrame(CGRect{0, 0, 120, 120});
  auto camera = CameraStandIn::shared();
  std::atomic<bool> shown{false};
  DispatchQueue::global().async([&] {
    camera->showFrame(bandedPicture({50, 100, 150, 200}));
    shown = true;
  });
  // Waits for both: contents show that the main loop delivered the picture, and shown that the
  // background block has finished with the locals it captured.
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return shown && layer->contents(); }))
      << "a picture from the camera's thread reaches the layer on main";
  EXPECT_FALSE(idle->contents()) << "a session never started shows nothing";
  EXPECT_EQ(greyAt(*idle, 60, 60), -1);

  // The sample points lie well inside a band, so smoothing at band edges cannot change the grey.
  struct Case {
    AVLayerVideoGravity gravity;
    std::vector<std::tuple<int, int, int>> expected;  // x, y, grey
  };
  // Fill: scaled by 2, the outer bands cropped; aspect: scaled by 1, bars left and right;
  // resize: stretched across.
  for (const Case& c :
       std::vector<Case>{{AVLayerVideoGravityResizeAspectFill, {{60, 30, 100}, {60, 90, 150}, {5, 75, 150}}},
                         {AVLayerVideoGravityResizeAspect, {{60, 15, 50}, {60, 105, 200}, {10, 60, -1}}},
                         {AVLayerVideoGravityResize, {{60, 15, 50}, {60, 105, 200}, {5, 45, 100}}}}) {
    // No new picture is shown in this loop, so a change of gravity alone has to re-place the one
    // already held. With fill, layer y = 30 is picture row (30 + 60) / 2 = 45, in the second band,
    // grey 100.
    layer->setVideoGravity(c.gravity);
    for (auto [x, y, grey] : c.expected) EXPECT_EQ(greyAt(*layer, x, y), grey) << c.gravity << " at " << x << "," << y;
  }

  layer->setVideoGravity(AVLayerVideoGravityResizeAspectFill);
  // Both pictures are shown before the loop runs, so only the second may be visible afterwards.
  camera->showFrame(bandedPicture({0, 10, 20, 30}));
  camera->showFrame(bandedPicture({0, 70, 80, 0}));
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(greyAt(*layer, 60, 30), 70) << "the later picture replaces the earlier";
  EXPECT_EQ(greyAt(*layer, 60, 90), 80);

  // This picture is still queued when the session stops, and the next comes after the stop.
  // Neither may appear: they would give 1 or 4 at the sampled point instead of 70.
  camera->showFrame(bandedPicture({0, 1, 2, 3}));
  p.session->stopRunning();
  camera->showFrame(bandedPicture({0, 4, 5, 6}));
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(greyAt(*layer, 60, 30), 70) << "a stopped session leaves its last picture frozen";
}

}  // namespace
