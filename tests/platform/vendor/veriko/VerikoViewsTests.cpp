/*
 * Drives the scanning views and the face authentication screen from camera picture or scripted
 * event through to the delegate call. Listeners turn the callbacks into short strings, so a test
 * can compare what was reported and in which order. A finished zone scan also fills the shared
 * MrzObject, a face check yields a signed token, and a document capture yields an image and its
 * Base64 text. Delegates and settings are put in place before a scan or session starts, and time
 * moves by advancing the environment's clock.
 */
#include "platform/vendor/veriko/VERIKOScanDocumentView.h"
#include "platform/vendor/veriko/VERIKOScanFaceView.h"
#include "platform/vendor/veriko/VERIKOScanMRZView.h"

#include "platform/avfoundation/AVCaptureSession.h"
#include "platform/avfoundation/AVCaptureVideoPreviewLayer.h"
#include "platform/avfoundation/CameraStandIn.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScene.h"
#include "platform/uikit/UIViewController.h"
#include "platform/vendor/veriko/EvidenceToken.h"
#include "platform/vendor/veriko/VERIKOFaceAuthViewController.h"
#include "platform/vendor/veriko/VerikoBackend.h"
#include "platform/vendor/veriko/VerikoConfiguration.h"
#include "platform/vendor/veriko/VerikoICAO.h"

#include "platform/vendor/specimens/MRZImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

// One file name serves every call, so a later picture overwrites the earlier file and a frame has
// to be complete once fromPNG returns.
CameraFrame frameOf(Environment& env, const Data& png) {
  auto path = env.containerPath() / "frame.png";
  writeData(png, path);
  return *CameraFrame::fromPNG(path);
}

// Events are guarded by a mutex, so the test may read them while a callback adds one, whichever
// thread the view calls on.
struct MRZListener : VERIKOScanMRZViewDelegate {
  std::mutex mutex;
  std::vector<std::string> events;  // "image" with what was seen, or how the scan finished
  // Atomic so that run loop conditions can poll it without taking the lock.
  std::atomic<int> finished{0};
  void verikoMrzScannerViewDidFinnish(VERIKOScanMRZView&, const VERIKOResult<bool>& result) override {
    std::lock_guard lock(mutex);
    events.push_back(result.isSuccess() ? "success" : printedName(result.error()));
    // Raised after the event is stored, so whoever sees a finished scan also finds its closing
    // event in the list.
    finished++;
  }
  void verikoMrzScannerViewDidHandleScanImage(VERIKOScanMRZView&, const std::string& seen) override {
    std::lock_guard lock(mutex);
    events.push_back("image " + seen);
  }
  size_t count() {
    std::lock_guard lock(mutex);
    return events.size();
  }
  std::string last() {
    std::lock_guard lock(mutex);
    return events.empty() ? "" : events.back();
  }
};

// The second line carries a check digit after each value: L898902C3 then 6, birth 740812 then 2,
// expiry 120415 then 9.
const std::vector<std::string> passportZone = {"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<",
                                               "L898902C36UTO7408122F1204159ZE184226B<<<<<10"};

// The environment must stay the first member, because the frames below are written into its
// container while the fixture is being built.
struct ScanMRZTest : ::testing::Test {
  std::shared_ptr<Environment> env = Environment::make();
  std::shared_ptr<CameraStandIn> camera = CameraStandIn::shared();
  CameraFrame passport = frameOf(*env, renderZone(passportZone));
  // Only the birth date's check digit differs, 3 instead of 2. With weights 7, 3, 1 the digits
  // 740812 give 49+12+0+56+3+2 = 122, and the remainder by ten is 2.
  CameraFrame badCheck = frameOf(*env, renderZone({passportZone[0], "L898902C36UTO7408123F1204159ZE184226B<<<<<10"}));
  std::shared_ptr<VERIKOScanMRZView> view = UIView::make<VERIKOScanMRZView>(CGRect{0, 0, 320, 480});
  std::shared_ptr<MRZListener> listener = std::make_shared<MRZListener>();

  void start(bool expectPassport) {
    // Clears what an earlier scan may have left in the shared object, so that a missing passport
    // number later really speaks for this scan.
    MrzObject::shared()->clear();
    ICAOConfiguration::shared()->setISPassport(expectPassport);
    view->setDelegate(listener);
    view->startScanning();
    // Starting is not immediate, so pictures are shown only once the session runs.
    ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return view->previewLayer()->session()->isRunning(); }));
  }
  // The camera keeps delivering; pictures that come while one is being read are dropped.
  void show(const CameraFrame& frame, const std::function<bool()>& until) {
    ASSERT_TRUE(env->mainRunLoop().runUntil(
        [&] {
          // Shown again on each check of the condition, since a single picture could be dropped
          // while another is being read.
          camera->showFrame(frame);
          return until();
        },
        60));
  }
  // Counts listener events, not frames shown: with three events already there and two pictures
  // asked for, it waits for five.
  void show(const CameraFrame& frame, size_t pictures) {
    size_t target = listener->count() + pictures;
    show(frame, [&] { return listener->count() >= target; });
  }
};

TEST_F(ScanMRZTest, AZoneCountsOnlyOnceTwoPicturesReadItAlike) {
  start(/*expectPassport=*/true);
  // A picture without a zone is reported to the listener too, but does not end the scan.
  show(CameraFrame::blank(400, 200), 1);
  show(passport, [&] { return listener->finished.load() > 0; });
  std::vector<std::string> events;
  {
    // Copied under the lock, so the checks below can walk the list freely.
    std::lock_guard lock(listener->mutex);
    events = listener->events;
  }
  ASSERT_EQ(events.back(), "success");
  auto firstRead = std::find(events.begin(), events.end(), "image " + passportZone[0] + "\n" + passportZone[1]);
  EXPECT_NE(firstRead, events.end()) << "the first picture that read the zone did not end the scan";
  EXPECT_FALSE(view->isScanning()) << "a finished scan stops the camera";
  EXPECT_EQ(MrzObject::shared()->passport_no(), "L898902C3");
  // The key joins number, birth date and expiry, each with its check digit: L898902C3+6, 740812+2,
  // 120415+9.
  EXPECT_EQ(MrzObject::shared()->accessKey(), "L898902C3674081221204159");
  camera->showFrame(passport);  // after the end: nothing more
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(listener->finished.load(), 1);
}

// The zone itself is valid, so only its kind is wrong. The scan ends without the clock being
// advanced, and nothing is stored in the shared object.
TEST_F(ScanMRZTest, AZoneOfTheOtherKindEndsWithInvalidDocumentType) {
  start(/*expectPassport=*/false);
  show(passport, [&] { return listener->finished.load() > 0; });
  EXPECT_EQ(listener->last(), "INVALID_DOCUMENT_TYPE");
  EXPECT_FALSE(MrzObject::shared()->passport_no());
  EXPECT_FALSE(view->isScanning());
}

TEST_F(ScanMRZTest, FailedCheckDigitsEndTheScanOnlyOnceNoPictureHasReadForTenSeconds) {
  start(/*expectPassport=*/true);
  show(badCheck, 3);
  // Stops half a second short of the limit, then shows more pictures to give the view a chance to
  // end too early.
  env->clock().advance(VERIKOScanMRZView::checkDigitPatience - 0.5);
  show(badCheck, 2);
  EXPECT_EQ(listener->finished.load(), 0) << "a blurred picture is no reason to stop";
  // Searching backwards from position 0 can match only at the start, so this is a prefix test: the
  // last event is still a picture, not an ending.
  EXPECT_EQ(listener->last().rfind("image ", 0), 0u);

  // Scanning again starts the wait afresh.
  view->stopScanning();
  view->startScanning();
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return view->previewLayer()->session()->isRunning(); }));
  // Had the old wait gone on, it would now be half a second past the limit (patience - 0.5 + 1).
  // Counted afresh it is only one second.
  env->clock().advance(1);
  show(badCheck, 2);
  EXPECT_EQ(listener->finished.load(), 0);

  // Together with the second already spent this reaches the limit exactly, so the next failed
  // picture ends the scan.
  env->clock().advance(VERIKOScanMRZView::checkDigitPatience - 1);
  show(badCheck, [&] { return listener->finished.load() > 0; });
  EXPECT_EQ(listener->last(), "MRZ_CHECK_DIGIT_INVALID");
  EXPECT_FALSE(MrzObject::shared()->passport_no());
  EXPECT_FALSE(view->isScanning());
}

// The flags for centring and finishing change the recorded word, while those for a steady face and
// for several faces are dropped.
struct FaceListener : VERIKOScanFaceViewDelegate {
  std::vector<std::string> events;
  std::string jwt;
  void getFaceFrameTimeOut(VERIKOScanFaceView&, int seconds) override {
    events.push_back("timeout " + std::to_string(seconds));
  }
  void didCenterFace(VERIKOScanFaceView&, bool flag) override { events.push_back(flag ? "center" : "uncentered"); }
  void didHoldFaceSteady(VERIKOScanFaceView&, bool) override { events.push_back("steady"); }
  void didHadMoreOneFace(VERIKOScanFaceView&, bool) override { events.push_back("two faces"); }
  void didFinish(VERIKOScanFaceView&, bool flag) override { events.push_back(flag ? "finish" : "unfinished"); }
  void didHandleScanFaceForResult(VERIKOScanFaceView&, const FaceResult& result) override {
    EXPECT_TRUE(Thread::isMainThread());
    events.push_back("result");
    jwt = result.verification_result.final_result.claim_sources.JWT;
  }
  void didHandleLivenessOk(VERIKOScanFaceView&, const FaceResult&) override { events.push_back("liveness ok"); }
  void didHandleError(VERIKOScanFaceView&, VERIKOError error) override { events.push_back(printedName(error)); }
};

// Covers one view through a passing check, a failing one and a session cut short. The first
// session runs the events the view has by default.
TEST(VERIKOScanFaceViewTest, ScriptedEventsRunOnTheClockAndTheCheckGivesASignedToken) {
  auto env = Environment::make();
  auto backend = VerikoBackend::shared();
  backend->addIdentity({"079012345678", "", "", "", "", "subject-f"});
  auto view = UIView::make<VERIKOScanFaceView>(CGRect{0, 0, 320, 480});
  auto listener = std::make_shared<FaceListener>();
  view->setDelegate(listener);
  view->methodType = FaceMethod::VERIFY;
  view->subjectObj = SubjectCreate("subject-f");
  view->card_no = "079012345678";
  view->finalizeCordinate();
  bool challenged = false;
  // The challenge is answered through the main loop, so it has to be drained before the session
  // starts.
  view->getChallenge([&] { challenged = true; });
  env->mainRunLoop().runUntilIdle();
  ASSERT_TRUE(challenged);
  view->startSession();
  // Event times count from startSession: two events have come by 0.6 seconds, and the script has
  // finished by 2.1.
  env->clock().advance(0.6);
  EXPECT_EQ(listener->events, (std::vector<std::string>{"timeout 10", "center"}));
  env->clock().advance(1.5);
  EXPECT_EQ(listener->events.back(), "finish");

  std::optional<bool> passed;
  view->stopSession();
  // The outcome arrives twice: as the flag given to this completion and as a delegate event, which
  // for a pass also carries the token.
  view->finalizeChallenge([&](bool ok) { passed = ok; });
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return passed.has_value(); }));
  EXPECT_TRUE(*passed);
  EXPECT_EQ(listener->events.back(), "result");
  EXPECT_TRUE(verifyEvidenceToken(listener->jwt, backend->evidencePublicKeyPEM()));

  view->card_no = "";  // no stored card number: the match must fail
  // Without the reset, the wait below would end at once on the earlier pass.
  passed.reset();
  view->finalizeChallenge([&](bool ok) { passed = ok; });
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return passed.has_value(); }));
  EXPECT_FALSE(*passed);
  EXPECT_EQ(listener->events.back(), "FACE_MATCHING_FAIL");

  listener->events.clear();
  // Replaces the default script entirely. The first event falls inside the two seconds before the
  // stop, while the error at 3.0 seconds comes due only after it and must stay silent.
  FaceViewStandIn::shared()->setEvents(
      {FaceEvent(1.0, FaceEvent::Kind::moreThanOneFace),
       FaceEvent(3.0, FaceEvent::Kind::error, true, 0, VERIKOError::SCAN_FACE_TIME_OUT)});
  view->startSession();
  env->clock().advance(2.0);
  view->stopSession();
  env->clock().advance(5.0);
  EXPECT_EQ(listener->events, std::vector<std::string>{"two faces"}) << "a stopped session tells nothing more";
  // Neither the second session nor the repeated check finalizes the coordinates again, so the
  // single call made at the start is all that counts.
  EXPECT_EQ(view->cordinateFinalizations(), 1);
}

TEST(VERIKOScanFaceViewTest, ThePersonsScriptOutlivesARestartOfTheApp) {
  auto env = Environment::make();
  // A script of one event that is unlike the default one, so finding it after the restart means
  // that it was kept.
  FaceViewStandIn::shared()->setEvents({FaceEvent(0.5, FaceEvent::Kind::moreThanOneFace)});
  FaceViewStandIn::shared()->challengeDelay = 3;
  env->restartProcess();
  // The person in front of the camera, and the camera, are not the app's process.
  ASSERT_EQ(FaceViewStandIn::shared()->events().size(), 1u);
  EXPECT_EQ(FaceViewStandIn::shared()->events().front().kind, FaceEvent::Kind::moreThanOneFace);
  EXPECT_EQ(FaceViewStandIn::shared()->challengeDelay, 3);
}

// Keeps the order of the callbacks but only the latest Base64 text, so text and events have to be
// read together.
struct DocumentListener : VERIKOScanDocumentViewDelegate {
  std::vector<std::string> events;
  std::string base64;
  void didHandleCaptureAsUIImage(VERIKOScanDocumentView&, std::shared_ptr<UIImage> image) override {
    events.push_back(image ? "image" : "no image");
  }
  void didHandleCaptureImageBase64(VERIKOScanDocumentView&, const std::string& text) override {
    events.push_back("base64");
    base64 = text;
  }
  void didHandleError(VERIKOScanDocumentView&, VERIKOError error) override { events.push_back(printedName(error)); }
};

TEST(VERIKOScanDocumentViewTest, CaptureHandsOverTheLatestPictureAsJPEG) {
  auto env = Environment::make();
  registerVerikoClasses();
  for (const char* name : {"VERIKOScanMRZView", "VERIKOScanFaceView", "VERIKOScanDocumentView"})
    EXPECT_TRUE(NSClassFromString(name)) << name;
  auto view = UIView::make<VERIKOScanDocumentView>(CGRect{0, 0, 320, 480});
  auto listener = std::make_shared<DocumentListener>();
  view->setDelegate(listener);
  // Besides checking the error, this puts a first entry in the list, so that the back() call in
  // the loop below has something to read.
  view->capture();  // not scanning
  env->mainRunLoop().runUntilIdle();
  view->startScanning();
  // Picture and capture are repeated because an early capture may come before any picture has
  // arrived. The number of events therefore varies, and later checks look only at the first and
  // the last two.
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] {
    CameraStandIn::shared()->showFrame(CameraFrame::blank(64, 48));
    view->capture();
    env->mainRunLoop().runUntilIdle();
    return listener->events.back() == "base64";
  }));
  auto jpeg = dataFromBase64(listener->base64);
  ASSERT_TRUE(jpeg);
  // FF D8 is the marker that opens a JPEG stream.
  EXPECT_EQ((*jpeg)[0], 0xFF);
  EXPECT_EQ((*jpeg)[1], 0xD8);
  EXPECT_EQ(listener->events.front(), "INVALID_IMAGE");
  EXPECT_EQ(listener->events[listener->events.size() - 2], "image");
}

TEST(VERIKOScanDocumentViewTest, ACaptureCanBeAnsweredAsBase64OnlyOnce) {
  auto env = Environment::make();
  auto view = UIView::make<VERIKOScanDocumentView>(CGRect{0, 0, 320, 480});
  auto listener = std::make_shared<DocumentListener>();
  view->setDelegate(listener);
  view->startScanning();
  // Waits for a picture without capturing, so the event list stays empty and can be compared as a
  // whole afterwards.
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] {
    CameraStandIn::shared()->showFrame(CameraFrame::blank(64, 48));
    env->mainRunLoop().runUntilIdle();
    return view->hasPicture();
  }));
  // Applies to one capture only: the first reports just the text, while the second again sends the
  // image before it.
  view->setNextCaptureAnswer(DocumentCaptureAnswer::base64Only);
  view->capture();
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(listener->events, std::vector<std::string>{"base64"});
  view->capture();
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(listener->events, (std::vector<std::string>{"base64", "image", "base64"})) << "the next as usual";
  // Stopping also drops the held picture, so a later capture cannot hand over an old one.
  view->stopScanning();
  EXPECT_FALSE(view->hasPicture());
}

TEST(VerikoFaceAuthTest, ShowsItsOwnScreenOverTheTopScreenAndCompletesOnceItCloses) {
  auto env = Environment::make();
  auto backend = VerikoBackend::shared();
  backend->addIdentity({"079012345678", "", "", "", "", "subject-g"});
  // The completion writes to a local by reference, so the helper keeps the loop running until the
  // answer has come. The check before the assignment catches a second completion.
  auto auth = [&](const std::string& number) {
    std::optional<VERIKOResult<FaceResult>> result;
    VerikoICAO::startFaceAuth(SubjectCreate("subject-g"), number, false, [&](VERIKOResult<FaceResult> r) {
      EXPECT_TRUE(Thread::isMainThread());
      EXPECT_FALSE(result) << "once";
      result = r;
    });
    // Lets the screen open and its session begin before the clock moves, since scripted events are
    // timed from the session's start.
    env->mainRunLoop().runUntilIdle();
    env->clock().advance(3.0);  // the person's scripted session
    EXPECT_TRUE(env->mainRunLoop().runUntil([&] { return result.has_value(); }));
    return result;
  };
  // No window exists yet, so there is no screen to present over and the call has to complete with
  // an error instead of hanging.
  auto noWindow = auth("079012345678");
  ASSERT_TRUE(noWindow);
  EXPECT_EQ(noWindow->error(), VERIKOError::FACE_NETWORK_ERROR) << "nowhere to show the screen";

  auto scene = std::make_shared<UIWindowScene>();
  auto window = scene->makeWindow();
  window->makeKeyAndVisible();
  auto root = UIViewController::make<UIViewController>();
  setRootViewController(*window, root);
  env->mainRunLoop().runUntilIdle();
  // Set before the call, because the title is read from the shared configuration for the screen
  // opened next.
  ICAOConfiguration::shared()->setTittleScanFaceViewController("Xác thực");

  // Called without the helper, because the presented screen has to be inspected before the clock
  // runs the session to its end.
  std::optional<VERIKOResult<FaceResult>> result;
  VerikoICAO::startFaceAuth(SubjectCreate("subject-g"), "079012345678", false,
                            [&](VERIKOResult<FaceResult> r) { result = r; });
  env->mainRunLoop().runUntilIdle();
  // The cast gives null for any other kind of screen as well as for none, so the assertion covers
  // both.
  auto screen = std::dynamic_pointer_cast<VERIKOFaceAuthViewController>(root->presentedViewController());
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->title(), "Xác thực");
  env->clock().advance(3.0);
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return result.has_value(); }));
  ASSERT_TRUE(result->isSuccess());
  EXPECT_FALSE(root->presentedViewController()) << "the screen closed before completing";
  EXPECT_TRUE(verifyEvidenceToken(result->value().verification_result.final_result.claim_sources.JWT,
                                  backend->evidencePublicKeyPEM()));

  // A window is present this time, so the failure comes from the empty card number. The screen
  // must close after a refusal just as after a pass.
  auto refused = auth("");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->error(), VERIKOError::FACE_MATCHING_FAIL) << "no stored card number must fail";
  EXPECT_FALSE(root->presentedViewController());
}

}  // namespace
