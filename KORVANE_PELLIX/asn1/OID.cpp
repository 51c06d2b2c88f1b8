/*
 * Maps the known object identifiers between enum case, case name and dotted text. One table,
 * indexed by the numeric value of the case, answers rawValue and name directly. The way back,
 * fromRaw, does a binary search over a separate index array that is sorted by dotted text on first
 * use, so the table itself can stay in enum order.
 */
#include "KORVANE_PELLIX/asn1/OID.h"

#include <algorithm>
#include <utility>

namespace {

// One table row. Its position is its key: row n must describe the enum case with value n, so a
// case added to the enum needs its row at the same place and caseCount raised with it. Both views
// point at string literals, which live as long as the program.
struct Entry {
  std::string_view name;
  std::string_view dotted;
};

// In the order of the cases.
constexpr Entry entries[OID::caseCount] = {
    {"etsiQcsCompliance", "0.4.0.1862.1.1"},
    {"etsiQcsRetentionPeriod", "0.4.0.1862.1.3"},
    {"etsiQcsQcSSCD", "0.4.0.1862.1.4"},
    {"dsa", "1.2.840.10040.4.1"},
    {"ecPublicKey", "1.2.840.10045.2.1"},
    {"prime256v1", "1.2.840.10045.3.1.7"},
    {"ecdsaWithSHA256", "1.2.840.10045.4.3.2"},
    {"ecdsaWithSHA512", "1.2.840.10045.4.3.4"},
    {"rsaEncryption", "1.2.840.113549.1.1.1"},
    {"sha256WithRSAEncryption", "1.2.840.113549.1.1.11"},
    {"md5WithRSAEncryption", "1.2.840.113549.1.1.4"},
    {"sha1WithRSAEncryption", "1.2.840.113549.1.1.5"},
    {"sha1", "1.3.14.3.2.26"},
    {"pkcsSha256", "1.3.6.1.4.1.22554.1.2.1"},
    {"sha2Family", "1.3.6.1.4.1.22554.1.2"},
    {"sha3_244", "2.16.840.1.101.3.4.2.7"},
    {"sha3_256", "2.16.840.1.101.3.4.2.8"},
    {"sha3_384", "2.16.840.1.101.3.4.2.9"},
    {"md5", "0.2.262.1.10.1.3.2"},
    {"pkcs7data", "1.2.840.113549.1.7.1"},
    {"pkcs7signedData", "1.2.840.113549.1.7.2"},
    {"pkcs7envelopedData", "1.2.840.113549.1.7.3"},
    {"emailAddress", "1.2.840.113549.1.9.1"},
    {"signingCertificateV2", "1.2.840.113549.1.9.16.2.47"},
    {"contentType", "1.2.840.113549.1.9.3"},
    {"messageDigest", "1.2.840.113549.1.9.4"},
    {"signingTime", "1.2.840.113549.1.9.5"},
    {"certificateExtension", "1.3.6.1.4.1.11129.2.4.2"},
    {"jurisdictionLocalityName", "1.3.6.1.4.1.311.60.2.1.1"},
    {"jurisdictionStateOrProvinceName", "1.3.6.1.4.1.311.60.2.1.2"},
    {"jurisdictionCountryName", "1.3.6.1.4.1.311.60.2.1.3"},
    {"authorityInfoAccess", "1.3.6.1.5.5.7.1.1"},
    {"qcStatements", "1.3.6.1.5.5.7.1.3"},
    {"cps", "1.3.6.1.5.5.7.2.1"},
    {"unotice", "1.3.6.1.5.5.7.2.2"},
    {"serverAuth", "1.3.6.1.5.5.7.3.1"},
    {"clientAuth", "1.3.6.1.5.5.7.3.2"},
    {"ocsp", "1.3.6.1.5.5.7.48.1"},
    {"caIssuers", "1.3.6.1.5.5.7.48.2"},
    {"dateOfBirth", "1.3.6.1.5.5.7.9.1"},
    {"sha256", "2.16.840.1.101.3.4.2.1"},
    {"VeriSignEVpolicy", "2.16.840.1.113733.1.7.23.6"},
    {"extendedValidation", "2.23.140.1.1"},
    {"organizationValidated", "2.23.140.1.2.2"},
    {"subjectKeyIdentifier", "2.5.29.14"},
    {"keyUsage", "2.5.29.15"},
    {"subjectAltName", "2.5.29.17"},
    {"issuerAltName", "2.5.29.18"},
    {"basicConstraints", "2.5.29.19"},
    {"cRLDistributionPoints", "2.5.29.31"},
    {"certificatePolicies", "2.5.29.32"},
    {"authorityKeyIdentifier", "2.5.29.35"},
    {"extKeyUsage", "2.5.29.37"},
    {"subjectDirectoryAttributes", "2.5.29.9"},
    {"commonName", "2.5.4.3"},
    {"surname", "2.5.4.4"},
    {"serialNumber", "2.5.4.5"},
    {"countryName", "2.5.4.6"},
    {"localityName", "2.5.4.7"},
    {"stateOrProvinceName", "2.5.4.8"},
    {"streetAddress", "2.5.4.9"},
    {"organizationName", "2.5.4.10"},
    {"organizationalUnitName", "2.5.4.11"},
    {"businessCategory", "2.5.4.15"},
    {"postalCode", "2.5.4.17"},
    {"givenName", "2.5.4.42"},
    {"dnQualifier", "2.5.4.46"},
    {"domainComponent", "0.9.2342.19200300.100.1.25"},
    {"userId", "0.9.2342.19200300.100.1.1"},
};

// Indexes of the cases sorted by dotted text, for lookup.
const std::array<uint8_t, OID::caseCount>& byDottedText() {
  // Sorted once, on the first call; initialisation of a local static is thread-safe. An index fits
  // in uint8_t because caseCount is 69.
  static const auto sorted = [] {
    std::array<uint8_t, OID::caseCount> order{};
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint8_t>(i);
    std::sort(order.begin(), order.end(), [](uint8_t a, uint8_t b) { return entries[a].dotted < entries[b].dotted; });
    return order;
  }();
  return sorted;
}

}  // namespace

std::optional<OID> OID::fromRaw(std::string_view rawValue) {
  const auto& order = byDottedText();
  auto found = std::lower_bound(order.begin(), order.end(), rawValue,
                                [](uint8_t index, std::string_view text) { return entries[index].dotted < text; });
  if (found == order.end() || entries[*found].dotted != rawValue) return std::nullopt;
  return OID(static_cast<Value>(*found));
}

const std::array<OID, OID::caseCount>& OID::allCases() {
  // Expands to one OID for each index from 0 to 68. OID has no default constructor, so the array
  // cannot be created first and filled in a loop.
  static const auto cases = []<size_t... I>(std::index_sequence<I...>) {
    return std::array<OID, caseCount>{OID(static_cast<Value>(I))...};
  }
  (std::make_index_sequence<caseCount>());
  return cases;
}

// The view refers to the static table, not to this object, so it may outlive the OID it came from.
std::string_view OID::rawValue() const { return entries[value_].dotted; }

std::string_view OID::name() const { return entries[value_].name; }
