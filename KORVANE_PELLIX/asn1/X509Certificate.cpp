/*
 * Reads the fields of an X.509 certificate from its decoded ASN.1 tree. PEM input is reduced to
 * DER and decoded; DER and ready nodes lead to the same private constructor, which takes the tree
 * and the first child of its first node, the signed part that block1_ stands for. Accessors fetch
 * a field by position through tbsElement and read it anew on each call. Extensions are found by
 * tag and then by OID, and are wrapped in an X509Extension or in the subclass registered for that
 * OID.
 */
#include "KORVANE_PELLIX/asn1/X509Certificate.h"

#include "KORVANE_PELLIX/asn1/ASN1DERDecoder.h"
#include "KORVANE_PELLIX/asn1/ASN1DistinguishedNameFormatter.h"
#include "KORVANE_PELLIX/asn1/ASN1DistinguishedNames.h"
#include "KORVANE_PELLIX/asn1/X509Extension.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "platform/foundation/String.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <string>
#include <unordered_set>

namespace {

constexpr std::string_view beginMarker = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view endMarker = "-----END CERTIFICATE-----";

// Gives every extension subclass the same callable signature, so that one map can hold them all. T
// must be constructible from the extension's node.
template <class T>
X509Certificate::ExtensionFactory factory() {
  return [](std::shared_ptr<ASN1Object> block) -> std::shared_ptr<X509Extension> {
    return std::make_shared<T>(std::move(block));
  };
}

std::optional<std::string> textOf(const std::shared_ptr<ASN1Object>& node) {
  if (const std::string* text = node ? node->textValue() : nullptr) return *text;
  return std::nullopt;
}

std::shared_ptr<ASN1Object> lastChild(const std::shared_ptr<ASN1Object>& node) {
  return node && node->subCount() > 0 ? node->sub(node->subCount() - 1) : nullptr;
}

// Lists the attribute types of a name in order of first appearance. The leftmost leaf of each RDN
// is the type of its first attribute, and `seen` drops repeats: types A, B, B, C give A, B, C.
std::vector<std::string> attributeOIDs(const std::shared_ptr<ASN1Object>& name) {
  std::vector<std::string> out;
  if (!name || !name->sub()) return out;
  std::unordered_set<std::string> seen;
  for (const auto& rdn : *name->sub()) {
    const auto leaf = leftmostLeafValue(*rdn);
    const auto* text = leaf ? std::get_if<std::string>(&*leaf) : nullptr;
    if (text && seen.insert(*text).second) out.push_back(*text);
  }
  return out;
}

// The value beside the first attribute of type `oid` below `node`.
std::optional<std::string> attributeValue(const ASN1Object& node, std::string_view oid) {
  const auto hit = node.findObject(oid);
  // The hit is the type node itself; its parent is the type-and-value pair, whose last child is
  // the value.
  return hit ? textOf(lastChild(hit->parent())) : std::nullopt;
}

}  // namespace

X509Certificate X509Certificate::fromDER(const Data& der) {
  auto nodes = ASN1DERDecoder::decode(der);
  // The first child becomes block1_, which the accessors use without a null check, so it must
  // exist.
  if (nodes.empty() || nodes.front()->subCount() == 0) throw ASN1Error::parseError;
  auto block1 = nodes.front()->sub(0);
  return X509Certificate(std::move(nodes), std::move(block1));
}

X509Certificate X509Certificate::fromData(const Data& data) {
  // Checked before the UTF-8 scan and the marker search, so oversized input is refused without a
  // pass over its bytes.
  if (data.size() > ASN1DERDecoder::maximumInputLength) throw ASN1Error::parseError;
  if (isValidUTF8(std::string_view(reinterpret_cast<const char*>(data.data()), data.size())) &&
      std::string_view(reinterpret_cast<const char*>(data.data()), data.size()).find(beginMarker) !=
          std::string_view::npos) {
    return fromPEM(data);
  }
  return fromDER(data);
}

// The entry that does not throw for bad input: a decoding error or a standard exception is logged
// with a reason and becomes nothing. The log line holds only that reason, none of the data.
std::optional<X509Certificate> X509Certificate::parse(const Data& data) {
  const char* reason = "it is no certificate";
  try {
    return fromData(data);
  } catch (ASN1Error error) {
    reason = error == ASN1Error::outOfBuffer ? "the data ends inside an element" : "it is no certificate";
  } catch (const std::exception&) {
    reason = "it could not be read";
  }
  log(std::string("KORVANE_PELLIX/asn1 X509Certificate.parse: ") + reason, LogLevel::error);
  return std::nullopt;
}

X509Certificate X509Certificate::fromPEM(const Data& pem) {
  // Repeated here because callers may come directly, without going through fromData.
  if (pem.size() > ASN1DERDecoder::maximumInputLength) throw ASN1Error::parseError;
  auto der = derFromPEM(pem);
  if (!der) throw ASN1Error::parseError;
  return fromDER(*der);
}

X509Certificate X509Certificate::fromASN1(std::shared_ptr<ASN1Object> certificate) {
  if (!certificate || certificate->subCount() == 0) throw ASN1Error::parseError;
  // Taken before `certificate` is moved into the node list on the next line.
  auto block1 = certificate->sub(0);
  return X509Certificate({std::move(certificate)}, std::move(block1));
}

// Collects the lines between the markers and decodes them as one base64 text. Input with a
// non-ASCII byte or without a begin marker gives nothing.
std::optional<Data> X509Certificate::derFromPEM(const Data& pem) {
  if (std::any_of(pem.begin(), pem.end(), [](uint8_t b) { return b >= 0x80; })) return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(pem.data()), pem.size());
  if (text.find(beginMarker) == std::string_view::npos) return std::nullopt;
  std::string base64;
  bool inBlock = false;
  size_t start = 0;
  // For text ending in a line break, start reaches text.size() and one last empty line is read,
  // which substr allows; end + 1 then passes the size and ends the loop. CR LF counts as two
  // breaks, and the empty line between them adds nothing to the body.
  while (start <= text.size()) {
    size_t end = start;
    while (end < text.size() && !(text[end] >= 0x0A && text[end] <= 0x0D)) ++end;  // LF, VT, FF, CR
    const std::string_view line = text.substr(start, end - start);
    // The order of these three tests keeps the markers out of the body: the end marker closes the
    // block before the append, and the begin marker opens it after. A marker counts only when it
    // is the whole line.
    if (line == endMarker) inBlock = false;
    if (inBlock) base64 += line;
    if (line == beginMarker) inBlock = true;
    start = end + 1;
  }
  return dataFromBase64(base64, Base64DecodingOptions::none);
}

const std::map<std::string, X509Certificate::ExtensionFactory, std::less<>>& X509Certificate::oidExtensionMap() {
  // The transparent std::less<> lets extensionObject look up a string_view without building a
  // string. An OID missing from the map is still served, by the plain X509Extension.
  static const std::map<std::string, ExtensionFactory, std::less<>> map = {
      {"2.5.29.19", factory<BasicConstraintExtension>()},
      {"2.5.29.14", factory<SubjectKeyIdentifierExtension>()},
      {"1.3.6.1.5.5.7.1.1", factory<AuthorityInfoAccessExtension>()},
      {"2.5.29.35", factory<AuthorityKeyIdentifierExtension>()},
      {"2.5.29.32", factory<CertificatePoliciesExtension>()},
      {"2.5.29.31", factory<CRLDistributionPointsExtension>()},
  };
  return map;
}

std::string X509Certificate::description() const {
  std::string out;
  for (const auto& node : asn1_) {
    node->appendTreeText(out, "", 0);
    out += "\n";
  }
  return out;
}

// Both ends are exclusive, and a certificate with a missing or unreadable date is not valid at any
// time.
bool X509Certificate::isValid(Date date) const {
  const auto from = notBefore();
  const auto until = notAfter();
  return from && until && date > *from && date < *until;
}

// The encoded number is one less than the version: 2 means version 3. A missing or unreadable
// field gives 1, the default version.
int64_t X509Certificate::version() const {
  const auto field = block1_->tbsElement(0);
  if (!field) return 1;
  const auto leaf = leftmostLeafValue(*field);
  const auto* bytes = leaf ? std::get_if<Data>(&*leaf) : nullptr;
  const auto number = bytes ? ASN1DERDecoder::bigEndianValue(*bytes) : std::nullopt;
  // The upper bound keeps the addition below from overflowing int64_t.
  if (!number || *number >= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return 1;
  return static_cast<int64_t>(*number) + 1;
}

OptionalList<Data> X509Certificate::serialNumber() const {
  const auto field = block1_->tbsElement(1);
  if (const Data* bytes = field ? field->bytesValue() : nullptr) return *bytes;
  return std::nullopt;
}

std::optional<std::string> X509Certificate::issuerName() const {
  const auto field = block1_->tbsElement(3);
  return field ? ASN1DistinguishedNameFormatter::string(*field) : std::nullopt;
}

std::vector<std::string> X509Certificate::issuerAttributeOIDs() const { return attributeOIDs(block1_->tbsElement(3)); }

// Gives a single value, while subject() collects one from each RDN.
std::optional<std::string> X509Certificate::issuer(std::string_view oid) const {
  const auto field = block1_->tbsElement(3);
  return field ? attributeValue(*field, oid) : std::nullopt;
}

std::optional<std::string> X509Certificate::issuer(OID knownOID) const { return issuer(knownOID.rawValue()); }

std::optional<std::string> X509Certificate::issuer(const ASN1DistinguishedNames& dn) const { return issuer(dn.oid()); }

std::optional<std::string> X509Certificate::subjectName() const {
  const auto field = block1_->tbsElement(5);
  return field ? ASN1DistinguishedNameFormatter::string(*field) : std::nullopt;
}

std::vector<std::string> X509Certificate::subjectAttributeOIDs() const { return attributeOIDs(block1_->tbsElement(5)); }

OptionalList<std::vector<std::string>> X509Certificate::subject(std::string_view oid) const {
  const auto field = block1_->tbsElement(5);
  if (!field || !field->sub()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& rdn : *field->sub()) {
    // Each RDN is searched on its own, so a type that occurs in several RDNs, such as
    // organizationalUnitName, yields all those values in the order of the name.
    if (auto value = attributeValue(*rdn, oid)) out.push_back(std::move(*value));
  }
  if (out.empty()) return std::nullopt;
  return out;
}

OptionalList<std::vector<std::string>> X509Certificate::subject(OID knownOID) const {
  return subject(knownOID.rawValue());
}

OptionalList<std::vector<std::string>> X509Certificate::subject(const ASN1DistinguishedNames& dn) const {
  return subject(dn.oid());
}

std::optional<Date> X509Certificate::notBefore() const {
  // The validity field holds two dates: the start is child 0 and the end, read by notAfter, is
  // child 1.
  const auto validity = block1_->tbsElement(4);
  const auto first = validity ? validity->sub(0) : nullptr;
  return first ? first->dateValue() : std::nullopt;
}

std::optional<Date> X509Certificate::notAfter() const {
  const auto validity = block1_->tbsElement(4);
  const auto second = validity ? validity->sub(1) : nullptr;
  return second ? second->dateValue() : std::nullopt;
}

OptionalList<Data> X509Certificate::signatureValue() const {
  // The signature stands beside the signed part, not inside it, so it is read from the root node:
  // child 0 is the signed part, child 1 the algorithm and child 2 the signature bits.
  const auto signature = asn1_.front()->sub(2);
  if (const Data* bytes = signature ? signature->bytesValue() : nullptr) return *bytes;
  return std::nullopt;
}

std::optional<std::string> X509Certificate::signatureAlgorithmName() const {
  const auto oid = signatureAlgorithmOID();
  const auto known = oid ? OID::fromRaw(*oid) : std::nullopt;
  // An OID without a table entry gives nothing here; signatureAlgorithmOID still returns its
  // dotted text.
  if (!known) return std::nullopt;
  return std::string(known->name());
}

std::optional<std::string> X509Certificate::signatureAlgorithmOID() const {
  const auto field = block1_->tbsElement(2);
  return field ? textOf(field->sub(0)) : std::nullopt;
}

// Flags in the order of the KeyUsage bits, starting with digitalSignature at index 0. All are
// false when the extension is absent.
std::array<bool, 8> X509Certificate::keyUsage() const {
  uint8_t bits = 0;
  if (const auto hit = block1_->findObject(OID(OID::keyUsage))) {
    // The OID's parent is the extension, whose last child is the octet string holding the encoded
    // bit string.
    const auto extnValue = lastChild(hit->parent());
    const auto bitString = extnValue ? extnValue->sub(0) : nullptr;
    const Data* bytes = bitString ? bitString->bytesValue() : nullptr;
    if (bytes && !bytes->empty()) bits = bytes->front();
  }
  std::array<bool, 8> out{};
  // ASN.1 numbers bits from the most significant end, so index i reads bit 7 - i: the octet 0x06
  // sets indexes 5 and 6, keyCertSign and cRLSign.
  for (size_t i = 0; i < out.size(); ++i) out[i] = (bits >> (7 - i)) & 1;
  return out;
}

std::vector<std::string> X509Certificate::extendedKeyUsage() const {
  // Works on the generic X509Extension, since this OID has no subclass in oidExtensionMap; the
  // alternative-name readers below do the same.
  const auto extension = extensionObject(std::string_view("2.5.29.37"));
  return extension ? extension->valueStrings() : std::vector<std::string>{};
}

std::vector<std::string> X509Certificate::subjectAltNames() const {
  const auto extension = extensionObject(std::string_view("2.5.29.17"));
  return extension ? extension->alternativeNames() : std::vector<std::string>{};
}

std::vector<std::string> X509Certificate::issuerAltNames() const {
  const auto extension = extensionObject(std::string_view("2.5.29.18"));
  return extension ? extension->alternativeNames() : std::vector<std::string>{};
}

std::optional<X509PublicKey> X509Certificate::publicKey() const {
  auto field = block1_->tbsElement(6);
  if (!field) return std::nullopt;
  return X509PublicKey(std::move(field));
}

std::vector<std::string> X509Certificate::extensionOIDs(bool critical) const {
  std::vector<std::string> out;
  const auto blocks = extensionBlocks();
  if (!blocks) return out;
  for (const auto& block : *blocks) {
    const X509Extension extension(block);
    // Each extension lands in exactly one of the two public lists; one without a readable OID is
    // left out of both.
    if (extension.isCritical() != critical) continue;
    if (auto oid = extension.oid()) out.push_back(std::move(*oid));
  }
  return out;
}

std::vector<std::string> X509Certificate::criticalExtensionOIDs() const { return extensionOIDs(true); }

std::vector<std::string> X509Certificate::nonCriticalExtensionOIDs() const { return extensionOIDs(false); }

std::shared_ptr<ASN1Object> X509Certificate::extensionsField() const {
  // By its [3] tag, not by position: unique identifiers may stand in front of it.
  for (int64_t i = 0; i < block1_->subCount(); ++i) {
    auto child = block1_->sub(i);
    // The tag test must come first, because identifier() is dereferenced right after it.
    if (child->isContextTag(3) && child->identifier()->isConstructed()) return child;
  }
  return nullptr;
}

OptionalList<ASN1Object::Children> X509Certificate::extensionBlocks() const {
  // The [3] field is an explicit wrapper: its first child is the sequence, and the children of
  // that sequence are the extensions.
  const auto field = extensionsField();
  const auto extensions = field ? field->sub(0) : nullptr;
  if (!extensions) return std::nullopt;
  return extensions->sub();
}

std::shared_ptr<X509Extension> X509Certificate::extensionObject(OID knownOID) const {
  return extensionObject(knownOID.rawValue());
}

// Finds an extension by dotted OID and wraps its node; null when the certificate has no such
// extension.
std::shared_ptr<X509Extension> X509Certificate::extensionObject(std::string_view oid) const {
  // Searching only below the extensions field keeps an equal OID in a name or key field from being
  // taken for an extension.
  const auto field = extensionsField();
  const auto hit = field ? field->findObject(oid) : nullptr;
  auto block = hit ? hit->parent() : nullptr;
  if (!block) return nullptr;
  const auto& map = oidExtensionMap();
  // The dynamic type of the result depends on this entry, so removing a row from the map would
  // make a downcast to its subclass fail.
  if (const auto entry = map.find(oid); entry != map.end()) return entry->second(std::move(block));
  return std::make_shared<X509Extension>(std::move(block));
}
