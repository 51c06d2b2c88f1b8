/*
 * Drives the photographing, review, camera and portrait screens through taps and checks what each
 * one hands back to the screen beneath it. The openers fill the shared RegistrationHelper first,
 * present a screen over the start screen and wait for it to appear; a test then acts on its
 * controls and waits for the earlier screen before reading the photo slots. PortraitTest extends
 * the photo fixture with a face check whose outcome is scripted on the backend. Layout has to run
 * before frames are read, and a scripted outcome or fault has to be set before the action that
 * uses it.
 */
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/registration/capture/VEXAFaceMatchController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UINavigationBar.h"
#include "tests/KORVANE_PELLIX/registration/capture/PhotoRoadTestSupport.h"

#include <cmath>

namespace {

/// The photo road's screens one by one, over the start screen.
class PhotoScreensTest : public PhotoRoadTest {
 protected:
  // The helper is filled before the screen is made, so kind, OCR type and title are already in
  // place when it loads. A passport is paired with PASSPORT and any other kind with
  // CITIZEN_CARD_NON_CHIP. The result can be null, so callers assert it before use.
  std::shared_ptr<SendCaptureImage> openPhotographs(RsspDocumentType kind) {
    auto registration = RegistrationHelper::shared();
    registration->setRsspDocumentType(kind);
    registration->setOcrDocumentType(kind == RsspDocumentType::passport ? OCRType::PASSPORT
                                                                        : OCRType::CITIZEN_CARD_NON_CHIP);
    registration->setNavigationTitle("PHOTO ROAD");
    start->present(UIViewController::make<SendCaptureImage>(), /*animated=*/false);
    return waitFor<SendCaptureImage>();
  }
  /// The review of a filled slot, opened by tapping it.
  std::shared_ptr<ConfirmCaptureImage> review(SendCaptureImage& photos, bool front) {
    driver().tap((front ? photos.frontendView : photos.backendView).lock());
    auto shown = waitFor<ConfirmCaptureImage>();
    // Callers read frames right away, so layout is run here; a null screen is passed on for the
    // caller's assertion.
    if (shown) driver().layout();
    return shown;
  }
  // Reads one raw pixel by bitmap coordinates. Nothing checks the range, so x and y must lie
  // inside the bitmap and the image must have one.
  static uint32_t pixel(const UIImage& image, int x, int y) {
    const auto& cg = image.cgImage();
    // Pixels lie row by row: in a bitmap 800 wide, (5, 5) is index 5 * 800 + 5 = 4005. The casts
    // come before the multiplication so that it is not done in int.
    return cg->pixels()[size_t(y) * size_t(cg->width()) + size_t(x)];
  }
};

// Follows one photo through the review twice: first turned and saved, then cleared. The slot must
// change only on save or clear, never while the photo is being turned.
TEST_F(PhotoScreensTest, TheReviewTurnsAPhotoByQuartersAndSavesOrClearsItsSlot) {
  auto photos = openPhotographs(RsspDocumentType::citizen);
  ASSERT_TRUE(photos);
  ASSERT_TRUE(photograph(*photos, /*front=*/true, cardFront()));
  auto original = photos->img_frontend.lock()->image();
  auto screen = review(*photos, true);
  ASSERT_TRUE(screen) << "a photographed side opens the review, not the camera";
  const CGSize size = original->size();
  // The expectations on the 90 % width hold only for a landscape photo, so this is settled first.
  ASSERT_GT(size.width, size.height);
  auto container = screen->viewMain.lock();
  EXPECT_NEAR(screen->imageView->frame().size.width, 0.9 * container->bounds().size.width, 0.5)
      << "a landscape photo takes 90 % of the width";
  // The height follows from the photo's proportions: an 800 by 500 photo in a container 400 wide
  // is shown 360 wide and 360 * 500 / 800 = 225 high.
  EXPECT_NEAR(screen->imageView->frame().size.height, 0.9 * container->bounds().size.width * size.height / size.width,
              0.5);

  // Takes the weak reference itself and locks it at each tap, then lays out so that the next frame
  // check sees the turned picture.
  auto tap = [&](const std::weak_ptr<UIButton>& button) {
    driver().tap(button.lock());
    driver().layout();
  };
  tap(screen->rotateRight);
  EXPECT_EQ(screen->image->size().width, size.height);
  EXPECT_NEAR(screen->imageView->frame().size.height, 0.9 * container->bounds().size.width, 0.5)
      << "now taller than wide: its height takes the 90 %";
  // With the turn above these make four quarters to the right, a full circle; the left and right
  // turns after them cancel out. The photo must therefore be back exactly as it started, which
  // shows that repeated turns lose nothing.
  for (int turn = 0; turn < 3; ++turn) tap(screen->rotateRight);
  tap(screen->rotateLeft);
  tap(screen->rotateRight);
  // Sizes are asserted before any pixel is compared, because pixel() would index the wrong place,
  // or outside the bitmap, if the sides were still swapped.
  ASSERT_EQ(screen->image->size().width, size.width);
  ASSERT_EQ(screen->image->size().height, size.height);
  // Points spread over the picture, so that a mirrored or shifted result would be noticed. They
  // need a photo more than 700 pixels wide and 400 high.
  for (auto [x, y] : {std::pair{5, 5}, {250, 175}, {400, 230}, {700, 400}})
    EXPECT_EQ(pixel(*screen->image, x, y), pixel(*original, x, y)) << x << "," << y;
  // Compares pointers, not contents: the slot must still hold the very same image object.
  EXPECT_EQ(photos->img_frontend.lock()->image(), original) << "nothing handed back before save";

  // A single quarter from the upright position, so the saved photo's height must equal the
  // original width.
  tap(screen->rotateLeft);
  tap(screen->save);
  // Comparing with the earlier pointer shows that the same photographs screen came back, not a new
  // one with empty slots.
  ASSERT_EQ(waitFor<SendCaptureImage>(), photos);
  EXPECT_EQ(photos->img_frontend.lock()->image()->size().height, size.width) << "the turned photo in its slot";

  screen = review(*photos, true);
  ASSERT_TRUE(screen);
  tap(screen->clear);
  ASSERT_EQ(waitFor<SendCaptureImage>(), photos);
  driver().layout();
  // An emptied slot goes back to the camera-plus picture rather than to no image, and without the
  // front the user cannot continue.
  EXPECT_EQ(photos->img_frontend.lock()->image(), editionImage("camera-plus"));
  EXPECT_FALSE(photos->btn_continue.lock()->isEnabled());
}

// The review is built by hand as a passport's back side, to pin down that isPassport outweighs
// isFrontend: saving writes to the front slot, and clearing leaves both slots as they were.
TEST_F(PhotoScreensTest, APassportPhotoAlwaysGoesBackToTheFrontAndClearingItsBackChangesNothing) {
  auto photos = openPhotographs(RsspDocumentType::passport);
  ASSERT_TRUE(photos);
  ASSERT_TRUE(photograph(*photos, /*front=*/true, passportPage()));
  auto page = photos->img_frontend.lock()->image();
  // Saving has to come first: it replaces page with the turned photo, which the clearing pass then
  // expects to find untouched in the front slot.
  for (bool save : {true, false}) {
    SCOPED_TRACE(save ? "saved" : "cleared");
    auto screen = UIViewController::make<ConfirmCaptureImage>();
    screen->image = page;
    screen->isEditingImage = true;
    screen->isPassport = true;
    screen->isFrontend = false;
    presentOverFullScreen(*photos, screen);
    driver().runUntilIdle();
    if (save) {
      // One quarter turn makes the saved photo distinguishable from the one already in the slot,
      // since its width becomes the former height.
      driver().tap(screen->rotateRight.lock());
      driver().tap(screen->save.lock());
    } else {
      driver().tap(screen->clear.lock());
    }
    ASSERT_EQ(waitFor<SendCaptureImage>(), photos);
    auto front = photos->img_frontend.lock()->image();
    if (save) {
      EXPECT_EQ(front->size().width, page->size().height) << "the turned page in the front slot";
      page = front;
    } else {
      EXPECT_EQ(front, page) << "a passport has no back to clear";
    }
    EXPECT_EQ(photos->img_backend.lock()->image(), editionImage("camera-plus"));
  }
}

// Covers both ends of rotated(): null for an image without a bitmap, and a properly turned picture
// otherwise. The angle is a quarter circle in radians.
TEST_F(PhotoScreensTest, TurningWithoutADrawingContextKeepsThePhoto) {
  const UIImage empty(nullptr, 1, UIImageOrientation::up);
  EXPECT_EQ(rotated(empty, 1.5707963f), nullptr) << "no bitmap, no context";
  // Only the left third of the 3 by 1 strip is red, so the direction of the turn can be read from
  // a single pixel.
  auto strip = UIGraphicsImageRenderer(CGSize{3, 1}, {1, false}).image([](CGContext& context) {
    setFillColor(UIColor::red());
    context.fill(CGRect{0, 0, 1, 1});
  });
  auto turned = rotated(*strip, 1.5707963f);
  ASSERT_TRUE(turned);
  EXPECT_EQ(turned->size().width, 1);
  EXPECT_EQ(turned->size().height, 3);
  // The mask drops the top byte and leaves the three colour bytes. A turn the other way would put
  // the red at (0, 2) instead of (0, 0).
  EXPECT_EQ(pixel(*turned, 0, 0) & 0x00FFFFFF, 0x00FF0000u) << "clockwise: the left end goes to the top";
}

/// Records what the camera screen hands over, and whether it was still shown by then.
struct CameraListener : OCRControllerDelegate {
  // Held weakly, so the listener does not keep the host alive; a host that is gone counts as no
  // longer showing anything.
  std::weak_ptr<UIViewController> host;
  std::vector<std::string> events;
  void didCapture(std::shared_ptr<UIImage> image) override { note(image ? "image" : "no image"); }
  void didFail(VERIKOError error) override { note(printedName(error)); }
  // Adds " while shown" if the host still presents a screen at the time of the call. The expected
  // events lack that suffix, so a callback that comes before the camera has closed fails the
  // comparison.
  void note(const std::string& what) {
    auto shown = host.lock();
    events.push_back(what + (shown && shown->presentedViewController() ? " while shown" : ""));
  }
};

// Runs three captures, each with a new camera screen over the same host. All must close the
// screen, and the listener must hear the expected events once and only after the closing.
TEST_F(PhotoScreensTest, TheCameraScreenClosesOnceAndTellsItsOpenerAfterwards) {
  auto host = UIViewController::make<UIViewController>();
  presentOverFullScreen(*start, host);
  driver().runUntilIdle();
  struct Case {
    const char* name;
    bool picture;
    std::optional<DocumentCaptureAnswer> answer;
    std::vector<std::string> events;
  };
  // Each row gives whether a picture is fed in, the answer forced on the capture, and the expected
  // events. With Base64 only there is no image to hand over, so the screen closes without any
  // call.
  const Case cases[] = {
      {"a capture before any picture", false, std::nullopt, {"INVALID_IMAGE"}},
      {"a picture as image and Base64", true, std::nullopt, {"image"}},
      {"a picture as Base64 only", true, DocumentCaptureAnswer::base64Only, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto listener = std::make_shared<CameraListener>();
    listener->host = host;
    auto camera = UIViewController::make<OCRController>();
    camera->delegate = listener;
    camera->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
    host->present(camera, /*animated=*/true);
    settled(camera);
    // Ten forced passes let the layout settle before the constraints are counted. If a pass added
    // constraints each time, the one after the count would push the number above laidOut.
    for (int pass = 0; pass < 10; ++pass) {
      camera->view()->setNeedsLayout();
      driver().layout();
    }
    const size_t laidOut = camera->view()->constraints().size();
    camera->view()->setNeedsLayout();
    driver().layout();
    EXPECT_EQ(camera->view()->constraints().size(), laidOut) << "the layout passes add no constraint";
    EXPECT_EQ(camera->captureButton.lock()->frame().size.width, 60);
    auto button = camera->captureButton.lock()->frame();
    // The button's lower edge sits 40 points above the bottom: in a view 800 high it ends at 760.
    EXPECT_NEAR(button.origin.y + button.size.height, camera->view()->bounds().size.height - 40, 0.5);
    if (c.picture) {
      const auto picture = cardBack();
      // The frame is offered again on each check until the scan view reports a picture, so the tap
      // cannot come before there is something to capture.
      ASSERT_TRUE(harness.runUntil([&] {
        CameraStandIn::shared()->showFrame(picture);
        return camera->scanView->hasPicture();
      }));
    }
    // The answer applies to the next capture, so it has to be set before the button is tapped.
    if (c.answer) camera->scanView->setNextCaptureAnswer(*c.answer);
    driver().tap(camera->captureButton.lock());
    driver().runUntilIdle();
    harness.advance(0.5);
    EXPECT_EQ(host->presentedViewController(), nullptr) << "closed";
    EXPECT_EQ(listener->events, c.events);
  }
}

// The title is white, so the bar behind it has to stay dark even when the dark style picks another
// variant of its colour.
TEST_F(PhotoScreensTest, TheCameraBarStaysDarkUnderItsWhiteTitleInTheDarkStyle) {
  auto camera = UIViewController::make<OCRController>();
  camera->setOverrideUserInterfaceStyle(UIUserInterfaceStyle::dark);
  presentOverFullScreen(*start, camera);
  settled(camera);
  auto bar = camera->nav.lock();
  ASSERT_TRUE(bar && bar->barTintColor());
  // The tint may differ by style, so it is resolved with the bar's own traits; reading it
  // unresolved could give the light variant.
  const CGColor shown = bar->barTintColor()->resolvedColor(bar->traitCollection()).cgColor();
  // Weighs the channels by how bright they look, from 0 for black to 1 for white. A pale blue of
  // (0.7, 0.8, 1.0) gives about 0.79 and would fail the limit of 0.4.
  const double luminance = 0.2126 * shown.red + 0.7152 * shown.green + 0.0722 * shown.blue;
  EXPECT_LT(luminance, 0.4) << "white on a pale blue does not read";
}

// The back alone must neither spill into the front slot nor enable the continue button.
TEST_F(PhotoScreensTest, CapturingTheBackFillsOnlyTheBack) {
  auto photos = openPhotographs(RsspDocumentType::citizen);
  ASSERT_TRUE(photos);
  ASSERT_TRUE(photograph(*photos, /*front=*/false, cardBack()));
  EXPECT_TRUE(shows(photos->img_backend));
  EXPECT_FALSE(shows(photos->img_frontend));
  EXPECT_FALSE(photos->btn_continue.lock()->isEnabled());
}

/// The portrait step over the start screen, as the photographs open it.
class PortraitTest : public PhotoScreensTest {
 protected:
  // Puts a rendered card front into the OCR result as the document's portrait before the screen
  // opens. Each call replaces the helper's whole OcrInfo.
  std::shared_ptr<VisionController> openPortrait() {
    OcrInfo ocr;
    ocr.document_data.portrait_image = base64EncodedString(renderCardFront("A", "B", "C"));
    RegistrationHelper::shared()->setOcrInfo(ocr);
    RegistrationHelper::shared()->setNavigationTitle("PHOTO ROAD");
    start->present(UIViewController::make<VisionController>(), /*animated=*/false);
    auto shown = waitFor<VisionController>();
    if (shown) driver().layout();
    return shown;
  }
  /// The face check from the picker, run to its end.
  void faceCheck(VisionController& portrait) {
    // A failed assertion in here ends only this helper, not the calling test, so callers check the
    // resulting state themselves.
    driver().tap(portrait.btn_open_picker.lock());
    auto face = waitFor<VEXAFaceMatchController>();
    ASSERT_TRUE(face);
    // Moves the clock by up to ten seconds, one at a time, and stops as soon as the portrait
    // screen is on top again. Running out of rounds is not reported here.
    for (int second = 0; second < 10 && !top<VisionController>(); ++second) {
      harness.advance(1.0);
      harness.runUntil([&] { return top<VisionController>() != nullptr; }, 0.2);
    }
    driver().layout();
  }
};

// A failed check must leave the screen as it was opened: no image, visible border, continue
// disabled. The tap before it shows that an empty image area leads neither to the review nor to
// the camera.
TEST_F(PortraitTest, AFailedFaceCheckKeepsThePlaceholderAndOnlyThePickerStartsOne) {
  auto portrait = openPortrait();
  ASSERT_TRUE(portrait);
  driver().tap(portrait->imageResult.lock());
  EXPECT_EQ(top<VisionController>(), portrait) << "the empty placeholder area opens nothing";
  FaceOutcome failing;
  failing.error = VERIKOError::FACE_MATCHING_FAIL;
  backend->setFaceOutcome(failing);
  faceCheck(*portrait);
  ASSERT_EQ(top<VisionController>(), portrait);
  EXPECT_EQ(portrait->imageResult.lock()->image(), nullptr);
  EXPECT_FALSE(portrait->borderUIView.lock()->isHidden());
  EXPECT_FALSE(portrait->btn_continue.lock()->isEnabled());
}

TEST_F(PortraitTest, WithoutAPhoneTheFormProposesNoNameAndTheReviewCanClearThePortrait) {
  // Removed before the screen opens, since the owner check depends on the stored phone; the
  // request list is checked for this further down.
  UserDefaults::standard().removeObject("rsspPhone");
  auto portrait = openPortrait();
  ASSERT_TRUE(portrait);
  faceCheck(*portrait);
  auto picture = portrait->imageResult.lock()->image();
  ASSERT_TRUE(picture) << driver().dumpLog();
  EXPECT_TRUE(portrait->btn_continue.lock()->isEnabled());
  EXPECT_TRUE(harness.service().requests("/owners/checkExist").empty()) << "no phone, no owner check";

  driver().tap(portrait->imageResult.lock());
  auto screen = waitFor<ConfirmCaptureImage>();
  ASSERT_TRUE(screen) << "a tap on the portrait opens the review";
  EXPECT_TRUE(screen->isSelfie);
  driver().tap(screen->clear.lock());
  ASSERT_EQ(waitFor<VisionController>(), portrait);
  driver().layout();
  EXPECT_EQ(portrait->imageResult.lock()->image(), nullptr);
  EXPECT_FALSE(portrait->borderUIView.lock()->isHidden());
  EXPECT_FALSE(portrait->btn_continue.lock()->isEnabled());

  // After clearing, a second check has to work from the same screen and enable continue again.
  faceCheck(*portrait);
  ASSERT_TRUE(tapButton(portrait->btn_continue));
  auto form = waitFor<FinalRegistrationController>();
  ASSERT_TRUE(form);
  // No owner check ran, so nothing has said the owner is new: the flag stays true and the proposed
  // name stays empty.
  EXPECT_TRUE(form->alreadyExistUser);
  EXPECT_EQ(form->username, "");
}

// The screen assumes an existing owner until the service plainly says otherwise, so a doubtful
// answer must leave the flag at true.
TEST_F(PortraitTest, OnlyAClearNoFromTheOwnerCheckCountsAsANewOwner) {
  UserDefaults::standard().set(std::string(kMsisdn), "rsspPhone");
  struct Case {
    const char* name;
    std::optional<standin::FaultAction> fault;
    bool existing;
  };
  // The error reply carries exist = false as well, yet its code must outweigh it; the last row
  // sends the text "false" where a boolean is expected.
  const Case cases[] = {
      {"no owner yet", std::nullopt, false},
      {"an error", standin::FaultAction::reply(3300, "Try later", JSON{{"exist", false}}), true},
      {"exist as text", standin::FaultAction::setField("exist", "false"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fault) fault("/owners/checkExist", *c.fault);
    // Requests of earlier rows stay in the list, so the wait below looks for one more than this
    // count, not for the first.
    const size_t before = harness.service().requests("/owners/checkExist").size();
    auto portrait = openPortrait();
    ASSERT_TRUE(portrait);
    harness.runUntil([&] { return harness.service().requests("/owners/checkExist").size() > before; });
    driver().runUntilIdle();
    // The result is deliberately unused: a new owner ends the wait early, while the other rows use
    // up the limit, which gives a wrong change of the flag time to show.
    harness.runUntil([&] { return !portrait->userIsExisted; }, 1);
    EXPECT_EQ(portrait->userIsExisted, c.existing);
    EXPECT_EQ(portrait->username, kMsisdn);
    EXPECT_EQ(harness.service().last("/owners/checkExist")->parsedBody["username"], kMsisdn);
    // Takes the portrait screen down so that the next row can present a fresh one from the same
    // start screen.
    start->dismiss(/*animated=*/false);
    driver().runUntilIdle();
  }
}

}  // namespace
