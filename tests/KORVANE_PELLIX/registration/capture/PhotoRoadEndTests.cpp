/*
 * Walks the complete photo road for a card holder and a passport holder, and checks both what the
 * form shows and what reaches the service. The fixture splits the walk into toForm, which goes
 * from the document choice to the form, chooseResidence, which only the passport needs, and
 * finish, which edits the user name, signs and sends. Each stage needs the screen the one before
 * it left on top, and reports failure by a null or false result, so the tests assert on it before
 * they go on.
 */
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/registration/capture/VEXAFaceMatchController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/styled/DoneButton.h"
#include "KORVANE_PELLIX/ui/styled/OpenerButtons.h"
#include "KORVANE_PELLIX/ui/styled/StatusButtons.h"
#include "KORVANE_PELLIX/ui/styled/ToolBar.h"
#include "platform/foundation/UserDefaults.h"
#include "service/routes/Registrations.h"
#include "tests/KORVANE_PELLIX/registration/capture/PhotoEndTestSupport.h"
#include "tests/KORVANE_PELLIX/registration/capture/PhotoRoadTestSupport.h"
#include "tests/KORVANE_PELLIX/support/ToastText.h"

namespace {

/// The whole photo road, from the start screen to the start screen again, as a person goes.
class PhotoRoadEndTest : public PhotoRoadTest {
 protected:
  /// The document chosen by `button` photographed, the portrait taken, continue on it: the form.
  std::shared_ptr<FinalRegistrationController> toForm(std::weak_ptr<ContinueButton> RegisterViewController::*button,
                                                      bool passport) {
    // Each step runs only if the one before gave a screen, so a failure anywhere along the chain
    // ends here as null.
    auto contact = toContactEntry(button);
    auto code = contact ? toCodeScreen(*contact) : nullptr;
    auto photos = code ? toPhotographs(*code) : nullptr;
    if (!photos) return nullptr;
    if (!photograph(*photos, /*front=*/true, passport ? passportPage() : cardFront())) return nullptr;
    // A passport has a single page; a card needs its back as well before continue can be tapped.
    if (!passport && !photograph(*photos, /*front=*/false, cardBack())) return nullptr;
    if (!tapButton(photos->btn_continue)) return nullptr;
    // The portrait screen comes only after the document has been read and checked with the
    // service, hence the longer limit.
    auto portrait = waitFor<VisionController>(60);
    if (!portrait) return nullptr;
    // The face check is opened only once the user name's existence check has let the flag fall.
    harness.runUntil([&] { return !portrait->userIsExisted; });
    driver().tap(portrait->btn_open_picker.lock());
    auto face = waitFor<VEXAFaceMatchController>();
    if (!face) return nullptr;
    passFaceCheck(*face);
    // The very same portrait screen must come back after the face check, not a new one, because
    // its continue button leads to the form.
    if (waitFor<VisionController>() != portrait || !tapButton(portrait->btn_continue)) return nullptr;
    return waitFor<FinalRegistrationController>();
  }
  /// The residence, which a passport does not print, chosen on the place panel as a person spins
  /// its pickers: Hà Nội, Ba Đình, Phúc Xá; the form is back on top.
  bool chooseResidence(FinalRegistrationController& form) {
    auto editor = openFormRow(driver(), form, 1, 5);
    if (!editor || !driver().tap(editor->btn_place.lock())) return false;
    // The picker is turned to the position the name has in the data behind it, so picker and data
    // must list the places in the same order. Names are compared exactly, in the catalogue's upper
    // case; a name not found gives false.
    auto choose = [&](const auto& opener, const auto& picker, const auto& done, const auto& rows,
                      const std::string& name) {
      if (!driver().tap(opener.lock())) return false;
      for (size_t row = 0; row < rows.size(); ++row)
        if (rows[row].name == name)
          return driver().pick(picker.lock(), static_cast<long>(row)) && driver().tap(done.lock());
      return false;
    };
    // The order matters: districts depend on the province and wards on the district. The rows are
    // passed by reference and each call starts only after the one before succeeded, so each list
    // is read after the choice that fills it.
    if (!choose(editor->btn_province, editor->picker_province, editor->btn_done_provine, editor->provinceData,
                "HÀ NỘI") ||
        !choose(editor->btn_district, editor->picker_district, editor->btn_done_district, editor->districtData,
                "BA ĐÌNH") ||
        !choose(editor->btn_ward, editor->picker_ward, editor->btn_done_ward, editor->wardData, "PHÚC XÁ"))
      return false;
    driver().tap(editor->btn_done_place.lock());
    harness.advance(0.3);  // the panel's push transition
    if (!tapButton(editor->btn_continue)) return false;
    // Addresses are compared, so another form on top would not count as the return.
    return harness.runUntil([&] { return top<FinalRegistrationController>().get() == &form; });
  }
  /// The user name edited, the form signed and sent: the start screen's answer.
  bool finish(FinalRegistrationController& form, const std::string& username) {
    // Records which step failed along with the controllers, controls and log, then gives false for
    // the caller to return.
    auto failed = [&](const char* step) {
      ADD_FAILURE() << step << "\n" << driver().dumpControllers() << driver().dumpControls() << driver().dumpLog();
      return false;
    };
    auto editor = openFormRow(driver(), form, 1, 0);
    if (!editor) return failed("the user name row opens no editor");
    retypeAndSave(driver(), *editor, username);
    // The signature pad belongs to the form, so the editor has to be gone before signing.
    if (!harness.runUntil([&] { return top<FinalRegistrationController>().get() == &form; }))
      return failed("the editor stays");
    driver().runUntilIdle();
    if (!signForm(driver(), form)) return failed("no signature pad");
    if (!tapButton(form.btn_continue)) return failed("finish is off");
    // The road has closed once the start screen presents nothing, however many screens were
    // stacked over it.
    if (!harness.runUntil([&] { return !start->presentedViewController(); })) return failed("the road stays open");
    driver().runUntilIdle();
    return true;
  }
};

TEST_F(PhotoRoadEndTest, ACardHolderRegistersOnThePhotoRoad) {
  auto form = toForm(&RegisterViewController::btn_cccd_nonchip, /*passport=*/false);
  ASSERT_TRUE(form) << driver().dumpControllers() << driver().dumpLog();
  // The number was typed as 0912345678; the proposed name is its international form, with 84 in
  // place of the leading 0.
  EXPECT_EQ(formRowShown(driver(), *form, 1, 0), kMsisdn) << "the proposed user name";
  EXPECT_EQ(formRowShown(driver(), *form, 1, 1), "PHẠM VĂN AN");
  EXPECT_EQ(formRowShown(driver(), *form, 1, 2), "15-01-1990") << "the demo card's birth date";
  EXPECT_EQ(formRowShown(driver(), *form, 1, 3), localizedText("text.method.biometric.gender.male"));
  EXPECT_EQ(formRowShown(driver(), *form, 1, 4), kCardNumber);
  // The card prints "Quận Ba Đình, Hà Nội"; the type word is dropped and the names appear as the
  // catalogue writes them.
  EXPECT_EQ(formRowShown(driver(), *form, 1, 5), "BA ĐÌNH, HÀ NỘI") << "the residence, against the catalogue";
  EXPECT_EQ(formRowShown(driver(), *form, 2, 0), "VIỆT NAM");

  ASSERT_TRUE(finish(*form, "pham_van_an"));
  auto sent = harness.service().last("/registrations/finalize");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->status, 200);
  const JSON& body = sent->parsedBody;
  EXPECT_EQ(body["username"], "pham_van_an");
  // The form shows this date as 15-01-1990, but the service gets it year first.
  EXPECT_EQ(body["dateOfBirth"], "1990-01-15");
  EXPECT_EQ(body["gender"], "MALE");
  EXPECT_TRUE(body.contains("documentBack"));
  EXPECT_TRUE(standin::isPNGPicture(body.value("handSignature", "")));
  EXPECT_EQ(shownToastText(*start), localizedText("text.register.result.successfully"));
  EXPECT_TRUE(start->btn_createAcc.lock()->isHidden());
  EXPECT_TRUE(UserDefaults::standard().boolValue("isRegisterSuccess"));
  // The registration code went to the phone's outbox, so a message under the e-mail address is a
  // separate one.
  EXPECT_FALSE(harness.service().outbox(kEmail).empty()) << "the initial password";
}

TEST_F(PhotoRoadEndTest, APassportHolderRegistersOnThePhotoRoad) {
  auto form = toForm(&RegisterViewController::btn_passport_nonchip, /*passport=*/true);
  ASSERT_TRUE(form) << driver().dumpControllers() << driver().dumpLog();
  EXPECT_EQ(formRowShown(driver(), *form, 1, 4), kPassportNumber);
  EXPECT_EQ(formRowShown(driver(), *form, 1, 5), "") << "a passport prints no residence";
  EXPECT_EQ(formRowShown(driver(), *form, 2, 3), "HẢI PHÒNG") << "the place of birth";
  // The residence is filled in before finish, so the request can carry it.
  ASSERT_TRUE(chooseResidence(*form)) << driver().dumpControllers() << driver().dumpControls();
  EXPECT_EQ(formRowShown(driver(), *form, 1, 5), "PHÚC XÁ, BA ĐÌNH, HÀ NỘI");
  ASSERT_TRUE(finish(*form, "pham_van_an_pp"));
  // A copy, so the checks below do not depend on how long the recorded request lives.
  const JSON body = harness.service().last("/registrations/finalize")->parsedBody;
  // The final request names the document type differently from the existence check, which sends
  // PASSPORT.
  EXPECT_EQ(body["documentType"], "PASSPORT-ID");
  EXPECT_FALSE(body.contains("documentBack"));
  EXPECT_EQ(body["placeOfResidence"], "PHÚC XÁ, BA ĐÌNH, HÀ NỘI");
  EXPECT_EQ(shownToastText(*start), localizedText("text.register.result.successfully"));
}

}  // namespace
