/*
 * Makes certificates and PKCS#7 messages with OpenSSL and reads them back with OpenSSL, which
 * gives tests an independent result to compare with. makeCertificate fills an X509 from the
 * options, signs and encodes it, and can then splice unique identifiers into the finished DER; the
 * element walker and the separate signing step serve that splice. The key functions keep one key
 * each for the whole process and lend it out. The readers at the end turn OpenSSL's structures
 * into plain strings, bytes and numbers.
 */
#include "tests/KORVANE_PELLIX/asn1/OpenSSLFixtures.h"

#include "tests/KORVANE_PELLIX/asn1/DER.h"

#include <openssl/bn.h>
#include <openssl/conf.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <gtest/gtest.h>

#include <ctime>

namespace ossl {

// Defined here because the header only forward-declares the OpenSSL types.
void Free::operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
void Free::operator()(X509* p) const { X509_free(p); }

namespace {

// DER element boundaries, enough for what OpenSSL writes.
struct Element {
  size_t start;
  // Octets of tag and length together, so the content begins at start + header.
  size_t header;
  size_t length;
  size_t end() const { return start + header + length; }
};

// Expects a one-octet tag and a definite length. For 30 82 01 2C the octet 0x82 says that two
// length octets follow, giving header 4 and length 300. at() throws if the header runs past the
// buffer.
Element element(const Data& der, size_t at) {
  size_t header = 2;
  size_t length = der.at(at + 1);
  if (length & 0x80) {
    const size_t count = length & 0x7F;
    length = 0;
    for (size_t i = 0; i < count; ++i) length = (length << 8) | der.at(at + 2 + i);
    header += count;
  }
  return {at, header, length};
}

using der::tlv;

// Signs with SHA-256 and returns the bare signature, without the unused-bits octet that a BIT
// STRING needs.
Data sign(const Data& tbs, EVP_PKEY* key) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  size_t size = 0;
  EXPECT_EQ(EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key), 1);
  // With a null buffer this only reports the largest possible size. An ECDSA signature can come
  // out shorter, so the buffer is cut to the size the second call stores.
  EXPECT_EQ(EVP_DigestSign(context, nullptr, &size, tbs.data(), tbs.size()), 1);
  Data signature(size);
  EXPECT_EQ(EVP_DigestSign(context, signature.data(), &size, tbs.data(), tbs.size()), 1);
  signature.resize(size);
  EVP_MD_CTX_free(context);
  return signature;
}

// Puts issuer and subject unique identifiers in front of the extensions and signs again.
Data withUniqueIdentifiers(const Data& der, EVP_PKEY* key) {
  // A certificate is a SEQUENCE of the signed part, the algorithm and the signature. The algorithm
  // is copied unchanged, so `key` must be of the kind it names; the other two are rebuilt, because
  // changed content no longer fits the old signature.
  const Element certificate = element(der, 0);
  const Element tbs = element(der, certificate.start + certificate.header);
  const Element algorithm = element(der, tbs.end());
  Data content;
  bool inserted = false;
  const Data identifiers = [] {
    // Both are implicitly tagged BIT STRINGs: the first content octet, 0x00, is the count of
    // unused bits, and 11 22 33 is the identifier.
    Data out = tlv(0x81, {0x00, 0x11, 0x22, 0x33});
    const Data subject = tlv(0x82, {0x00, 0x44, 0x55});
    out.insert(out.end(), subject.begin(), subject.end());
    return out;
  }();
  for (size_t at = tbs.start + tbs.header; at < tbs.end();) {
    const Element child = element(der, at);
    // 0xA3 is the [3] wrapper of the extensions. A certificate's fields have a fixed order, so [1]
    // and [2] must be written before it.
    if (der[at] == 0xA3) {
      content.insert(content.end(), identifiers.begin(), identifiers.end());
      inserted = true;
    }
    content.insert(content.end(), der.begin() + static_cast<long>(at), der.begin() + static_cast<long>(child.end()));
    at = child.end();
  }
  // Without extensions the identifiers are the last fields.
  if (!inserted) content.insert(content.end(), identifiers.begin(), identifiers.end());
  // Wrapped anew so that the length counts the added octets. The signature covers these exact
  // bytes, header included.
  const Data newTBS = tlv(0x30, content);
  // The leading 0 says that the signature BIT STRING has no unused bits.
  Data signature{0x00};
  const Data raw = sign(newTBS, key);
  signature.insert(signature.end(), raw.begin(), raw.end());
  Data body = newTBS;
  body.insert(body.end(), der.begin() + static_cast<long>(algorithm.start),
              der.begin() + static_cast<long>(algorithm.end()));
  const Data bitString = tlv(0x03, signature);
  body.insert(body.end(), bitString.begin(), bitString.end());
  return tlv(0x30, body);
}

// The caller frees the returned name or hands it on. In the call below, the first -1 takes the
// text up to its terminating zero, the second appends, and 0 puts each entry in an RDN of its own.
X509_NAME* makeName(const Name& entries) {
  X509_NAME* name = X509_NAME_new();
  for (const auto& [field, value] : entries) {
    X509_NAME_add_entry_by_txt(name, field.c_str(), MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1, 0);
  }
  return name;
}

Data derOf(X509* certificate) {
  unsigned char* out = nullptr;
  // Given a null pointer, i2d_X509 allocates the buffer itself, so it is copied and released with
  // OPENSSL_free.
  const int length = i2d_X509(certificate, &out);
  Data der(out, out + length);
  OPENSSL_free(out);
  return der;
}

}  // namespace

// The pointer is borrowed: the static Key frees it at exit, so callers must not.
EVP_PKEY* rsaKey() {
  static const Key key(EVP_RSA_gen(2048));
  return key.get();
}

EVP_PKEY* ecKey() {
  static const Key key(EVP_EC_gen("P-256"));
  return key.get();
}

// Separate from ecKey(), so that by default a certificate is signed by a key other than its
// subject's.
EVP_PKEY* issuerKey() {
  static const Key key(EVP_EC_gen("P-256"));
  return key.get();
}

// The order matters: names and public key are set before the extensions, since some of those are
// derived from x, and signing comes last because it covers all of it. The lists in
// generalNameExtensions are freed here, so options that hold them serve for one call only.
Data makeCertificate(const CertificateOptions& options) {
  EVP_PKEY* key = options.key ? options.key : rsaKey();
  EVP_PKEY* signingKey = options.signingKey ? options.signingKey : issuerKey();
  Certificate certificate(X509_new());
  X509* x = certificate.get();
  // The stored version counts from zero: version 3 is written as 2.
  X509_set_version(x, options.version - 1);
  ASN1_INTEGER_set(X509_get_serialNumber(x), options.serial);
  X509_NAME* subject = makeName(options.subject);
  X509_NAME* issuer = makeName(options.issuer);
  // The setters copy the names, so both are still ours to free.
  X509_set_subject_name(x, subject);
  X509_set_issuer_name(x, issuer);
  X509_NAME_free(subject);
  X509_NAME_free(issuer);
  // Whole seconds, so that the certificate's times compare exactly.
  const time_t now = time(nullptr);
  ASN1_TIME_set(X509_getm_notBefore(x), now + options.notBeforeOffset);
  ASN1_TIME_set(X509_getm_notAfter(x), now + options.notAfterOffset);
  X509_set_pubkey(x, key);

  // Sections that the policy extensions refer to with @name.
  static constexpr char sections[] =
      "[policy]\n"
      "policyIdentifier = 1.3.6.1.4.1.99999.1\n"
      "CPS.1 = http://example.com/cps\n"
      "userNotice.1 = @notice\n"
      "[notice]\n"
      "explicitText = Notice text\n"
      "organization = Example Org\n"
      "noticeNumbers = 1, 2\n";
  // Must outlive the extension loop, because values such as @policy are looked up in its sections.
  CONF* conf = NCONF_new(nullptr);
  BIO* source = BIO_new_mem_buf(sections, -1);
  long errorLine = 0;
  EXPECT_EQ(NCONF_load_bio(conf, source, &errorLine), 1);
  BIO_free(source);
  X509V3_CTX context;
  // x is given as both issuer and subject, so an extension that consults the issuer certificate
  // sees x itself.
  X509V3_set_ctx(&context, x, x, nullptr, nullptr, 0);
  X509V3_set_nconf(&context, conf);
  for (const auto& [name, value] : options.extensions) {
    X509_EXTENSION* extension = X509V3_EXT_nconf(conf, &context, name.c_str(), value.c_str());
    EXPECT_NE(extension, nullptr) << name << " " << value;
    // A value OpenSSL rejects fails the test, but the rest of the certificate is still made.
    if (!extension) continue;
    // The certificate stores a copy, hence the free that follows.
    X509_add_ext(x, extension, -1);
    X509_EXTENSION_free(extension);
  }
  for (const auto& [nid, names] : options.generalNameExtensions) {
    // The 0 marks the extension as not critical. X509V3_ADD_DEFAULT refuses a NID that is already
    // present, so each may occur once.
    EXPECT_EQ(X509_add1_ext_i2d(x, nid, names, 0, X509V3_ADD_DEFAULT), 1) << nid;
    GENERAL_NAMES_free(names);
  }
  NCONF_free(conf);
  EXPECT_GT(X509_sign(x, signingKey, EVP_sha256()), 0);
  Data der = derOf(x);
  // Works on the encoded bytes and replaces the signature just made, so it needs the same signing
  // key.
  if (options.uniqueIdentifiers) der = withUniqueIdentifiers(der, signingKey);
  return der;
}

Certificate parse(const Data& der) {
  // d2i_X509 advances the pointer it is given, so it gets a local one. Unreadable DER yields a
  // null Certificate.
  const unsigned char* p = der.data();
  return Certificate(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

std::string pemOf(const Data& der) {
  Certificate certificate = parse(der);
  if (!certificate) return "";
  std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), &BIO_free);
  if (!out || PEM_write_bio_X509(out.get(), certificate.get()) != 1) return "";
  char* text = nullptr;
  // The memory belongs to the BIO and is not zero-terminated, so it is copied by length before
  // `out` goes away.
  const long length = BIO_get_mem_data(out.get(), &text);
  return std::string(text, static_cast<size_t>(length));
}

// The caller owns the list until it goes into generalNameExtensions, where makeCertificate frees
// it.
GENERAL_NAMES* everyGeneralName() {
  GENERAL_NAMES* names = GENERAL_NAMES_new();
  // Both calls take ownership, so neither the value nor the name is freed here.
  auto add = [names](int type, void* value) {
    GENERAL_NAME* name = GENERAL_NAME_new();
    GENERAL_NAME_set0_value(name, type, value);
    sk_GENERAL_NAME_push(names, name);
  };
  auto ia5 = [](const char* text) {
    ASN1_IA5STRING* string = ASN1_IA5STRING_new();
    ASN1_STRING_set(string, text, -1);
    return string;
  };
  {
    GENERAL_NAME* name = GENERAL_NAME_new();
    ASN1_TYPE* value = ASN1_TYPE_new();
    ASN1_UTF8STRING* utf8 = ASN1_UTF8STRING_new();
    ASN1_STRING_set(utf8, "upn@example", -1);
    ASN1_TYPE_set(value, V_ASN1_UTF8STRING, utf8);
    // The 1 makes OBJ_txt2obj accept dotted digits only, not names.
    GENERAL_NAME_set0_othername(name, OBJ_txt2obj("1.3.6.1.4.1.311.20.2.3", 1), value);
    sk_GENERAL_NAME_push(names, name);
  }
  add(GEN_EMAIL, ia5("who@example.com"));
  add(GEN_DNS, ia5("www.example.com"));
  add(GEN_DIRNAME, makeName({{"C", "VN"}, {"CN", "Directory Name"}}));
  {
    EDIPARTYNAME* party = EDIPARTYNAME_new();
    // Releases whatever the constructor put there before it is replaced; a null is accepted.
    ASN1_STRING_free(party->partyName);
    party->partyName = ASN1_STRING_type_new(V_ASN1_UTF8STRING);
    ASN1_STRING_set(party->partyName, "party", -1);
    add(GEN_EDIPARTY, party);
  }
  add(GEN_URI, ia5("http://example.com/path"));
  add(GEN_IPADD, a2i_IPADDRESS("192.168.1.10"));
  add(GEN_IPADD, a2i_IPADDRESS("2001:db8::1"));
  add(GEN_RID, OBJ_txt2obj("1.2.3.4", 1));
  return names;
}

Data makeSignedData(const Data& content, const Data& signerCertificate, EVP_PKEY* key, SignedDataForm form,
                    const std::vector<Data>& extraCertificates) {
  // PKCS7_NOCERTS leaves out the extra certificates as well as the signer's; PKCS7_DETACHED leaves
  // out the content.
  const int flags = form == SignedDataForm::withoutCertificates ? PKCS7_NOCERTS
                    : form == SignedDataForm::detached          ? PKCS7_DETACHED
                                                                : 0;
  Certificate signer = parse(signerCertificate);
  STACK_OF(X509)* extra = sk_X509_new_null();
  // release() hands each certificate to the stack, and sk_X509_pop_free at the end frees them with
  // it.
  for (const auto& der : extraCertificates) sk_X509_push(extra, parse(der).release());
  BIO* input = BIO_new_mem_buf(content.data(), static_cast<int>(content.size()));
  // PKCS7_BINARY stops OpenSSL from rewriting line ends, so the signed bytes equal `content`.
  PKCS7* signedData = PKCS7_sign(signer.get(), key, extra, input, flags | PKCS7_BINARY);
  EXPECT_NE(signedData, nullptr);
  unsigned char* out = nullptr;
  const int length = i2d_PKCS7(signedData, &out);
  Data der(out, out + length);
  OPENSSL_free(out);
  PKCS7_free(signedData);
  BIO_free(input);
  sk_X509_pop_free(extra, X509_free);
  return der;
}

std::vector<Data> signedDataCertificates(const Data& signedData) {
  std::vector<Data> out;
  const unsigned char* p = signedData.data();
  PKCS7* parsed = d2i_PKCS7(nullptr, &p, static_cast<long>(signedData.size()));
  EXPECT_NE(parsed, nullptr);
  if (!parsed) return out;
  // d.sign is the right union member only for signed data, so other PKCS#7 types must not be
  // passed in. The stack is borrowed from `parsed` and null when there are no certificates, which
  // the loop condition covers.
  STACK_OF(X509)* certificates = parsed->d.sign->cert;
  for (int i = 0; certificates && i < sk_X509_num(certificates); ++i) {
    unsigned char* der = nullptr;
    const int length = i2d_X509(sk_X509_value(certificates, i), &der);
    out.emplace_back(der, der + length);
    OPENSSL_free(der);
  }
  PKCS7_free(parsed);
  return out;
}

std::string objectText(const ASN1_OBJECT* object) {
  char text[512];
  // The 1 asks for dotted digits even where OpenSSL knows a name.
  const int length = OBJ_obj2txt(text, sizeof text, object, 1);
  return std::string(text, static_cast<size_t>(length > 0 ? length : 0));
}

Data bytes(const ASN1_STRING* string) {
  const unsigned char* data = ASN1_STRING_get0_data(string);
  return Data(data, data + ASN1_STRING_length(string));
}

double unixTime(const ASN1_TIME* time) {
  struct tm parts {};
  EXPECT_EQ(ASN1_TIME_to_tm(time, &parts), 1);
  // timegm takes the parts as UTC; mktime would apply the local time zone.
  return static_cast<double>(timegm(&parts));
}

std::vector<std::pair<std::string, std::string>> nameEntries(const X509_NAME* name) {
  std::vector<std::pair<std::string, std::string>> out;
  for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
    const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
    const Data value = bytes(X509_NAME_ENTRY_get_data(entry));
    // The value's bytes are copied as they are, whatever string type the entry has.
    out.emplace_back(objectText(X509_NAME_ENTRY_get_object(entry)), std::string(value.begin(), value.end()));
  }
  return out;
}

std::optional<std::string> generalNameText(const GENERAL_NAME* name) {
  int type = 0;
  // The value is lent, and `type` decides which cast below is valid.
  void* value = GENERAL_NAME_get0_value(name, &type);
  switch (type) {
    case GEN_OTHERNAME: {
      const auto* other = static_cast<const OTHERNAME*>(value);
      // The value is a union, so utf8string may be read only for this type.
      if (other->value->type != V_ASN1_UTF8STRING) return std::nullopt;
      const Data text = bytes(other->value->value.utf8string);
      return std::string(text.begin(), text.end());
    }
    case GEN_EMAIL:
    case GEN_DNS:
    case GEN_URI: {
      const Data text = bytes(static_cast<const ASN1_STRING*>(value));
      return std::string(text.begin(), text.end());
    }
    case GEN_DIRNAME: {
      std::string out;
      for (const auto& [oid, text] : nameEntries(static_cast<const X509_NAME*>(value))) {
        if (!out.empty()) out += ", ";
        // An OID outside these four keeps its dotted form. everyGeneralName's directory name reads
        // "C=VN, CN=Directory Name".
        const std::string field = oid == "2.5.4.6"    ? "C"
                                  : oid == "2.5.4.3"  ? "CN"
                                  : oid == "2.5.4.10" ? "O"
                                  : oid == "2.5.4.7"  ? "L"
                                                      : oid;
        out += field + "=" + text;
      }
      return out;
    }
    // IPv6 gets the same dotted decimals as IPv4: 2001:db8::1 starts with 32.1.13.184.
    case GEN_IPADD: {
      std::string out;
      for (const uint8_t byte : bytes(static_cast<const ASN1_STRING*>(value))) {
        if (!out.empty()) out += ".";
        out += std::to_string(byte);
      }
      return out;
    }
    case GEN_RID: return objectText(static_cast<const ASN1_OBJECT*>(value));
    default: return std::nullopt;
  }
}

}  // namespace ossl
