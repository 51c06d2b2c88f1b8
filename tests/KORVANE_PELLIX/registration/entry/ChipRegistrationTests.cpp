/*
 * Walks the chip registration from the start screen to its end twice: for a card holder the lookup
 * does not know, and for a passport holder already on record. The lookup result, phone and address
 * pass from screen to screen through the shared Navexv2 object, while the evidence token comes
 * from IdentityCreate for a new identity and IdentityUpdate for a known one. The form must carry
 * the token of its own branch. The fixture's helpers return null when a screen does not come, so
 * results are asserted before the next step uses them.
 */
#include "KORVANE_PELLIX/activation/ActivationViewController.h"
#include "KORVANE_PELLIX/activation/CheckLoginController.h"
#include "service/routes/Owners.h"
#include "tests/KORVANE_PELLIX/registration/entry/ChipRegistrationTestSupport.h"
#include "tests/KORVANE_PELLIX/support/ActivationRoad.h"

namespace {

TEST_F(ChipRegistrationTest, ANewCardHolderRegistersWithTheCreationSessionsEvidenceAndActivatesThePhone) {
  auto method = newCardHolderToMethodChoice();
  ASSERT_TRUE(method) << driver().dumpControllers();
  // The lookup result is an optional, so comparing it with false also rules out a lookup that
  // never answered, which a plain negation would let through.
  EXPECT_EQ(Navexv2::shared()->isExistCard(), false);
  // The phone step was given 0912345678; what is kept is 84 followed by its last nine digits, and
  // that value becomes the user name further on.
  EXPECT_EQ(Navexv2::shared()->phone(), kMsisdn);
  EXPECT_EQ(Navexv2::shared()->email(), kNewEmail);
  EXPECT_FALSE(method->btn_face.lock()->isHidden()) << "a new identity is offered the face check";

  passFaceCheck(method);
  auto form = waitFor<ConfirmViewController>();
  ASSERT_TRUE(form) << driver().dumpControllers();
  auto asked = harness.service().last("/owners/checkExist");
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->parsedBody["username"], kMsisdn);
  // The existence check asks by user name alone, so a document number in the request would be a
  // failure.
  EXPECT_FALSE(asked->parsedBody.contains("identification"));
  EXPECT_FALSE(form->isExistUser);
  EXPECT_FALSE(driver().topAlert()) << "a free user name raises no alert";
  EXPECT_EQ(form->header.size(), 7u);
  // An identity card fills eleven rows here and four in section 3; the passport in the next test
  // gives five and three.
  EXPECT_EQ(form->header[1].size(), 11u);
  EXPECT_EQ(form->header[2].size(), 6u);
  EXPECT_EQ(form->header[3].size(), 4u);
  // The phone number stands twice because it is also the proposed user name, and the address is
  // compared in its uppercased display form.
  EXPECT_EQ(rows(*form, 0), (std::vector<std::string>{kMsisdn, kMsisdn, displayUppercased(kNewEmail), ""}));
  EXPECT_EQ(form->jwt, IdentityCreate::shared()->jwt());
  EXPECT_FALSE(form->btnCon.lock()->isEnabled()) << "nothing signed yet";

  sign(*form);
  ASSERT_TRUE(harness.runUntil([&] { return form->btnCon.lock()->isEnabled(); }))
      << (form->signatureImg ? "signed " : "unsigned ") << logFileContents().substr(0, 400);
  ASSERT_TRUE(tapButton(form->btnCon));
  // This local hides the fixture's member of the same name: from here on it means the start screen
  // that came up after the registration, not the one the test began on.
  auto start = waitFor<NewMainController>();
  ASSERT_TRUE(start) << driver().dumpControllers();
  auto sent = harness.service().last("/owners/registration");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->parsedBody["username"], kMsisdn);
  EXPECT_EQ(sent->parsedBody["identityEvidence"], *IdentityCreate::shared()->jwt())
      << "the creation session's token after phone, e-mail and face";
  EXPECT_EQ(sent->parsedBody["registerTrialCert"], true);
  auto registered = standin::findOwner(harness.service(), kMsisdn);
  ASSERT_TRUE(registered);
  // Nothing typed the name on the way, so a match shows that the chip's contents reached the
  // stored owner.
  EXPECT_EQ(registered->info.value("fullName", ""), chipOf(false).contents.full_name) << "the name the chip gave";
  EXPECT_TRUE(UserDefaults::standard().boolValue("isRegisterSuccess"));
  EXPECT_EQ(shownToastText(*start), localizedText("text.register.result.successfully"));
  EXPECT_TRUE(start->btn_createAcc.lock()->isHidden());

  // The owner now exists, and activates this phone with the initial password sent to them.
  auto outbox = harness.service().outbox(kNewEmail);
  ASSERT_FALSE(outbox.empty()) << "the initial password goes to the registered address";
  // Only the user name is filled in, because the registration above has already created this owner
  // at the service.
  ActivatedDeviceSeed owner;
  owner.username = kMsisdn;
  ActivationRoad road(harness, owner, ActivationRoad::KnownOwner{});
  harness.advance(3.5);  // the success toast lies over the button until it goes
  ASSERT_TRUE(driver().tap(start->btn_continue.lock())) << driver().dumpControls();
  ASSERT_TRUE(road.waitFor<CheckLoginController>()) << driver().dumpControllers();
  // The password is the code of the last message in the outbox, so activation succeeds only if
  // registration really mailed a usable one.
  auto activation = road.logIn(outbox.back().code);
  ASSERT_TRUE(activation) << driver().dumpControllers();
  EXPECT_TRUE(road.activateFrom(*activation));
}

TEST_F(ChipRegistrationTest, AKnownPassportHolderKeepsPhoneAndAddressAndIsToldTheNameIsTaken) {
  backend->placeChip(chipOf(true));
  // The record is found by the passport number, and its phone and address are what the later steps
  // must offer unchanged.
  backend->addIdentity({"", kPassportNumber, kMsisdn, "an@example.com", "", ""});
  // Somebody registered under the phone number already: the form says so at once.
  harness.service().seedOwner(standin::OwnerSeed{kMsisdn, "Other-Passw0rd", "", "", false, standin::JSON::object()});
  auto scanner = toScanner(/*passport=*/true);
  ASSERT_TRUE(scanner);
  // A known holder goes from the camera straight to the chip instructions; the phone and e-mail
  // steps come only after the face check.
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
  // No code is requested or typed on this step or the next: keeping the recorded value is enough
  // to continue.
  ASSERT_TRUE(tapButton(phone->buttonContinue));
  auto email = waitFor<EmailOTPController>();
  ASSERT_TRUE(email);
  EXPECT_EQ(email->purpose, Purpose::ADJUST);
  EXPECT_EQ(email->inputTextField.lock()->text(), "an@example.com");
  ASSERT_TRUE(tapButton(email->buttonContinue));
  // The form shows with its alert over it.
  ASSERT_TRUE(harness.runUntil([&] { return driver().topAlert() != nullptr; })) << driver().dumpControllers();
  driver().runUntilIdle();
  // The alert is the topmost controller, so the form is reached as the one presenting it.
  auto form = std::dynamic_pointer_cast<ConfirmViewController>(driver().topAlert()->presentingViewController());
  ASSERT_TRUE(form) << driver().dumpControllers();
  EXPECT_EQ(harness.service().last("/owners/checkExist")->parsedBody["username"], kMsisdn);
  EXPECT_TRUE(form->isExistUser);
  // Reading the token from the creation session here would tie a known identity to the wrong
  // evidence.
  EXPECT_EQ(form->jwt, IdentityUpdate::shared()->jwt()) << "the update session's token after the face check";
  ASSERT_EQ(form->header.size(), 7u);
  EXPECT_EQ(form->header[1].size(), 5u);
  EXPECT_EQ(form->header[2].size(), 6u);
  EXPECT_EQ(form->header[3].size(), 3u);
  EXPECT_EQ(form->data[2][0], localizedText("text.method.biometric.passport"));
  EXPECT_EQ(driver().topAlert()->message(), localizedText("text.method.biometric.prompt.username_existed"));
  ASSERT_TRUE(driver().tapAlertAction(localizedText("text.register.prompt.sendcapture.ok")));
  // Gives the table time to move to the user name before its first cell is looked up.
  harness.advance(1);
  auto table = form->tableView.lock();
  auto first = table->cellForRow({0, 0});
  ASSERT_TRUE(first) << "the alert's action goes to the user name";
  EXPECT_TRUE(UITestDriver::isVisible(*first));
}

}  // namespace
