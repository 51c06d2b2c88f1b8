/*
 * Checks how the certificate list of one SIM gets its rows from two sources: the Base64 texts kept
 * in DatabaseHelper under an ICCID, and the JSON replies of the service. The first test compares
 * both readers on names and thumbprints, held in two parallel lists. The other two open the real
 * screen, so the store has to be filled before the screen is opened. One follows a row to its
 * detail screen; the other goes through code entry and confirmation until a new certificate lands
 * at the end of the stored list. Certificates are generated during the run, so expected
 * thumbprints are computed from their bytes.
 */
#include "KORVANE_PELLIX/pkisim/SimCertList.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/credentials/screens/CertDetailViewController.h"
#include "KORVANE_PELLIX/credentials/screens/EnterCertAC.h"
#include "KORVANE_PELLIX/credentials/screens/InfoCertAC.h"
#include "KORVANE_PELLIX/pkisim/ListCertCell.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/styled/AnimatedLabels.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/uikit/UILabel.h"
#include "tests/KORVANE_PELLIX/asn1/OpenSSLFixtures.h"
#include "tests/KORVANE_PELLIX/pkisim/SimTestSupport.h"

#include <openssl/sha.h>

namespace {

using Texts = std::vector<std::string>;
using Rows = std::pair<Texts, Texts>;

constexpr char kIccid[] = "8984000000000000001";
// Thumbprint expected for the reply entry whose text is "A". One Base64 character carries 6 bits,
// too few for a byte, so zero bytes are hashed, yet the entry still gets a row.
constexpr char kSha1OfNothing[] = "da39a3ee5e6b4b0d3255bfef95601890afd80709";

std::string base64Of(const std::string& text) { return base64EncodedString(Data(text.begin(), text.end())); }

// Writes the high half of each byte first, so 0xda becomes "da" and the 20 digest bytes give 40
// lowercase characters, the form the screen is expected to use.
std::string sha1Hex(const Data& bytes) {
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(bytes.data(), bytes.size(), digest);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : digest) out += {hex[byte >> 4], hex[byte & 15]};
  return out;
}

Data certificateOf(ossl::Name subject, long serial) {
  ossl::CertificateOptions options;
  options.subject = std::move(subject);
  options.serial = serial;
  return ossl::makeCertificate(options);
}

class SimCertListTest : public SimTest {
 protected:
  /// The certificate list of `kIccid` in list mode over the caller's screen.
  std::shared_ptr<SimCertList> openList() {
    auto sims = UIViewController::make<SimCertList>();
    sims->iccid = kIccid;
    return open(sims);
  }

  // The two CN entries pin down which one names a row: the tests expect "First Person", the first.
  // `good` is declared after `person` because members are initialised in declaration order and it
  // encodes those bytes.
  const Data person = certificateOf({{"O", "Example Org"}, {"CN", "First Person"}, {"CN", "Second Name"}}, 1);
  const Data nameless = certificateOf({{"O", "Example Org"}, {"OU", "Signing"}}, 2);
  const std::string good = base64EncodedString(person);
};

TEST_F(SimCertListTest, TheStoreAndTheReplyAreReadEachByItsOwnRule) {
  std::string wrapped = good;
  // Breaks the text after 64 characters, where PEM breaks its lines. The bytes are unchanged, so
  // the thumbprint stays that of `person`, but the row is expected to lose its name.
  wrapped.insert(64, "\n");
  const std::string thumb = sha1Hex(person);
  const std::string pem = ossl::pemOf(person);
  struct Case {
    const char* name;
    // Decides which reader a case goes through: a value, even an empty list, is written to the
    // store and read by cert_in_sim, while nullopt sends `reply` to parseCertInfoFromResponse.
    std::optional<Texts> stored;  // else the reply
    JSON reply;
    Rows rows;
  };
  // In the first case the second text fails to decode, so the third is not reached and one row
  // remains. In the second, DER, PEM and DER of one certificate give three rows with the same
  // name, but the middle thumbprint hashes the PEM text itself and so differs from the other two.
  const Case cases[] = {
      {"a text that is no Base64 ends the stored list",
       Texts{good, "not Base64!", base64EncodedString(nameless)},
       {},
       {{"First Person"}, {thumb}}},
      {"DER and PEM alike, two copies two rows",
       Texts{good, base64Of(pem), good},
       {},
       {{"First Person", "First Person", "First Person"}, {thumb, sha1Hex(Data(pem.begin(), pem.end())), thumb}}},
      {"no common name, no stored row", Texts{base64EncodedString(nameless)}, {}, {}},
      {"a reply row without a common name",
       std::nullopt,
       JSON{{"certs", {{"1", {{"cert", base64EncodedString(nameless)}}}, {"2", {{"cert", good}}}}}},
       {{"", "First Person"}, {sha1Hex(nameless), thumb}}},
      {"a reply certificate with a line break: read leniently for its thumbprint only",
       std::nullopt,
       JSON{{"certs", {{"1", {{"cert", wrapped}}}}}},
       {{""}, {thumb}}},
      {"entries that are no object, one without a certificate, one without bytes",
       std::nullopt,
       JSON{{"certs", {{"1", 5}, {"2", JSON::object()}, {"3", {{"cert", "A"}}}}}},
       {{""}, {kSha1OfNothing}}},
      {"certs as a list", std::nullopt, JSON{{"certs", JSON::array({JSON{{"cert", good}}})}}, {}},
      {"no certs", std::nullopt, JSON::object(), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.stored) {
      // The stored cases share one ICCID and compare rows exactly, so each write has to replace
      // the list of the case before it.
      DatabaseHelper::shared()->updateData(kIccid, *c.stored);
      auto sims = UIViewController::make<SimCertList>();
      sims->iccid = kIccid;
      sims->cert_in_sim();
      EXPECT_EQ(Rows(sims->arrayName, sims->arrayThumb), c.rows);
    } else {
      EXPECT_EQ(SimCertList::parseCertInfoFromResponse(c.reply), c.rows);
    }
  }
  // Counted after the loop, so it covers the whole table: one such line in all, although several
  // cases hold input that gives no name or no row.
  EXPECT_EQ(logLinesWith("Certificate Pem/Der is invalid"), 1u);
  EXPECT_EQ(thumb.size(), 40u);
  EXPECT_TRUE(std::all_of(thumb.begin(), thumb.end(), [](char h) { return std::isxdigit(h) && !std::isupper(h); }));
}

TEST_F(SimCertListTest, ARowOpensTheCertificateByItsThumbprintAndAnEmptyListSaysSo) {
  auto empty = openList();
  EXPECT_TRUE(empty->table_list_sim.lock()->isHidden());
  EXPECT_FALSE(empty->lbl_noCert.lock()->isHidden());
  EXPECT_EQ(empty->lbl_noCert.lock()->text(), localizedText("result.sim.cert.empty"));
  // The first list has to be gone before the second is opened, as a view controller presents one
  // screen at a time.
  empty->dismiss(false);
  harness.driver().runUntilIdle();

  DatabaseHelper::shared()->updateData(kIccid, {good});
  auto sims = openList();
  auto table = sims->table_list_sim.lock();
  EXPECT_FALSE(table->isHidden());
  EXPECT_TRUE(sims->lbl_noCert.lock()->isHidden());
  auto cell = std::dynamic_pointer_cast<ListCertCell>(table->cellForRow(IndexPath{0, 0}));
  ASSERT_TRUE(cell);
  // `version` carries the thumbprint, the same value that the tap below hands to the detail screen
  // as inputString.
  EXPECT_EQ(cell->version, sha1Hex(person));
  EXPECT_EQ(cell->lbl_subjectDN.lock()->text(), "First Person");
  ASSERT_TRUE(harness.driver().tap(cell));
  std::shared_ptr<CertDetailViewController> detail;
  // Assigning inside the condition leaves `detail` set once the wait succeeds, so the checks below
  // can use it without a second lookup.
  ASSERT_TRUE(waitUntil([&] { return (detail = presentedBy<CertDetailViewController>(*sims)) != nullptr; }));
  EXPECT_EQ(detail->inputString, JSON(sha1Hex(person)));
  EXPECT_EQ(detail->navigationItemTitle, "First Person");
  EXPECT_FALSE(table->indexPathForSelectedRow()) << "the selection cleared";
}

TEST_F(SimCertListTest, ACertificateAddedToTheSimIsAppendedToItsStoredList) {
  standin::PkiSim sim = boundSim();
  // boundSim gives the service a PIN but leaves none on the phone, so the matching one is put into
  // the keystore by hand.
  ASSERT_TRUE(VexaKeystore::shared()->store("11112222", "pkiSimPin"));
  auto sims = UIViewController::make<SimCertList>();
  sims->iccid = sim.iccid;
  open(sims);
  ASSERT_TRUE(tapIdentifier("btn_add_certificate"));
  std::shared_ptr<EnterCertAC> entry;
  ASSERT_TRUE(waitUntil([&] { return (entry = presentedBy<EnterCertAC>(*sims)) != nullptr; }));
  EXPECT_EQ(entry->goFrom, "sim");
  EXPECT_EQ(entry->iccidString, sim.iccid);
  ASSERT_TRUE(waitUntil([&] { return !entry->listItem.empty(); })) << "the authorities are in";

  // The code the authority sent for a credential whose key is on this SIM, typed and confirmed.
  standin::CredentialCodeSpec spec;
  spec.owner = seed.username;
  spec.iccid = sim.iccid;
  const auto code = standin::issueCredentialCode(harness.service(), spec);
  ASSERT_TRUE(code);
  typeInto("txt_authorization_code", *code);
  ASSERT_TRUE(tapIdentifier("btn_continue"));
  std::shared_ptr<InfoCertAC> confirmation;
  ASSERT_TRUE(waitUntil([&] { return (confirmation = presentedBy<InfoCertAC>(*sims)) != nullptr; }))
      << "in the code screen's place\n"
      << harness.driver().dumpControllers();
  EXPECT_EQ(confirmation->iccidString, sim.iccid);
  // The confirmation is on screen before its button shows, so a tap without this wait could come
  // too early.
  ASSERT_TRUE(waitUntil([&] { return !confirmation->btn_confirm.lock()->isHidden(); }));
  ASSERT_TRUE(harness.driver().tap(confirmation->btn_confirm.lock()));
  ASSERT_TRUE(waitUntil([&] { return DatabaseHelper::shared()->certificates(sim.iccid).size() == 5; }));
  const auto stored = DatabaseHelper::shared()->certificates(sim.iccid);
  // This form of std::equal does not look at the length of `stored`. It checks that the SIM's own
  // certificates still stand at the front in their old order; the added one is compared separately
  // below.
  EXPECT_TRUE(std::equal(sim.certificates.begin(), sim.certificates.end(), stored.begin())) << "appended";
  // The new certificate is issued during the run, so the expected text is taken from the recorded
  // reply. Parsing with exceptions off turns malformed text into a value that fails the is_object
  // check instead of throwing.
  auto reply = JSON::parse(harness.service().last("/credentials/approve")->reply, nullptr, false);
  ASSERT_TRUE(reply.is_object() && reply["certificates"].is_array());
  EXPECT_EQ(stored.back(), reply["certificates"][0]);
  ASSERT_TRUE(waitUntil([&] { return !confirmation->lbl_result.lock()->isHidden(); })) << "the outcome in place";
  harness.advance(2.0);
  EXPECT_TRUE(waitUntil([&] { return !sims->presentedViewController(); })) << "back on the SIM's list";
}

}  // namespace
