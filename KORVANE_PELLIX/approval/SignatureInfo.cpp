/*
 * Splits the signer nodes of PKCS#7 signed data into their parts and names their algorithms.
 * signerInfos finds the signer set in the main block and builds one SignatureInfo from each of its
 * children. The constructor stores child nodes by position, and the accessors work from those
 * stored nodes on each call.
 */
#include "KORVANE_PELLIX/approval/SignatureInfo.h"

#include "KORVANE_PELLIX/asn1/ASN1Object.h"
#include "KORVANE_PELLIX/asn1/PKCS7.h"

namespace {

bool isContextSpecific(const std::shared_ptr<ASN1Object>& node) {
  return node && node->identifier() && node->identifier()->identifierClass() == ASN1Identifier::Class::contextSpecific;
}

/// The case of the algorithm identifier's first child, when that holds a known dotted text.
std::optional<OID> algorithmCase(const std::shared_ptr<ASN1Object>& identifier) {
  // The first child is the algorithm's object identifier; parameters may follow it and are not
  // looked at.
  auto first = identifier ? identifier->sub(0) : nullptr;
  const std::string* text = first ? first->textValue() : nullptr;
  if (!text) return std::nullopt;
  return OID::fromRaw(*text);
}

std::optional<std::string> nameOf(const std::optional<OID>& oid) {
  if (!oid) return std::nullopt;
  return std::string(oid->name());
}

}  // namespace

SignatureInfo::SignatureInfo(const std::shared_ptr<ASN1Object>& asn1) {
  // All parts stay null then, and the accessors return nothing.
  if (!asn1) return;
  version = asn1->sub(0);
  signerIdentifier = asn1->sub(1);
  digestAlgorithmIdentifier = asn1->sub(2);
  // Only child 3 is tested, because unsigned attributes are context-specific as well but come
  // after the signature.
  const bool withAttributes = asn1->subCount() >= 4 && isContextSpecific(asn1->sub(3));
  if (withAttributes) {
    signedAttributes = asn1->sub(3);
    signatureAlgorithm = asn1->sub(4);
    signature = asn1->sub(5);
  } else {
    signatureAlgorithm = asn1->sub(3);
    signature = asn1->sub(4);
  }
}

std::optional<Data> SignatureInfo::signatureValueData() const {
  if (!signature) return std::nullopt;
  return signature->rawValue();
}

std::optional<OID> SignatureInfo::digestAlgorithmCase() const { return algorithmCase(digestAlgorithmIdentifier); }
std::optional<std::string> SignatureInfo::digestAlgorithmText() const { return nameOf(digestAlgorithmCase()); }
std::optional<OID> SignatureInfo::signatureAlgorithmCase() const { return algorithmCase(signatureAlgorithm); }
std::optional<std::string> SignatureInfo::signatureAlgorithmText() const { return nameOf(signatureAlgorithmCase()); }

std::optional<std::vector<SignatureInfo>> signerInfos(const PKCS7& pkcs7) {
  const auto& main = pkcs7.mainBlock();
  if (!main) return std::nullopt;
  // Children 0 to 2 are the version, the digest algorithms and the content info. With certificates
  // at 3 and no CRLs, the loop skips 3 and takes the set at 4.
  for (int64_t index = 3; index < main->subCount(); ++index) {
    auto node = main->sub(index);
    if (isContextSpecific(node)) continue;
    std::vector<SignatureInfo> out;
    for (int64_t i = 0; i < node->subCount(); ++i) out.emplace_back(node->sub(i));
    return out;
  }
  return std::nullopt;
}
