#include "KORVANE_PELLIX/applock/SetupAuthenticator.h"
#include "KORVANE_PELLIX/applock/TouchConfirm.h"
#include "KORVANE_PELLIX/approval/QrExtension.h"
#include "KORVANE_PELLIX/approval/QrInfo.h"
#include "KORVANE_PELLIX/approval/QrScanInfomation.h"
#include "KORVANE_PELLIX/approval/TransactionsHelper.h"
#include "KORVANE_PELLIX/core/DateHelpers.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/image_result.h"
#include "KORVANE_PELLIX/ui/styled/CustomProgressBar.h"
#include "KORVANE_PELLIX/ui/styled/CustomTableView.h"
#include "KORVANE_PELLIX/ui/styled/DetailCells.h"
#include "platform/foundation/StandardStreams.h"
#include "platform/localauthentication/LAContext.h"
#include "platform/uikit/UITextView.h"
#include "platform/vendor/veriko/VerikoBackend.h"
#include "tests/KORVANE_PELLIX/approval/TransactionViewTestSupport.h"

#include <cmath>

namespace {

using standin::FaultAction;

/// The relying party's QR request and the screen a scan of it opens, presented from home as the
/// scanner presents it.
class QrRequestTest : public TransactionViewTest {
 protected:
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
    if (!settle(answers) || answers->count() == 0) return std::nullopt;
    return answers->first();
  }

  /// The QR request screen of a scan of `code`, shown as the scanner shows it.
  std::shared_ptr<QrScanInfomation> open(const std::string& code) {
    auto answer = scan(code);
    EXPECT_TRUE(answer && std::get<0>(*answer)) << harness.driver().dumpControllers();
    if (!answer || !std::get<0>(*answer)) return nullptr;
    auto screen = presentQrRequest(*home, std::get<1>(*answer), code);
    harness.driver().runUntilIdle();
    return screen;
  }

  std::string resultText(const QrScanInfomation& qr) {
    auto label = qr.lbl_result.lock();
    return label && shown(qr.lbl_result) ? label->text().value_or("") : "";
  }
  /// Waits for a QR call beyond `count` on `path` and then for the screen's answer.
  bool answered(const std::string& path, size_t count, const std::function<bool()>& done) {
    return waitForCall(path, count, done);
  }
  bool isUp(const std::shared_ptr<QrScanInfomation>& qr) { return qr->presentingViewController() != nullptr; }
};

// The decoding of a scan reply: every field by its type, the signature by the device key.
TEST_F(QrRequestTest, AScanReplyDecodesEveryFieldWhateverTheSigningGives) {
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
    JSON dict = reply;
    dict["authData"] = harness.service().makeChallenge(seed.deviceUUID);
    if (c.change) c.change(dict);
    QrInfo info(dict);
    EXPECT_EQ(info.error, 0);
    EXPECT_EQ(info.errorDescription, "Success");
    EXPECT_EQ(info.type, "AUTHENTICATE");
    EXPECT_EQ(info.authSignature.has_value(), c.signature);
    if (c.signature) {
      EXPECT_TRUE(harness.service().verifyDeviceSignature(seed.deviceUUID, *info.authSignature));
    }
    ASSERT_TRUE(info.expiredDt);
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
  EXPECT_FALSE(QrInfo(JSON::array()).expiredDt);
}

TEST_F(QrRequestTest, ConfirmingWithoutASignatureSendsNothing) {
  QrInfo unsigned_(JSON{{"error", 0}, {"errorDescription", "Success"}, {"responseID", "r"}});
  StandardStreams::Capture console(StandardStreams::Stream::output);
  auto answers = std::make_shared<Calls<bool, JSON>>();
  QrExtension::shared()->confirm(home, "code", "r", unsigned_, recorder(answers));
  ASSERT_TRUE(settle(answers));
  EXPECT_EQ(answers->count(), 0u);
  EXPECT_NE(console.stop().find("nul auth sign\n"), std::string::npos);
  EXPECT_EQ(sent("/qrCode/confirm"), 0u);
}

// The road as the scanner hands it over: the rows and caption, a tap, the stand-in's check of
// the signature, the code and the request's identifier, then the outcome and the home list.
TEST_F(QrRequestTest, ATapConfirmsTheScannedRequestAndHomeFetchesItsListAfterwards) {
  const std::string code = createQr();
  auto qr = open(code);
  ASSERT_TRUE(qr);
  auto scanBody = harness.service().last("/qrCode/scan")->parsedBody;
  EXPECT_EQ(scanBody.value("qrCodeUUID", ""), code);
  EXPECT_NE(scanBody.value("requestID", " ").front(), ' ') << "the bare request identifier";
  EXPECT_EQ(harness.service().pendingRequest(code)->owner, seed.username) << "the scan binds the owner";
  EXPECT_EQ(QrExtension::shared()->qrCodeString(), code);

  // Who asks and what: only texts give rows, upper-cased; an empty value keeps a hidden row.
  EXPECT_EQ(qr->lbl_scaIdent.lock()->attributedText()->string(),
            localizedText("prompt.requestinfo.submitted.from") + "Relying party portal");
  EXPECT_EQ(qr->lbl_messageCaption.lock()->text(), "Sign in to the portal");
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
  EXPECT_TRUE(qr->cellForRow(*table, IndexPath{1, 0})->isHidden());

  // "requireAuth" off: the tap only.
  EXPECT_TRUE(shown(qr->btn_confirm));
  EXPECT_FALSE(shown(qr->btn_biometric) || shown(qr->btn_identity) || shown(qr->btn_confirmPin));

  ASSERT_TRUE(tap("btn_confirm"));
  ASSERT_TRUE(answered("/qrCode/confirm", 0, [&] { return !resultText(*qr).empty(); }));
  EXPECT_EQ(harness.service().pendingRequest(code)->state, "CONFIRMED");
  auto body = harness.service().last("/qrCode/confirm")->parsedBody;
  EXPECT_EQ(body.value("requestID", ""), qr->requestID.value_or("-"));
  EXPECT_EQ(resultText(*qr), localizedText("prompt.requestinfo.confirmed"));
  EXPECT_FALSE(shown(qr->buttonsView));
  EXPECT_FALSE(qr->timer.isValid());

  const size_t lists = sent("/requests/list");
  harness.advance(2.0);
  ASSERT_TRUE(harness.runUntil([&] { return sent("/requests/list") > lists; }));
  EXPECT_FALSE(isUp(qr));
}

}  // namespace
