/*
 * Drives the certificate detail screen through the UI harness and checks the rows it builds from
 * the parse reply. A screen is opened either from the credential's own detail screen or straight
 * over the caller; both ways wait until the parse request has gone out and the spinner is removed.
 * The stack is then flattened into plain lines, so that order, texts and separators can be
 * compared as strings. Where a test needs a particular reply, it sets a fault on the parse path
 * before it presents the screen.
 */
#include "KORVANE_PELLIX/credentials/screens/CertDetailViewController.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/StackViews.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITestDriver.h"
#include "tests/KORVANE_PELLIX/credentials/ManagementTestSupport.h"

#include <algorithm>

namespace {

using standin::FaultAction;

class CertDetailTest : public ManagementTest {
 protected:
  /// The details of credential `id` as the detail screen opens them, once the parse answered.
  std::shared_ptr<CertDetailViewController> open(int64_t credentialID) {
    // The detail screen is also stored in the fixture, so it stays alive after this helper
    // returns.
    auto detailScreen = detailShown = detail(credentialID);
    detailScreen->openMoreDetails();
    harness.driver().runUntilIdle();
    auto shown = std::dynamic_pointer_cast<CertDetailViewController>(detailScreen->presentedViewController());
    EXPECT_TRUE(shown);
    // An ASSERT cannot be used in a function that returns a value, so a null result goes back to
    // the caller, which has to check it before use.
    if (!shown) return shown;
    // Both conditions are needed: before the request goes out there may be no spinner yet, and its
    // absence alone would look like a finished load.
    waitUntil([&] { return sent("/utilities/x509/parse") > 0 && !shown->view()->viewWithTag(kSpinnerOverlayTag); });
    harness.driver().layout();
    return shown;
  }
  /// The details of `input` presented straight over the caller, as the SIM list presents them.
  std::shared_ptr<CertDetailViewController> present(JSON input) {
    auto shown = UIViewController::make<CertDetailViewController>();
    shown->inputString = std::move(input);
    shown->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
    // The request count runs on through the whole test, so a later screen is awaited against the
    // count taken before it was presented. Comparing with zero would be true at once from the
    // second screen on.
    const size_t before = sent("/utilities/x509/parse");
    screen->present(shown, /*animated=*/false);
    harness.driver().runUntilIdle();
    waitUntil(
        [&] { return sent("/utilities/x509/parse") > before && !shown->view()->viewWithTag(kSpinnerOverlayTag); });
    harness.driver().layout();
    return shown;
  }
  /// The texts of the stack from top to bottom: a header's text, "label: value" for a row, "-" for
  /// a separator line.
  static std::vector<std::string> rows(const CertDetailViewController& shown) {
    std::vector<std::string> out;
    for (const auto& view : shown.stackView->arrangedSubviews()) {
      if (view->tag() == kStackSeparatorTag) {
        out.push_back("-");
      } else if (std::dynamic_pointer_cast<UILabelPadding_Main>(view)) {
        out.push_back("# " + UITestDriver::textOf(*view).value_or(""));
      } else {
        // The parts of a row are joined with ": ", so "Version" and "3" become "Version: 3", and a
        // row with an empty value still ends in ": ". A view that is neither separator, header nor
        // stack gives an empty line instead of being dropped, which keeps positions true to the
        // screen.
        std::string line;
        auto row = std::dynamic_pointer_cast<UIStackView>(view);
        for (const auto& part : row ? row->arrangedSubviews() : std::vector<std::shared_ptr<UIView>>{})
          line += (line.empty() ? "" : ": ") + UITestDriver::textOf(*part).value_or("");
        out.push_back(line);
      }
    }
    return out;
  }
  // Lines are compared whole, so looking for "label: " finds just a row whose value is empty, not
  // any row with that label.
  static bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  /// No separator line directly above or below a header.
  static void expectNoSeparatorTouchesAHeader(const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
      // A match at position 0 is a prefix test. The first and last lines have a neighbour on one
      // side only, hence the bounds checks before each look.
      if (lines[i].rfind("# ", 0) != 0) continue;
      if (i > 0) {
        EXPECT_NE(lines[i - 1], "-") << "above " << lines[i];
      }
      if (i + 1 < lines.size()) {
        EXPECT_NE(lines[i + 1], "-") << "below " << lines[i];
      }
    }
  }
  static std::string text(const char* key) { return localizedText(key); }
};

// Uses the parse reply for a seeded credential, without a fault, so the expected rows follow from
// the seed and the certificate made for it. The header list is compared in full: a section that is
// added, lost or moved fails here. Its last entry is a header whose text is a single space.
TEST_F(CertDetailTest, TheCredentialsCertificateShowsItsSectionsInOrder) {
  standin::CredentialSeed spec;
  spec.subject = {{"CN", "Credential Owner"}, {"OU", "Signing"}, {"OU", "Remote"}, {"UID", "CMND:0123"}};
  spec.email = "owner@example.vn";
  const int64_t id = credential(spec);
  auto shown = open(id);
  ASSERT_TRUE(shown);
  EXPECT_FALSE(shown->scrollView.lock()->isHidden());
  const auto lines = rows(*shown);
  std::vector<std::string> headers;
  for (const auto& line : lines)
    if (line.rfind("# ", 0) == 0) headers.push_back(line.substr(2));
  EXPECT_EQ(headers, (std::vector<std::string>{
                         text("label.certificate.subject.name"), text("label.certificate.issuer.name"),
                         text("label.certificate.subject.alternative.name"), text("label.certificate.serial"),
                         text("label.certificate.valid.period"), text("label.certificate.puk.info"),
                         text("label.certificate.auth.info.access"), text("label.certificate.subject.key.id"),
                         text("label.certificate.basic.constraints"), text("label.certificate.auth.key.id"),
                         text("label.certificate.crl.dis.point"), text("label.certificate.key.usage"),
                         text("label.certificate.ext.key.usage"), text("label.certificate.signature"),
                         text("label.certificate.fingerprint"), " "}));
  EXPECT_TRUE(has(lines, "UID: CMND:0123"));
  EXPECT_TRUE(has(lines, text("label.certificate.subject.cn") + ": Credential Owner"));
  EXPECT_TRUE(has(lines, text("label.certificate.subject.ou") + ": Signing"));
  // A repeated attribute gets one row per value: the seed has two OU entries and both must show.
  EXPECT_TRUE(has(lines, text("label.certificate.subject.ou") + ": Remote"));
  EXPECT_TRUE(has(lines, text("label.certificate.san.email") + ": owner@example.vn"));
  EXPECT_TRUE(has(lines, text("label.certificate.cpd.uri") + ": http://crl.standin.test/signing.crl"));
  EXPECT_TRUE(has(lines, text("label.certificate.access.method") + ": Online Certificate Status Protocol (OCSP)"));
  EXPECT_TRUE(has(lines, text("label.certificate.caia.uri") + ": http://ocsp.standin.test"));
  EXPECT_TRUE(has(lines, text("label.certificate.pki.parameters") + ": prime256v1"));
  EXPECT_TRUE(has(lines, text("label.certificate.version") + ": 3"));
  EXPECT_TRUE(has(lines, text("label.certificate.bc.cert.auth") + ": " + text("label.certificate.no.value")));
  expectNoSeparatorTouchesAHeader(lines);
  EXPECT_EQ(lines.front(), "# " + text("label.certificate.subject.name"));
  // Since no separator may touch a header, this also means that at least one row stands between
  // the blank last header and the closing line.
  EXPECT_EQ(lines.back(), "-") << "a separator ends the stack";
}

TEST_F(CertDetailTest, EachReplyVariantGivesItsRows) {
  const int64_t id = credential();
  const std::string none = text("label.certificate.none.value");
  const std::string critical = text("label.certificate.critial");
  struct Case {
    const char* name;
    JSON reply;  // beside "error" 0 and "errorDescription" ""
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // The replies hold just the members under test, so a section that appears must come from them.
  // The serial "ABC" is grouped from the left into "AB C", the odd digit standing alone at the
  // end, and "Cv8=" decodes to the bytes 0A and FF. An unreadable start date takes the validity
  // header away but leaves the row for the end date. Values that fail a check, such as the second
  // e-mail or the lone "parameters" text, must not reach the screen, which the last column
  // verifies.
  const Case cases[] = {
      {"nothing but the names' headers",
       JSON::object(),
       {"# " + text("label.certificate.subject.name"), "# " + text("label.certificate.issuer.name")},
       {"# " + text("label.certificate.serial")}},
      {"an empty OU array and one valid e-mail of two",
       {{"subject", {{"OU", JSON::array()}}},
        {"subjectAlternativeName", {{"emails", {"owner@example.vn", "not an address"}}}}},
       {text("label.certificate.san.email") + ": owner@example.vn"},
       {text("label.certificate.san.email") + ": not an address", text("label.certificate.subject.ou") + ": "}},
      {"serials in pairs", {{"serial", "ABC"}}, {text("label.certificate.serial") + ": AB C"}, {}},
      {"an unreadable start keeps the end",
       {{"validFrom", "yesterday"}, {"validTo", "20301231120000"}},
       {text("label.certificate.not.after") + ": 31/12/2030"},
       {"# " + text("label.certificate.valid.period")}},
      {"a key without parameters, its data in hexadecimal",
       {{"publicKeyInfo", {{"parameters", "ignored"}, {"data", "Cv8="}}}},
       {text("label.certificate.pki.parameters") + ": " + none, text("label.certificate.pki.key.data") + ": 0A FF"},
       {text("label.certificate.pki.parameters") + ": ignored"}},
      {"the access section always has its critical row, the others only for a Boolean",
       {{"authorityInformationAccess", JSON::object()}, {"subjectKeyIdentifier", {{"keyIdentity", "ab12"}}}},
       {critical + ": " + text("label.certificate.no.value"), text("label.certificate.ski.key.id") + ": ab 12"},
       {}},
      {"three CRL URIs in one row",
       {{"crlDistributionPoints", {{"uris", {"http://a", "http://b", "http://c"}}}}},
       {text("label.certificate.cpd.uri") + ": http://a\nhttp://b\nhttp://c"},
       {}},
      {"no URIs",
       {{"crlDistributionPoints", {{"critical", true}}}},
       {text("label.certificate.cpd.uri") + ": " + none, critical + ": " + text("label.certificate.yes.value")},
       {}},
      {"two sections without rows keep their headers",
       {{"keyUsage", JSON::object()}, {"extendedKeyUsage", JSON::object()}},
       {"# " + text("label.certificate.key.usage"), "# " + text("label.certificate.ext.key.usage")},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JSON reply = c.reply;
    // Without an integer "error" the screen would stay empty, as the refusal test shows, and each
    // expected row would be missing.
    reply["error"] = 0;
    reply["errorDescription"] = "";
    // The fault has to be set before the screen is presented, because presenting it sends the
    // request.
    fault("/utilities/x509/parse", FaultAction::httpStatus(200, reply.dump()));
    auto shown = present(JSON(id));
    const auto lines = rows(*shown);
    for (const auto& line : c.present) EXPECT_TRUE(has(lines, line)) << line;
    for (const auto& line : c.absent) EXPECT_FALSE(has(lines, line)) << line;
    expectNoSeparatorTouchesAHeader(lines);
    // The cases share one caller, so a screen is dismissed before the next is presented from it.
    shown->dismiss(false);
    closeAll();
  }
}

// The order of the steps matters, since the request count is checked near the end. The unreadable
// replies come first and must stay silent, then a refusal shows its description as a toast, then
// an expired session recovers by itself.
TEST_F(CertDetailTest, RefusalsAndUnreadableRepliesLeaveTheScreenEmpty) {
  const int64_t id = credential();
  // Not JSON, or no integer "error": the spinner goes, nothing else.
  for (auto action : {FaultAction::raw(standin::RawBody::nonJSON),
                      FaultAction::httpStatus(200, R"({"error":"0","errorDescription":""})")}) {
    fault("/utilities/x509/parse", action);
    auto shown = present(JSON(id));
    EXPECT_TRUE(shown->stackView->arrangedSubviews().empty());
    EXPECT_FALSE(toastText(shown));
    shown->dismiss(false);
    closeAll();
  }
  fault("/utilities/x509/parse", FaultAction::reply(3206, "No such certificate"));
  auto refused = present(JSON(id));
  // The helper waits for the spinner alone, so the toast needs its own wait.
  ASSERT_TRUE(waitUntil([&] { return toastText(refused).has_value(); }));
  EXPECT_EQ(toastText(refused), "No such certificate");
  refused->dismiss(false);
  closeAll();
  // 3207 renews the session and parses again.
  fault("/utilities/x509/parse", FaultAction::reply(3207, "Expired"));
  auto renewed = present(JSON(id));
  // Five requests are two unreadable replies, one refusal, the 3207 reply and its repeat. The
  // helper may return after the fourth, so this waits for the repeat and for the content to become
  // visible. The repeat succeeds because the fault answers a single request.
  ASSERT_TRUE(waitUntil([&] { return sent("/utilities/x509/parse") == 5 && !renewed->scrollView.lock()->isHidden(); }));
  EXPECT_FALSE(rows(*renewed).empty());
  EXPECT_EQ(renewals(), 1u);
}

}  // namespace
