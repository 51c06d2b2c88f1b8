#include "KORVANE_PELLIX/activation/ActivationViewController.h"
#include "KORVANE_PELLIX/activation/CheckLoginController.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/registration/capture/FaceLiveNessViewController.h"
#include "KORVANE_PELLIX/registration/capture/NFCStep1ViewController.h"
#include "KORVANE_PELLIX/registration/capture/VEXAFaceMatchController.h"
#include "KORVANE_PELLIX/registration/entry/CitizenDetailViewController.h"
#include "KORVANE_PELLIX/registration/entry/ConfirmViewController.h"
#include "KORVANE_PELLIX/registration/entry/EmailOTPController.h"
#include "KORVANE_PELLIX/registration/entry/InputConfirmViewController.h"
#include "KORVANE_PELLIX/registration/entry/PhoneOTPController.h"
#include "KORVANE_PELLIX/registration/entry/SignatureCell.h"
#include "KORVANE_PELLIX/registration/service/IdentityCreate.h"
#include "KORVANE_PELLIX/registration/service/IdentityUpdate.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/ResultAlertView.h"
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "KORVANE_PELLIX/ui/styled/CheckButtons.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/vendor/veriko/EvidenceToken.h"
#include "tests/KORVANE_PELLIX/registration/capture/ChipRoadTestSupport.h"
#include "tests/KORVANE_PELLIX/support/ActivationRoad.h"
#include "tests/KORVANE_PELLIX/support/ToastText.h"

namespace {

using standin::FaultAction;

constexpr char kNewPhone[] = "0912345678";
constexpr char kMsisdn[] = "84912345678";
constexpr char kNewEmail[] = "an.nguyen@example.com";

/// The chip road's verification and registration, from the start screen of a phone never
/// activated, as a person goes.
class ChipRegistrationTest : public ChipRoadTest {
 protected:
  /// Taps `field`, types `text` and presses return, as a person fills one field.
  bool fill(const std::weak_ptr<CustomTextField>& field, const std::string& text) {
    auto shown = field.lock();
    if (!shown || !shown->isEnabled() || !driver().tap(shown)) return false;
    driver().type(text);
    driver().pressReturn();
    driver().runUntilIdle();
    return true;
  }
  bool tapSend(const std::weak_ptr<UIReloadButton>& button) {
    auto shown = button.lock();
    return shown && shown->isEnabled() && driver().tap(shown);
  }
  /// The code the framework sent to `target` last, once it came.
  std::string codeSentTo(const std::string& target, const std::optional<std::string>& before = std::nullopt) {
    harness.runUntil([&] {
      auto code = backend->lastCode(target);
      return code && code != before;
    });
    driver().runUntilIdle();
    return backend->lastCode(target).value_or("");
  }
  /// On the phone step: the number, send, the code as the phone receives it, continue.
  std::shared_ptr<EmailOTPController> passPhoneStep(const std::shared_ptr<PhoneOTPController>& step) {
    if (!step || !fill(step->inputTextField, kNewPhone) || !tapSend(step->buttonSendOTP)) return nullptr;
    const std::string code = codeSentTo(kMsisdn);
    if (!fill(step->otpTextField, code) || !tapButton(step->buttonContinue)) return nullptr;
    return waitFor<EmailOTPController>();
  }
  /// On the e-mail step: the address, send, the code, continue; what comes next is `Next`.
  template <class Next>
  std::shared_ptr<Next> passEmailStep(const std::shared_ptr<EmailOTPController>& step,
                                      const std::string& address = kNewEmail) {
    const auto before = backend->lastCode(address);
    if (!step || !fill(step->inputTextField, address) || !tapSend(step->buttonSendOTP)) return nullptr;
    const std::string code = codeSentTo(address, before);
    if (!fill(step->otpTextField, code) || !tapButton(step->buttonContinue)) return nullptr;
    return waitFor<Next>();
  }
  /// Chooses the face check on the method screen and passes it as the scripted person does.
  void passFaceCheck(const std::shared_ptr<FaceLiveNessViewController>& method) {
    ASSERT_TRUE(method);
    ASSERT_TRUE(tapButton(method->btn_face)) << driver().dumpControls();
    auto face = waitFor<VEXAFaceMatchController>();
    ASSERT_TRUE(face) << driver().dumpControllers() << shownToastText(*method).value_or("no toast")
                      << (IdentityCreate::shared()->subjectCreate() ? " subject" : " none") << driver().dumpLog();
    harness.advance(2.0);
    ASSERT_TRUE(harness.runUntil([&] {
      auto banner = face->ResultAlertView.lock();
      return banner && !banner->isHidden();
    }));
    harness.advance(2.0);
    harness.advance(2.0);
    driver().runUntilIdle();
  }
  /// A new card holder from the start screen to the method choice: phone and e-mail verified, the
  /// chip read and reviewed.
  std::shared_ptr<FaceLiveNessViewController> newCardHolderToMethodChoice() {
    auto scanner = toScanner(/*passport=*/false);
    if (!scanner || !showToCamera(kCardZone, [&] { return top<PhoneOTPController>() != nullptr; })) return nullptr;
    auto phone = top<PhoneOTPController>();
    EXPECT_EQ(phone->purpose, Purpose::AMEND);
    auto email = passPhoneStep(phone);
    if (!email) return nullptr;
    EXPECT_EQ(email->purpose, Purpose::AMEND) << "no address on record";
    auto instructions = passEmailStep<NFCStep1ViewController>(email);
    if (!instructions) return nullptr;
    auto review = readChipAfterExistenceCheck<CitizenDetailViewController>(instructions->btnCon);
    if (!review || !harness.runUntil([&] { return review->btnCon.lock()->isEnabled(); }) || !tapButton(review->btnCon))
      return nullptr;
    auto method = waitFor<FaceLiveNessViewController>();
    harness.advance(0.5);  // the review hands over with an animated presentation
    return method;
  }
  /// Scrolls the form down until its signature pad shows whole, and draws one stroke across it.
  void sign(ConfirmViewController& form, CGFloat y = 60) {
    auto table = form.tableView.lock();
    auto windowBottom = [&](const UIView& view) {
      return view.convertPointTo({0, view.bounds().size.height}, nullptr).y;
    };
    std::shared_ptr<WunDrawSignatureView> pad;
    for (int page = 0; page < 40; ++page) {
      for (const auto& cell : table->visibleCells())
        if (auto row = std::dynamic_pointer_cast<SignatureCell>(cell)) pad = row->signaturePad.lock();
      if (pad && windowBottom(*pad) <= windowBottom(*table)) break;
      driver().scroll(table, {0, 200});
      driver().runUntilIdle();
    }
    ASSERT_TRUE(pad) << "no signature row";
    const CGFloat width = pad->bounds().size.width;
    driver().touchDown(pad->convertPointTo({width / 4, y}, nullptr));
    for (CGFloat x = width / 4; x <= 3 * width / 4; x += 12)
      driver().touchMove(pad->convertPointTo({x, y + (static_cast<int>(x) % 24) - 12}, nullptr));
    driver().touchUp(pad->convertPointTo({3 * width / 4, y}, nullptr));
    driver().runUntilIdle();
  }
  /// The row values of section `s` as the form holds them.
  static std::vector<std::string> rows(const ConfirmViewController& form, size_t s) {
    return s < form.data.size() ? form.data[s] : std::vector<std::string>{};
  }
};

TEST_F(ChipRegistrationTest, ANewCardHolderRegistersWithTheCreationSessionsEvidenceAndActivatesThePhone) {
  auto method = newCardHolderToMethodChoice();
  ASSERT_TRUE(method) << driver().dumpControllers();
  EXPECT_EQ(Navexv2::shared()->isExistCard(), false);
  EXPECT_EQ(Navexv2::shared()->phone(), kMsisdn);
  EXPECT_EQ(Navexv2::shared()->email(), kNewEmail);
  EXPECT_FALSE(method->btn_face.lock()->isHidden()) << "a new identity is offered the face check";

  passFaceCheck(method);
  auto form = waitFor<ConfirmViewController>();
  ASSERT_TRUE(form) << driver().dumpControllers();
  auto asked = harness.service().last("/owners/checkExist");
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->parsedBody["username"], kMsisdn);
  EXPECT_FALSE(asked->parsedBody.contains("identification"));
  EXPECT_FALSE(form->isExistUser);
  EXPECT_FALSE(driver().topAlert()) << "a free user name raises no alert";
  EXPECT_EQ(form->header.size(), 7u);
  EXPECT_EQ(form->header[1].size(), 11u);
  EXPECT_EQ(form->header[2].size(), 6u);
  EXPECT_EQ(form->header[3].size(), 4u);
  EXPECT_EQ(rows(*form, 0), (std::vector<std::string>{kMsisdn, kMsisdn, displayUppercased(kNewEmail), ""}));
  EXPECT_EQ(form->jwt, IdentityCreate::shared()->jwt());
  EXPECT_FALSE(form->btnCon.lock()->isEnabled()) << "nothing signed yet";

  sign(*form);
  ASSERT_TRUE(harness.runUntil([&] { return form->btnCon.lock()->isEnabled(); }))
      << (form->signatureImg ? "signed " : "unsigned ") << logFileContents().substr(0, 400);
  ASSERT_TRUE(tapButton(form->btnCon));
  auto start = waitFor<NewMainController>();
  ASSERT_TRUE(start) << driver().dumpControllers();
  auto sent = harness.service().last("/owners/registration");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->parsedBody["username"], kMsisdn);
  EXPECT_EQ(sent->parsedBody["identityEvidence"], *IdentityCreate::shared()->jwt())
      << "the creation session's token after phone, e-mail and face";
  EXPECT_EQ(sent->parsedBody["registerTrialCert"], true);
  EXPECT_TRUE(UserDefaults::standard().boolValue("isRegisterSuccess"));
  EXPECT_EQ(shownToastText(*start), localizedText("text.register.result.successfully"));
  EXPECT_TRUE(start->btn_createAcc.lock()->isHidden());

  // The owner now exists, and activates this phone with the initial password sent to them.
  auto outbox = harness.service().outbox(kNewEmail);
  ASSERT_FALSE(outbox.empty()) << "the initial password goes to the registered address";
  ActivatedDeviceSeed owner;
  owner.username = kMsisdn;
  ActivationRoad road(harness, owner, ActivationRoad::KnownOwner{});
  harness.advance(3.5);  // the success toast lies over the button until it goes
  ASSERT_TRUE(driver().tap(start->btn_continue.lock())) << driver().dumpControls();
  ASSERT_TRUE(road.waitFor<CheckLoginController>()) << driver().dumpControllers();
  auto activation = road.logIn(outbox.back().code);
  ASSERT_TRUE(activation) << driver().dumpControllers();
  EXPECT_TRUE(road.activateFrom(*activation));
}

TEST_F(ChipRegistrationTest, AKnownPassportHolderKeepsPhoneAndAddressAndIsToldTheNameIsTaken) {
  backend->placeChip(chipOf(true));
  backend->addIdentity({"", kPassportNumber, kMsisdn, "an@example.com", "", ""});
  // Somebody registered under the phone number already: the form says so at once.
  harness.service().seedOwner(standin::OwnerSeed{kMsisdn, "Other-Passw0rd", "", "", false, standin::JSON::object()});
  auto scanner = toScanner(/*passport=*/true);
  ASSERT_TRUE(scanner);
  ASSERT_TRUE(showToCamera(kPassportZone, [&] { return top<NFCStep1ViewController>() != nullptr; }));
  auto review = readChipAfterExistenceCheck<CitizenDetailViewController>(top<NFCStep1ViewController>()->btnCon);
  ASSERT_TRUE(review) << driver().dumpControllers();
  ASSERT_TRUE(harness.runUntil([&] { return review->btnCon.lock()->isEnabled(); }));
  ASSERT_TRUE(tapButton(review->btnCon));
  auto method = waitFor<FaceLiveNessViewController>();
  ASSERT_TRUE(method);
  harness.advance(0.5);
  for (const auto& choice : {method->btn_email, method->btn_phone, method->btn_face})
    EXPECT_TRUE(UITestDriver::isVisible(*choice.lock())) << "a known identity has three choices";
  EXPECT_EQ(method->btn_phone.lock()->label->text(), localizedText("register.navex.v2.alert.button.phone"));

  passFaceCheck(method);
  auto phone = waitFor<PhoneOTPController>();
  ASSERT_TRUE(phone) << driver().dumpControllers();
  EXPECT_EQ(presentedChain(driver()).back(), "PhoneOTPController") << "the method screen went with the face check";
  EXPECT_EQ(phone->purpose, Purpose::ADJUST);
  EXPECT_EQ(phone->inputTextField.lock()->text(), kMsisdn);
  EXPECT_FALSE(phone->inputTextField.lock()->isEnabled()) << "kept: the number is not edited";
  EXPECT_TRUE(UITestDriver::isVisible(*phone->btn_noChange.lock()));
  ASSERT_TRUE(tapButton(phone->buttonContinue));
  auto email = waitFor<EmailOTPController>();
  ASSERT_TRUE(email);
  EXPECT_EQ(email->purpose, Purpose::ADJUST);
  EXPECT_EQ(email->inputTextField.lock()->text(), "an@example.com");
  ASSERT_TRUE(tapButton(email->buttonContinue));
  // The form shows with its alert over it.
  ASSERT_TRUE(harness.runUntil([&] { return driver().topAlert() != nullptr; })) << driver().dumpControllers();
  driver().runUntilIdle();
  auto form = std::dynamic_pointer_cast<ConfirmViewController>(driver().topAlert()->presentingViewController());
  ASSERT_TRUE(form) << driver().dumpControllers();
  EXPECT_EQ(harness.service().last("/owners/checkExist")->parsedBody["username"], kMsisdn);
  EXPECT_TRUE(form->isExistUser);
  EXPECT_EQ(form->jwt, IdentityUpdate::shared()->jwt()) << "the update session's token after the face check";
  ASSERT_EQ(form->header.size(), 7u);
  EXPECT_EQ(form->header[1].size(), 5u);
  EXPECT_EQ(form->header[2].size(), 6u);
  EXPECT_EQ(form->header[3].size(), 3u);
  EXPECT_EQ(form->data[2][0], localizedText("text.method.biometric.passport"));
  EXPECT_EQ(driver().topAlert()->message(), localizedText("text.method.biometric.prompt.username_existed"));
  ASSERT_TRUE(driver().tapAlertAction(localizedText("text.register.prompt.sendcapture.ok")));
  harness.advance(1);
  auto table = form->tableView.lock();
  auto first = table->cellForRow({0, 0});
  ASSERT_TRUE(first) << "the alert's action goes to the user name";
  EXPECT_TRUE(UITestDriver::isVisible(*first));
}

}  // namespace
