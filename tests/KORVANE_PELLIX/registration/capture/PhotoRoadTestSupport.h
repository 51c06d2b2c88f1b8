#pragma once

#include "KORVANE_PELLIX/registration/capture/AuthenticationTermViewController.h"
#include "KORVANE_PELLIX/registration/capture/CaptureGuideController.h"
#include "KORVANE_PELLIX/registration/capture/ConfirmCaptureImage.h"
#include "KORVANE_PELLIX/registration/capture/FinalRegistrationController.h"
#include "KORVANE_PELLIX/registration/capture/RegisterStepCRL.h"
#include "KORVANE_PELLIX/registration/capture/SendCaptureImage.h"
#include "KORVANE_PELLIX/registration/capture/VEXAFaceMatchController.h"
#include "KORVANE_PELLIX/registration/capture/VisionController.h"
#include "KORVANE_PELLIX/registration/entry/InputEmailController.h"
#include "KORVANE_PELLIX/registration/entry/OCRController.h"
#include "KORVANE_PELLIX/registration/entry/RegisterOTPController.h"
#include "KORVANE_PELLIX/registration/service/RegistrationHelper.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/PhoneTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/ResultAlertView.h"
#include "KORVANE_PELLIX/ui/styled/BorderedViews.h"
#include "KORVANE_PELLIX/ui/styled/ViewUtilities.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIAlertController.h"
#include "service/CodeLedger.h"
#include "service/routes/Registrations.h"
#include "tests/KORVANE_PELLIX/registration/capture/ChipRoadTestSupport.h"

#include <memory>
#include <string>
#include <vector>

/// From the start screen along the photo road, as a person goes: the document camera sees the
/// sides the shared renderer draws.
class PhotoRoadTest : public ChipRoadTest {
 protected:
  static constexpr char kPhone[] = "0912345678";
  static constexpr char kMsisdn[] = "84912345678";
  static constexpr char kEmail[] = "an.nguyen@example.com";

  void SetUp() override {
    ChipRoadTest::SetUp();
    // The face the framework hands back after a match: the demo holder's.
    const auto& face = demoDocument(false).chip.contents.faceImage;
    FaceOutcome matched;
    matched.faceImages = {base64EncodedString(Data(face.begin(), face.end()))};
    backend->setFaceOutcome(matched);
  }

  /// A picture for the document camera, from PNG bytes.
  CameraFrame frameOf(const Data& png) {
    auto path = harness.env().containerPath() / ("side-" + std::to_string(++sides_) + ".png");
    writeData(png, path);
    return *CameraFrame::fromPNG(path);
  }
  CameraFrame cardFront() { return frameOf(renderCardFront("PHẠM VĂN AN", "Hà Nội", "Quận Ba Đình, Hà Nội")); }
  CameraFrame cardBack() { return frameOf(renderCardBack(kCardZone)); }
  CameraFrame passportPage() { return frameOf(renderPassportPage(kPassportZone, "Hải Phòng")); }

  /// Taps `field` and types `text` into it.
  void typeInto(const std::shared_ptr<UITextField>& field, const std::string& text) {
    ASSERT_TRUE(field);
    driver().tap(field);
    driver().type(text);
  }
  /// The latest registration code the service sent to the phone.
  std::string sentCode() {
    auto outbox = harness.service().outbox(kMsisdn);
    return outbox.empty() ? std::string() : outbox.back().code;
  }

  /// The document choice of `button`, the step introduction and the contact entry.
  std::shared_ptr<InputEmailController> toContactEntry(std::weak_ptr<ContinueButton> RegisterViewController::*button) {
    auto choice = toDocumentChoice();
    if (!choice || !tapButton((*choice).*button)) return nullptr;
    auto steps = waitFor<RegisterStepCRL>();
    if (!steps || !tapButton(steps->btn_continue)) return nullptr;
    return settled(waitFor<InputEmailController>());
  }
  /// The number and address typed, continue, and the code screen formatted.
  std::shared_ptr<RegisterOTPController> toCodeScreen(InputEmailController& contact) {
    typeInto(contact.phoneField.lock(), kPhone);
    typeInto(contact.emailField.lock(), kEmail);
    driver().pressReturn();
    if (!tapButton(contact.btn_continue)) {
      ADD_FAILURE() << "continue off: phone '" << contact.phoneField.lock()->text() << "' e-mail '"
                    << contact.emailField.lock()->text() << "'\n"
                    << driver().dumpControls();
      return nullptr;
    }
    auto code = waitFor<RegisterOTPController>();
    if (code) driver().runUntilIdle();
    return code;
  }
  /// The service's code typed and verified: the capture guide, then its continue.
  std::shared_ptr<SendCaptureImage> toPhotographs(RegisterOTPController& code) {
    typeInto(code.txt_otp.lock(), digitsOf(sentCode()));
    EXPECT_EQ(code.txt_otp.lock()->text(), sentCode()) << "grouped as the service's format";
    driver().pressReturn();
    if (!tapButton(code.btn_continue)) return nullptr;
    auto guide = waitFor<CaptureGuideController>();
    if (!guide || !tapButton(guide->continueButton)) return nullptr;
    return waitFor<SendCaptureImage>();
  }

  /// The portrait's face check passed: its answer comes over the network, then its banner stays
  /// its two seconds on the clock.
  void passFaceCheck(VEXAFaceMatchController& face) {
    harness.advance(2.0);  // the scripted person is done
    harness.runUntil([&] {
      auto banner = face.ResultAlertView.lock();
      return banner && !banner->isHidden();
    });
    harness.advance(2.0);
  }
  /// Taps the box of a side that has no photo, shows `picture` to the document camera until it
  /// has it, and captures; the photographs screen is back on top.
  bool photograph(SendCaptureImage& photos, bool front, const CameraFrame& picture) {
    driver().tap((front ? photos.frontendView : photos.backendView).lock());
    auto camera = settled(waitFor<OCRController>());
    if (!camera) {
      ADD_FAILURE() << "no camera screen\n" << driver().dumpControllers();
      return false;
    }
    auto lens = CameraStandIn::shared();
    if (!harness.runUntil([&] {
          lens->showFrame(picture);
          return camera->scanView->hasPicture();
        })) {
      ADD_FAILURE() << "the camera never saw the picture";
      return false;
    }
    driver().tap(camera->captureButton.lock());
    driver().runUntilIdle();
    harness.advance(0.5);  // the animated dismissal
    return waitFor<SendCaptureImage>() != nullptr;
  }
  /// `screen` once the animation that brought it (or uncovered it) has run its course.
  template <class T>
  std::shared_ptr<T> settled(std::shared_ptr<T> screen) {
    harness.advance(0.5);
    driver().runUntilIdle();
    return screen;
  }
  static bool shows(const std::weak_ptr<CaptureImageCustom>& slot) {
    auto view = slot.lock();
    return view && view->image() && !isCameraPlusPlaceholder(*view->image());
  }
  static std::string digitsOf(const std::string& code) {
    std::string digits;
    for (char c : code)
      if (c >= '0' && c <= '9') digits += c;
    return digits;
  }
  /// Taps the alert's action `title` and lets the alert go.
  bool answerAlert(const std::string& title) {
    harness.advance(0.5);  // the alert has come up
    if (!driver().tapAlertAction(title)) return false;
    driver().runUntilIdle();
    harness.advance(0.5);
    driver().runUntilIdle();
    return true;
  }
  /// The message of the alert on top, or nothing.
  std::optional<std::string> alertMessage() {
    auto alert = driver().topAlert();
    return alert ? alert->message() : std::nullopt;
  }

 private:
  int sides_ = 0;
};
