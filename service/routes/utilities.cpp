// The service's utilities: the parsing of a certificate named by its credential or its
// thumbprint ("/utilities/x509/parse") into the service's reply, with the service's spellings
// ("prameters", "basicContraints").

#include "service/Database.h"
#include "service/DeviceCrypto.h"
#include "service/StandInServer.h"
#include "service/routes/Approvals.h"
#include "service/routes/Owners.h"
#include "service/routes/Routes.h"

#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cctype>
#include <cstdio>
#include <memory>

namespace standin {
namespace {

// Answers both an empty request and a search that finds nothing; malformed requests get 9400
// instead.
constexpr int kNoCertificate = 3206;

// Lets unique_ptr release a certificate through OpenSSL, so the early returns and the continue in
// parse need no cleanup of their own.
struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
using Certificate = std::unique_ptr<X509, X509Free>;

// Writes two digits per byte, high half first: 0x0A gives "0a", or "0A" in upper case. The case
// matters to callers, since parse compares thumbprints as exact text.
std::string hexOf(const unsigned char* bytes, size_t length, bool upperCase) {
  static constexpr char lower[] = "0123456789abcdef";
  static constexpr char upper[] = "0123456789ABCDEF";
  const char* digits = upperCase ? upper : lower;
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 15]);
  }
  return out;
}

// Converts any ASN.1 string type to UTF-8. OpenSSL allocates the buffer, so it is copied by its
// length, which keeps embedded zero bytes, and then freed here. A failed conversion gives an empty
// string.
std::string text(const ASN1_STRING* value) {
  unsigned char* utf8 = nullptr;
  const int length = ASN1_STRING_to_UTF8(&utf8, value);
  if (length < 0) return {};
  std::string out(reinterpret_cast<char*>(utf8), static_cast<size_t>(length));
  OPENSSL_free(utf8);
  return out;
}

/// The service's name keys: "UID", "CN", "T", "E", "telephoneNumber", "OU", "O", "L", "ST",
/// "C"; a key met twice becomes an array.
JSON nameObject(const X509_NAME* name) {
  JSON out = JSON::object();
  for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
    const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
    const int nid = OBJ_obj2nid(X509_NAME_ENTRY_get_object(entry));
    std::string key;
    switch (nid) {
      case NID_userId: key = "UID"; break;
      case NID_commonName: key = "CN"; break;
      case NID_title: key = "T"; break;
      case NID_pkcs9_emailAddress: key = "E"; break;
      case NID_telephoneNumber: key = "telephoneNumber"; break;
      case NID_organizationalUnitName: key = "OU"; break;
      case NID_organizationName: key = "O"; break;
      case NID_localityName: key = "L"; break;
      case NID_stateOrProvinceName: key = "ST"; break;
      case NID_countryName: key = "C"; break;
      // This continues the for loop, not the switch: an attribute without a key in the reply is
      // left out altogether.
      default: continue;
    }
    const std::string value = text(X509_NAME_ENTRY_get_data(entry));
    if (!out.contains(key)) {
      out[key] = value;
    } else {
      // The first repeat wraps the value already there, and later ones just append: OU=A, OU=B,
      // OU=C goes from "A" to ["A","B"] to ["A","B","C"]. A key met once stays a plain string.
      if (!out[key].is_array()) out[key] = JSON::array({out[key]});
      out[key].push_back(value);
    }
  }
  return out;
}

// Gives the time in GMT as fourteen digits, YYYYMMDDhhmmss, or an empty string if it cannot be
// read. struct tm counts years from 1900 and months from 0, so tm_year 125, tm_mon 0 and tm_mday 2
// at midnight become "20250102000000".
std::string timestamp(const ASN1_TIME* time) {
  struct tm parts {};
  if (!ASN1_TIME_to_tm(time, &parts)) return {};
  char out[80];
  std::snprintf(out, sizeof out, "%04d%02d%02d%02d%02d%02d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                parts.tm_hour, parts.tm_min, parts.tm_sec);
  return out;
}

// Looks at the first extension of this kind; -1 starts the search before the first one. A missing
// extension counts as not critical.
bool critical(X509* certificate, int nid) {
  const int at = X509_get_ext_by_NID(certificate, nid, -1);
  return at >= 0 && X509_EXTENSION_get_critical(X509_get_ext(certificate, at));
}

// Tests presence alone, not whether the contents decode. An extension that is present but
// malformed still gets its entry in the reply, with empty or partial contents.
bool has(X509* certificate, int nid) { return X509_get_ext_by_NID(certificate, nid, -1) >= 0; }

// All four lists are in the result even when empty. The decoded names are a copy owned here, and
// null if the extension cannot be decoded; the loop then does not run, and the free accepts null.
JSON alternativeNames(X509* certificate) {
  JSON out{{"emails", JSON::array()}, {"dns", JSON::array()}, {"ips", JSON::array()}, {"others", JSON::array()}};
  auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
  for (int i = 0; names && i < sk_GENERAL_NAME_num(names); ++i) {
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i);
    if (name->type == GEN_EMAIL) {
      out["emails"].push_back(text(name->d.rfc822Name));
    } else if (name->type == GEN_DNS) {
      out["dns"].push_back(text(name->d.dNSName));
    } else if (name->type == GEN_IPADD && name->d.iPAddress->length == 4) {
      const unsigned char* ip = name->d.iPAddress->data;
      out["ips"].push_back(std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) + "." +
                           std::to_string(ip[3]));
    } else if (name->type == GEN_URI) {
      out["others"].push_back(text(name->d.uniformResourceIdentifier));
    }
  }
  GENERAL_NAMES_free(names);
  return out;
}

// Keeps one address per method: if a certificate lists two OCSP addresses, the later one replaces
// the earlier. Locations that are not URIs are skipped, and a method that is not found leaves its
// key out.
JSON accessInformation(X509* certificate) {
  JSON out{{"critical", critical(certificate, NID_info_access)}};
  auto* access = static_cast<AUTHORITY_INFO_ACCESS*>(X509_get_ext_d2i(certificate, NID_info_access, nullptr, nullptr));
  for (int i = 0; access && i < sk_ACCESS_DESCRIPTION_num(access); ++i) {
    const ACCESS_DESCRIPTION* description = sk_ACCESS_DESCRIPTION_value(access, i);
    if (description->location->type != GEN_URI) continue;
    const std::string uri = text(description->location->d.uniformResourceIdentifier);
    const int method = OBJ_obj2nid(description->method);
    if (method == NID_ad_OCSP) out["ocspAccessMethod"] = uri;
    if (method == NID_ad_ca_issuers) out["caIssuerAccessMethod"] = uri;
  }
  AUTHORITY_INFO_ACCESS_free(access);
  return out;
}

JSON distributionPoints(X509* certificate) {
  JSON uris = JSON::array();
  auto* points =
      static_cast<CRL_DIST_POINTS*>(X509_get_ext_d2i(certificate, NID_crl_distribution_points, nullptr, nullptr));
  for (int i = 0; points && i < sk_DIST_POINT_num(points); ++i) {
    const DIST_POINT* point = sk_DIST_POINT_value(points, i);
    // Type 0 is a full name, the form that holds general names; for the relative form the fullname
    // member of the union would be the wrong one to read.
    if (!point->distpoint || point->distpoint->type != 0) continue;
    const GENERAL_NAMES* names = point->distpoint->name.fullname;
    for (int j = 0; j < sk_GENERAL_NAME_num(names); ++j) {
      const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, j);
      if (name->type == GEN_URI) uris.push_back(text(name->d.uniformResourceIdentifier));
    }
  }
  CRL_DIST_POINTS_free(points);
  return JSON{{"critical", critical(certificate, NID_crl_distribution_points)}, {"uris", std::move(uris)}};
}

// Names the set bits in table order, not in the order of their values: digital signature (0x80)
// with non repudiation (0x40) gives "Digital Signature, Non Repudiation". Bits outside the table
// are not shown.
std::string keyUsageDisplay(X509* certificate) {
  static const std::pair<uint32_t, const char*> bits[] = {{KU_DIGITAL_SIGNATURE, "Digital Signature"},
                                                          {KU_NON_REPUDIATION, "Non Repudiation"},
                                                          {KU_KEY_ENCIPHERMENT, "Key Encipherment"},
                                                          {KU_DATA_ENCIPHERMENT, "Data Encipherment"},
                                                          {KU_KEY_AGREEMENT, "Key Agreement"},
                                                          {KU_KEY_CERT_SIGN, "Certificate Sign"},
                                                          {KU_CRL_SIGN, "CRL Sign"}};
  // OpenSSL returns all bits set when the extension is absent, which would list every name here;
  // parseCertificate therefore calls this only after has.
  const uint32_t usage = X509_get_key_usage(certificate);
  std::string out;
  for (const auto& [bit, name] : bits)
    if (usage & bit) out += (out.empty() ? "" : ", ") + std::string(name);
  return out;
}

std::string extendedKeyUsageDisplay(X509* certificate) {
  auto* usages = static_cast<EXTENDED_KEY_USAGE*>(X509_get_ext_d2i(certificate, NID_ext_key_usage, nullptr, nullptr));
  std::string out;
  for (int i = 0; usages && i < sk_ASN1_OBJECT_num(usages); ++i) {
    // A usage OpenSSL does not know maps to NID_undef, whose long name is "undefined", so it still
    // takes a place in the list.
    const char* name = OBJ_nid2ln(OBJ_obj2nid(sk_ASN1_OBJECT_value(usages, i)));
    out += (out.empty() ? "" : ", ") + std::string(name ? name : "");
  }
  EXTENDED_KEY_USAGE_free(usages);
  return out;
}

// The identifier is borrowed from the certificate and may be null, as an authority key identifier
// can name its key by issuer and serial instead; keyIdentity is then left out. The digits are
// upper case, unlike those of the fingerprints.
JSON keyIdentifier(const ASN1_OCTET_STRING* id, bool isCritical) {
  JSON out{{"critical", isCritical}};
  if (id) out["keyIdentity"] = hexOf(ASN1_STRING_get0_data(id), static_cast<size_t>(ASN1_STRING_length(id)), true);
  return out;
}

// Works in two stages: the algorithm and the raw key bits come from the encoded form, the size and
// the curve from the decoded key. A key OpenSSL cannot decode thus still gets its algorithm and
// data. The pointers all belong to the certificate, so nothing is freed.
JSON publicKeyInfo(X509* certificate) {
  JSON out = JSON::object();
  X509_PUBKEY* key = X509_get_X509_PUBKEY(certificate);
  ASN1_OBJECT* algorithm = nullptr;
  const unsigned char* bits = nullptr;
  int length = 0;
  X509_ALGOR* form = nullptr;
  if (!X509_PUBKEY_get0_param(&algorithm, &bits, &length, &form, key)) return out;
  const char* name = OBJ_nid2ln(OBJ_obj2nid(algorithm));
  out["algorithm"] = name ? name : "";
  const EVP_PKEY* pkey = X509_get0_pubkey(certificate);
  if (pkey) out["size"] = EVP_PKEY_get_bits(pkey);
  char curve[80] = {};
  size_t curveLength = 0;
  // The group name exists for elliptic curve keys, for instance "prime256v1" for P-256. The query
  // fails for an RSA key, which then has no such entry.
  if (pkey && EVP_PKEY_get_utf8_string_param(pkey, "group", curve, sizeof curve, &curveLength))
    out["prameters"] = std::string(curve, curveLength);
  // These are the contents of the key's bit string, without the algorithm header around them.
  out["data"] = base64(Bytes(bits, bits + length));
  return out;
}

JSON signatureOf(X509* certificate) {
  const ASN1_BIT_STRING* bits = nullptr;
  const X509_ALGOR* algorithm = nullptr;
  X509_get0_signature(&bits, &algorithm, certificate);
  const char* name = OBJ_nid2ln(X509_get_signature_nid(certificate));
  JSON out{{"algorithm", name ? name : ""}};
  if (bits) out["data"] = base64(Bytes(bits->data, bits->data + bits->length));
  return out;
}

// Hashes the whole DER encoding and writes lower-case digits: 40 for SHA-1, 64 for SHA-256. parse
// finds a certificate by the SHA-1 form, so a change of case here would break that search.
std::string fingerprint(X509* certificate, const EVP_MD* digest) {
  unsigned char bytes[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!X509_digest(certificate, digest, bytes, &length)) return {};
  return hexOf(bytes, length, /*upperCase=*/false);
}

/// The certificate in the service's reply shape.
JSON parseCertificate(X509* certificate) {
  // The names, validity, key, signature, fingerprints and version are set for any certificate; an
  // extension's key appears only when the certificate carries that extension, so a reader can tell
  // absent from empty.
  JSON out = JSON::object();
  out["subject"] = nameObject(X509_get_subject_name(certificate));
  out["issuer"] = nameObject(X509_get_issuer_name(certificate));
  if (has(certificate, NID_subject_alt_name)) out["subjectAlternativeName"] = alternativeNames(certificate);
  if (const ASN1_INTEGER* serial = X509_get0_serialNumber(certificate)) {
    // The conversion makes a new number and BN_bn2hex a new string, each released with its own
    // function. The digits are upper case and come in pairs, so serial 10 is "0A".
    BIGNUM* number = ASN1_INTEGER_to_BN(serial, nullptr);
    if (char* hex = number ? BN_bn2hex(number) : nullptr) {
      out["serial"] = std::string(hex);
      OPENSSL_free(hex);
    }
    BN_free(number);
  }
  out["validFrom"] = timestamp(X509_get0_notBefore(certificate));
  out["validTo"] = timestamp(X509_get0_notAfter(certificate));
  out["publicKeyInfo"] = publicKeyInfo(certificate);
  if (has(certificate, NID_info_access)) out["authorityInformationAccess"] = accessInformation(certificate);
  if (has(certificate, NID_subject_key_identifier))
    out["subjectKeyIdentifier"] =
        keyIdentifier(X509_get0_subject_key_id(certificate), critical(certificate, NID_subject_key_identifier));
  // X509_check_ca weighs the key usage too: a certificate marked as an authority whose key usage
  // forbids certificate signing is reported with isCA false.
  if (has(certificate, NID_basic_constraints))
    out["basicContraints"] =
        JSON{{"critical", critical(certificate, NID_basic_constraints)}, {"isCA", X509_check_ca(certificate) != 0}};
  if (has(certificate, NID_authority_key_identifier))
    out["authorityKeyIdentifier"] =
        keyIdentifier(X509_get0_authority_key_id(certificate), critical(certificate, NID_authority_key_identifier));
  if (has(certificate, NID_crl_distribution_points)) out["crlDistributionPoints"] = distributionPoints(certificate);
  if (has(certificate, NID_key_usage))
    out["keyUsage"] =
        JSON{{"critical", critical(certificate, NID_key_usage)}, {"display", keyUsageDisplay(certificate)}};
  if (has(certificate, NID_ext_key_usage))
    out["extendedKeyUsage"] =
        JSON{{"critical", critical(certificate, NID_ext_key_usage)}, {"display", extendedKeyUsageDisplay(certificate)}};
  out["signature"] = signatureOf(certificate);
  out["fingerPrints"] =
      JSON{{"sha256", fingerprint(certificate, EVP_sha256())}, {"sha1", fingerprint(certificate, EVP_sha1())}};
  // The encoding counts versions from zero, so the stored 2 is reported as version 3.
  out["version"] = X509_get_version(certificate) + 1;
  return out;
}

// d2i_X509 advances the pointer it is given, hence the local copy. Bytes that do not decode give a
// null pointer, which the caller must test.
Certificate fromDER(const Bytes& der) {
  const unsigned char* at = der.data();
  return Certificate(d2i_X509(nullptr, &at, static_cast<long>(der.size())));
}

/// The first certificate of every credential of `owner`, with its credential.
std::vector<std::pair<int64_t, Bytes>> ownersCertificates(StandIn& standIn, const std::string& owner) {
  std::vector<std::pair<int64_t, Bytes>> out;
  for (auto& row : standIn.database().query(
           "SELECT cid, info FROM credentials WHERE cid IS NOT NULL AND owner = ? ORDER BY cid", {owner})) {
    const JSON info = JSON::parse(textOf(row[1]).value_or(""), nullptr, /*allow_exceptions=*/false);
    // Text that is not valid JSON parses to a discarded value, which is no object, so such a row
    // is skipped and does not fail the request for the owner's other credentials.
    if (!info.is_object() || !info.contains("cert") || !info["cert"].is_object()) continue;
    const JSON& list = info["cert"]["certificates"];
    if (!list.is_array() || list.empty() || !list[0].is_string()) continue;
    if (auto der = unbase64(list[0].get<std::string>())) out.emplace_back(integerOf(row[0]).value_or(0), *der);
  }
  return out;
}

// Forty digits are the twenty bytes of a SHA-1 hash. Upper case is refused because the comparison
// in parse is exact and fingerprint writes lower case. The cast is needed as isdigit is undefined
// for negative char values.
bool isThumbprint(const std::string& text) {
  return text.size() == 40 && std::all_of(text.begin(), text.end(), [](char c) {
           return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f');
         });
}

// Searches the certificates of the token's owner and nothing else, so another owner's credential
// gets the same answer as one that does not exist. The checks run from an empty body to the
// request ID to the choice of name, and the first that fails decides the reply.
Reply parse(Call& call, StandIn& standIn) {
  // An empty object is what the phone sends for an input it cannot name.
  if (call.body.empty()) return failure(kNoCertificate, "No certificate is named");
  if (auto refused = requestIDRefusal(call, RequestIDShape::leadingBlank)) return *refused;
  // Equal answers mean that both names or neither were given; either way there is no single
  // certificate to look for.
  if (call.body.contains("credentialID") == call.body.contains("thumbprint"))
    return failure(9400, "one of credentialID and thumbprint", {}, 400);
  const bool byCredential = call.body.contains("credentialID");
  const std::string thumbprint = byCredential ? std::string() : call.body["thumbprint"].get<std::string>();
  if (!byCredential && !isThumbprint(thumbprint))
    return failure(9400, "thumbprint is 40 lower-case hexadecimal digits", {}, 400);
  // The list is in credential order and the first match ends the search, so if two credentials
  // hold the same certificate, a thumbprint finds the lower ID. A certificate that does not decode
  // is passed over, even when its credential is the one named.
  for (auto& [id, der] : ownersCertificates(standIn, call.token->owner)) {
    Certificate certificate = fromDER(der);
    if (!certificate) continue;
    if (byCredential ? id == call.body["credentialID"].get<int64_t>()
                     : fingerprint(certificate.get(), EVP_sha1()) == thumbprint)
      return success(parseCertificate(certificate.get()));
  }
  return failure(kNoCertificate, "The certificate was not found");
}

}  // namespace

// parse reads credentialID as an integer and thumbprint as a string without testing their types,
// so it depends on the types declared here. Which of the two is present it checks itself.
void addUtilityRoutes(StandIn& standIn) {
  standIn.addRoute("/utilities/x509/parse", Route{TokenForm::bearer,
                                                  "session",
                                                  Presence::optional,
                                                  {{"requestID", JSONType::string, false},
                                                   {"lang", JSONType::string, false},
                                                   {"credentialID", JSONType::integer, false},
                                                   {"thumbprint", JSONType::string, false}},
                                                  parse});
}

}  // namespace standin
