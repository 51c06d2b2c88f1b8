/*
 * Reads the algorithm and the key from a SubjectPublicKeyInfo node, whose first child holds the
 * algorithm OID and parameter and whose second holds the key bits. The name and the key data both
 * depend on algorithmOID(), so an unreadable OID leaves them absent too.
 */
#include "KORVANE_PELLIX/asn1/X509PublicKey.h"

#include "KORVANE_PELLIX/asn1/ASN1DERDecoder.h"
#include "KORVANE_PELLIX/asn1/OID.h"
#include "KORVANE_PELLIX/crypto/ASN1DEREncoder.h"

namespace {

std::optional<std::string> textOf(const std::shared_ptr<ASN1Object>& node) {
  if (!node) return std::nullopt;
  if (const std::string* text = node->textValue()) return *text;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> X509PublicKey::algorithmOID() const {
  const auto algorithm = pkBlock_ ? pkBlock_->sub(0) : nullptr;
  return algorithm ? textOf(algorithm->sub(0)) : std::nullopt;
}

std::optional<std::string> X509PublicKey::algorithmName() const {
  const auto oid = algorithmOID();
  if (!oid) return std::nullopt;
  const auto known = OID::fromRaw(*oid);
  if (!known) return std::nullopt;
  return std::string(known->name());
}

std::optional<std::string> X509PublicKey::algorithmParameters() const {
  const auto algorithm = pkBlock_ ? pkBlock_->sub(0) : nullptr;
  return algorithm ? textOf(algorithm->sub(1)) : std::nullopt;
}

OptionalList<Data> X509PublicKey::derEncodedKey() const {
  // The raw value is the node's content without its own header, so it has to be wrapped in a
  // SEQUENCE again to be complete DER.
  if (!pkBlock_ || !pkBlock_->rawValue()) return std::nullopt;
  return ASN1DEREncoder::sequence(*pkBlock_->rawValue());
}

OptionalList<Data> X509PublicKey::keyData() const {
  const auto oid = algorithmOID();
  const auto known = oid ? OID::fromRaw(*oid) : std::nullopt;
  if (!known) return std::nullopt;
  // No null check is needed here: a known OID can only have come from a non-null pkBlock_.
  const auto key = pkBlock_->sub(1);
  const Data* bytes = key ? key->bytesValue() : nullptr;
  if (!bytes) return std::nullopt;
  if (*known == OID::ecPublicKey) return *bytes;
  if (*known != OID::rsaEncryption) return std::nullopt;
  try {
    // An RSA key is a DER structure of its own inside the key bits, so it is decoded a second
    // time; the modulus is the first child of its outer node. An EC point has no such layer and
    // was returned above.
    const auto nodes = ASN1DERDecoder::decode(*bytes);
    const auto modulus = nodes.empty() ? nullptr : nodes.front()->sub(0);
    const Data* value = modulus ? modulus->bytesValue() : nullptr;
    if (!value) return std::nullopt;
    return *value;
  } catch (const ASN1Error&) {
    return std::nullopt;
  }
}
