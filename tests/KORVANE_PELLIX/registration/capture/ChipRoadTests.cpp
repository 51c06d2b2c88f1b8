/*
 * Walks registration by a document's chip through its screens, from the document choice over the
 * machine-readable zone and the chip read to the review and the face step, and sets it against the
 * photo road. The screens hand data on through shared objects: MrzObject holds the scanned zone,
 * Navexv2 the document number and the lookup result, and RegistrationHelper the document type and
 * title. The tests therefore check these objects as well as the chain of presented screens.
 * Backend, chip, language and NFC state are prepared before the road reaches the screen that uses
 * them.
 */
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/registration/capture/AuthenticationTermViewController.h"
#include "KORVANE_PELLIX/registration/capture/FaceLiveNessViewController.h"
#include "KORVANE_PELLIX/registration/capture/MrzTableViewCell.h"
#include "KORVANE_PELLIX/registration/capture/NFCStep1ViewController.h"
#include "KORVANE_PELLIX/registration/capture/NFCStep2ViewController.h"
#include "KORVANE_PELLIX/registration/capture/RegisterStepCRL.h"
#include "KORVANE_PELLIX/registration/entry/CitizenDetailViewController.h"
#include "KORVANE_PELLIX/registration/entry/PhoneOTPController.h"
#include "KORVANE_PELLIX/registration/service/RegistrationHelper.h"
#include "KORVANE_PELLIX/ui/styled/CertificateCells.h"
#include "platform/corenfc/NFCTagReaderSession.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/vendor/veriko/VerikoConfiguration.h"
#include "tests/KORVANE_PELLIX/registration/capture/ChipRoadTestSupport.h"
#include "tests/KORVANE_PELLIX/support/ToastText.h"

namespace {

/// Every text the review's rows show as the owner scrolls it from top to bottom, and the zone.
struct Reviewed {
  // A row still on screen after a scroll step is added again, so search this list for a text but
  // do not count its entries.
  std::vector<std::string> texts;
  std::string zone;
  /// Rows under which the table drew a line of its own, past the row's line and its margins.
  int tableLines = 0;
};
// Collects the texts while scrolling, because a table view only has cells for the rows on screen;
// reading it once would miss the rows further down. The review's table view must be loaded before
// the call.
Reviewed scrollThrough(CitizenDetailViewController& review, UITestDriver& driver) {
  Reviewed seen;
  auto table = review.tableView.lock();
  // Thirty steps of 300 points cover 9000 points of content; a longer review would need more steps
  // to be seen to its end.
  for (int page = 0; page < 30; ++page) {
    for (const auto& cell : table->visibleCells()) {
      if (auto line = cell->separatorView(); line && UITestDriver::isVisible(*line)) ++seen.tableLines;
      if (auto row = std::dynamic_pointer_cast<Confirm1TableViewCell>(cell))
        if (auto value = row->lblInfo.lock()) seen.texts.push_back(value->text());
      if (auto zone = std::dynamic_pointer_cast<MrzTableViewCell>(cell))
        if (auto label = zone->mrzLine1.lock()) seen.zone = label->text().value_or("");
    }
    driver.scroll(table, {0, 300});
  }
  return seen;
}

TEST_F(ChipRoadTest, ACardHolderKnownToTheIdentityServiceReachesTheChipDataByCamera) {
  // The identity is filed under the card number, which is what lets the scan go straight to the
  // chip instructions. Without it the same zone leads to the phone step, as the next test shows.
  backend->addIdentity({kCardNumber, "", "84912345678", "an@example.com", "", ""});
  auto scanner = toScanner(/*passport=*/false);
  ASSERT_TRUE(scanner) << driver().dumpControllers();
  EXPECT_FALSE(ICAOConfiguration::shared()->isPassport());
  EXPECT_EQ(Navexv2::shared()->navigationTitle(), localizedText("text.register.button.cccd.chip"));
  EXPECT_EQ(presentedChain(driver()),
            (std::vector<std::string>{"ConsentViewController", "TermViewController", "RegisterViewController",
                                      "ScanMRZ", "VEXAMrzScannerController"}))
      << "the scan guide replaced the chip guide";

  // The condition is the next screen and not the end of the scan, so a pass also means that the
  // identity lookup has answered.
  ASSERT_TRUE(showToCamera(kCardZone, [&] { return top<NFCStep1ViewController>() != nullptr; }))
      << driver().dumpControllers();
  EXPECT_EQ(MrzObject::shared()->card_no(), kCardNumber);
  EXPECT_EQ(Navexv2::shared()->cardNumber(), kCardNumber);
  EXPECT_EQ(presentedChain(driver()), (std::vector<std::string>{"ConsentViewController", "TermViewController",
                                                                "RegisterViewController", "NFCStep1ViewController"}));
  EXPECT_FALSE(VerifyStep::shared()->step1()) << "only the typed zone counts as step 1";

  auto instructions = top<NFCStep1ViewController>();
  ASSERT_TRUE(instructions);
  auto review = readChipAfterExistenceCheck<CitizenDetailViewController>(instructions->btnCon);
  ASSERT_TRUE(review) << driver().dumpControllers();
  EXPECT_EQ(presentedChain(driver()).back(), "CitizenDetailViewController");
  EXPECT_EQ(presentedChain(driver()).size(), 4u) << "the chip screen gave its place to the review";
  auto sent = harness.service().last("/owners/checkExist");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->parsedBody["identification"], kCardNumber);
  EXPECT_EQ(sent->parsedBody["identificationType"], "CITIZENCARD");
  // Two separate lookups meet here: the identity service knows this card, so the phone step was
  // skipped, while the owner check finds no owner for it, so the flag is false.
  EXPECT_FALSE(review->isUsernameExist) << "the service knows no owner with this card";
  // Asserted rather than expected, because the lines below index into the sections and would read
  // past the end of a shorter list.
  ASSERT_EQ(review->data.size(), 4u);
  EXPECT_EQ(review->data[1].size(), 11u);
  EXPECT_EQ(review->data[1][0], "NGUYEN VAN AN");
  EXPECT_EQ(review->data[2][3], "VIỆT NAM");
  auto seen = scrollThrough(*review, driver());
  // The bar between the texts keeps two neighbouring rows from forming a match together, and the
  // joined string doubles as the failure message.
  std::string all;
  for (const auto& text : seen.texts) all += text + "|";
  EXPECT_NE(all.find(displayUppercased("12 Harbour Street, Quận 1, TP Hồ Chí Minh")), std::string::npos) << all;
  // A card's zone is shown as three lines, unlike the passport's two, which the review keeps as a
  // single text.
  EXPECT_EQ(seen.zone, kCardZone[0] + "\n" + kCardZone[1] + "\n" + kCardZone[2]);
  EXPECT_EQ(seen.tableLines, 0) << "each row draws its own line, inside the margins";

  // The button may still be disabled when the review appears, and a tap on a disabled button does
  // nothing, so the test waits for it first.
  ASSERT_TRUE(harness.runUntil([&] { return review->btnCon.lock()->isEnabled(); }));
  EXPECT_EQ(review->btnCon.lock()->label->text(), localizedText("text.continue"));
  ASSERT_TRUE(tapButton(review->btnCon));
  auto next = waitFor<FaceLiveNessViewController>();
  ASSERT_TRUE(next) << driver().dumpControllers();
  ASSERT_TRUE(next->result);
  EXPECT_EQ(next->result->personal_number, kCardNumber);
}

TEST_F(ChipRoadTest, AnUnknownCardGoesToThePhoneStepAndAZoneWithoutTheNumberIsNotLookedUp) {
  auto scanner = toScanner(/*passport=*/false);
  ASSERT_TRUE(scanner);
  // The ICAO specimen card is read, but carries no 12-digit number to look up.
  auto specimen =
      parseMRZ({"I<UTOD231458907<<<<<<<<<<<<<<<", "7408122F1204159UTO<<<<<<<<<<<6", "ERIKSSON<<ANNA<MARIA<<<<<<<<<<"});
  ASSERT_TRUE(specimen.record);
  // The callback below carries only a success flag and no zone, so the scanner has to find the
  // zone in the shared object; it must be filled before the call.
  MrzObject::shared()->setRecord(*specimen.record);
  scanner->verikoMrzScannerViewDidFinnish(*scanner->mrzView, VERIKOResult<bool>::success(true));
  // A second on the clock gives a wrong transition or lookup time to happen; without it the two
  // checks below could pass too early.
  harness.advance(1);
  EXPECT_EQ(top<VEXAMrzScannerController>(), scanner) << "no number: nothing happens";
  for (const auto& call : backend->calls()) EXPECT_NE(call.name, "getIdentity");

  ASSERT_TRUE(showToCamera(kCardZone, [&] { return top<PhoneOTPController>() != nullptr; }))
      << driver().dumpControllers();
  EXPECT_EQ(presentedChain(driver()).back(), "PhoneOTPController");
  EXPECT_EQ(presentedChain(driver()).size(), 4u);
  // The value is an optional: false means looked up and not found, which differs from the empty
  // value of a lookup that has not answered.
  EXPECT_EQ(Navexv2::shared()->isExistCard(), false);
}

TEST_F(ChipRoadTest, APassportReadsItsOwnTextsAndNumberAndShowsItsNationalityByLanguage) {
  backend->placeChip(chipOf(true));
  // The card number is left empty and only the passport number is filled in, so the lookup cannot
  // succeed by the wrong kind of number.
  backend->addIdentity({"", kPassportNumber, "84912345678", "", "", ""});
  UserDefaults::standard().set(std::string("en_lang"), "lang");
  auto choice = toDocumentChoice();
  ASSERT_TRUE(choice);
  // The road is walked screen by screen instead of through toScanner, since the guides on the way
  // have passport texts and pictures of their own to check.
  ASSERT_TRUE(tapButton(choice->btn_passport_chip));
  auto guide = waitFor<AuthenticationTermViewController>();
  ASSERT_TRUE(guide);
  EXPECT_EQ(guide->lbl_step2.lock()->text(), localizedText("text.method.biometric.identity.scan.mrz.title.passport") +
                                                 " " + localizedText("text.register.chip.step.2"));
  // Each step's two texts, joined as they are, read as one sentence.
  EXPECT_EQ(guide->lbl_step1.lock()->text(), "MACHINE-READABLE ZONE: SCAN THE PHOTO PAGE OF YOUR PASSPORT");
  EXPECT_EQ(guide->lbl_step3.lock()->text(), "FACE CHECK: COMPARE YOUR FACE WITH THE PASSPORT");
  ASSERT_TRUE(tapButton(guide->btn_continue));
  auto scan = waitFor<ScanMRZ>();
  ASSERT_TRUE(scan);
  EXPECT_EQ(scan->lbl_guide_step1.lock()->text(), localizedText("text.method.register.identity.passport.guide.step1"));
  EXPECT_EQ(scan->img_document.lock()->image(), UIImage::named("mrz-passport"));
  ASSERT_TRUE(tapButton(scan->btnCon));
  auto scanner = waitFor<VEXAMrzScannerController>();
  ASSERT_TRUE(scanner);
  ASSERT_TRUE(showToCamera(kPassportZone, [&] { return top<NFCStep1ViewController>() != nullptr; }))
      << driver().dumpControllers();
  EXPECT_EQ(Navexv2::shared()->cardNumber(), kPassportNumber) << "passport_no, not card_no";
  auto instructions = top<NFCStep1ViewController>();
  ASSERT_TRUE(instructions);
  EXPECT_EQ(instructions->img_nfc.lock()->image(), UIImage::named("nfc-passport"));
  auto review = readChipAfterExistenceCheck<CitizenDetailViewController>(instructions->btnCon);
  ASSERT_TRUE(review) << driver().dumpControllers();
  EXPECT_EQ(harness.service().last("/owners/checkExist")->parsedBody["identificationType"], "PASSPORT");
  ASSERT_EQ(review->data.size(), 4u);
  EXPECT_EQ(review->data[1].size(), 5u);
  // Under the English setting the country is written VIETNAM, while the card test, which sets no
  // language, finds it written VIỆT NAM.
  EXPECT_EQ(review->data[1][2], "VIETNAM");
  // The zone's two lines of 44 characters are joined without a line break: 44 + 44 = 88.
  EXPECT_EQ(review->mrz, kPassportZone[0] + kPassportZone[1]) << "88 characters stay one text";
  // The band above the rows shows the photograph the chip gave.
  auto band = review->tableView.lock()->tableHeaderView();
  ASSERT_TRUE(band);
  ASSERT_EQ(band->subviews().size(), 1u);
  auto photo = std::dynamic_pointer_cast<UIImageView>(band->subviews()[0]);
  ASSERT_TRUE(photo && UITestDriver::isVisible(*photo));
  ASSERT_TRUE(photo->image()) << "the passport's photograph is shown";
  const auto& chipPhoto = chipOf(true).contents.faceImage;
  // Without bytes there would be no picture to compare with, and the next check dereferences the
  // image made from them.
  ASSERT_FALSE(chipPhoto.empty());
  // Both sides pass through the same decoding and PNG encoding, so the comparison does not depend
  // on the format the chip stores.
  EXPECT_EQ(photo->image()->pngData(), UIImage::fromData(Data(chipPhoto.begin(), chipPhoto.end()))->pngData());
}

TEST_F(ChipRoadTest, WithoutNFCTheCardTakesThePhotoRoadAndThePassportCannot) {
  NFCStandIn::shared()->setReadingAvailable(false);
  auto choice = toDocumentChoice();
  ASSERT_TRUE(choice);
  ASSERT_TRUE(tapButton(choice->btn_passport_chip));
  EXPECT_EQ(shownToastText(*choice), localizedText("result.device.not.support"));
  EXPECT_EQ(top<RegisterViewController>(), choice);

  ASSERT_TRUE(tapButton(choice->btn_cccd_chip));
  auto steps = waitFor<RegisterStepCRL>();
  ASSERT_TRUE(steps);
  auto registration = RegistrationHelper::shared();
  EXPECT_EQ(registration->navigationTitle(), localizedText("text.register.button.cccd.chip"));
  EXPECT_TRUE(driver().findShowing(localizedText("text.register.button.cccd.chip")));
  EXPECT_EQ(registration->rsspDocumentType(), RsspDocumentType::citizen);
  EXPECT_EQ(registration->ocrDocumentType(), OCRType::CITIZEN_CARD);
}

TEST_F(ChipRoadTest, TheDocumentChoiceTable) {
  auto choice = toDocumentChoice();
  ASSERT_TRUE(choice);
  struct Case {
    std::weak_ptr<ContinueButton> button;
    OCRType type;
    RsspDocumentType kind;
    const char* title;
  };
  const Case cases[] = {
      {choice->btn_cccd_nonchip, OCRType::CITIZEN_CARD_NON_CHIP, RsspDocumentType::citizen,
       "text.register.button.cccd.nonchip"},
      {choice->btn_passport_nonchip, OCRType::PASSPORT, RsspDocumentType::passport,
       "text.register.button.passport.nonchip"},
      {choice->btn_cmnd, OCRType::IDENTITY_CARD, RsspDocumentType::personal, "text.register.button.cmnd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    ASSERT_TRUE(tapButton(c.button));
    auto steps = waitFor<RegisterStepCRL>();
    ASSERT_TRUE(steps);
    auto registration = RegistrationHelper::shared();
    EXPECT_EQ(registration->ocrDocumentType(), c.type);
    EXPECT_EQ(registration->rsspDocumentType(), c.kind);
    EXPECT_EQ(registration->navigationTitle(), localizedText(c.title));
    EXPECT_EQ(registration->registerSelectedDocType(), VEXARegisterSelectedType::noneSelected);
    EXPECT_EQ(steps->nav_title.lock()->title(), localizedText(c.title)) << "the step introduction's title";
    // Every case starts from the document choice, so the step screen has to be left again. If it
    // stayed up, the next case's wait for a RegisterStepCRL would be met at once by the old
    // screen.
    ASSERT_TRUE(tapNavigationBack(driver(), *steps));
    ASSERT_EQ(waitFor<RegisterViewController>(), choice);
  }
  // After the chip screen turned to photographs, the chip card takes the photo road; the passport
  // still reads its chip.
  Navexv2::shared()->setIsCannotNFC(true);
  ASSERT_TRUE(tapButton(choice->btn_cccd_chip));
  ASSERT_TRUE(waitFor<RegisterStepCRL>());
  EXPECT_EQ(RegistrationHelper::shared()->ocrDocumentType(), OCRType::CITIZEN_CARD);
  ASSERT_TRUE(tapNavigationBack(driver(), *top<RegisterStepCRL>()));
  ASSERT_TRUE(waitFor<RegisterViewController>());
  ASSERT_TRUE(tapButton(choice->btn_passport_chip));
  EXPECT_TRUE(waitFor<AuthenticationTermViewController>());
}

}  // namespace
