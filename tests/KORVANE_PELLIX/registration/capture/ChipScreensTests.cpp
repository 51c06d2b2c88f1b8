/*
 * Checks the screens around the chip road singly, in states that are hard to reach by walking:
 * consent and terms, the terms page, scanner errors, the typed zone, the chip screen and the
 * cutout drawing. ManualEntryTest adds the way to the typed zone and its row editors, and
 * ChipScreenTest presents the chip screen right after setting the Navexv2 state it starts from.
 * Delays, countdowns and late answers run on the harness clock, which the tests move forward by
 * hand. IdentityUpdate, MrzObject and Navexv2 are shared, so what one loop case leaves there is
 * still present in the next.
 */
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/RsspAPI.h"
#include "KORVANE_PELLIX/registration/capture/AgreementTexts.h"
#include "KORVANE_PELLIX/registration/capture/AuthenticationTermViewController.h"
#include "KORVANE_PELLIX/registration/capture/NFCStep1ViewController.h"
#include "KORVANE_PELLIX/registration/capture/NFCStep2ViewController.h"
#include "KORVANE_PELLIX/registration/capture/QKCutoutView.h"
#include "KORVANE_PELLIX/registration/capture/RegisterStepCRL.h"
#include "KORVANE_PELLIX/registration/capture/TermsWeb.h"
#include "KORVANE_PELLIX/registration/entry/CitizenDetailViewController.h"
#include "KORVANE_PELLIX/registration/entry/MRZEditableController.h"
#include "KORVANE_PELLIX/registration/entry/PhoneOTPController.h"
#include "KORVANE_PELLIX/registration/entry/VEXAInputMRZInfoController.h"
#include "KORVANE_PELLIX/registration/service/IdentityCreate.h"
#include "KORVANE_PELLIX/registration/service/IdentityUpdate.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/StatusButtons.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/quartzcore/CAShapeLayer.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIToolbar.h"
#include "platform/vendor/veriko/VerikoConfiguration.h"
#include "platform/webkit/WKWebView.h"
#include "service/OwnerLedger.h"
#include "tests/KORVANE_PELLIX/registration/capture/ChipRoadTestSupport.h"
#include "tests/KORVANE_PELLIX/support/ToastText.h"

namespace {

using standin::FaultAction;

// Gives the link at the first occurrence of the shown text, or an empty string when the text is
// absent or carries no link there. Comparing the result with a non-empty link therefore checks
// both at once.
std::string linkAt(const NSAttributedString& text, const std::string& shown) {
  auto at = text.string().find(shown);
  if (at == std::string::npos) return "";
  // Attribute positions count UTF-16 units while the search gives a byte offset, so the text in
  // front is counted again. A single "ệ" before the match takes three bytes but one unit, which
  // would already shift the position by two.
  auto link = text.attribute(NSAttributedStringKeys::link, utf16Count(text.string().substr(0, at)));
  return link.has_value() ? std::any_cast<std::string>(link) : "";
}

TEST_F(ChipRoadTest, ALongConsentWaitsForItsEndAndRefusingTheTermsClosesBoth) {
  auto english =
      *stringsTableFromData(*dataContentsOfFile(Bundle::main().bundlePath() / "vi.lproj" / "Language.strings"));
  // Copies the whole Vietnamese table and changes one text in it, because the override puts a
  // complete table in place; with the one key alone the other texts would have no entry.
  std::map<std::string, std::string> table(english.begin(), english.end());
  std::string longText;
  for (int i = 0; i < 60; ++i) longText += "Dữ liệu của bạn được bảo vệ theo pháp luật. ";
  table["text.method.biometric.authen.consent.polycy3"] = longText;
  ASSERT_TRUE(BundleOverrides::replaceStringsTable("vi", "Language", table));

  driver().tap(start->btn_createAcc.lock());
  auto consent = waitFor<ConsentViewController>();
  ASSERT_TRUE(consent);
  auto text = consent->termTextView.lock();
  auto agree = consent->btn_agree.lock();
  EXPECT_FALSE(agree->isEnabled()) << "the end of the text is far below";
  // Content height less visible height is the offset of the very end. Stopping 60 points before it
  // leaves the button disabled; the 25 points scrolled next leave 35, which is inside the 40-point
  // margin.
  driver().scroll(text, {0, text->contentSize().height - text->bounds().size.height - 60});
  EXPECT_FALSE(agree->isEnabled()) << "60 points short";
  driver().scroll(text, {0, 25});
  EXPECT_TRUE(agree->isEnabled()) << "within 40 points of the end";
  driver().scroll(text, {0, -2000});
  EXPECT_TRUE(agree->isEnabled()) << "never disabled again";
  ASSERT_TRUE(tapButton(consent->btn_agree));

  auto terms = waitFor<TermViewController>();
  ASSERT_TRUE(terms);
  EXPECT_TRUE(terms->btn_agree.lock()->isEnabled()) << "a text that fits enables agree at once";
  ASSERT_TRUE(tapButton(terms->btn_dontAgree));
  ASSERT_TRUE(harness.runUntil([&] { return !start->presentedViewController(); }));
  EXPECT_EQ(top<NewMainController>(), start);
}

TEST_F(ChipRoadTest, TheTermsLinkTheContactListsPagesElseTheServicesByLanguage) {
  auto base = RsspAPI::loadAWSV4Info()->mainURL;
  // Built before the contact lists are removed below, so this text still takes its terms link from
  // the list.
  auto withList = termsAttributedText();
  const std::string listed = RsspAPI::loadCAInfomation()->term;
  EXPECT_EQ(linkAt(withList, displayUppercased(listed)), displayUppercased(listed));

  ASSERT_TRUE(BundleOverrides::removeResource("en-ContactInfomation.plist"));
  ASSERT_TRUE(BundleOverrides::removeResource("vi-ContactInfomation.plist"));
  // The optional is the stored language. The empty case removes the setting altogether, and the
  // links are then expected under /vi/, the same as for Vietnamese.
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {"en_lang", "/en/"}, {"vi_lang", "/vi/"}, {std::nullopt, "/vi/"}};
  for (const auto& [language, path] : cases) {
    SCOPED_TRACE(path);
    if (language)
      UserDefaults::standard().set(*language, "lang");
    else
      UserDefaults::standard().removeObject("lang");
    auto text = termsAttributedText();
    for (const auto& page : {"terms", "privacy"}) {
      const auto shown = displayUppercased(base + path + page);
      EXPECT_NE(text.string().find(shown + " "), std::string::npos) << text.string();
      EXPECT_EQ(linkAt(text, shown), shown) << "linked in capitals";
    }
    EXPECT_EQ(linkAt(text, displayUppercased(base)), displayUppercased(base));
  }
  EXPECT_EQ(linkAttributedText("").string(), " ");
  EXPECT_FALSE(linkAttributedText("").attribute(NSAttributedStringKeys::link, 0).has_value());
}

TEST_F(ChipRoadTest, TheTermsPageFallsBackToTheConfiguredLinkAndShowsTheSpinnerWhileItLoads) {
  // The term is present but empty, which differs from a missing list: the terms page falls back to
  // the configured link, while the terms text does not.
  const std::string plist =
      R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>company</key><string>K</string>)"
      R"(<key>term</key><string></string></dict></plist>)";
  ASSERT_TRUE(BundleOverrides::replaceResource("vi-ContactInfomation.plist", Data(plist.begin(), plist.end())));
  const auto link = RsspAPI::loadAWSV4Info()->termLink;
  EXPECT_EQ(TermsWeb::termsAddress(), link) << "an empty term falls back to the configuration's";
  EXPECT_EQ(termsAttributedText().string().find(displayUppercased(link)), std::string::npos)
      << "while the terms screen shows the empty piece";
  // The page has to be scripted before the screen asks for it. Its answer takes one second on the
  // clock, which leaves time to see the spinner before the page is there.
  WebKitStandIn::shared()->scriptPage(link,
                                      {"<title>Terms</title><p>The demo's terms.</p>", 200, 1.0, std::nullopt, false});
  auto page = UIViewController::make<TermsWeb>();
  presentOverFullScreen(*start, page);
  ASSERT_TRUE(waitFor<TermsWeb>());
  ASSERT_EQ(WebKitStandIn::shared()->loads().size(), 1u);
  EXPECT_EQ(WebKitStandIn::shared()->loads()[0].url, link);
  EXPECT_EQ(page->navItem.lock()->title(), localizedText("prompt.terms.of.service"));
  EXPECT_TRUE(page->view()->viewWithTag(kSpinnerOverlayTag)) << "the spinner while the page comes";
  harness.advance(1.0);
  harness.runUntil([&] { return !page->webView.lock()->isLoading(); });
  driver().runUntilIdle();
  EXPECT_FALSE(page->view()->viewWithTag(kSpinnerOverlayTag));
  EXPECT_EQ(page->webView.lock()->pageText(), "The demo's terms.");
}

TEST_F(ChipRoadTest, TheScannerShowsScanErrorsScansAgainAndStaysWithoutAnAnswer) {
  auto scanner = toScanner(/*passport=*/false);
  ASSERT_TRUE(scanner);
  // Pictures without a zone never end the scan.
  CameraStandIn::shared()->playFrames({CameraFrame::blank(400, 200)}, 0.25, 8);
  // Eight pictures 0.25 s apart take 2 s, so after 2.5 s all of them have been shown and the hint
  // has had its two seconds as well.
  harness.advance(2.5);
  EXPECT_TRUE(scanner->mrzView->isScanning());
  EXPECT_EQ(scanner->y_helperStack.lock()->constant(), 180) << "the hint slid in 2 s after load";

  struct Case {
    std::vector<std::string> zone;
    std::string text;
    double wait;
  };
  // The second line of a card's zone opens with the six digits of the birth date, and the
  // character at index 6 is their check digit. Turning 1 into 2 and anything else into 1 makes
  // sure that the digit really changes.
  auto badCheck = kCardZone;
  badCheck[1][6] = badCheck[1][6] == '1' ? '2' : '1';  // the birth date no longer matches its check digit
  // The first case holds a passport before a scanner opened for a card: a sound zone of the wrong
  // kind. The second is the right kind of zone with a digit that does not add up.
  const Case cases[] = {{kPassportZone, localizedText("text.method.biometric.identity.scan.mrz.invaliddoc"), 0},
                        {badCheck, localizedText("MRZ_CHECK_DIGIT_INVALID"), VERIKOScanMRZView::checkDigitPatience}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_NE(c.text, "MRZ_CHECK_DIGIT_INVALID") << "the added text";
    ASSERT_TRUE(showToCamera(c.zone, [&] { return driver().topAlert() != nullptr; })) << driver().dumpControllers();
    harness.advance(0.5);  // the alert has come up
    auto alert = driver().topAlert();
    EXPECT_EQ(alert->message(), c.text);
    EXPECT_NE(logFileContents().find(c.text), std::string::npos) << "logged";
    EXPECT_FALSE(scanner->mrzView->isScanning());
    ASSERT_TRUE(driver().tapAlertAction(alert->actions()[0]->title().value_or("")));
    harness.advance(0.5);
    EXPECT_TRUE(scanner->mrzView->isScanning()) << "scans again";
  }

  backend->injectError("getIdentity", VERIKOError::NETWORK_ERROR);
  // A stopped scan means that the zone was accepted. The wait after it lets the lookup go out,
  // since staying on the scanner proves nothing about a lookup that was not made.
  ASSERT_TRUE(showToCamera(kCardZone, [&] { return !scanner->mrzView->isScanning(); }));
  harness.runUntil([&] { return !backend->calls().empty() && backend->calls().back().name == "getIdentity"; });
  harness.advance(1);
  EXPECT_EQ(top<VEXAMrzScannerController>(), scanner) << "a lookup without an answer keeps the scanner";

  ASSERT_TRUE(tapNavigationBack(driver(), *scanner));
  EXPECT_TRUE(waitFor<ScanMRZ>());
}

class ManualEntryTest : public ChipRoadTest {
 protected:
  // Returns null when the road ends before the scanner or the entry screen does not appear, so
  // callers assert the result. The link can only be tapped after the helper delay, hence the extra
  // second on the clock.
  std::shared_ptr<VEXAInputMRZInfoController> toManualEntry(bool passport) {
    auto scanner = toScanner(passport);
    if (!scanner) return nullptr;
    harness.advance(VEXAMrzScannerController::helperDelay + 1);  // the link slides into view
    driver().tap(scanner->btn_clickhere.lock());
    return waitFor<VEXAInputMRZInfoController>();
  }
  /// Opens the row's editor, gives it `value` (typed, or picked on the wheel) and saves.
  void edit(VEXAInputMRZInfoController& entry, const std::weak_ptr<VexaMRZButton>& row, const std::string& value,
            std::optional<Date> picked = std::nullopt) {
    driver().tap(row.lock());
    auto editor = waitFor<MRZEditableController>();
    ASSERT_TRUE(editor);
    auto field = editor->txt_input.lock();
    driver().tap(field);
    // When a date is given, the text argument is not used. The wheel is the field's input view,
    // and the first item of the toolbar above it is what takes the wheel's date over into the
    // field.
    if (picked) {
      auto wheel = std::dynamic_pointer_cast<UIDatePicker>(field->inputView());
      ASSERT_TRUE(wheel);
      ASSERT_TRUE(driver().pickDate(wheel, *picked));
      auto bar = std::dynamic_pointer_cast<UIToolbar>(field->inputAccessoryView());
      ASSERT_TRUE(bar);
      bar->items()[0]->sendAction();
    } else {
      // Clears what an earlier edit left, so that the typed text replaces it instead of extending
      // it. Typing an empty value therefore saves an empty row.
      field->setText("");
      driver().type(value);
    }
    ASSERT_TRUE(tapButton(editor->saveButton));
    // Comparing the addresses shows that saving leads back to the same entry screen, with the rows
    // filled so far, and not to a new one.
    ASSERT_EQ(waitFor<VEXAInputMRZInfoController>().get(), &entry);
  }
  static Date day(int year, int month, int dayOfMonth) {
    DateComponents parts;
    parts.year = year;
    parts.month = month;
    parts.day = dayOfMonth;
    // Noon keeps the calendar day the same when the moment is read in a time zone a few hours
    // away; midnight could slip to the day before.
    parts.hour = 12;
    return *Calendar::current().date(parts);
  }
};

TEST_F(ManualEntryTest, TheTypedZoneGivesTheFrameworkNineCharactersAndTheLookupAllOfThem) {
  backend->addIdentity({kCardNumber, "", "84912345678", "", "", ""});
  auto entry = toManualEntry(/*passport=*/false);
  ASSERT_TRUE(entry);
  auto proceed = entry->btn_continue.lock();
  EXPECT_FALSE(proceed->isEnabled()) << "three empty rows";
  edit(*entry, entry->btn_cardno, kCardNumber);
  edit(*entry, entry->btn_dob, "", day(1990, 1, 15));
  EXPECT_EQ(entry->btn_dob.lock()->rightLabel->text(), "15-01-1990");
  EXPECT_FALSE(proceed->isEnabled()) << "one row still empty";
  edit(*entry, entry->btn_doe, "", day(2030, 1, 15));
  EXPECT_TRUE(proceed->isEnabled());
  edit(*entry, entry->btn_doe, "");
  EXPECT_FALSE(proceed->isEnabled()) << "an empty value saved";
  edit(*entry, entry->btn_doe, "15-01-2030");

  ASSERT_TRUE(tapButton(entry->btn_continue));
  auto instructions = waitFor<NFCStep1ViewController>();
  ASSERT_TRUE(instructions) << driver().dumpControllers();
  // Twelve characters less the first three leave nine, the length of the zone's document number
  // field. Navexv2 keeps all twelve, because the identity is looked up by the full number.
  EXPECT_EQ(MrzObject::shared()->documentNumber(), std::string(kCardNumber).substr(3));
  // Entered as 15-01-1990 and kept in the zone's order of year, month and day: 900115.
  EXPECT_EQ(MrzObject::shared()->birthDate(), "900115");
  EXPECT_EQ(Navexv2::shared()->cardNumber(), kCardNumber);
  EXPECT_TRUE(VerifyStep::shared()->step1());
  for (const auto& screen : presentedChain(driver()))
    EXPECT_TRUE(screen != "VEXAInputMRZInfoController" && screen != "VEXAMrzScannerController" && screen != "ScanMRZ")
        << screen;
  auto review = readChipAfterExistenceCheck<CitizenDetailViewController>(instructions->btnCon);
  EXPECT_TRUE(review) << "the typed zone opens the chip";
}

TEST_F(ManualEntryTest, AShortPassportNumberGoesWholeAndAWrongBirthDateIsRefusedByTheChip) {
  backend->placeChip(chipOf(true));
  backend->addIdentity({"", kPassportNumber, "84912345678", "", "", ""});
  auto entry = toManualEntry(/*passport=*/true);
  ASSERT_TRUE(entry);
  edit(*entry, entry->btn_cardno, kPassportNumber);
  // The chip's access key is derived from the document number, the birth date and the expiry date,
  // so a single wrong date is enough for the chip to refuse the read.
  edit(*entry, entry->btn_dob, "16-01-1990");
  edit(*entry, entry->btn_doe, "15-01-2030");
  ASSERT_TRUE(tapButton(entry->btn_continue));
  auto instructions = waitFor<NFCStep1ViewController>();
  ASSERT_TRUE(instructions);
  EXPECT_EQ(MrzObject::shared()->documentNumber(), kPassportNumber) << "eight characters, whole";
  ASSERT_TRUE(tapButton(instructions->btnCon));
  auto chip = waitFor<NFCStep2ViewController>();
  ASSERT_TRUE(chip);
  auto reload = chip->reloadButton.lock();
  ASSERT_TRUE(harness.runUntil([&] { return reload->isEnabled(); })) << "back to idle after the refusal";
  EXPECT_EQ(reload->label->text(), localizedText("text.button.retry"));
  EXPECT_EQ(top<NFCStep2ViewController>(), chip);
  // Looks for the read's own call among the backend's calls, so that the idle screen above cannot
  // be mistaken for one that never tried the chip.
  bool refused = false;
  for (const auto& call : backend->calls()) refused = refused || call.name == "startNfcV2";
  EXPECT_TRUE(refused);
}

TEST(MRZEditorTest, TheWheelWritesTheZonesDateFormInEveryLocale) {
  // Dates formatted for ar_EG can come out in Arabic-Indic digits, which a machine-readable zone
  // cannot hold, so the written form must not follow the device's locale.
  for (const char* locale : {"en_US", "ar_EG", "vi_VN"}) {
    SCOPED_TRACE(locale);
    auto device = AppHarness::defaultDevice();
    device.localeIdentifier = locale;
    AppHarness harness(AppHarness::Options{device, /*startService=*/false});
    auto editor = UIViewController::make<MRZEditableController>();
    editor->mrzInputType = VexaMRZEditableType::dob;
    harness.show(editor);
    auto field = editor->txt_input.lock();
    auto wheel = std::dynamic_pointer_cast<UIDatePicker>(field->inputView());
    ASSERT_TRUE(wheel);
    DateComponents parts;
    parts.year = 1990;
    // The first of February tells the mistakes apart: swapped day and month would give 02-01-1990,
    // and missing zeros 1-2-1990.
    parts.month = 2;
    parts.day = 1;
    parts.hour = 12;
    wheel->setDate(*Calendar::current().date(parts));
    editor->applyPickedDate();
    EXPECT_EQ(field->text(), "01-02-1990");
    MrzObject::shared()->setData("C1234567", field->text(), "01-02-2030");
    EXPECT_EQ(MrzObject::shared()->birthDate(), "900201") << "the chip's key can be made";
    EXPECT_FALSE(UIViewController::make<MRZEditableController>()->mrzInputType != VexaMRZEditableType::cardno);
  }
}

/// The chip screen presented straight over a host, for the states a road does not reach easily.
class ChipScreenTest : public ChipRoadTest {
 protected:
  // The lookup state and the number go into Navexv2 before the screen is made, so that it finds
  // them when it loads. An empty state stands for a lookup without an answer yet, false for a new
  // identity and true for a known one.
  std::shared_ptr<NFCStep2ViewController> presentChipScreen(std::optional<bool> known,
                                                            const std::string& number = kCardNumber) {
    Navexv2::shared()->setIsExistCard(known);
    Navexv2::shared()->setCardNumber(number);
    auto chip = UIViewController::make<NFCStep2ViewController>();
    presentOverFullScreen(*start, chip);
    return waitFor<NFCStep2ViewController>();
  }
  // Prepares what a chip read for a known identity needs: a subject created at the backend and
  // kept in IdentityUpdate, and zone data in MrzObject. Call it before presenting the chip screen.
  void knownSubject() {
    auto subject = backend->createSubject("84912345678", "");
    IdentityUpdate::shared()->setSubjectCreate(subject.value());
    MrzObject::shared()->setData("090001234", "15-01-1990", "15-01-2030");
  }
};

TEST_F(ChipScreenTest, ARetryDuringAReadLocksForTenTicksAndTheEleventhEndsIt) {
  auto chip = presentChipScreen(std::nullopt);
  ASSERT_TRUE(chip);
  auto reload = chip->reloadButton.lock();
  EXPECT_TRUE(reload->isEnabled()) << "nothing reads while the lookup is unknown";
  // Clearing the availability puts the screen in the state of a read under way. The tap is then
  // answered with a toast and starts the countdown instead of a second read.
  Navexv2::shared()->setIsAvailabelNFC(false);
  ASSERT_TRUE(driver().tap(reload));
  EXPECT_EQ(shownToastText(*chip), localizedText("register.navex.v2.nfc.notAvailable"));
  EXPECT_TRUE(chip->isRunningCounter);
  EXPECT_FALSE(reload->progressBar->isHidden());
  EXPECT_TRUE(reload->imgResend->isHidden());
  // The label shows 10 less the ticks passed: 9 after the first and 0 after the tenth. At 0 the
  // button is still locked, and one more tick is needed to free it.
  for (int tick = 1; tick <= 10; ++tick) {
    harness.advance(1.0);
    EXPECT_EQ(reload->numberDelay->text(), std::to_string(10 - tick));
    EXPECT_TRUE(chip->isRunningCounter);
  }
  // The availability is back, so the countdown is the one thing left that can hold this tap off.
  Navexv2::shared()->setIsAvailabelNFC(true);
  chip->retryReading();
  EXPECT_TRUE(chip->isRunningCounter) << "a tap during the lock only toasts";
  harness.advance(1.0);
  EXPECT_FALSE(chip->isRunningCounter) << "the eleventh tick ends it";
  // The counter is back at its starting value, so the next lock runs its full length again.
  EXPECT_EQ(chip->counter, 10);
  EXPECT_FALSE(reload->imgResend->isHidden());
  EXPECT_TRUE(reload->numberDelay->isHidden());
}

TEST_F(ChipScreenTest, TheExistenceReplyDecidesWhatTheReviewIsToldAndNoAnswerHandsOnTrue) {
  harness.service().ownerLedger().seedOwner(
      {"registered.owner", "Owner-Passw0rd", "", "", false,
       JSON{{"identification", "079090009999"}, {"identificationType", "CITIZENCARD"}}});
  // Through the service: each case starts from the value it must change.
  struct Case {
    const char* name;
    std::string number;
    std::optional<FaultAction> fault;
    bool expected;
  };
  // The last case asks about the registered owner on purpose: the service would answer true for
  // that number, so a false can only come from the removed member.
  const Case cases[] = {
      {"a registered owner", "079090009999", std::nullopt, true},
      {"nobody", kCardNumber, std::nullopt, false},
      {"no exist member", "079090009999", FaultAction::removeField("exist"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fault) fault("/owners/checkExist", *c.fault);
    auto chip = presentChipScreen(std::nullopt, c.number);
    ASSERT_TRUE(chip);
    EXPECT_TRUE(harness.runUntil([&] {
      return chip->isExistCardInRSSP == c.expected && IdentityUpdate::shared()->rsspCCCDIsExist() == c.expected;
    }));
    EXPECT_EQ(IdentityUpdate::shared()->rsspCCCDIsExist(), c.expected);
    EXPECT_EQ(harness.service().last("/owners/checkExist")->parsedBody["identification"], c.number);
    // The host can present one screen at a time, so the chip screen must be gone before the next
    // case presents its own.
    start->dismiss(false);
    ASSERT_TRUE(harness.runUntil([&] { return !start->presentedViewController(); }));
  }

  // The reply's decoding, as a table: what changes nothing leaves the value it found.
  auto chip = presentChipScreen(std::nullopt);
  ASSERT_TRUE(chip);
  // Lets the screen's own question be answered first; a reply arriving later would overwrite what
  // the table below sets.
  harness.runUntil([&] { return !chip->isExistCardInRSSP; });
  // An empty second value means that the flag keeps what it had. The rows build on each other: the
  // true of the first survives the error row, then a text in place of a boolean turns it false. It
  // is set to true again so that the missing member can be seen to turn it false as well.
  const std::pair<std::optional<std::string>, std::optional<bool>> bodies[] = {
      {R"({"error": 0, "exist": true})", true},
      {R"({"error": 3001, "exist": false})", std::nullopt},
      {R"({"exist": "yes"})", false},
      {R"({"error": 0, "exist": true})", true},
      {R"({"error": 0})", false},
      {"not JSON", std::nullopt},
      {"[true]", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& [body, expected] : bodies) {
    SCOPED_TRACE(body.value_or("no body"));
    const bool before = chip->isExistCardInRSSP;
    chip->handleCheckExistReply(body ? std::optional<Data>(Data(body->begin(), body->end())) : std::nullopt);
    driver().runUntilIdle();
    EXPECT_EQ(chip->isExistCardInRSSP, expected.value_or(before));
  }
}

// The chip read and the service's existence answer race; whichever comes first, the review is
// told the service's own answer.
TEST_F(ChipScreenTest, TheReviewWaitsForTheChipAndTheExistenceAnswerInEitherOrder) {
  harness.service().ownerLedger().seedOwner(
      {"registered.owner", "Owner-Passw0rd", "", "", false,
       JSON{{"identification", "079090009999"}, {"identificationType", "CITIZENCARD"}}});
  struct Case {
    const char* name;
    bool chipFirst;
    std::string number;
    bool registered;
  };
  const Case cases[] = {
      {"the answer first, a new card", false, kCardNumber, false},
      {"the answer first, a registered card", false, "079090009999", true},
      {"the chip first, a new card", true, kCardNumber, false},
      {"the chip first, a registered card", true, "079090009999", true},
  };
  // Once is enough: the subject and the zone data stay in the shared objects, and the four cases
  // read with the same ones.
  knownSubject();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set against the answer to come, so its arrival shows.
    IdentityUpdate::shared()->setRsspCCCDIsExist(!c.registered);
    // Each order is forced by keeping the later side back: either the service's answer is held
    // until it is released, or the chip's reply is put a second away on the clock.
    if (c.chipFirst)
      fault("/owners/checkExist", FaultAction::hold());
    else
      backend->setLatency(1.0);  // the chip takes a second on the clock
    auto chip = presentChipScreen(true, c.number);
    ASSERT_TRUE(chip);
    if (c.chipFirst) {
      // Under load the question may still be on its way: a release before it is held frees nothing.
      ASSERT_TRUE(harness.runUntil([&] { return harness.service().heldCount("/owners/checkExist") > 0; }));
      // The chip answers without latency in these cases, so two seconds let it finish and the
      // service's answer is the one thing still missing.
      harness.advance(2);
      driver().runUntilIdle();
      EXPECT_EQ(start->presentedViewController(), chip) << "no review before the service answers";
      harness.service().releaseHeld();
    } else {
      ASSERT_TRUE(harness.runUntil([&] { return IdentityUpdate::shared()->rsspCCCDIsExist() == c.registered; }));
      driver().runUntilIdle();
      EXPECT_EQ(start->presentedViewController(), chip) << "no review before the chip answers";
      // The cases that follow need a chip without delay. Moving the clock on afterwards completes
      // the read that is still waiting for its second.
      backend->setLatency(0);
      harness.advance(1.0);
    }
    std::shared_ptr<CitizenDetailViewController> reviewed;
    // The cast result is kept from inside the condition, so the review checked below is the very
    // one that ended the wait.
    ASSERT_TRUE(harness.runUntil([&] {
      return (reviewed = std::dynamic_pointer_cast<CitizenDetailViewController>(start->presentedViewController())) !=
             nullptr;
    })) << driver().dumpControllers();
    EXPECT_EQ(reviewed->isUsernameExist, c.registered) << "the service's own answer";
    // A registered card is told so on the review.
    if (c.registered) {
      ASSERT_TRUE(harness.runUntil([&] { return driver().topAlert() != nullptr; }));
      EXPECT_EQ(driver().topAlert()->message(), localizedText("text.sendcapture.checkexist.notifi"));
      harness.advance(0.5);  // it comes in animated
      ASSERT_TRUE(driver().tapAlertAction(localizedText("text.register.prompt.sendcapture.ok")));
      harness.advance(0.5);  // the alert's dismissal
      ASSERT_TRUE(harness.runUntil([&] { return !driver().topAlert(); })) << driver().dumpControllers();
    } else {
      // The queue is run empty first, so that an alert still on its way would be seen.
      driver().runUntilIdle();
      EXPECT_FALSE(driver().topAlert());
    }
    start->dismiss(false);
    ASSERT_TRUE(harness.runUntil([&] { return !start->presentedViewController(); }));
  }
}

TEST_F(ChipScreenTest, LeavingTheChipRoadAsksAndResetsAndANewIdentityWithoutASubjectStaysIdle) {
  // A false lookup makes this a new identity, and no subject was prepared for it, so the read
  // gives up with the logged message and the retry button has to be usable again.
  auto chip = presentChipScreen(false);
  ASSERT_TRUE(chip);
  auto reload = chip->reloadButton.lock();
  EXPECT_TRUE(reload->isEnabled()) << "no subject: back to idle, not busy for good";
  EXPECT_NE(logFileContents().find(" scannfc failed: phoneSubject is empty"), std::string::npos);
  EXPECT_FALSE(chip->btn_changeMethod.lock()->isHidden()) << "a card can turn to photographs";

  ASSERT_TRUE(tapNavigationBack(driver(), *chip));
  ASSERT_TRUE(harness.runUntil([&] { return driver().topAlert() != nullptr; }));
  harness.advance(0.5);
  EXPECT_TRUE(driver().tapAlertAction(localizedText("text.alert.controller.cancel")))
      << driver().topAlert()->actions()[1]->title().value_or("");
  harness.advance(0.5);
  EXPECT_EQ(top<NFCStep2ViewController>(), chip)
      << "cancel keeps everything\n"
      << driver().dumpControllers() << (driver().topAlert() ? driver().topAlert()->message().value_or("?") : "none");
  EXPECT_EQ(Navexv2::shared()->cardNumber(), kCardNumber);
  ASSERT_TRUE(tapNavigationBack(driver(), *chip));
  ASSERT_TRUE(harness.runUntil([&] { return driver().topAlert() != nullptr; }));
  harness.advance(0.5);
  driver().tapAlertAction(localizedText("text.alert.controller.ok"));
  harness.advance(0.5);
  ASSERT_TRUE(harness.runUntil([&] { return !start->presentedViewController(); }));
  // Cancelling left the number in place; confirming clears both the number and the lookup state,
  // so the next document does not start with the old ones.
  EXPECT_EQ(Navexv2::shared()->cardNumber(), "");
  EXPECT_EQ(Navexv2::shared()->isExistCard(), std::nullopt);

  // The screen has been dismissed, but the local pointer keeps it alive. The session callbacks are
  // called on it directly, and their log lines are what is checked.
  auto session = NFCTagReaderSession::make(1, std::weak_ptr<NFCTagReaderSessionDelegate>(chip));
  chip->tagReaderSessionDidBecomeActive(*session);
  chip->tagReaderSessionDidDetect(*session, {NFCTag{NFCTag::Kind::iso7816, "04A1B2"}});
  chip->tagReaderSessionDidInvalidateWithError(*session, NSError::make(NFCErrorDomain, 200, "Session cancelled"));
  const auto log = logFileContents();
  EXPECT_NE(log.find("NFCTag DidBecomeActive: " + session->description()), std::string::npos);
  EXPECT_NE(log.find("NFCTAG " + session->description() + " \n didDetect: ["), std::string::npos);
  EXPECT_NE(log.find("NFCTag " + session->description() + " \n didInvalidateWithError: Session cancelled"),
            std::string::npos);
}

TEST(QKCutoutViewTest, TheWindowKeepsTheDocumentsProportionsCentred) {
  AppHarness harness(AppHarness::Options{AppHarness::defaultDevice(), /*startService=*/false});
  struct Case {
    CGSize size;
    bool passport;
    CGRect expected;
  };
  // A card on 400 x 800 gets the width less 20 on each side, 360, and a height of 360 / 1.58 =
  // 227.8; centred, that starts at y = 400 - 113.9 = 286.1. A passport swaps the two sides. On a
  // view wider than tall, a card's height is 400 less 50 above and below, 300, and its width 300 x
  // 1.58 = 474, starting at x = 400 - 237 = 163.
  const Case cases[] = {
      {{400, 800}, false, {20, 400 - 360 / 1.58 / 2, 360, 360 / 1.58}},
      {{400, 800}, true, {200 - 360 / 1.58 / 2, 220, 360 / 1.58, 360}},
      {{800, 400}, false, {400 - 300 * 1.58 / 2, 50, 300 * 1.58, 300}},
      {{800, 400}, true, {250, 200 - 300 * 1.58 / 2, 300, 300 * 1.58}},
  };
  for (const auto& c : cases) {
    auto view = UIView::make<QKCutoutView>(CGRect{0, 0, c.size.width, c.size.height});
    EXPECT_TRUE(view->isPassport) << "a passport until told";
    EXPECT_FALSE(view->cutoutRect);
    view->isPassport = c.passport;
    // Called directly, so that the window and the mask exist at once without waiting for a display
    // pass; until then the window is empty, as checked above.
    view->draw(view->bounds());
    ASSERT_TRUE(view->cutoutRect);
    EXPECT_NEAR(view->cutoutRect->origin.x, c.expected.origin.x, 1e-9);
    EXPECT_NEAR(view->cutoutRect->origin.y, c.expected.origin.y, 1e-9);
    EXPECT_NEAR(view->cutoutRect->size.width, c.expected.size.width, 1e-9);
    EXPECT_NEAR(view->cutoutRect->size.height, c.expected.size.height, 1e-9);
    auto mask = std::dynamic_pointer_cast<CAShapeLayer>(view->layer()->mask());
    ASSERT_TRUE(mask);
    // Under the even-odd rule an area enclosed twice is not filled, which is how a window inside a
    // larger shape becomes a hole.
    EXPECT_EQ(mask->fillRule(), CGPathFillRule::evenOdd);
    ASSERT_EQ(view->layer()->sublayers().size(), 1u) << "drawn again, one frame";
    // A view can be drawn many times, so a second pass must replace the frame; if it added one,
    // sublayers would pile up with every redraw.
    view->draw(view->bounds());
    EXPECT_EQ(view->layer()->sublayers().size(), 1u);
  }
}

}  // namespace
