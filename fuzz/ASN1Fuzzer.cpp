// libFuzzer target: every constructor and reader of the ASN.1 subsystem over arbitrary bytes.
// Construction may refuse input with ASN1Error or PKCS7Error; nothing may crash, hang or leak.
#include "KORVANE_PELLIX/asn1/ASN1DERDecoder.h"
#include "KORVANE_PELLIX/asn1/ASN1DistinguishedNameFormatter.h"
#include "KORVANE_PELLIX/asn1/GeneralName.h"
#include "KORVANE_PELLIX/asn1/OID.h"
#include "KORVANE_PELLIX/asn1/PKCS7.h"
#include "KORVANE_PELLIX/asn1/X509Certificate.h"
#include "KORVANE_PELLIX/asn1/X509Extension.h"
#include "KORVANE_PELLIX/asn1/X509PublicKey.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// The empty asm takes the value's address and claims to touch memory, so the compiler must assume
// the value is read. Otherwise it could drop a reader whose result nobody uses, and the fuzzer
// would not exercise it.
template <class T>
void use(const T& value) {
  asm volatile("" : : "r"(&value) : "memory");
}

void readPublicKey(const X509PublicKey& key) {
  use(key.algorithmOID());
  use(key.algorithmName());
  use(key.algorithmParameters());
  use(key.derEncodedKey());
  use(key.keyData());
}

// Builds every extension type over the same block, whatever the block holds, so each one also
// meets content shaped for another. None of these calls catches here: a refusal travels up to the
// try blocks of the entry point and ends the reading of that tree or certificate.
void readExtension(const std::shared_ptr<ASN1Object>& block) {
  const X509Extension plain(block);
  use(plain.oid());
  use(plain.name());
  use(plain.isCritical());
  use(plain.value());
  use(plain.valueStrings());
  use(plain.alternativeNames());
  const X509Certificate::BasicConstraintExtension basic(block);
  use(basic.isCertificateAuthority());
  use(basic.pathLengthConstraint());
  use(X509Certificate::SubjectKeyIdentifierExtension(block).value());
  use(X509Certificate::AuthorityInfoAccessExtension(block).accessDescriptions());
  const X509Certificate::AuthorityKeyIdentifierExtension authority(block);
  use(authority.keyIdentifier());
  use(authority.issuerNames());
  use(authority.serialNumber());
  use(X509Certificate::CertificatePoliciesExtension(block).policies());
  use(X509Certificate::CRLDistributionPointsExtension(block).distributionPoints());
}

// Every node-level reader on every node of the tree.
void readTree(const std::shared_ptr<ASN1Object>& node) {
  use(node->description());
  use(node->asString());
  use(node->findObject(OID::commonName));
  use(node->findObject("1.2.840.113549.1.7.1"));
  use(leftmostLeafValue(*node));
  // Asks for the fields 0 to 8 on any node, not just on one laid out as a certificate body.
  for (uint8_t field = 0; field <= 8; ++field) use(node->tbsElement(field));
  // These two indexes lie just outside the children counted from zero: with three children they
  // are -1 and 3.
  use(node->sub(-1));
  use(node->sub(node->subCount()));
  use(node->parent());
  use(generalNameText(*node));
  use(ASN1DistinguishedNameFormatter::string(*node));
  // The node is taken for a public key and then for an extension without a look at its kind, so
  // leaves and unrelated containers reach those readers too.
  readPublicKey(X509PublicKey(node));
  readExtension(node);
  // Children are visited after their parent, with one level of recursion for each level of the
  // tree, so stack use grows with the nesting of the input.
  if (node->sub()) {
    for (const auto& child : *node->sub()) readTree(child);
  }
}

void readCertificate(const X509Certificate& certificate) {
  use(certificate.description());
  // A fixed instant keeps the result the same for the same bytes. With the current time, an input
  // that once failed might not fail again.
  use(certificate.isValid(Date::fromTimeIntervalSince1970(1.6e9)));
  use(certificate.version());
  use(certificate.serialNumber());
  use(certificate.issuerName());
  use(certificate.issuerAttributeOIDs());
  use(certificate.issuer(OID::commonName));
  use(certificate.subjectName());
  use(certificate.subjectAttributeOIDs());
  use(certificate.subject(OID::commonName));
  use(certificate.notBefore());
  use(certificate.notAfter());
  use(certificate.signatureValue());
  use(certificate.signatureAlgorithmName());
  use(certificate.signatureAlgorithmOID());
  use(certificate.keyUsage());
  use(certificate.extendedKeyUsage());
  use(certificate.subjectAltNames());
  use(certificate.issuerAltNames());
  if (const auto key = certificate.publicKey()) readPublicKey(*key);
  use(certificate.criticalExtensionOIDs());
  use(certificate.nonCriticalExtensionOIDs());
  if (const auto blocks = certificate.extensionBlocks()) {
    for (const auto& block : *blocks) readExtension(block);
  }
  // Only the key of each map entry is used. Looking the extension up by it goes through the
  // certificate's own choice of type, whereas readExtension above names the types itself.
  for (const auto& [oid, make] : X509Certificate::oidExtensionMap()) {
    if (const auto extension = certificate.extensionObject(oid)) use(extension->value());
  }
}

void readSignedData(const PKCS7& signedData) {
  use(signedData.digestAlgorithm());
  use(signedData.digestAlgorithmName());
  if (const auto certificate = signedData.certificate()) readCertificate(*certificate);
  for (const auto& certificate : signedData.certificates()) readCertificate(certificate);
  use(signedData.data());
  use(signedData.receipt());
}

}  // namespace

// libFuzzer calls this again and again in one process, with any size, zero included. The stages
// run on the same input independently, so a refusal by one parser does not keep the bytes from the
// next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const Data input(bytes, bytes + size);
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);

  // These helpers run outside any try block. An exception from one of them would leave the target
  // and be reported as a crash, so they have to answer bad input without throwing.
  use(ASN1DERDecoder::objectIdentifierString(input));
  use(ASN1DERDecoder::firstElementContent(input));
  use(ASN1DERDecoder::bigEndianValue(input));
  use(ASN1DERDecoder::parseTime(input, {"yyMMddHHmmssZ", "yyMMddHHmmZ", "yyyyMMddHHmmssZ"}));
  use(X509Certificate::derFromPEM(input));
  use(PKCS7::parseReceiptDate(text));
  use(OID::fromRaw(text));
  use(ASN1DistinguishedNameFormatter::needsQuoting(text));

  try {
    for (const auto& node : ASN1DERDecoder::decode(input)) {
      readTree(node);
      // The inner try lets the loop go on to the next top-level node when this one is no
      // certificate. An ASN1Error from readTree, by contrast, reaches the outer handler and ends
      // the loop.
      try {
        readCertificate(X509Certificate::fromASN1(node));
      } catch (ASN1Error) {}
    }
  } catch (ASN1Error) {}
  try {
    readCertificate(X509Certificate::fromData(input));
  } catch (ASN1Error) {}
  try {
    readCertificate(X509Certificate::fromPEM(input));
  } catch (ASN1Error) {}
  try {
    // This stage can refuse with either error type, so both are caught. An exception of another
    // type counts as a finding.
    readSignedData(PKCS7(input));
  } catch (ASN1Error) {
  } catch (PKCS7Error) {}
  return 0;
}
