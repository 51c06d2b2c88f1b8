#include "KORVANE_PELLIX/applock/LockType.h"
#include "KORVANE_PELLIX/applock/PinSercurity.h"
#include "KORVANE_PELLIX/applock/SecurityNoneAPI.h"
#include "KORVANE_PELLIX/applock/SetupAuthenticator.h"
#include "KORVANE_PELLIX/applock/TouchConfirm.h"
#include "KORVANE_PELLIX/approval/QrExtension.h"
#include "KORVANE_PELLIX/approval/QrInfo.h"
#include "KORVANE_PELLIX/approval/QrScanInfomation.h"
#include "KORVANE_PELLIX/approval/TransactionsHelper.h"
#include "KORVANE_PELLIX/core/DateHelpers.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/image_result.h"
#include "KORVANE_PELLIX/ui/styled/CustomProgressBar.h"
#include "KORVANE_PELLIX/ui/styled/CustomTableView.h"
#include "KORVANE_PELLIX/ui/styled/DetailCells.h"
#include "platform/foundation/StandardStreams.h"
#include "platform/localauthentication/LAContext.h"
#include "platform/quartzcore/CAShapeLayer.h"
#include "platform/uikit/UITextView.h"
#include "platform/vendor/veriko/VerikoBackend.h"
#include "tests/KORVANE_PELLIX/applock/SignOffTestSupport.h"
#include "tests/KORVANE_PELLIX/approval/TransactionViewTestSupport.h"

#include <cmath>

namespace {

using standin::FaultAction;

/// The relying party's QR request and the screen a scan of it opens, presented from home as the
/// scanner presents it.
class QrRequestTest : public TransactionViewTest {
 protected:
  // The device flag is switched off after the common set-up, so a case starts with the plain
  // confirm button; cases about the other ways to confirm switch it on before they open a screen.
  void SetUp() override {
    TransactionViewTest::SetUp();
    requireAuth(false);
  }
  static void requireAuth(bool on) { SetupAuthenticator::shared()->setDeviceFlag(SetupAuthenticator::requireAuth, on); }

  std::string createQr(JSON details = defaultDetails(), double lifetime = 120) {
    standin::QrSpec spec;
    spec.lifetime = lifetime;
    spec.details = std::move(details);
    return harness.service().createQr(spec);
  }

  // Each object holds an odd member on purpose: a number among the message texts, an empty value
  // in "rpName", and the key "site", which is shown under its own name where the other two get
  // localized labels.
  static JSON defaultDetails() {
    return {{"scaIdentity", "Relying party portal"},
            {"messageCaption", "Sign in to the portal"},
            {"message", {{"amount", 5}, {"currency", "usd"}}},
            {"rpName", {{"COMPUTER NAME", "desk-7"}, {"BROWSER", ""}, {"site", "portal.example"}}}};
  }

  /// The scan of `code` from home, as the scanner sends it: its answer once it has come.
  std::optional<std::tuple<bool, QrInfo>> scan(const std::string& code) {
    auto answers = std::make_shared<Calls<bool, QrInfo>>();
    QrExtension::shared()->scan(home, code, recorder(answers));
    // A scan that does not settle and one that settles without an answer both give nothing, which
    // keeps them apart from an answer whose flag is false.
    if (!settle(answers) || answers->count() == 0) return std::nullopt;
    return answers->first();
  }

  /// The QR request screen of a scan of `code`, shown as the scanner shows it.
  std::shared_ptr<QrScanInfomation> open(const std::string& code) {
    auto answer = scan(code);
    // The expectation records the failure but does not leave the function, and a fatal assertion
    // cannot be used where a value is returned. Hence the second test, and the ASSERT_TRUE(qr) in
    // the cases.
    EXPECT_TRUE(answer && std::get<0>(*answer)) << harness.driver().dumpControllers();
    if (!answer || !std::get<0>(*answer)) return nullptr;
    auto screen = presentQrRequest(*home, std::get<1>(*answer), code);
    harness.driver().runUntilIdle();
    return screen;
  }

  // Empty while the label is gone or hidden, so the waits below take a text as the sign of an
  // outcome. An outcome with an empty text cannot be seen this way; wait on shown(lbl_result) for
  // that.
  std::string resultText(const QrScanInfomation& qr) {
    auto label = qr.lbl_result.lock();
    return label && shown(qr.lbl_result) ? label->text().value_or("") : "";
  }
  /// Waits for a QR call beyond `count` on `path` and then for the screen's answer.
  bool answered(const std::string& path, size_t count, const std::function<bool()>& done) {
    return waitForCall(path, count, done);
  }
  bool isUp(const std::shared_ptr<QrScanInfomation>& qr) { return qr->presentingViewController() != nullptr; }
  // Looks at the direct sublayers only and adds 1 for each shape layer, which is enough to tell a
  // drawn tick from a cross.
  static size_t shapeLayers(UIView& view) {
    size_t count = 0;
    for (auto& layer : view.layer()->sublayers()) count += std::dynamic_pointer_cast<CAShapeLayer>(layer) != nullptr;
    return count;
  }
};

// The decoding of a scan reply: every field by its type, the signature by the device key.
TEST_F(QrRequestTest, AScanReplyDecodesEveryFieldWhateverTheSigningGives) {
  // The empty "authData" is a placeholder: each pass puts a fresh challenge for the device there.
  // The expiry is written as UTC text 30 seconds ahead, hence the 30 in the table, while a missing
  // date, another format or a number falls back to 60.
  JSON reply{{"error", 0},
             {"errorDescription", "Success"},
             {"type", "AUTHENTICATE"},
             {"authData", JSON::object()},
             {"expiredDt", utcString(Date(Date().timeIntervalSinceReferenceDate() + 30), "yyyyMMddHHmmss")},
             {"notificationMessage", "n"},
             {"messageCaption", "c"},
             {"message", "{\"a\":\"b\"}"},
             {"scaIdentity", "s"},
             {"responseID", "r"},
             {"rpName", "{}"},
             {"logoURI", "http://127.0.0.1:1/logo.png"}};
  struct Case {
    const char* name;
    std::function<void(JSON&)> change;
    bool signature;
    std::optional<float> expiredDt;  // nothing: within a second of the text's
  };
  const Case cases[] = {
      {"whole", {}, true, 30},
      {"no authData", [](JSON& r) { r.erase("authData"); }, false, 30},
      {"authData not an object", [](JSON& r) { r["authData"] = "abc"; }, false, 30},
      // The key cannot sign a challenge that is no Base64: the rest still decodes.
      {"unsignable challenge", [](JSON& r) { r["authData"]["challenge"] = "%%%"; }, false, 30},
      {"expiredDt absent", [](JSON& r) { r.erase("expiredDt"); }, true, 60},
      {"expiredDt as day/month/year", [](JSON& r) { r["expiredDt"] = "27/12/2027"; }, true, 60},
      {"expiredDt a number", [](JSON& r) { r["expiredDt"] = 20271227000000; }, true, 60},
      {"expiredDt a year ahead",
       [](JSON& r) {
         r["expiredDt"] = utcString(Date(Date().timeIntervalSinceReferenceDate() + 365 * 86400.0), "yyyyMMddHHmmss");
       },
       true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy for each pass, so that one row's change does not reach the next. The challenge goes
    // in before the change because two rows remove or replace it and a third edits a member inside
    // it.
    JSON dict = reply;
    dict["authData"] = harness.service().makeChallenge(seed.deviceUUID);
    if (c.change) c.change(dict);
    // The constructor does the signing along with the decoding, so no further call is needed
    // before authSignature is read.
    QrInfo info(dict);
    EXPECT_EQ(info.error, 0);
    EXPECT_EQ(info.errorDescription, "Success");
    EXPECT_EQ(info.type, "AUTHENTICATE");
    EXPECT_EQ(info.authSignature.has_value(), c.signature);
    if (c.signature) {
      EXPECT_TRUE(harness.service().verifyDeviceSignature(seed.deviceUUID, *info.authSignature));
    }
    // Checked in each pass before the value is read: even a row without a usable date must yield
    // an expiry.
    ASSERT_TRUE(info.expiredDt);
    // A year is 365 * 86400 = 31,536,000 seconds. A float of that size moves in steps of 2, so the
    // far date gets a tolerance of 10 where the near ones get 1.
    if (c.expiredDt)
      EXPECT_NEAR(*info.expiredDt, *c.expiredDt, 1.0f);
    else
      EXPECT_NEAR(*info.expiredDt, 31.536e6f, 10.0f);
    EXPECT_EQ(info.notificationMessage, "n");
    EXPECT_EQ(info.messageCaption, "c");
    EXPECT_EQ(info.message, "{\"a\":\"b\"}");
    EXPECT_EQ(info.scaIdentity, "s");
    EXPECT_EQ(info.responseID, "r");
    EXPECT_EQ(info.rpName, "{}");
    EXPECT_FALSE(info.logoURI) << "an http address is not read";
  }

  // Types other than their own count as absent; an empty reply keeps only the 60 seconds.
  QrInfo odd(JSON{{"error", "0"}, {"errorDescription", 1}, {"message", JSON::object()}, {"rpName", 5}});
  EXPECT_FALSE(odd.error);
  EXPECT_FALSE(odd.errorDescription);
  EXPECT_FALSE(odd.message);
  EXPECT_FALSE(odd.rpName);
  QrInfo empty(JSON::object());
  EXPECT_EQ(empty.expiredDt, 60.0f);
  EXPECT_FALSE(empty.error || empty.authSignature || empty.responseID);
  // A reply that is no object differs from an empty object: it does not even get the 60 seconds.
  EXPECT_FALSE(QrInfo(JSON::array()).expiredDt);
}

TEST_F(QrRequestTest, ConfirmingWithoutASignatureSendsNothing) {
  // Without "authData" there is no challenge to sign, so authSignature stays empty.
  QrInfo unsigned_(JSON{{"error", 0}, {"errorDescription", "Success"}, {"responseID", "r"}});
  // The capture has to begin before confirm, which prints its line on standard output during the
  // call; stop() ends it and hands over the text.
  StandardStreams::Capture console(StandardStreams::Stream::output);
  auto answers = std::make_shared<Calls<bool, JSON>>();
  QrExtension::shared()->confirm(home, "code", "r", unsigned_, recorder(answers));
  ASSERT_TRUE(settle(answers));
  // The completion is not called at all, so a caller waiting for it gets neither a success nor a
  // failure.
  EXPECT_EQ(answers->count(), 0u);
  EXPECT_NE(console.stop().find("nul auth sign\n"), std::string::npos);
  EXPECT_EQ(sent("/qrCode/confirm"), 0u);

  // Signed, but without a current one-time code: nothing either, and no line.
  UserDefaults::standard().removeObject("otpEncrypted");
  QrInfo signed_(JSON{{"authData", harness.service().makeChallenge(seed.deviceUUID)}, {"responseID", "r"}});
  // Makes sure the signature is there, so that the missing one-time code is the one thing left to
  // hold the confirmation back.
  ASSERT_TRUE(signed_.authSignature);
  StandardStreams::Capture quiet(StandardStreams::Stream::output);
  auto none = std::make_shared<Calls<bool, JSON>>();
  QrExtension::shared()->confirm(home, "code", "r", signed_, recorder(none));
  ASSERT_TRUE(settle(none));
  EXPECT_EQ(none->count(), 0u);
  EXPECT_EQ(quiet.stop().find("nul auth sign"), std::string::npos);
  EXPECT_EQ(sent("/qrCode/confirm"), 0u);
}

// The road as the scanner hands it over: the rows and caption, a tap, the stand-in's check of
// the signature, the code and the request's identifier, then the outcome and the home list.
TEST_F(QrRequestTest, ATapConfirmsTheScannedRequestAndHomeFetchesItsListAfterwards) {
  // Real image bytes, served under one path. The logo is addressed by the https origin and the
  // background by the plain one, so the scheme is the only difference between them.
  auto png = *UIImage::named("refresh")->pngData();
  harness.service().addPage("/images/logo.png", 200, "image/png", std::string(png.begin(), png.end()));
  JSON details = defaultDetails();
  details["logoURI"] = harness.service().origin() + "/images/logo.png";
  details["bgImageURI"] = harness.service().plainOrigin() + "/images/logo.png";
  const std::string code = createQr(details);
  auto qr = open(code);
  ASSERT_TRUE(qr);
  // The images are read before the screen shows, by the capped reader: https only.
  EXPECT_TRUE(qr->reponseData->logoURI);
  EXPECT_FALSE(qr->reponseData->bgImageURI);
  EXPECT_FALSE(qr->reponseData->rpIconURI);
  // Looks at the calls that arrived, not just at the decoded fields: the plain address must not
  // have been requested in the first place.
  for (auto& entry : harness.service().requests("/images/logo.png")) EXPECT_NE(entry.profile, "plain");
  auto scanBody = harness.service().last("/qrCode/scan")->parsedBody;
  EXPECT_EQ(scanBody.value("qrCodeUUID", ""), code);
  // The default is itself a blank, so a body without the field fails here just like an identifier
  // with a leading blank.
  EXPECT_NE(scanBody.value("requestID", " ").front(), ' ') << "the bare request identifier";
  EXPECT_EQ(harness.service().pendingRequest(code)->owner, seed.username) << "the scan binds the owner";
  EXPECT_EQ(QrExtension::shared()->qrCodeString(), code);
  EXPECT_EQ(QrExtension::shared()->requestID(), scanBody.value("requestID", "-")) << "the reply's, kept";

  // Who asks and what: only texts give rows, upper-cased; an empty value keeps a hidden row.
  EXPECT_EQ(qr->lbl_scaIdent.lock()->attributedText()->string(),
            localizedText("prompt.requestinfo.submitted.from") + "Relying party portal");
  EXPECT_EQ(qr->lbl_messageCaption.lock()->text(), "Sign in to the portal");
  // Of the two members of "message", only "currency" holds a text; "amount" is the number 5 and is
  // left out.
  EXPECT_EQ(qr->messageTitle, std::vector<std::string>{"currency"}) << "a number gives no row here";
  EXPECT_EQ(qr->rpTitle, (std::vector<std::string>{localizedText("label.rpname.computer"),
                                                   localizedText("label.rpname.browser"), "site"}));
  auto table = qr->rpTable.lock();
  ASSERT_TRUE(table && !table->isHidden());
  EXPECT_EQ(qr->heightForHeader(*table, 0), 35);
  auto cell = std::dynamic_pointer_cast<LabelDualCell2>(qr->cellForRow(*table, IndexPath{0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->rightLabel.lock()->text(), "DESK-7");
  EXPECT_FALSE(cell->isUserInteractionEnabled());
  // Row 1 is the browser, whose value is empty. The row keeps its index and is only hidden, so
  // titles and index paths stay in step.
  EXPECT_TRUE(qr->cellForRow(*table, IndexPath{1, 0})->isHidden());

  // "requireAuth" off: the tap only.
  EXPECT_TRUE(shown(qr->btn_confirm));
  EXPECT_FALSE(shown(qr->btn_biometric) || shown(qr->btn_identity) || shown(qr->btn_confirmPin));

  ASSERT_TRUE(tap("btn_confirm"));
  ASSERT_TRUE(answered("/qrCode/confirm", 0, [&] { return !resultText(*qr).empty(); }));
  EXPECT_EQ(harness.service().pendingRequest(code)->state, "CONFIRMED");
  auto body = harness.service().last("/qrCode/confirm")->parsedBody;
  // The two sides have different defaults, "" and "-", so an identifier missing on both does not
  // count as a match.
  EXPECT_EQ(body.value("requestID", ""), qr->requestID.value_or("-"));
  EXPECT_EQ(resultText(*qr), localizedText("prompt.requestinfo.confirmed"));
  expectOutcomeCentred(qr->image_view_result, qr->lbl_result);
  EXPECT_EQ(shapeLayers(*qr->image_view_result.lock()), 1u) << "the tick";
  EXPECT_FALSE(shown(qr->buttonsView));
  // The countdown must end with the answer; a timer left running could still reach its time-out on
  // a confirmed request.
  EXPECT_FALSE(qr->timer.isValid());

  // Counted before the 2 seconds pass, since closing the screen is what makes home fetch its list
  // again.
  const size_t lists = sent("/requests/list");
  harness.advance(2.0);
  ASSERT_TRUE(harness.runUntil([&] { return sent("/requests/list") > lists; }));
  EXPECT_FALSE(isUp(qr));
}

TEST_F(QrRequestTest, TextsThatAreNoObjectsShowInTheLabelsAndAbsentOnesShowNothing) {
  // The second text is valid JSON but an array, not an object, so it is shown as it stands and
  // gives no rows.
  auto qr = open(createQr({{"message", "Sign in to the portal"}, {"rpName", "[\"desk-7\"]"}}));
  ASSERT_TRUE(qr);
  auto message = qr->lbl_message.lock();
  EXPECT_TRUE(shown(qr->lbl_message));
  EXPECT_EQ(message->text(), "Sign in to the portal");
  EXPECT_EQ(message->padding().top, 10);
  EXPECT_EQ(message->padding().bottom, 10);
  EXPECT_EQ(qr->lbl_performedAt.lock()->text(), localizedText("label.requestinfo.sign.at"));
  EXPECT_EQ(qr->lbl_rpname.lock()->text(), "[\"desk-7\"]");
  EXPECT_FALSE(shown(qr->rpTable) || shown(qr->messageTable));
  EXPECT_FALSE(shown(qr->lbl_scaIdent)) << "no scaIdentity";
  EXPECT_EQ(qr->lbl_messageCaption.lock()->text().value_or(""), "");
  // Closed by hand so that home is free to present the next request.
  qr->closeScreen();

  qr = open(createQr(JSON::object()));
  ASSERT_TRUE(qr);
  EXPECT_FALSE(shown(qr->rpTable) || shown(qr->messageTable) || shown(qr->lbl_message) || shown(qr->lbl_rpname));
  EXPECT_TRUE(qr->rpTitle.empty() && qr->messageTitle.empty());
}

TEST_F(QrRequestTest, WithRequireAuthTheOwnerConfirmsByBiometricsOrTheFaceCheck) {
  requireAuth(true);
  // Enrolment, the stored flag and the identity are all set before open, because the buttons are
  // checked as soon as the screen is up. The identity carries the owner's own number; the PIN case
  // adds none and expects no face button.
  auto device = LocalAuthenticationStandIn::shared()->state();
  device.biometryEnrolled = true;
  LocalAuthenticationStandIn::shared()->setState(device);
  UserDefaults::standard().set(true, Navexv2::shared()->uuidDevice + "-" + Navexv2::shared()->supportKey);
  VerikoBackend::shared()->addIdentity({seed.identification, "", "", "", "", "subject-q"});

  // Biometrics: the sign-off screen over the QR screen, then the confirmation.
  const std::string first = createQr();
  auto qr = open(first);
  ASSERT_TRUE(qr);
  EXPECT_FALSE(shown(qr->btn_confirm)) << "the tap is not offered";
  EXPECT_FALSE(shown(qr->btn_confirmPin)) << "nor the PIN, where another way is there";
  EXPECT_TRUE(shown(qr->btn_biometric));
  EXPECT_TRUE(shown(qr->btn_identity));
  // Queued before the tap, so that the evaluation started by the button finds its answer waiting.
  LocalAuthenticationStandIn::shared()->enqueue({});
  ASSERT_TRUE(tap("btn_biometric"));
  ASSERT_TRUE(answered("/qrCode/confirm", 0, [&] { return !resultText(*qr).empty(); }));
  EXPECT_EQ(LocalAuthenticationStandIn::shared()->evaluations().size(), 1u);
  EXPECT_EQ(logLinesWith("TouchConfirm-securityString() Security type is qrConfirm"), 1u);
  EXPECT_EQ(state(first), "CONFIRMED");
  // Lets the outcome screen close, so that home can present the second request.
  harness.advance(2.0);

  // The face check: a match confirms; a failure leaves the screen as it was. The person's face
  // session takes its time on the clock.
  auto faceCheckUntil = [&](const std::function<bool()>& done) {
    EXPECT_TRUE(tap("btn_identity"));
    for (int step = 0; step < 40 && !done(); ++step) {
      harness.advance(0.5);
      harness.runUntil(done, 0.05);
      harness.driver().runUntilIdle();
    }
    return done();
  };
  const std::string second = createQr();
  qr = open(second);
  ASSERT_TRUE(qr);
  ASSERT_TRUE(faceCheckUntil([&] { return !resultText(*qr).empty(); })) << harness.driver().dumpControllers();
  EXPECT_EQ(state(second), "CONFIRMED");
  // The match only releases the ordinary confirmation; its evidence does not travel in the body.
  EXPECT_FALSE(harness.service().last("/qrCode/confirm")->parsedBody.contains("identityEvidence"));
  harness.advance(2.0);

  const std::string third = createQr();
  qr = open(third);
  ASSERT_TRUE(qr);
  VerikoBackend::shared()->setFaceOutcome({.error = VERIKOError::FACE_MATCHING_FAIL});
  // The refusal is awaited through its log line because the screen itself shows no change to wait
  // for.
  const size_t refusals = logLinesWith("The face does not match the document.");
  ASSERT_TRUE(faceCheckUntil([&] { return logLinesWith("The face does not match the document.") > refusals; }));
  harness.advance(1.0);
  harness.driver().runUntilIdle();
  // The two calls are those of the first two requests, one by biometrics and one by the face
  // check. The second on the clock before this gives a wrongly sent third one time to arrive.
  EXPECT_EQ(sent("/qrCode/confirm"), 2u);
  EXPECT_TRUE(isUp(qr));
  EXPECT_TRUE(resultText(*qr).empty());
  EXPECT_EQ(state(third), "PENDING");
}

TEST_F(QrRequestTest, WithRequireAuthAndNeitherBiometricsNorTheFaceCheckThePinConfirms) {
  requireAuth(true);
  // No identity is added and no biometry enrolled, which takes away both other buttons and leaves
  // the PIN.
  auto device = LocalAuthenticationStandIn::shared()->state();
  device.biometryEnrolled = false;
  LocalAuthenticationStandIn::shared()->setState(device);
  const std::string id = createQr();
  auto qr = open(id);
  ASSERT_TRUE(qr);
  EXPECT_FALSE(shown(qr->btn_confirm));
  EXPECT_FALSE(shown(qr->btn_biometric));
  EXPECT_FALSE(shown(qr->btn_identity));
  ASSERT_TRUE(shown(qr->btn_confirmPin)) << "the only way left";
  ASSERT_TRUE(tap("btn_confirmPin"));
  harness.driver().runUntilIdle();
  ASSERT_TRUE(std::dynamic_pointer_cast<SecurityNoneAPI>(qr->presentedViewController()))
      << harness.driver().dumpControllers();
  enterDigits(harness, seed.pin);
  ASSERT_TRUE(answered("/qrCode/confirm", 0, [&] { return !resultText(*qr).empty(); }));
  EXPECT_EQ(state(id), "CONFIRMED");
  // Entering the PIN must resume the confirmation once, not send it both from the PIN screen and
  // from the request screen.
  EXPECT_EQ(sent("/qrCode/confirm"), 1u);
}

TEST_F(QrRequestTest, CancelRefusesTheRequestAndApproveLaterSendsNothing) {
  const std::string code = createQr();
  auto qr = open(code);
  ASSERT_TRUE(qr);
  ASSERT_TRUE(tap("btn_cancel"));
  ASSERT_TRUE(answered("/qrCode/cancel", 0, [&] { return !resultText(*qr).empty(); }));
  EXPECT_EQ(state(code), "CANCELLED");
  // The refusal carries the same identifier as the scan reply, so the service can tell which
  // request it ends.
  EXPECT_EQ(harness.service().last("/qrCode/cancel")->parsedBody.value("requestID", ""), qr->requestID.value_or("-"));
  EXPECT_EQ(resultText(*qr), localizedText("prompt.requestinfo.canceled"));
  // The cross (two strokes), not the tick (one).
  harness.advance(0.2);
  EXPECT_EQ(shapeLayers(*qr->image_view_result.lock()), 2u);
  harness.advance(2.0);
  harness.driver().runUntilIdle();
  EXPECT_FALSE(isUp(qr));

  const std::string later = createQr();
  qr = open(later);
  ASSERT_TRUE(qr);
  // Both answer paths are added up, so a confirmation or a refusal sent by "approve later" would
  // show in the one sum.
  const size_t calls = harness.service().requests("/qrCode/confirm").size() + sent("/qrCode/cancel");
  ASSERT_TRUE(tap("btn_approveLater"));
  harness.driver().runUntilIdle();
  EXPECT_FALSE(isUp(qr));
  EXPECT_FALSE(qr->timer.isValid());
  EXPECT_EQ(sent("/qrCode/confirm") + sent("/qrCode/cancel"), calls);
  EXPECT_EQ(state(later), "PENDING") << "left unanswered";

  // From a screen other than home, approve later refreshes no list.
  auto other = UIViewController::make<UIViewController>();
  presentOverFullScreen(*home, other);
  harness.driver().runUntilIdle();
  // Scan and presentation are done apart here, because open would present from home and the case
  // needs `other` as the presenting screen.
  auto answer = scan(createQr());
  ASSERT_TRUE(answer);
  qr = presentQrRequest(*other, std::get<1>(*answer), QrExtension::shared()->qrCodeString());
  harness.driver().runUntilIdle();
  const size_t lists = sent("/requests/list");
  ASSERT_TRUE(tap("btn_approveLater"));
  harness.driver().runUntilIdle();
  // Time for a list call that must not come; without it the unchanged count would prove little.
  harness.advance(1.0);
  harness.driver().runUntilIdle();
  EXPECT_FALSE(isUp(qr));
  EXPECT_EQ(sent("/requests/list"), lists);
}

TEST_F(QrRequestTest, TheCountdownTimesOutOnTheFirstTickAboveTheWholeTime) {
  struct Case {
    const char* name;
    std::optional<double> ahead;
    int timeoutTick;
  };
  // An expiry this many seconds ahead of the clock's next whole second, or none.
  const Case cases[] = {{"no expiredDt: 60 s", std::nullopt, 62}, {"30 s", 30, 31}, {"already past", -30, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.ahead) {
      // The text carries whole seconds, so the expiry is built from the next full one. At 100.4
      // the ceiling is 101 and the expiry 131, which leaves 30.6 seconds: tick 30 is still below
      // that and tick 31 is the first above.
      const double at = std::ceil(Date().timeIntervalSinceReferenceDate()) + *c.ahead;
      fault("/qrCode/scan", FaultAction::setField("expiredDt", utcString(Date(at), "yyyyMMddHHmmss")));
    } else {
      fault("/qrCode/scan", FaultAction::removeField("expiredDt"));
    }
    auto qr = open(createQr());
    ASSERT_TRUE(qr);
    int tick = 0;
    // The limit of 70 lies above the latest expected tick, 62, so a countdown that does not end
    // fails in the comparison and does not hang. A tick is counted after its work has run, which
    // makes `tick` include the second that timed out.
    while (tick < 70 && resultText(*qr).empty()) {
      harness.advance(1.0);
      harness.driver().runUntilIdle();
      ++tick;
    }
    EXPECT_EQ(tick, c.timeoutTick);
    EXPECT_EQ(resultText(*qr), localizedText("prompt.requestinfo.timeout"));
    EXPECT_FALSE(shown(qr->buttonsView));
    // A time-out closes the screen like an answer does, and home fetches its list again although
    // nothing was sent for this request.
    const size_t lists = sent("/requests/list");
    harness.advance(2.0);
    ASSERT_TRUE(harness.runUntil([&] { return sent("/requests/list") > lists; }));
    EXPECT_FALSE(isUp(qr));
  }
  EXPECT_EQ(sent("/qrCode/confirm") + sent("/qrCode/cancel"), 0u) << "the service is not told";
}

TEST_F(QrRequestTest, ConfirmRepliesAreHandledByTheirCode) {
  struct Case {
    const char* name;
    std::optional<FaultAction> fault;
    size_t calls;
    std::string outcome;
    std::string state;
    bool otherSignature = false;
  };
  const Case cases[] = {
      // The stand-in checks the signature itself: one over another challenge is refused.
      {"another challenge's signature", std::nullopt, 1, "The signature does not verify", "PENDING", true},
      // The session is renewed by the gate "qrConfirm" and the same confirmation goes again.
      {"3209", FaultAction::reply(3209, "Token expired"), 2, localizedText("prompt.requestinfo.confirmed"),
       "CONFIRMED"},
      {"no error", FaultAction::httpStatus(200, R"({"errorDescription":"Not today"})"), 1, "Not today", "PENDING"},
      {"no error nor description", FaultAction::httpStatus(200, "{}"), 1, "", "PENDING"},
      {"another code", FaultAction::reply(3904, "Wrong code"), 1, "Wrong code", "PENDING"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string code = createQr();
    auto qr = open(code);
    ASSERT_TRUE(qr);
    if (c.fault) fault("/qrCode/confirm", *c.fault);
    // Replaces the signature after the scan and before the tap. The new one is made by the same
    // device over a fresh challenge, so only its tie to this request is wrong. The QrInfo is built
    // just for its signing.
    if (c.otherSignature)
      qr->reponseData->authSignature =
          QrInfo(JSON{{"authData", harness.service().makeChallenge(seed.deviceUUID)}}).authSignature;
    const size_t before = sent("/qrCode/confirm");
    ASSERT_TRUE(tap("btn_confirm"));
    // Waits for the label to be shown and not for a text, since the "{}" reply shows an outcome
    // with an empty one.
    ASSERT_TRUE(harness.runUntil([&] {
      harness.driver().runUntilIdle();
      return sent("/qrCode/confirm") >= before + c.calls && shown(qr->lbl_result);
    })) << harness.driver().dumpControllers();
    // The wait is met by at least the expected calls; this exact count catches one too many.
    EXPECT_EQ(sent("/qrCode/confirm"), before + c.calls);
    EXPECT_EQ(resultText(*qr), c.outcome);
    EXPECT_EQ(state(code), c.state);
    harness.advance(2.0);
    harness.driver().runUntilIdle();
  }
}

// A refused session on an answer: the gate of "qrConfirm" or "qrCancel" renews it, and the same
// answer goes again, sent by the gate's retry or resumed by the lock screen's table.
TEST_F(QrRequestTest, ASessionCodeOnAnAnswerRenewsAndSendsTheSameAnswerAgain) {
  struct Case {
    const char* answer;
    const char* lock;
    int code;
    const char* state;
  };
  // "LOGIN": no lock and a refresh token that ran out, so the login screen opens.
  const Case cases[] = {{"btn_confirm", "NOLOCK", 3209, "CONFIRMED"},
                        {"btn_cancel", "NOLOCK", 3208, "CANCELLED"},
                        {"btn_confirm", "PIN", 3209, "CONFIRMED"},
                        {"btn_cancel", "PIN", 3000, "CANCELLED"},
                        {"btn_confirm", "LOGIN", 3210, "CONFIRMED"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.answer) + " " + c.lock);
    // One side is made a std::string because the fields are plain character pointers, and
    // comparing those directly would compare addresses.
    const bool login = c.lock == std::string("LOGIN");
    // "LOGIN" is a name of this table only: what is stored for it is "NOLOCK", and the expired
    // refresh token set further down makes the difference.
    UserDefaults::standard().set(std::string(login ? "NOLOCK" : c.lock), checkLockedKey);
    const std::string path = c.answer == std::string("btn_confirm") ? "/qrCode/confirm" : "/qrCode/cancel";
    const std::string code = createQr();
    auto qr = open(code);
    ASSERT_TRUE(qr);
    fault(path, FaultAction::reply(c.code, "Token expired"));
    const size_t before = sent(path);
    // A minute in the past, and set only once the request screen is open, so that the scan still
    // runs with the session as it was.
    if (login) LoginHelper::shared()->saveRefreshTokenExpiry(-60);
    ASSERT_TRUE(tap(c.answer));
    if (c.lock == std::string("PIN")) {
      ASSERT_TRUE(harness.runUntil([&] {
        harness.driver().runUntilIdle();
        return std::dynamic_pointer_cast<PinSercurity>(qr->presentedViewController()) != nullptr;
      })) << harness.driver().dumpControllers();
      // The type tells the lock screen which answer to resume after the PIN; a wrong one would
      // confirm what the owner refused, or the reverse.
      EXPECT_EQ(std::dynamic_pointer_cast<PinSercurity>(qr->presentedViewController())->typeSercurity,
                path == "/qrCode/confirm" ? "qrConfirm" : "qrCancel");
      for (char digit : seed.pin) ASSERT_TRUE(tap(std::string("btn_") + digit));
    }
    if (login) {
      ASSERT_TRUE(harness.runUntil([&] {
        harness.driver().runUntilIdle();
        return std::dynamic_pointer_cast<userLoginViewController>(qr->presentedViewController()) != nullptr;
      })) << harness.driver().dumpControllers();
      EXPECT_EQ(std::dynamic_pointer_cast<userLoginViewController>(qr->presentedViewController())->loginFrom,
                "qrConfirm");
      // The field is tapped first because typing goes to whatever has the focus.
      ASSERT_TRUE(tap("password"));
      ASSERT_TRUE(harness.driver().type(AppHarness::ownerPassword));
      ASSERT_TRUE(tap("btn_login"));
    }
    ASSERT_TRUE(harness.runUntil([&] {
      harness.driver().runUntilIdle();
      return shown(qr->lbl_result);
    })) << harness.driver().dumpControllers();
    // The refused call and its repetition. One call would mean that the answer was lost in the
    // renewal, three that it was resumed twice.
    EXPECT_EQ(sent(path), before + 2);
    EXPECT_EQ(state(code), c.state);
    harness.advance(2.0);
    harness.driver().runUntilIdle();
  }
}

// The stand-in as the relying party refuses a code it does not know, one that expired and one
// already answered: the scanner closes and the service's text shows on the screen below.
TEST_F(QrRequestTest, ARefusedCodeClosesTheScannerWithTheServicesText) {
  // Settled before the scan but with its full 120 seconds, so after the 6 seconds below it is
  // refused as answered and not as expired. The row created with a lifetime of 5 is the one that
  // runs out.
  const std::string settled = createQr();
  harness.service().settleRequest(settled, "CANCELLED");
  struct Case {
    const char* name;
    std::string code;
    int error;
  };
  const Case cases[] = {
      {"unknown", "no-such-code", 3901}, {"expired", createQr(defaultDetails(), 5), 3902}, {"settled", settled, 3905}};
  harness.advance(6.0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A plain controller takes the scanner's place. Each pass needs a new one, because the refused
    // scan closes it.
    auto scanner = UIViewController::make<UIViewController>();
    presentOverFullScreen(*home, scanner);
    harness.driver().runUntilIdle();
    auto answers = std::make_shared<Calls<bool, QrInfo>>();
    QrExtension::shared()->scan(scanner, c.code, recorder(answers));
    ASSERT_TRUE(settle(answers));
    ASSERT_EQ(answers->count(), 1u);
    EXPECT_FALSE(std::get<0>(answers->first()));
    EXPECT_FALSE(std::get<1>(answers->first()).responseID);
    // The refusal carries no date, so the decoded info falls back to 60; the value does not mean
    // that a request is open.
    EXPECT_EQ(std::get<1>(answers->first()).expiredDt, 60.0f);
    // The expected toast text is read from the reply as it was sent, so the case does not depend
    // on the service's wording.
    const JSON reply = JSON::parse(harness.service().last("/qrCode/scan")->reply);
    EXPECT_EQ(reply.value("error", 0), c.error);
    EXPECT_FALSE(scanner->presentingViewController());
    EXPECT_EQ(toastText(home), reply.value("errorDescription", "-"));
    harness.advance(5.0);  // the toast goes
  }
}

// The QR road trusts the platform's store, as the pinned clients do not.
TEST_F(QrRequestTest, TheScanAcceptsAnotherTrustedAuthorityThatThePinnedClientsRefuse) {
  // Both authorities are trusted by the device, so the platform's own check passes for either. The
  // refusal of the pinned client below therefore comes from its pins and not from the store.
  harness.env().updateDevice([&](DeviceFacts& device) {
    device.systemTrustAnchors = {harness.service().rootCertificateDER(), harness.service().otherCACertificateDER()};
  });
  harness.driver().runUntilIdle();
  harness.service().setTLSProfile(standin::TLSProfile::otherCA);
  auto answer = scan(createQr());
  ASSERT_TRUE(answer);
  EXPECT_TRUE(std::get<0>(*answer));
  // Shows that the scan really went over the other authority's certificate and did not reuse the
  // usual profile.
  EXPECT_EQ(harness.service().last("/qrCode/scan")->profile, "otherCA");

  // The same server and the same trusted store, yet the call ends in the transport, before any
  // service reply could be read.
  auto pinned = harness.sendAndWait("/requests/list", serviceBody({}, RequestIDForm::leadingBlank),
                                    ServiceAuth::accessToken(SecurityToken::shared()->accessToken));
  EXPECT_EQ(pinned.kind, ServiceOutcome::Kind::transportFailed);
  harness.service().setTLSProfile(standin::TLSProfile::good);
}

}  // namespace
