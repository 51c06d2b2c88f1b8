/*
 * Renders one GeneralName node as text by switching on its tag number. The tag hides the type of
 * the content, so each case knows for itself whether to take decoded text, descend into children
 * or interpret the raw octets.
 */
#include "KORVANE_PELLIX/asn1/GeneralName.h"

#include "KORVANE_PELLIX/asn1/ASN1DERDecoder.h"
#include "KORVANE_PELLIX/asn1/ASN1DistinguishedNameFormatter.h"
#include "KORVANE_PELLIX/asn1/ASN1Object.h"

namespace {

std::optional<std::string> text(const ASN1Object& node) {
  if (const std::string* value = node.textValue()) return *value;
  return std::nullopt;
}

std::shared_ptr<ASN1Object> lastChild(const ASN1Object& node) {
  return node.subCount() > 0 ? node.sub(node.subCount() - 1) : nullptr;
}

}  // namespace

std::optional<std::string> generalNameText(const ASN1Object& name) {
  if (!name.identifier()) return std::nullopt;
  switch (static_cast<uint8_t>(name.identifier()->tagNumber())) {
    case 0: {
      // The children are a type OID and a wrapper around the value, hence two steps down by last
      // child.
      const auto wrapper = lastChild(name);
      const auto value = wrapper ? lastChild(*wrapper) : nullptr;
      return value ? text(*value) : std::nullopt;
    }
    case 1:
    case 2:
    case 6: return text(name);
    case 4: {
      const auto directory = name.sub(0);
      return directory ? ASN1DistinguishedNameFormatter::string(*directory) : std::nullopt;
    }
    case 7: {
      if (!name.rawValue()) return std::nullopt;
      std::string out;
      for (const uint8_t byte : *name.rawValue()) {
        if (!out.empty()) out.push_back('.');
        out += std::to_string(byte);
      }
      return out;
    }
    // The tag replaces the OID's own, so the raw octets are decoded here.
    case 8: return name.rawValue() ? ASN1DERDecoder::objectIdentifierString(*name.rawValue()) : std::nullopt;
    default: return std::nullopt;
  }
}
