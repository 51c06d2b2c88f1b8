/*
 * Opens a PKCS#7 ContentInfo and reads the digest algorithm, certificates and encapsulated content
 * from it. The constructor checks the shape and the content type and keeps the SignedData node in
 * mainBlock_, which is never null in a constructed object, so the other methods use it unchecked.
 * They find their parts by child position or by OID.
 */
#include "KORVANE_PELLIX/asn1/PKCS7.h"

#include "KORVANE_PELLIX/asn1/ASN1DERDecoder.h"
#include "KORVANE_PELLIX/asn1/OID.h"

namespace {

constexpr std::string_view signedDataOID = "1.2.840.113549.1.7.2";
constexpr std::string_view dataOID = "1.2.840.113549.1.7.1";

}  // namespace

PKCS7::PKCS7(const Data& data) {
  const auto nodes = ASN1DERDecoder::decode(data);
  if (nodes.empty() || nodes.front()->subCount() < 2) throw PKCS7Error::parseError;
  const auto& contentInfo = nodes.front();
  const auto content = contentInfo->sub(1);
  // The shape is checked before the type: a ContentInfo of another type with empty content gives
  // parseError, not notSupported.
  if (content->subCount() == 0) throw PKCS7Error::parseError;
  mainBlock_ = content->sub(0);
  const std::string* type = contentInfo->sub(0)->textValue();
  if (!type || *type != signedDataOID) throw PKCS7Error::notSupported;
}

std::optional<std::string> PKCS7::digestAlgorithm() const {
  const auto algorithms = mainBlock_->sub(1);
  if (!algorithms) return std::nullopt;
  // The leftmost leaf below the set of algorithms is the OID of its first entry.
  const auto leaf = leftmostLeafValue(*algorithms);
  if (const auto* text = leaf ? std::get_if<std::string>(&*leaf) : nullptr) return *text;
  return std::nullopt;
}

std::optional<std::string> PKCS7::digestAlgorithmName() const {
  auto oid = digestAlgorithm();
  if (!oid) return std::nullopt;
  // "2.16.840.1.101.3.4.2.1" becomes "sha256"; "2.16.840.1.101.3.4.2.3" has no table row and is
  // returned as it is.
  if (const auto known = OID::fromRaw(*oid)) return std::string(known->name());
  return oid;
}

std::shared_ptr<ASN1Object> PKCS7::certificateSet() const {
  // Only the optional [0] field is the certificate set; without it the fourth child is the CRLs
  // or the signer infos, which are no certificates.
  const auto fourth = mainBlock_->sub(3);
  return fourth && fourth->isContextTag(0) ? fourth : nullptr;
}

std::optional<X509Certificate> PKCS7::certificate() const {
  const auto set = certificateSet();
  const auto first = set ? set->sub(0) : nullptr;
  if (!first) return std::nullopt;
  try {
    return X509Certificate::fromASN1(first);
  } catch (const ASN1Error&) {
    return std::nullopt;
  }
}

std::vector<X509Certificate> PKCS7::certificates() const {
  std::vector<X509Certificate> out;
  const auto set = certificateSet();
  if (!set || !set->sub()) return out;
  for (const auto& node : *set->sub()) {
    // fromASN1 throws for a node without children, which would lose the whole list. Unlike
    // certificate(), this method lets an ASN1Error through.
    if (node->subCount() > 0) out.push_back(X509Certificate::fromASN1(node));
  }
  return out;
}

OptionalList<Data> PKCS7::data() const {
  const auto hit = mainBlock_->findObject(dataOID);
  const auto contentInfo = hit ? hit->parent() : nullptr;
  if (!contentInfo || contentInfo->subCount() == 0) return std::nullopt;
  const auto wrapper = contentInfo->sub(contentInfo->subCount() - 1);
  // A detached signature has no [0] content after the OID (the last child is the OID itself):
  // there is no data to give, not the OID's bytes.
  if (!wrapper->isContextTag(0)) return std::nullopt;
  Data out;
  auto append = [&out](const Data& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); };
  if (const Data* bytes = wrapper->bytesValue()) {
    // Content may have been decoded as bytes, as text or as child nodes, depending on what its
    // octets look like. For text the raw octets are taken, so the result does not depend on that
    // guess.
    out = *bytes;
  } else if (wrapper->textValue() && wrapper->rawValue()) {
    out = *wrapper->rawValue();
  } else if (wrapper->sub()) {
    for (const auto& part : *wrapper->sub()) {
      if (const Data* bytes = part->bytesValue()) {
        append(*bytes);
      } else if (part->textValue() && part->rawValue()) {
        append(*part->rawValue());
      } else if (part->sub()) {
        // The part was itself decoded into elements; their raw values are joined in order.
        for (const auto& element : *part->sub()) {
          if (element->rawValue()) append(*element->rawValue());
        }
      }
    }
  }
  if (out.empty()) return std::nullopt;
  return out;
}
