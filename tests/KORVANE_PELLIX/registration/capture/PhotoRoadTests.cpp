/*
 * Checks the photo road screen by screen, up to the point where the final form opens. Two tests
 * walk it from the document choice, one with a card and one with a passport, and look at the
 * requests sent, the shared RegistrationHelper and the state of each screen on the way. The
 * PhotographsTest fixture starts later, at the capture guide, by filling the helper directly; its
 * tests cover the outcomes of the document check, a card of unknown kind and the cancel question.
 * Service faults and recognition answers are set up before the tap that uses them.
 */
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/registration/capture/VEXAFaceMatchController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/OTPHandler.h"
#include "KORVANE_PELLIX/ui/infrastructure/identifyTimer.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/ViewUtilities.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "service/OwnerLedger.h"
#include "tests/KORVANE_PELLIX/registration/capture/PhotoRoadTestSupport.h"
#include "tests/KORVANE_PELLIX/support/ToastText.h"

namespace {

/// The cancel button a photo-road screen carries at the right of its bar.
std::shared_ptr<UIButton> cancelButton(const std::weak_ptr<UINavigationItem>& item) {
  // Gives null when the item is gone, has no right bar button, or holds a custom view that is not
  // a button.
  auto shown = item.lock();
  auto bar = shown ? shown->rightBarButtonItem() : nullptr;
  return bar ? std::dynamic_pointer_cast<UIButton>(bar->customView()) : nullptr;
}

TEST_F(PhotoRoadTest, ACitizenCardWithoutChipFromTheDocumentChoiceToTheFinalForm) {
  auto contact = toContactEntry(&RegisterViewController::btn_cccd_nonchip);
  ASSERT_TRUE(contact) << driver().dumpControllers();
  EXPECT_EQ(contact->navItem.lock()->title(), localizedText("text.register.button.cccd.nonchip"));
  auto code = toCodeScreen(*contact);
  ASSERT_TRUE(code) << driver().dumpControllers() << harness.service().requests().size() << driver().dumpLog();

  auto started = harness.service().last("/registrations/initialize");
  ASSERT_TRUE(started);
  // The number typed as 0912345678 is sent in its international form, 84912345678.
  EXPECT_EQ(started->parsedBody["msisdn"], kMsisdn);
  EXPECT_EQ(started->parsedBody["email"], kEmail);
  EXPECT_EQ(std::string(started->parsedBody["requestID"]).substr(0, 1), " ") << "the leading blank";
  EXPECT_TRUE(header(*started, "X-Client-UUID"));
  EXPECT_EQ(UserDefaults::standard().typedString("rsspPhone"), kMsisdn);

  auto field = code->txt_otp.lock();
  // Later only the code's digits are typed, and the field has to put this separator back to match
  // the code as it was sent.
  EXPECT_EQ(field->separator, "-");
  EXPECT_EQ(field->leng, 7);
  EXPECT_EQ(shownToastText(*code), localizedText("result_otp_code_sent"));
  const int64_t delay = harness.service().codeRule(standin::kRegistrationCodeKind).resendDelay;
  const auto left = OTPHandler::shared()->getDurationFromStore(identifyTimer::registration, false, std::nullopt);
  // The stored countdown starts at the resend delay plus 2 seconds and may already have lost up to
  // one: with a delay of 60, anything from 61 to 62 passes.
  EXPECT_GE(left, delay + 1);
  EXPECT_LE(left, delay + 2) << "nextOtpDelay + 2 seconds";
  // Lets the countdown take hold on the screen before the resend button is looked at.
  harness.advance(0.3);
  EXPECT_FALSE(code->btn_resend.lock()->isEnabled()) << "while the countdown runs";

  auto photos = toPhotographs(*code);
  ASSERT_TRUE(photos) << driver().dumpControllers();
  EXPECT_EQ(harness.service().last("/registrations/verify")->status, 200) << "the strict check took it as shown";
  // Verification leaves its identifier in the shared helper, where it has to last until the final
  // form.
  EXPECT_FALSE(RegistrationHelper::shared()->requestVerifiID().empty());
  EXPECT_FALSE(photos->isPassport);
  EXPECT_FALSE(photos->backendView.lock()->isHidden());
  EXPECT_TRUE(UITestDriver::isVisible(*photos->lbl_backend.lock()));

  ASSERT_TRUE(photograph(*photos, /*front=*/true, cardFront()));
  EXPECT_TRUE(shows(photos->img_frontend));
  EXPECT_FALSE(shows(photos->img_backend));
  // The front is in place here, so a disabled continue shows that the missing back alone holds it.
  EXPECT_FALSE(photos->btn_continue.lock()->isEnabled()) << "a card needs both sides";
  ASSERT_TRUE(photograph(*photos, /*front=*/false, cardBack()));
  ASSERT_TRUE(tapButton(photos->btn_continue));

  // Reading the photographs and the existence check both come before this screen, so it gets a
  // longer limit.
  auto portrait = waitFor<VisionController>(60);
  ASSERT_TRUE(portrait) << driver().dumpControllers() << driver().dumpLog();
  auto registration = RegistrationHelper::shared();
  ASSERT_TRUE(registration->ocrInfo());
  EXPECT_EQ(registration->ocrInfo()->document_data.document_number, kCardNumber);
  EXPECT_EQ(registration->ocrInfo()->document_data.full_name, "PHẠM VĂN AN");
  EXPECT_TRUE(registration->frontImage() && registration->backImage());
  auto asked = harness.service().requests("/owners/checkExist");
  ASSERT_GE(asked.size(), 1u);
  // The first check on record is the one for the document; a later one can ask about the user name
  // instead, so the order of the requests matters.
  EXPECT_EQ(asked.front().parsedBody["identification"], kCardNumber);
  EXPECT_EQ(asked.front().parsedBody["identificationType"], "CITIZENCARD");
  // The proposed user name is looked at only once its check has let the flag fall.
  harness.runUntil([&] { return !portrait->userIsExisted; });
  EXPECT_EQ(portrait->username, kMsisdn);
  // Before the face check, continue is off and the bordered view is in sight; after it, both are
  // the other way round.
  EXPECT_FALSE(portrait->btn_continue.lock()->isEnabled());
  EXPECT_FALSE(portrait->borderUIView.lock()->isHidden());

  driver().tap(portrait->btn_open_picker.lock());
  auto face = waitFor<VEXAFaceMatchController>();
  ASSERT_TRUE(face);
  EXPECT_EQ(face->methodType, FaceMethod::KYC_NON_CHIP);
  passFaceCheck(*face);
  // The portrait screen must be the same object as before, since its result image and button are
  // read next.
  ASSERT_EQ(waitFor<VisionController>(), portrait);
  driver().layout();
  EXPECT_TRUE(portrait->imageResult.lock()->image());
  // Both sides are pointers, so this asks for the same image object in the helper and on the
  // screen, not merely equal pixels.
  EXPECT_EQ(registration->portraitImage(), portrait->imageResult.lock()->image());
  EXPECT_TRUE(portrait->borderUIView.lock()->isHidden());
  ASSERT_TRUE(tapButton(portrait->btn_continue));
  auto form = waitFor<FinalRegistrationController>();
  ASSERT_TRUE(form);
  EXPECT_FALSE(form->alreadyExistUser);
  EXPECT_EQ(form->username, kMsisdn);
  EXPECT_FALSE(registration->requestVerifiID().empty()) << "held for the final form";
}

TEST_F(PhotoRoadTest, APassportPageAloneIsRecognisedAsAPassport) {
  auto contact = toContactEntry(&RegisterViewController::btn_passport_nonchip);
  ASSERT_TRUE(contact);
  auto code = toCodeScreen(*contact);
  ASSERT_TRUE(code);
  auto photos = toPhotographs(*code);
  ASSERT_TRUE(photos);
  EXPECT_TRUE(photos->isPassport);
  EXPECT_TRUE(photos->backendView.lock()->isHidden());
  EXPECT_FALSE(UITestDriver::isVisible(*photos->lbl_backend.lock())) << "no caption for a back it has not";
  ASSERT_TRUE(photograph(*photos, /*front=*/true, passportPage()));
  ASSERT_TRUE(tapButton(photos->btn_continue)) << "one photo is enough";
  ASSERT_TRUE(waitFor<VisionController>(60)) << driver().dumpLog();
  // The loop keeps the arguments of the last getOCRInfo call. If there was none the list stays
  // empty, and the size check stops the test before any argument is read.
  std::vector<std::string> arguments;
  for (const auto& call : backend->calls())
    if (call.name == "getOCRInfo") arguments = call.arguments;
  ASSERT_EQ(arguments.size(), 3u);
  EXPECT_EQ(arguments[1], "0") << "an empty back";
  EXPECT_EQ(arguments[2], "PASSPORT");
  auto asked = harness.service().requests("/owners/checkExist");
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.front().parsedBody["identificationType"], "PASSPORT") << "the document's check, before the owner's";
  // A passport must leave no back image in the helper, which the final form would otherwise take
  // along.
  EXPECT_EQ(RegistrationHelper::shared()->backImage(), nullptr);
}

/// The photographs screen of a card road, over the start screen, as the guide opens it.
class PhotographsTest : public PhotoRoadTest {
 protected:
  // Sets in the shared helper what the document choice would have set, before the guide appears,
  // and so skips the contact and code screens. A missing kind is passed as no value.
  std::shared_ptr<SendCaptureImage> openPhotographs(RsspDocumentType kind, std::optional<OCRType> type) {
    auto registration = RegistrationHelper::shared();
    registration->setRsspDocumentType(kind);
    registration->setOcrDocumentType(type);
    registration->setNavigationTitle("PHOTO ROAD");
    start->present(UIViewController::make<CaptureGuideController>(), /*animated=*/false);
    auto guide = waitFor<CaptureGuideController>();
    if (!guide || !tapButton(guide->continueButton)) return nullptr;
    return waitFor<SendCaptureImage>();
  }
  // Stops at the first step that fails and gives null; the front is photographed before the back.
  std::shared_ptr<SendCaptureImage> bothSidesPhotographed() {
    auto photos = openPhotographs(RsspDocumentType::citizen, OCRType::CITIZEN_CARD_NON_CHIP);
    if (!photos || !photograph(*photos, true, cardFront()) || !photograph(*photos, false, cardBack())) return nullptr;
    return photos;
  }
  // An answer of the recognition with nothing but a document number, which is all the document
  // check needs here.
  static OcrInfo recognised(std::string number) {
    OcrInfo info;
    info.document_data.document_number = std::move(number);
    return info;
  }
};

TEST_F(PhotographsTest, WhatTheDocumentCheckAnswersDecidesWhereThePhotosGo) {
  // This owner's number is the one in the second case below, so the service itself answers that
  // the document is taken, without a fault being set.
  harness.service().seedOwner(
      standin::OwnerSeed{"known.owner", "Secret-123", "", "", false,
                         JSON{{"identification", "079090009999"}, {"identificationType", "CITIZENCARD"}}});
  // Each case pairs a recognised number and an optional fault with its outcome: an alert, the
  // portrait screen, or, with neither set, no visible change.
  struct Case {
    const char* name;
    std::string number;
    std::optional<standin::FaultAction> existence;
    std::optional<const char*> alert;  // the message alert, whose OK clears both photos
    bool portrait;
  };
  // An empty number and a taken one bring different messages. A reply without its exist field
  // counts as taken, while a failed check shows nothing, and only a new number with an undisturbed
  // check leads to the portrait.
  const Case cases[] = {
      {"an empty document number", "", std::nullopt, "text.register.info.error.invalid.document.type", false},
      {"a document with an owner", "079090009999", std::nullopt, "text.sendcapture.checkexist.notifi", false},
      {"a reply without exist", "079090001111", standin::FaultAction::removeField("exist"),
       "text.sendcapture.checkexist.notifi", false},
      {"a failed check", "079090001111", standin::FaultAction::reply(3300, "Try later"), std::nullopt, false},
      {"a new document", "079090001111", std::nullopt, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto photos = bothSidesPhotographed();
    ASSERT_TRUE(photos);
    // The answer has to be queued before continue is tapped, since the tap starts the reading.
    backend->queueOCRAnswer(recognised(c.number));
    if (c.existence) fault("/owners/checkExist", *c.existence);
    // Requests pile up over the rounds, so the count before the tap is what shows that this
    // round's check has been sent.
    const size_t checks = harness.service().requests("/owners/checkExist").size();
    ASSERT_TRUE(tapButton(photos->btn_continue));
    // With an empty number no check is waited for, as the document is refused on the reading
    // alone.
    if (!c.number.empty())
      harness.runUntil([&] { return harness.service().requests("/owners/checkExist").size() > checks; });
    // For the failed check neither an alert nor the portrait comes, so this wait is meant to run
    // out; its result is not looked at and the branches below decide.
    harness.runUntil([&] { return alertMessage() || top<VisionController>(); }, 3);
    driver().runUntilIdle();
    EXPECT_EQ(RegistrationHelper::shared()->ocrInfo()->document_data.document_number, c.number) << "kept either way";
    if (c.alert) {
      // An alert must be up before it is answered, so a wrong or missing message ends the test
      // here.
      ASSERT_EQ(alertMessage(), localizedText(*c.alert));
      EXPECT_TRUE(shows(photos->img_frontend)) << "until the owner confirms";
      ASSERT_TRUE(answerAlert(localizedText("text.register.prompt.sendcapture.ok")));
      driver().layout();
      EXPECT_FALSE(shows(photos->img_frontend));
      EXPECT_FALSE(shows(photos->img_backend));
      EXPECT_FALSE(photos->btn_continue.lock()->isEnabled());
    } else if (c.portrait) {
      ASSERT_TRUE(top<VisionController>());
      // The helper must hold the very image objects shown in the two slots.
      EXPECT_EQ(RegistrationHelper::shared()->frontImage(), photos->img_frontend.lock()->image());
      EXPECT_EQ(RegistrationHelper::shared()->backImage(), photos->img_backend.lock()->image());
    } else {
      EXPECT_EQ(alertMessage(), std::nullopt) << "nothing shown";
      EXPECT_EQ(top<SendCaptureImage>(), photos);
      EXPECT_TRUE(shows(photos->img_frontend) && shows(photos->img_backend)) << "the photos stay";
      // Continue stays on, so the person can try again with the same photos.
      EXPECT_TRUE(photos->btn_continue.lock()->isEnabled());
    }
    // Clears the whole road off the start screen, so the next round opens the guide afresh.
    start->dismiss(/*animated=*/false);
    driver().runUntilIdle();
  }
}

TEST_F(PhotographsTest, ACardWithoutItsKindReadsNothingAndSaysTheDocumentIsRefused) {
  // The helper knows the document is a citizen card but not which kind of card, and that second
  // value is what the reading needs.
  auto photos = openPhotographs(RsspDocumentType::citizen, std::nullopt);
  ASSERT_TRUE(photos);
  ASSERT_TRUE(photograph(*photos, true, cardFront()));
  EXPECT_FALSE(photos->btn_continue.lock()->isEnabled()) << "the front alone";
  ASSERT_TRUE(photograph(*photos, false, cardBack()));
  ASSERT_TRUE(tapButton(photos->btn_continue));
  harness.runUntil([&] { return alertMessage().has_value(); }, 3);
  EXPECT_EQ(alertMessage(), localizedText("text.register.info.error.invalid.document.type"));
  // The refusal must come without the recognition having been asked at all, not from an empty
  // answer.
  for (const auto& call : backend->calls()) EXPECT_NE(call.name, "getOCRInfo");
}

TEST_F(PhotographsTest, ConfirmingTheCancelQuestionLeavesAtOnceAndCancellingChangesNothing) {
  auto photos = bothSidesPhotographed();
  ASSERT_TRUE(photos);
  auto registration = RegistrationHelper::shared();
  auto picture = photos->img_frontend.lock()->image();
  // All three images are set to a known picture, so that their clearing, or keeping, can be seen
  // afterwards.
  registration->setFrontImage(picture);
  registration->setBackImage(picture);
  registration->setPortraitImage(picture);
  registration->setRequestVerifiID("kept-id");
  // Cancelling goes first because confirming closes the screen that both rounds use.
  for (bool confirm : {false, true}) {
    SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
    // With no cancel button there is nothing to tap, and the assertion ends the test.
    ASSERT_TRUE(driver().tap(cancelButton(photos->navItem)));
    harness.runUntil([&] { return alertMessage().has_value(); }, 3);
    ASSERT_EQ(alertMessage(), localizedText("register.navex.v2.alert.message"));
    ASSERT_TRUE(answerAlert(localizedText(confirm ? "text.alert.controller.ok" : "text.alert.controller.cancel")));
    if (!confirm) {
      EXPECT_EQ(top<SendCaptureImage>(), photos);
      // Declining must leave the helper's image as it was, as well as the photo on the screen.
      EXPECT_EQ(registration->frontImage(), picture);
      EXPECT_TRUE(shows(photos->img_frontend));
    }
  }
  EXPECT_EQ(start->presentedViewController(), nullptr) << "the start screen, in one step";
  EXPECT_EQ(registration->frontImage(), nullptr);
  EXPECT_EQ(registration->backImage(), nullptr);
  EXPECT_EQ(registration->portraitImage(), nullptr);
  // Only the three images go; the verified registration and the title outlive the cancelled road.
  EXPECT_EQ(registration->requestVerifiID(), "kept-id") << "nothing else is cleared";
  EXPECT_EQ(registration->navigationTitle(), "PHOTO ROAD");
}

}  // namespace
