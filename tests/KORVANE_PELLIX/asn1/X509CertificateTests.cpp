/*
 * Checks the X.509 reader in two ways: against OpenSSL's reading of the same bytes, and against
 * small certificates assembled by hand whose expected results are written out. In the first way a
 * set of options becomes DER through the OpenSSL fixtures, and expectMatchesOpenSSL then parses
 * that DER with both libraries and compares them field by field. In the second way the builders in
 * the unnamed namespace supply the TBSCertificate parts and certificateWith wraps them, which
 * allows shapes such as an absent version or repeated name attributes. The remaining tests cover
 * PEM and DER entry points, error codes, size and nesting limits, and the lifetime of what the
 * readers return.
 */
#include "KORVANE_PELLIX/asn1/X509Certificate.h"

#include "KORVANE_PELLIX/asn1/ASN1DERDecoder.h"
#include "KORVANE_PELLIX/asn1/ASN1DistinguishedNames.h"
#include "KORVANE_PELLIX/asn1/X509Extension.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "tests/KORVANE_PELLIX/asn1/DERBuilder.h"
#include "tests/KORVANE_PELLIX/asn1/OpenSSLFixtures.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <gtest/gtest.h>

#include <type_traits>

namespace {

// Turns a throwing constructor call into a value that can be compared: the error it threw, or
// nullopt when it finished normally. An exception of another type is not caught here and fails the
// calling test.
template <class F>
std::optional<ASN1Error> constructionError(F&& construct) {
  try {
    construct();
  } catch (ASN1Error error) {
    return error;
  }
  return std::nullopt;
}

// The order matters: tests expect the critical OIDs as basicConstraints, then keyUsage.
// "issuer:always" is needed too, because expectMatchesOpenSSL asserts that an authority key
// identifier carries an issuer. In certificatePolicies the first policy has no qualifiers, while
// "@policy" takes its content from a configuration section of that name, so both shapes of a
// policy get compared.
const std::vector<std::pair<std::string, std::string>> typicalExtensions = {
    {"basicConstraints", "critical,CA:TRUE,pathlen:0"},
    {"keyUsage", "critical,digitalSignature,keyEncipherment,keyCertSign"},
    {"extendedKeyUsage", "serverAuth,clientAuth"},
    {"subjectKeyIdentifier", "hash"},
    {"authorityKeyIdentifier", "keyid:always,issuer:always"},
    {"authorityInfoAccess", "OCSP;URI:http://ocsp.example.com,caIssuers;URI:http://ca.example.com/ca.cer"},
    {"crlDistributionPoints", "URI:http://crl.example.com/ca.crl"},
    {"certificatePolicies", "ia5org,2.23.140.1.2.2,@policy"},
};

// An OID outside these four comes back in dotted form, so a name with another attribute type still
// yields comparable text.
std::string shortName(const std::string& oid) {
  if (oid == "2.5.4.6") return "C";
  if (oid == "2.5.4.10") return "O";
  if (oid == "2.5.4.3") return "CN";
  if (oid == "2.5.4.7") return "L";
  return oid;
}

// Entries keep their encoded order and are joined with a comma and a space, so C and CN entries
// become "C=VN, CN=Directory Name".
std::string nameText(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out;
  for (const auto& [oid, value] : entries) out += (out.empty() ? "" : ", ") + shortName(oid) + "=" + value;
  return out;
}

// Gives the serial as a big-endian magnitude, so a sign byte that DER puts in front does not
// appear: 0x1234 gives {0x12, 0x34}. Zero would give an empty result, since BN_num_bytes is 0 for
// it. The BIGNUM is a new object owned here, hence the BN_free.
Data serialBytes(const X509* x) {
  BIGNUM* number = ASN1_INTEGER_to_BN(X509_get0_serialNumber(x), nullptr);
  Data out(static_cast<size_t>(BN_num_bytes(number)));
  BN_bn2bin(number, out.data());
  BN_free(number);
  return out;
}

// Every field of our reading against OpenSSL's reading of the same bytes.
void expectMatchesOpenSSL(const Data& der, const std::string& label) {
  // Adds the label to each failure reported below, which tells the option sets apart when one of
  // them disagrees.
  SCOPED_TRACE(label);
  const auto x = ossl::parse(der);
  // A failed ASSERT leaves only this function, so the caller's loop still goes on to its next
  // certificate.
  ASSERT_TRUE(x);
  const auto certificate = X509Certificate::fromDER(der);

  // OpenSSL returns the encoded version, which counts from zero: a v3 certificate gives 2 here and
  // 3 from our reader.
  EXPECT_EQ(certificate.version(), X509_get_version(x.get()) + 1);
  EXPECT_EQ(certificate.serialNumber(), serialBytes(x.get()));
  const auto subject = ossl::nameEntries(X509_get_subject_name(x.get()));
  const auto issuer = ossl::nameEntries(X509_get_issuer_name(x.get()));
  EXPECT_EQ(certificate.subjectName(), nameText(subject));
  EXPECT_EQ(certificate.issuerName(), nameText(issuer));
  // subject() returns all values of a type, so comparing with a one-element list holds only while
  // a fixture's subject has no attribute type twice. Repeated types are covered by
  // NamesAndExtensionsByHand.
  for (const auto& [oid, value] : subject) {
    EXPECT_EQ(certificate.subject(oid), std::vector<std::string>{value}) << oid;
  }
  // issuer() differs from subject() in giving a single value instead of a list.
  for (const auto& [oid, value] : issuer) EXPECT_EQ(certificate.issuer(oid), value) << oid;
  std::vector<std::string> subjectOIDs;
  for (const auto& entry : subject) subjectOIDs.push_back(entry.first);
  EXPECT_EQ(certificate.subjectAttributeOIDs(), subjectOIDs);
  EXPECT_EQ(certificate.notBefore()->timeIntervalSince1970(), ossl::unixTime(X509_get0_notBefore(x.get())));
  EXPECT_EQ(certificate.notAfter()->timeIntervalSince1970(), ossl::unixTime(X509_get0_notAfter(x.get())));

  const ASN1_BIT_STRING* signature = nullptr;
  const X509_ALGOR* algorithm = nullptr;
  // The get0 calls hand out pointers into x, so nothing from them is freed and x must outlive
  // their use.
  X509_get0_signature(&signature, &algorithm, x.get());
  EXPECT_EQ(certificate.signatureValue(), ossl::bytes(signature));
  const ASN1_OBJECT* algorithmObject = nullptr;
  // Takes the algorithm from inside the TBSCertificate, not the copy that stands beside the
  // signature in the outer sequence.
  X509_ALGOR_get0(&algorithmObject, nullptr, nullptr, X509_get0_tbs_sigalg(x.get()));
  EXPECT_EQ(certificate.signatureAlgorithmOID(), ossl::objectText(algorithmObject));
  // Fixed for each option set, including those labelled RSA: that label describes the subject's
  // key, while the signature is ECDSA throughout. ECDSA with SHA-256 carries no parameters, hence
  // the nullopt below.
  EXPECT_EQ(certificate.signatureAlgorithmName(), "ecdsaWithSHA256");
  EXPECT_EQ(certificate.signatureAlgorithmParameters(), std::nullopt);

  // The key.
  EVP_PKEY* key = X509_get0_pubkey(x.get());
  const auto publicKey = certificate.publicKey();
  ASSERT_TRUE(publicKey);
  unsigned char* spki = nullptr;
  // With a null pointer passed in, i2d_PUBKEY allocates the buffer itself and stores its address
  // in spki. The bytes are copied for the comparison before OPENSSL_free releases them.
  const int spkiLength = i2d_PUBKEY(key, &spki);
  EXPECT_EQ(publicKey->derEncodedKey(), Data(spki, spki + spkiLength));
  OPENSSL_free(spki);
  // For RSA, keyData() is expected to be the modulus alone, without the exponent and without the
  // leading zero byte that DER adds when the top bit is set. BN_bn2bin writes just that magnitude.
  if (EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA) {
    BIGNUM* modulus = nullptr;
    ASSERT_EQ(EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &modulus), 1);
    Data expected(static_cast<size_t>(BN_num_bytes(modulus)));
    BN_bn2bin(modulus, expected.data());
    BN_free(modulus);
    EXPECT_EQ(publicKey->keyData(), expected);
    EXPECT_EQ(publicKey->algorithmName(), "rsaEncryption");
    EXPECT_EQ(publicKey->algorithmParameters(), std::nullopt);
  } else {
    // An uncompressed P-256 point takes 65 bytes: the marker 0x04 and two coordinates of 32 bytes
    // each. The buffer is then cut to the size OpenSSL reports.
    Data point(65);
    size_t size = 0;
    ASSERT_EQ(
        EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, point.data(), point.size(), &size), 1);
    point.resize(size);
    EXPECT_EQ(publicKey->keyData(), point);
    EXPECT_EQ(publicKey->algorithmName(), "ecPublicKey");
    // For an EC key the algorithm parameters are the OID of the named curve, here P-256, so these
    // fixtures have to stay on that curve.
    EXPECT_EQ(publicKey->algorithmParameters(), "1.2.840.10045.3.1.7");
  }

  // Extensions.
  std::vector<std::string> critical;
  // Both lists keep the order of the extensions in the certificate, and the comparison below
  // depends on that order.
  std::vector<std::string> nonCritical;
  for (int i = 0; i < X509_get_ext_count(x.get()); ++i) {
    X509_EXTENSION* extension = X509_get_ext(x.get(), i);
    (X509_EXTENSION_get_critical(extension) ? critical : nonCritical)
        .push_back(ossl::objectText(X509_EXTENSION_get_object(extension)));
  }
  EXPECT_EQ(certificate.criticalExtensionOIDs(), critical);
  EXPECT_EQ(certificate.nonCriticalExtensionOIDs(), nonCritical);
  const auto blocks = certificate.extensionBlocks();
  // A certificate without extensions gives no list at all, which has to count as OpenSSL's 0.
  EXPECT_EQ(blocks ? static_cast<int>(blocks->size()) : 0, X509_get_ext_count(x.get()));

  // OpenSSL returns UINT32_MAX when there is no keyUsage extension. Without the test for it below,
  // each bit would look set, whereas our reader reports eight times false.
  const uint32_t usage = X509_get_key_usage(x.get());
  const std::array<bool, 8> keyUsage = certificate.keyUsage();
  for (int bit = 0; bit < 8; ++bit) {
    // Bit 0 of the extension is the highest bit of the first byte, so index 2, keyEncipherment, is
    // tested with 0x80 >> 2 = 0x20. The ninth usage, decipherOnly, sits at 0x8000 in OpenSSL's
    // value and is outside this array.
    const bool expected = usage != UINT32_MAX && (usage & (0x80u >> bit)) != 0;
    EXPECT_EQ(keyUsage[static_cast<size_t>(bit)], expected) << bit;
  }

  std::vector<std::string> extendedUsage;
  // X509_get_ext_d2i decodes into a new structure that the caller must free, or returns null when
  // the extension is absent. In that case the expected list stays empty and our reader has to
  // return an empty list as well.
  if (auto* usages = static_cast<EXTENDED_KEY_USAGE*>(X509_get_ext_d2i(x.get(), NID_ext_key_usage, nullptr, nullptr))) {
    for (int i = 0; i < sk_ASN1_OBJECT_num(usages); ++i)
      extendedUsage.push_back(ossl::objectText(sk_ASN1_OBJECT_value(usages, i)));
    EXTENDED_KEY_USAGE_free(usages);
  }
  EXPECT_EQ(certificate.extendedKeyUsage(), extendedUsage);

  // The subject's and the issuer's alternative names share one syntax, so a single loop serves
  // both, and the NID in a failure message says which one differed.
  for (const auto& [nid, ours] : {std::pair{NID_subject_alt_name, certificate.subjectAltNames()},
                                  std::pair{NID_issuer_alt_name, certificate.issuerAltNames()}}) {
    std::vector<std::string> expected;
    if (auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(x.get(), nid, nullptr, nullptr))) {
      for (int i = 0; i < sk_GENERAL_NAME_num(names); ++i) {
        // Forms that have no text are left out instead of being added as empty strings, so the
        // positions of later names move up.
        if (auto text = ossl::generalNameText(sk_GENERAL_NAME_value(names, i))) expected.push_back(*text);
      }
      GENERAL_NAMES_free(names);
    }
    EXPECT_EQ(ours, expected) << nid;
  }

  // From here on the typed extension objects are compared, each block running only if OpenSSL
  // finds and decodes that extension. A certificate without it passes the block untested.
  if (auto* constraints =
          static_cast<BASIC_CONSTRAINTS*>(X509_get_ext_d2i(x.get(), NID_basic_constraints, nullptr, nullptr))) {
    const auto ours = std::dynamic_pointer_cast<X509Certificate::BasicConstraintExtension>(
        certificate.extensionObject(OID::basicConstraints));
    ASSERT_TRUE(ours);
    EXPECT_EQ(ours->isCertificateAuthority(), constraints->ca != 0);
    // A path length of 0 is different from none at all, so presence is compared before the number.
    // The "pathlen:0" in typicalExtensions exercises exactly this.
    EXPECT_EQ(ours->pathLengthConstraint().has_value(), constraints->pathlen != nullptr);
    if (constraints->pathlen) {
      EXPECT_EQ(*ours->pathLengthConstraint(), static_cast<uint64_t>(ASN1_INTEGER_get(constraints->pathlen)));
    }
    BASIC_CONSTRAINTS_free(constraints);
  }
  if (const ASN1_OCTET_STRING* keyId = X509_get0_subject_key_id(x.get())) {
    const auto ours = certificate.extensionObject(OID::subjectKeyIdentifier);
    ASSERT_TRUE(std::dynamic_pointer_cast<X509Certificate::SubjectKeyIdentifierExtension>(ours));
    // The value is expected to be the key identifier itself, with the inner OCTET STRING's tag and
    // length already removed.
    EXPECT_EQ(ours->value(), ASN1Value(ossl::bytes(keyId)));
  }
  if (auto* authority =
          static_cast<AUTHORITY_KEYID*>(X509_get_ext_d2i(x.get(), NID_authority_key_identifier, nullptr, nullptr))) {
    const auto ours = std::dynamic_pointer_cast<X509Certificate::AuthorityKeyIdentifierExtension>(
        certificate.extensionObject(OID::authorityKeyIdentifier));
    ASSERT_TRUE(ours);
    EXPECT_EQ(ours->keyIdentifier(), ossl::bytes(authority->keyid));
    // OpenSSL leaves the issuer null when the extension has only a key identifier. A fixture with
    // this extension therefore has to ask for the issuer, as typicalExtensions does.
    ASSERT_TRUE(authority->issuer);
    std::vector<std::string> names;
    for (int i = 0; i < sk_GENERAL_NAME_num(authority->issuer); ++i) {
      names.push_back(*ossl::generalNameText(sk_GENERAL_NAME_value(authority->issuer, i)));
    }
    EXPECT_EQ(ours->issuerNames(), names);
    EXPECT_EQ(ours->serialNumber(), ossl::bytes(authority->serial));
    AUTHORITY_KEYID_free(authority);
  }
  if (auto* access =
          static_cast<AUTHORITY_INFO_ACCESS*>(X509_get_ext_d2i(x.get(), NID_info_access, nullptr, nullptr))) {
    std::vector<X509Certificate::AuthorityInfoAccess> expected;
    for (int i = 0; i < sk_ACCESS_DESCRIPTION_num(access); ++i) {
      const ACCESS_DESCRIPTION* description = sk_ACCESS_DESCRIPTION_value(access, i);
      // Each entry pairs the access method's OID with its location. Dereferencing the text
      // directly presumes a location form that has one, which the URIs in typicalExtensions do.
      expected.push_back({ossl::objectText(description->method), *ossl::generalNameText(description->location)});
    }
    const auto ours = std::dynamic_pointer_cast<X509Certificate::AuthorityInfoAccessExtension>(
        certificate.extensionObject(OID::authorityInfoAccess));
    ASSERT_TRUE(ours);
    EXPECT_EQ(ours->accessDescriptions(), expected);
    AUTHORITY_INFO_ACCESS_free(access);
  }
  if (auto* points =
          static_cast<CRL_DIST_POINTS*>(X509_get_ext_d2i(x.get(), NID_crl_distribution_points, nullptr, nullptr))) {
    std::vector<std::string> expected;
    for (int i = 0; i < sk_DIST_POINT_num(points); ++i) {
      // The name is a union, and reading fullname is right only for points written as a full name,
      // which "URI:" produces. Just the first name of each point is compared.
      const GENERAL_NAMES* full = sk_DIST_POINT_value(points, i)->distpoint->name.fullname;
      expected.push_back(*ossl::generalNameText(sk_GENERAL_NAME_value(full, 0)));
    }
    const auto ours = std::dynamic_pointer_cast<X509Certificate::CRLDistributionPointsExtension>(
        certificate.extensionObject(OID::cRLDistributionPoints));
    ASSERT_TRUE(ours);
    EXPECT_EQ(ours->distributionPoints(), expected);
    CRL_DIST_POINTS_free(points);
  }
  if (auto* policies =
          static_cast<CERTIFICATEPOLICIES*>(X509_get_ext_d2i(x.get(), NID_certificate_policies, nullptr, nullptr))) {
    std::vector<X509Certificate::CertificatePolicy> expected;
    for (int i = 0; i < sk_POLICYINFO_num(policies); ++i) {
      const POLICYINFO* info = sk_POLICYINFO_value(policies, i);
      X509Certificate::CertificatePolicy policy{ossl::objectText(info->policyid), std::nullopt};
      if (info->qualifiers) {
        // The list is created only when OpenSSL has one, so a policy without qualifiers stays at
        // nullopt and is not equal to one with an empty list.
        policy.qualifiers.emplace();
        for (int k = 0; k < sk_POLICYQUALINFO_num(info->qualifiers); ++k) {
          const POLICYQUALINFO* qualifier = sk_POLICYQUALINFO_value(info->qualifiers, k);
          const int nid = OBJ_obj2nid(qualifier->pqualid);
          // Picks the one text a qualifier is expected to give: the URI for a CPS qualifier, and
          // for a user notice the organization of its notice reference, or the explicit text if
          // there is no reference. A qualifier that is not CPS is read as a user notice.
          const ASN1_STRING* text = nid == NID_id_qt_cps ? qualifier->d.cpsuri
                                    : qualifier->d.usernotice->noticeref
                                        ? qualifier->d.usernotice->noticeref->organization
                                        : qualifier->d.usernotice->exptext;
          const Data value = ossl::bytes(text);
          policy.qualifiers->push_back({ossl::objectText(qualifier->pqualid), std::string(value.begin(), value.end())});
        }
      }
      expected.push_back(policy);
    }
    const auto ours = std::dynamic_pointer_cast<X509Certificate::CertificatePoliciesExtension>(
        certificate.extensionObject(OID::certificatePolicies));
    ASSERT_TRUE(ours);
    EXPECT_EQ(ours->policies(), expected);
    CERTIFICATEPOLICIES_free(policies);
  }
}

// A certificate whose TBSCertificate holds exactly `tbs`.
Data certificateWith(std::initializer_list<Data> tbs) {
  // Completes the outer sequence with an algorithm and a dummy signature. The first byte of the
  // BIT STRING counts its unused bits, so {0x00, 0x01, 0x02} is read back as the signature {0x01,
  // 0x02}.
  return der::seq(
      {der::tlv(0x30, der::cat(tbs)), der::seq({der::oid("1.2.840.10045.4.3.2")}), der::tlv(0x03, {0x00, 0x01, 0x02})});
}

// Puts each entry into an RDN of its own and allows an attribute type to repeat, which the tests
// of subject() and issuer() rely on.
Data name(std::initializer_list<std::pair<const char*, const char*>> entries) {
  Data content;
  for (const auto& [oid, value] : entries) {
    const Data rdn = der::rdn(oid, der::utf8(value));
    content.insert(content.end(), rdn.begin(), rdn.end());
  }
  return der::tlv(0x30, content);
}

// Two UTCTime values, tag 0x17: noon UTC on 1 January 2020 and on 1 January 2030. The first is
// 1577880000 in Unix time, the number VersionAndValidity expects.
Data validity() { return der::seq({der::text(0x17, "200101120000Z"), der::text(0x17, "300101120000Z")}); }

// Well formed as a structure, but its three key bytes are far too short for a curve point. It
// fills the key's position in tests that look at other fields.
Data spki() {
  return der::seq({der::seq({der::oid("1.2.840.10045.2.1"), der::oid("1.2.840.10045.3.1.7")}),
                   der::tlv(0x03, {0x00, 0x04, 0x01, 0x02})});
}

// Tag 0xA3 is the explicit context tag 3 that marks the extensions within a TBSCertificate. It
// wraps the sequence rather than replacing its tag.
Data extensions(std::initializer_list<Data> list) { return der::tlv(0xA3, der::tlv(0x30, der::cat(list))); }

// Writes no critical flag, and DER omits it when false, so extensions built here count as
// non-critical.
Data extension(const char* oid, const Data& value) { return der::seq({der::oid(oid), der::octets(value)}); }

}  // namespace

using X509CertificateTest = ASN1Test;

// Each block below varies the key type, version, unique identifiers or extensions, so that
// optional fields are met both present and absent. The label travels with its options into the
// failure messages.
TEST_F(X509CertificateTest, MatchesOpenSSLFieldByField) {
  std::vector<std::pair<std::string, ossl::CertificateOptions>> optionSets;
  {
    ossl::CertificateOptions options;
    options.extensions = typicalExtensions;
    options.generalNameExtensions = {{NID_subject_alt_name, ossl::everyGeneralName()}};
    optionSets.emplace_back("RSA v3, every extension", std::move(options));
  }
  {
    ossl::CertificateOptions options;
    options.key = ossl::ecKey();
    options.serial = 0x7FFFFFFF;
    // The common name has characters of two and three UTF-8 bytes, which must come through as the
    // same bytes.
    options.subject = {{"C", "VN"}, {"L", "Ha Noi"}, {"CN", "Nguy\xE1\xBB\x85n V\xC4\x83n A"}};
    // These usages set bits 0, 1, 6 and 7, thereby reaching both ends of the eight-element array.
    options.extensions = {{"keyUsage", "digitalSignature,nonRepudiation,cRLSign,encipherOnly"},
                          {"subjectKeyIdentifier", "hash"}};
    options.generalNameExtensions = {{NID_issuer_alt_name, ossl::everyGeneralName()}};
    optionSets.emplace_back("EC v3", std::move(options));
  }
  {
    ossl::CertificateOptions options;
    // Version 1 has no extensions, so the readers for them must come back empty.
    options.version = 1;
    optionSets.emplace_back("RSA v1", std::move(options));
  }
  {
    ossl::CertificateOptions options;
    options.key = ossl::ecKey();
    options.uniqueIdentifiers = true;
    options.extensions = typicalExtensions;
    optionSets.emplace_back("EC v3 with unique identifiers", std::move(options));
  }
  {
    ossl::CertificateOptions options;
    // Here the certificate ends with the unique identifiers, which must not be mistaken for an
    // extension list.
    options.uniqueIdentifiers = true;
    optionSets.emplace_back("RSA v3 with unique identifiers, no extensions", std::move(options));
  }
  for (const auto& [label, options] : optionSets) expectMatchesOpenSSL(ossl::makeCertificate(options), label);
}

TEST_F(X509CertificateTest, ExtensionsAreFoundBehindUniqueIdentifiers) {
  ossl::CertificateOptions options;
  options.uniqueIdentifiers = true;
  options.extensions = typicalExtensions;
  const Data der = ossl::makeCertificate(options);
  const auto x = ossl::parse(der);
  const ASN1_BIT_STRING* issuerUID = nullptr;
  const ASN1_BIT_STRING* subjectUID = nullptr;
  X509_get0_uids(x.get(), &issuerUID, &subjectUID);
  // Confirms through OpenSSL that the fixture wrote both identifiers; otherwise the positions
  // tested below would mean nothing.
  ASSERT_TRUE(issuerUID && subjectUID);

  const auto certificate = X509Certificate::fromDER(der);
  // The ten are version, serial number, algorithm, issuer, validity, subject, key, the two unique
  // identifiers and the extensions.
  EXPECT_EQ(certificate.block1()->subCount(), 10);
  // The positional field 7 is the issuer's unique identifier; the extensions still come through.
  EXPECT_TRUE(certificate.block1()->tbsElement(7)->isContextTag(1));
  ASSERT_TRUE(certificate.extensionBlocks());
  EXPECT_EQ(certificate.extensionBlocks()->size(), typicalExtensions.size());
  EXPECT_EQ(certificate.extendedKeyUsage(), (std::vector<std::string>{"1.3.6.1.5.5.7.3.1", "1.3.6.1.5.5.7.3.2"}));
  EXPECT_TRUE(certificate.extensionObject(OID::basicConstraints));
  EXPECT_EQ(certificate.criticalExtensionOIDs(), (std::vector<std::string>{"2.5.29.19", "2.5.29.15"}));
}

TEST_F(X509CertificateTest, SubjectAltNamesInEveryForm) {
  ossl::CertificateOptions options;
  options.generalNameExtensions = {{NID_subject_alt_name, ossl::everyGeneralName()}};
  const auto certificate = X509Certificate::fromDER(ossl::makeCertificate(options));
  // ediPartyName (and x400Address, which OpenSSL cannot write) give no text.
  EXPECT_EQ(certificate.subjectAltNames(),
            (std::vector<std::string>{"upn@example", "who@example.com", "www.example.com", "C=VN, CN=Directory Name",
                                      "http://example.com/path", "192.168.1.10", "32.1.13.184.0.0.0.0.0.0.0.0.0.0.0.1",
                                      "1.2.3.4"}));
  EXPECT_TRUE(certificate.issuerAltNames().empty());
}

TEST_F(X509CertificateTest, ConstructionErrors) {
  const Data good = ossl::makeCertificate({});
  const std::string base64 = base64EncodedString(good);
  // Builds PEM with lines of 64 Base64 characters, a chosen line ending and optional text in
  // front. The cases can then vary one of these while the certificate stays the same.
  auto pem = [&base64](const std::string& lineEnd, const std::string& before = "") {
    std::string text = before + "-----BEGIN CERTIFICATE-----" + lineEnd;
    for (size_t at = 0; at < base64.size(); at += 64) text += base64.substr(at, 64) + lineEnd;
    return dataFromString(text + "-----END CERTIFICATE-----" + lineEnd);
  };
  // The outer header still announces the full length, so the data ends inside an element. That is
  // the one case in the table expecting outOfBuffer instead of parseError.
  Data truncated(good.begin(), good.begin() + 100);
  Data tooDeep{0x05, 0x00};
  // Wraps a NULL in 100 sequences. The encoding is valid, so what gets refused is the depth.
  for (int level = 0; level < 100; ++level) tooDeep = der::tlv(0x30, tooDeep);
  std::string spaced = stringFromBytes(pem("\n"));
  // The first newline ends the BEGIN line, so adding 10 puts the space after nine characters of
  // the first Base64 line. A space inside the Base64 is refused.
  spaced.insert(spaced.find('\n') + 10, " ");
  // Nullopt stands for a construction that succeeds. Plain text before the BEGIN line is accepted,
  // but the same kind of line with a non-ASCII character is a parse error.
  const std::pair<std::function<void()>, std::optional<ASN1Error>> cases[] = {
      {[&] { X509Certificate::fromDER(good); }, std::nullopt},
      {[&] { X509Certificate::fromData(good); }, std::nullopt},
      {[&] { X509Certificate::fromData(pem("\n")); }, std::nullopt},
      {[&] { X509Certificate::fromPEM(pem("\r\n")); }, std::nullopt},
      {[&] { X509Certificate::fromData(pem("\n", "# comment\n")); }, std::nullopt},
      {[&] { X509Certificate::fromData(dataFromString(spaced)); }, ASN1Error::parseError},
      {[&] { X509Certificate::fromData(pem("\n", "# caf\xC3\xA9\n")); }, ASN1Error::parseError},
      {[&] { X509Certificate::fromPEM(good); }, ASN1Error::parseError},
      {[&] {
         X509Certificate::fromPEM(dataFromString("-----BEGIN CERTIFICATE-----\n!!!!\n-----END CERTIFICATE-----\n"));
       },
       ASN1Error::parseError},
      {[&] {
         // A complete INTEGER 5: valid DER, but not the structure of a certificate.
         X509Certificate::fromData({0x02, 0x01, 0x05});
       },
       ASN1Error::parseError},
      {[&] { X509Certificate::fromDER({}); }, ASN1Error::parseError},
      {[&] {
         X509Certificate::fromDER({0x30, 0x00});
       },
       ASN1Error::parseError},
      {[&] { X509Certificate::fromData(truncated); }, ASN1Error::outOfBuffer},
      {[&] { X509Certificate::fromDER(tooDeep); }, ASN1Error::parseError},
      {[&] { X509Certificate::fromASN1(ASN1Object::make()); }, ASN1Error::parseError},
      {[&] { X509Certificate::fromASN1(nullptr); }, ASN1Error::parseError},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(constructionError(cases[i].first), cases[i].second) << "case " << i;
  }
  EXPECT_EQ(X509Certificate::fromPEM(pem("\r\n")).serialNumber(), X509Certificate::fromDER(good).serialNumber());
}

// parse() reports failure by an empty result and a log line where the from... functions throw. The
// inputs run from good ones to a megabyte of nested or irregular data.
TEST_F(X509CertificateTest, ParseNeverThrowsAndSaysWhyNothingCame) {
  const Data good = ossl::makeCertificate({});
  Data hostile;  // a megabyte of nested open-ended sequences
  while (hostile.size() < (1u << 20)) hostile.insert(hostile.end(), {0x30, 0x84, 0x7F, 0xFF, 0xFF, 0xFF});
  Data noise(1u << 20);
  // Computed from the index instead of a random source, so each run feeds the parser the same
  // bytes.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
  // A null reason means that the log is not examined for that input. It does not mean that parsing
  // succeeds, as the last two entries show.
  const std::pair<Data, const char*> cases[] = {
      {good, nullptr},
      {dataFromString("-----BEGIN CERTIFICATE-----\n" + base64EncodedString(good) + "\n-----END CERTIFICATE-----\n"),
       nullptr},
      {Data(good.begin(), good.begin() + 100), "the data ends inside an element"},
      {{}, "it is no certificate"},
      {hostile, nullptr},
      {noise, nullptr},
  };
  for (const auto& [data, reason] : cases) {
    std::optional<X509Certificate> certificate;
    EXPECT_NO_THROW(certificate = X509Certificate::parse(data));
    // Recognizes the two good inputs by address. This works because the loop binds data by
    // reference to the table's own element; iterating over copies would make it false for each
    // case.
    const bool wanted = &data == &cases[0].first || &data == &cases[1].first;
    EXPECT_EQ(certificate.has_value(), wanted) << data.size();
    if (wanted) {
      EXPECT_EQ(certificate->serialNumber(), X509Certificate::fromDER(good).serialNumber());
    }
    if (reason) {
      EXPECT_NE(logFileContents().find(std::string("X509Certificate.parse: ") + reason), std::string::npos);
    }
  }
}

TEST_F(X509CertificateTest, ConcatenatedPEMKeepsEveryCertificate) {
  // The blocks' lines form one Base64 text, so the first must need no padding.
  Data first;
  // An ECDSA signature varies by a byte or so in its DER length from one signing to the next, so
  // making the certificate again soon gives a size divisible by 3. Three bytes become four Base64
  // characters, and any other size would leave "=" in the middle of the joined text.
  do {
    first = ossl::makeCertificate({});
  } while (first.size() % 3 != 0);
  ossl::CertificateOptions options;
  // Differs from the first certificate's serial 0x1234, which lets the check below show that the
  // fields are read from the first block.
  options.serial = 99;
  const Data second = ossl::makeCertificate(options);
  const std::string text = "-----BEGIN CERTIFICATE-----\n" + base64EncodedString(first) +
                           "\n-----END CERTIFICATE-----\nbetween\n-----BEGIN CERTIFICATE-----\n" +
                           base64EncodedString(second) + "\n-----END CERTIFICATE-----\n";
  const auto certificate = X509Certificate::fromData(dataFromString(text));
  ASSERT_EQ(certificate.asn1().size(), 2u);
  EXPECT_EQ(certificate.serialNumber(), (Data{0x12, 0x34}));
  const std::string description = certificate.description();
  // The description covers both certificates, each tree followed by a newline, although the field
  // readers use only the first.
  EXPECT_EQ(description, certificate.asn1()[0]->treeText("") + "\n" + certificate.asn1()[1]->treeText("") + "\n");
  EXPECT_NE(description.find("OBJECTIDENTIFIER: 2.5.4.3 (commonName)"), std::string::npos);
}

// Positions are counted as if the version were there. The serial number is physically the first
// child but is still found at 1, while 0 gives null. The serial is encoded as {0x00, 0x99}, and
// its sign byte is gone from the value.
TEST_F(X509CertificateTest, PositionalFieldsWithoutVersion) {
  const auto certificate = X509Certificate::fromDER(
      certificateWith({der::integer({0x00, 0x99}), der::seq({der::oid("1.2.840.10045.4.3.2")}),
                       name({{"2.5.4.3", "Issuer"}}), validity(), name({{"2.5.4.3", "Subject"}}), spki()}));
  EXPECT_EQ(certificate.version(), 1);
  EXPECT_EQ(certificate.block1()->tbsElement(0), nullptr);
  EXPECT_EQ(certificate.block1()->tbsElement(1)->value(), ASN1Value(Data{0x99}));
  // Nothing follows the key at position 6, so asking for position 7 yields null, and the extension
  // readers below fall back to their empty results.
  EXPECT_EQ(certificate.block1()->tbsElement(7), nullptr);
  EXPECT_EQ(certificate.serialNumber(), Data{0x99});
  EXPECT_EQ(certificate.issuerName(), "CN=Issuer");
  EXPECT_EQ(certificate.subjectName(), "CN=Subject");
  EXPECT_EQ(certificate.extensionBlocks(), std::nullopt);
  EXPECT_EQ(certificate.keyUsage(), (std::array<bool, 8>{}));
  EXPECT_TRUE(certificate.extendedKeyUsage().empty());
  EXPECT_EQ(certificate.extensionObject("2.5.29.19"), nullptr);
  EXPECT_EQ(certificate.signatureValue(), (Data{0x01, 0x02}));
}

TEST_F(X509CertificateTest, VersionAndValidity) {
  // The version is the encoded number plus one, so 2 gives 3. The largest 64-bit signed value
  // cannot be incremented without overflow and gives 1, as does a field that holds a string
  // instead of an INTEGER.
  const std::pair<Data, int64_t> versions[] = {
      {der::tlv(0xA0, der::integer({0x02})), 3},
      {der::tlv(0xA0, der::integer({0x00})), 1},  // INTEGER 0 has no value bytes
      {der::tlv(0xA0, der::integer({0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})), 1},
      {der::tlv(0xA0, der::utf8("2")), 1},
  };
  for (const auto& [field, expected] : versions) {
    const auto certificate = X509Certificate::fromDER(
        certificateWith({field, der::integer({1}), der::seq({der::oid("1.2.840.10045.4.3.2")}),
                         name({{"2.5.4.3", "I"}}), validity(), name({{"2.5.4.3", "S"}}), spki()}));
    EXPECT_EQ(certificate.version(), expected);
  }
  const auto certificate = X509Certificate::fromDER(certificateWith(
      {der::tlv(0xA0, der::integer({0x02})), der::integer({1}), der::seq({der::oid("1.2.840.10045.4.3.2")}),
       name({{"2.5.4.3", "I"}}), validity(), name({{"2.5.4.3", "S"}}), spki()}));
  const Date notBefore = *certificate.notBefore();
  const Date notAfter = *certificate.notAfter();
  EXPECT_EQ(notBefore.timeIntervalSince1970(), 1577880000.0);
  // Both ends are exclusive: the certificate is not valid at the exact instant of notBefore or
  // notAfter, but is one second inside either of them.
  EXPECT_FALSE(certificate.isValid(notBefore));
  EXPECT_TRUE(certificate.isValid(notBefore.addingTimeInterval(1)));
  EXPECT_FALSE(certificate.isValid(notAfter));
  EXPECT_TRUE(certificate.isValid(notAfter.addingTimeInterval(-1)));
}

// Repeats attribute types in both names to fix how they are read: subject() lists each value in
// order, issuer() gives the first, and the lists of attribute OIDs name a type once, where it
// first occurs.
TEST_F(X509CertificateTest, NamesAndExtensionsByHand) {
  const auto certificate = X509Certificate::fromDER(certificateWith(
      {der::tlv(0xA0, der::integer({0x02})), der::integer({1}), der::seq({der::oid("1.2.840.10045.4.3.2")}),
       name({{"2.5.4.3", "First CA"}, {"2.5.4.3", "Second CA"}, {"2.5.4.10", "Org"}}), validity(),
       name({{"2.5.4.3", "One"}, {"2.5.4.10", "Org"}, {"2.5.4.3", "Two"}}), spki(),
       extensions({extension("2.5.29.15", der::tlv(0x03, {0x05, 0xA0})),
                   extension("2.5.29.19", der::seq({der::boolean(true)})), extension("1.2.3.4", der::utf8("x"))})}));
  EXPECT_EQ(certificate.subject("2.5.4.3"), (std::vector<std::string>{"One", "Two"}));
  EXPECT_EQ(certificate.subject(ASN1DistinguishedNames::commonName), (std::vector<std::string>{"One", "Two"}));
  EXPECT_EQ(certificate.subject(OID::organizationName), std::vector<std::string>{"Org"});
  EXPECT_EQ(certificate.subject("2.5.4.6"), std::nullopt);
  EXPECT_EQ(certificate.issuer("2.5.4.3"), "First CA");
  EXPECT_EQ(certificate.issuer(OID::countryName), std::nullopt);
  EXPECT_EQ(certificate.issuerAttributeOIDs(), (std::vector<std::string>{"2.5.4.3", "2.5.4.10"}));
  // The BIT STRING is {0x05, 0xA0}: five unused bits, then binary 101, which sets usages 0 and 2.
  EXPECT_EQ(certificate.keyUsage(), (std::array<bool, 8>{true, false, true, false, false, false, false, false}));
  EXPECT_TRUE(
      std::dynamic_pointer_cast<X509Certificate::BasicConstraintExtension>(certificate.extensionObject("2.5.29.19")));
  const auto keyUsage = certificate.extensionObject("2.5.29.15");
  ASSERT_TRUE(keyUsage);
  EXPECT_FALSE(std::dynamic_pointer_cast<X509Certificate::BasicConstraintExtension>(keyUsage));
  EXPECT_EQ(keyUsage->name(), "keyUsage");
  EXPECT_EQ(certificate.extensionObject("1.2.3.4")->name(), std::nullopt);
  EXPECT_EQ(certificate.extensionObject("2.5.29.99"), nullptr);
  EXPECT_EQ(certificate.nonCriticalExtensionOIDs(), (std::vector<std::string>{"2.5.29.15", "2.5.29.19", "1.2.3.4"}));
  // Equals the number of specific extension classes that expectMatchesOpenSSL casts to. Adding an
  // entry to the map means updating this number.
  EXPECT_EQ(X509Certificate::oidExtensionMap().size(), 6u);
}

TEST_F(X509CertificateTest, AnUnknownExtensionMayHoldDeepDER) {
  // The cap on nesting holds for the certificate's own structure, not for what an extension we
  // do not know carries in its OCTET STRING.
  Data deep{0x05, 0x00};
  // The same depth that ConstructionErrors sees refused when it forms the outer structure.
  for (int level = 0; level < 100; ++level) deep = der::seq({deep});
  ossl::CertificateOptions options;
  // The "DER:" form makes OpenSSL store the given bytes unchanged as the extension's content.
  options.extensions = {{"basicConstraints", "critical,CA:FALSE"}, {"1.3.6.1.4.1.99999.7", "DER:" + hexString(deep)}};
  const auto certificate = X509Certificate::fromDER(ossl::makeCertificate(options));
  EXPECT_EQ(certificate.subject(OID::commonName), std::vector<std::string>{"Example Person"});
  EXPECT_EQ(certificate.nonCriticalExtensionOIDs(), std::vector<std::string>{"1.3.6.1.4.1.99999.7"});
  const auto unknown = certificate.extensionObject("1.3.6.1.4.1.99999.7");
  ASSERT_TRUE(unknown);
  // The payload comes back whole and undecoded, and the known extension beside it is still
  // decoded, as the cast below shows.
  EXPECT_EQ(unknown->value(), ASN1Value(deep));
  const auto constraints = std::dynamic_pointer_cast<X509Certificate::BasicConstraintExtension>(
      certificate.extensionObject(OID::basicConstraints));
  ASSERT_TRUE(constraints);
  EXPECT_FALSE(constraints->isCertificateAuthority());
}

TEST_F(X509CertificateTest, ListsFromReadersServeALoopOverTheCall) {
  ossl::CertificateOptions options;
  // Strings this long are kept on the heap, so a loop reading from a list already destroyed would
  // touch freed memory instead of bytes that happen to be still in place.
  options.subject = {{"CN", "First of a name long enough to leave the string's own buffer"},
                     {"CN", "Second of a name long enough to leave the string's own buffer"}};
  options.extensions = typicalExtensions;
  const auto certificate = X509Certificate::fromDER(ossl::makeCertificate(options));
  std::vector<std::string> names;
  // A range-for keeps alive only the object its range expression yields, and before C++23 not the
  // temporaries used to reach it. Here `*` is applied to such a temporary, so it must return the
  // list by value for the loop to be valid.
  for (const auto& name : *certificate.subject(OID::commonName)) names.push_back(name);
  EXPECT_EQ(names, *certificate.subject(OID::commonName));
  EXPECT_EQ(names.size(), 2u);
  size_t blocks = 0;
  for (const auto& block : *certificate.extensionBlocks()) blocks += block->subCount() > 0;
  EXPECT_EQ(blocks, typicalExtensions.size());
  const auto policies = std::dynamic_pointer_cast<X509Certificate::CertificatePoliciesExtension>(
      certificate.extensionObject(OID::certificatePolicies));
  ASSERT_TRUE(policies);
  std::vector<std::string> oids;
  for (const auto& policy : policies->policies().value()) oids.push_back(policy.oid);
  // The second OID comes from the "@policy" section, the first from typicalExtensions itself.
  EXPECT_EQ(oids, (std::vector<std::string>{"2.23.140.1.2.2", "1.3.6.1.4.1.99999.1"}));
  const auto access = std::dynamic_pointer_cast<X509Certificate::AuthorityInfoAccessExtension>(
      certificate.extensionObject(OID::authorityInfoAccess));
  ASSERT_TRUE(access);
  size_t locations = 0;
  for (const auto& description : *access->accessDescriptions()) locations += !description.location.empty();
  EXPECT_EQ(locations, 2u);

  // Bytes too: `*` of a reader's result is the bytes themselves, never a reference into the
  // result that dies at the end of the loop's header.
  static_assert(std::is_same_v<decltype(*certificate.serialNumber()), Data>);
  // decltype of a call gives the exact return type, so a result of Data&& would fail here at
  // compile time. That is what a plain std::optional gives when `*` is applied to a temporary.
  static_assert(std::is_same_v<decltype(*certificate.signatureValue()), Data>);
  static_assert(std::is_same_v<decltype(*certificate.publicKey()->derEncodedKey()), Data>);
  static_assert(std::is_same_v<decltype(*certificate.publicKey()->keyData()), Data>);
  static_assert(std::is_same_v<decltype(*certificate.block1()->rawValue()), Data>);
  // Lists of child elements follow the same rule as bytes, which the loop over extensionBlocks()
  // above depends on.
  static_assert(std::is_same_v<decltype(*certificate.extensionBlocks()), ASN1Object::Children>);
  static_assert(std::is_same_v<decltype(*certificate.block1()->sub()), ASN1Object::Children>);
  const Data serial = *certificate.serialNumber();
  Data walked;
  for (uint8_t byte : *certificate.serialNumber()) walked.push_back(byte);
  EXPECT_EQ(walked, serial);
  Data key;
  for (uint8_t byte : *certificate.publicKey()->derEncodedKey()) key.push_back(byte);
  EXPECT_EQ(key, certificate.publicKey()->derEncodedKey());
}

TEST_F(X509CertificateTest, HostileSizesAreBounded) {
  // Sixty thousand attribute types, a few of them twice: every type once, in order.
  Data rdns;
  std::vector<std::string> expected;
  // Each RDN takes at most 13 bytes, so about 60,000 of them come to some 780 kB and stay below
  // the input limit. Comparing each type with all earlier ones would need around 1.8 billion
  // comparisons.
  for (int i = 0; i < 60000; ++i) {
    const std::string oid = "1.2." + std::to_string(i);
    const Data rdn = der::rdn(oid, der::utf8("v"));
    rdns.insert(rdns.end(), rdn.begin(), rdn.end());
    // Repeats 60 of the types, at 0, 1000 and so on up to 59000. Each is still expected only once.
    if (i % 1000 == 0) rdns.insert(rdns.end(), rdn.begin(), rdn.end());
    expected.push_back(oid);
  }
  const auto certificate = X509Certificate::fromDER(certificateWith(
      {der::tlv(0xA0, der::integer({0x02})), der::integer({1}), der::seq({der::oid("1.2.840.10045.4.3.2")}),
       name({{"2.5.4.3", "I"}, {"2.5.4.10", "O"}, {"2.5.4.3", "J"}}), validity(), der::tlv(0x30, rdns), spki()}));
  EXPECT_EQ(certificate.subjectAttributeOIDs(), expected);
  EXPECT_EQ(certificate.issuerAttributeOIDs(), (std::vector<std::string>{"2.5.4.3", "2.5.4.10"}));

  // Over a mebibyte is refused whatever the form.
  const Data huge = certificateWith({der::integer({1}), der::octets(Data(ASN1DERDecoder::maximumInputLength, 0x41))});
  // The octet string alone fills the permitted length, so the headers and the serial number push
  // the DER past it. Base64 adds another third, which puts the PEM text over the limit as well.
  const std::string base64 = base64EncodedString(huge);
  const Data pem = dataFromString("-----BEGIN CERTIFICATE-----\n" + base64 + "\n-----END CERTIFICATE-----\n");
  // Only the first entry spells out its pair type; the braces after it are converted to that type.
  for (const auto& [what, construct] :
       {std::pair<const char*, std::function<void()>>{"DER", [&] { X509Certificate::fromDER(huge); }},
        {"data", [&] { X509Certificate::fromData(huge); }},
        {"PEM", [&] { X509Certificate::fromPEM(pem); }},
        {"PEM as data", [&] { X509Certificate::fromData(pem); }}}) {
    // The size is reported as parseError through each entry point, not as outOfBuffer, which
    // ConstructionErrors expects for truncated data.
    EXPECT_EQ(constructionError(construct), ASN1Error::parseError) << what;
  }
}
