/*
 * Reads the parts of one certificate extension out of its decoded node. The OID and the critical
 * flag come from the front of the node; the other readers start at its last child, extnValue, and
 * many go on to the structure below it. The helpers at the top accept a null node, so a missing
 * level ends as an absent result, false or an empty list. In readers that return optional lists,
 * an absent list and an empty one mean different things. Nothing is cached, so each call walks the
 * tree again.
 */
#include "KORVANE_PELLIX/asn1/X509Extension.h"

#include "KORVANE_PELLIX/asn1/ASN1DERDecoder.h"
#include "KORVANE_PELLIX/asn1/GeneralName.h"
#include "KORVANE_PELLIX/asn1/OID.h"

namespace {

// Null for a null node or a leaf. The count is tested first because a leaf has no index subCount()
// - 1 to ask for.
std::shared_ptr<ASN1Object> lastChild(const std::shared_ptr<ASN1Object>& node) {
  return node && node->subCount() > 0 ? node->sub(node->subCount() - 1) : nullptr;
}

// A leaf and a null node both give an empty list, so callers can loop over the result without a
// check of their own.
ASN1Object::Children childrenOf(const std::shared_ptr<ASN1Object>& node) {
  return node ? node->sub().value_or(ASN1Object::Children{}) : ASN1Object::Children{};
}

// The dotted text of an OID node's content bytes; nothing when it has none.
std::optional<std::string> oidOfContent(const std::shared_ptr<ASN1Object>& node) {
  if (!node || !node->rawValue() || node->rawValue()->empty()) return std::nullopt;
  return ASN1DERDecoder::objectIdentifierString(*node->rawValue());
}

// The first child whose tag number is `number`, whatever its class.
std::shared_ptr<ASN1Object> childWithTagNumber(const std::shared_ptr<ASN1Object>& node, uint8_t number) {
  // Matching by tag rather than by position matters for AuthorityKeyIdentifier, whose fields are
  // all optional: a serial number may be the first child there. Children without an identifier are
  // skipped.
  for (const auto& child : childrenOf(node)) {
    if (child->identifier() && static_cast<uint8_t>(child->identifier()->tagNumber()) == number) return child;
  }
  return nullptr;
}

}  // namespace

// Counting from the end finds extnValue at index 1 when the critical flag is left out and at index
// 2 when it is there.
std::shared_ptr<ASN1Object> X509Extension::extensionValue() const { return lastChild(block_); }

std::shared_ptr<ASN1Object> X509Extension::structure() const {
  const auto value = extensionValue();
  return value ? value->sub(0) : nullptr;
}

std::optional<std::string> X509Extension::oid() const {
  const auto first = block_ ? block_->sub(0) : nullptr;
  if (const std::string* text = first ? first->textValue() : nullptr) return *text;
  return std::nullopt;
}

std::optional<std::string> X509Extension::name() const {
  const auto dotted = oid();
  const auto known = dotted ? OID::fromRaw(*dotted) : std::nullopt;
  if (!known) return std::nullopt;
  return std::string(known->name());
}

bool X509Extension::isCritical() const {
  // With only two children, child 1 is extnValue and not the flag, so it must not be read as a
  // boolean.
  if (!block_ || block_->subCount() < 3) return false;
  return block_->sub(1)->booleanValue().value_or(false);
}

std::optional<ASN1Value> X509Extension::value() const {
  const auto extnValue = extensionValue();
  return extnValue ? leftmostLeafValue(*extnValue) : std::nullopt;
}

std::vector<std::string> X509Extension::valueStrings() const {
  std::vector<std::string> out;
  // Starts from extnValue's last child, where structure() takes the first; the two are the same
  // node when there is just one. Children without text are dropped, so positions in the result
  // need not match positions in the tree.
  for (const auto& child : childrenOf(lastChild(extensionValue()))) {
    if (const std::string* text = child->textValue()) out.push_back(*text);
  }
  return out;
}

std::vector<std::string> X509Extension::alternativeNames() const {
  std::vector<std::string> out;
  for (const auto& child : childrenOf(lastChild(extensionValue()))) {
    if (auto text = generalNameText(*child)) out.push_back(std::move(*text));
  }
  return out;
}

bool X509Certificate::BasicConstraintExtension::isCertificateAuthority() const {
  const auto constraints = structure();
  // An empty structure, or a first child that is not a boolean, counts as not being an authority.
  const auto first = constraints ? constraints->sub(0) : nullptr;
  return first ? first->booleanValue().value_or(false) : false;
}

std::optional<uint64_t> X509Certificate::BasicConstraintExtension::pathLengthConstraint() const {
  const auto constraints = structure();
  const auto second = constraints ? constraints->sub(1) : nullptr;
  const Data* bytes = second ? second->bytesValue() : nullptr;
  if (!bytes) return std::nullopt;
  // Empty content counts as length 0, which differs from the absent result above: 0 is a limit,
  // absent means no limit was read.
  if (bytes->empty()) return 0;
  return ASN1DERDecoder::bigEndianValue(*bytes);
}

std::optional<ASN1Value> X509Certificate::SubjectKeyIdentifierExtension::value() const {
  const auto extnValue = extensionValue();
  // Works on extnValue's own bytes instead of the leftmost leaf the base class uses, so the result
  // does not depend on what children the decoder made of those bytes.
  if (!extnValue || !extnValue->rawValue() || extnValue->rawValue()->empty()) return std::nullopt;
  return ASN1DERDecoder::firstElementContent(*extnValue->rawValue());
}

OptionalList<std::vector<X509Certificate::AuthorityInfoAccess>>
X509Certificate::AuthorityInfoAccessExtension::accessDescriptions() const {
  // Absent only when the extension node itself has no children. If it has some but no readable
  // structure, the loop runs zero times and the list is empty.
  if (!hasChildren()) return std::nullopt;
  std::vector<AuthorityInfoAccess> out;
  for (const auto& description : childrenOf(structure())) {
    auto method = oidOfContent(description->sub(0));
    if (!method) continue;
    const auto location = description->sub(1);
    auto text = location ? generalNameText(*location) : std::nullopt;
    // An entry needs both halves; one without a readable method or location is left out and the
    // rest are kept.
    if (!text) continue;
    out.push_back({std::move(*method), std::move(*text)});
  }
  return out;
}

OptionalList<Data> X509Certificate::AuthorityKeyIdentifierExtension::keyIdentifier() const {
  // The [0] tag replaces the OCTET STRING tag, so the node's content is already the key
  // identifier, with no inner header to strip.
  const auto child = childWithTagNumber(structure(), 0);
  return child ? child->rawValue() : std::nullopt;
}

OptionalList<std::vector<std::string>> X509Certificate::AuthorityKeyIdentifierExtension::issuerNames() const {
  const auto child = childWithTagNumber(structure(), 1);
  // Absent without a [1] field that has children; an empty list when none of its names has text.
  if (!child || !child->sub()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& name : *child->sub()) {
    if (auto text = generalNameText(*name)) out.push_back(std::move(*text));
  }
  return out;
}

OptionalList<Data> X509Certificate::AuthorityKeyIdentifierExtension::serialNumber() const {
  const auto child = childWithTagNumber(structure(), 2);
  return child ? child->rawValue() : std::nullopt;
}

OptionalList<std::vector<X509Certificate::CertificatePolicy>> X509Certificate::CertificatePoliciesExtension::policies()
    const {
  if (!hasChildren()) return std::nullopt;
  std::vector<CertificatePolicy> out;
  for (const auto& information : childrenOf(structure())) {
    auto oid = oidOfContent(information->sub(0));
    if (!oid) continue;
    CertificatePolicy policy{std::move(*oid), std::nullopt};
    const auto qualifiers = information->sub(1);
    if (qualifiers && qualifiers->sub()) {
      // Set before the loop, so a qualifier list whose entries are all skipped stays an empty list
      // and is not mistaken for a missing one.
      policy.qualifiers.emplace();
      for (const auto& qualifier : *qualifiers->sub()) {
        auto qualifierOID = oidOfContent(qualifier->sub(0));
        if (!qualifierOID) continue;
        const auto value = qualifier->sub(1);
        // A qualifier is kept even when its value has no text; only one without an OID is dropped.
        policy.qualifiers->push_back({std::move(*qualifierOID), value ? value->asString() : std::nullopt});
      }
    }
    out.push_back(std::move(policy));
  }
  return out;
}

OptionalList<std::vector<std::string>> X509Certificate::CRLDistributionPointsExtension::distributionPoints() const {
  if (!hasChildren()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& point : childrenOf(structure())) {
    // Points that yield no text are skipped, so the list can be shorter than the number of points.
    if (auto text = point->asString()) out.push_back(std::move(*text));
  }
  return out;
}
