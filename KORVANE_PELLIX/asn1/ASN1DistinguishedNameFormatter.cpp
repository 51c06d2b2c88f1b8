/*
 * Turns a decoded X.500 Name into one line of text. string() walks the children of the Name, takes
 * the first child of each as an attribute and joins its type and value with "=", putting the
 * shared separator between attributes. shortName() supplies the abbreviation of the type, and
 * needsQuoting() decides whether the value gets quotes. The separator is the one piece of shared
 * state, process-wide and read and written under its mutex.
 */
#include "KORVANE_PELLIX/asn1/ASN1DistinguishedNameFormatter.h"

#include "KORVANE_PELLIX/asn1/ASN1Object.h"

#include <mutex>

namespace {

struct SeparatorSetting {
  std::mutex mutex;
  std::string value = ", ";  // guarded by mutex
};

// A function-local static is built on first use, exactly once even with several threads, so a call
// made during another file's static initialisation finds it ready.
SeparatorSetting& separatorSetting() {
  static SeparatorSetting setting;
  return setting;
}

}  // namespace

std::optional<std::string> ASN1DistinguishedNameFormatter::string(const ASN1Object& name) {
  std::optional<std::string> result;
  if (!name.sub()) return result;
  // Copied once, so a single line keeps the same separator throughout even if setSeparator() runs
  // meanwhile.
  const std::string between = separator();
  for (const auto& rdn : *name.sub()) {
    const auto attribute = rdn->sub(0);
    if (!attribute) continue;
    const auto type = attribute->sub(0);
    const auto value = attribute->sub(1);
    if (!type || !value || !type->hasTagNumber(ASN1Identifier::TagNumber::objectIdentifier)) continue;
    const std::string* oid = type->textValue();
    const std::string* text = value->textValue();
    if (!oid || !text) continue;
    // The separator goes in only after something was written, so a skipped attribute leaves no
    // stray one: if the middle of C, O, CN is skipped, the text is "C=VN, CN=Name".
    if (result) {
      *result += between;
    } else {
      result.emplace();
    }
    // The type falls back in steps: short name, else the known OID's own name, else the OID text
    // as decoded.
    if (const auto known = OID::fromRaw(*oid)) {
      *result += shortName(*known).value_or(known->name());
    } else {
      *result += *oid;
    }
    *result += "=";
    if (needsQuoting(*text)) {
      *result += "\"" + *text + "\"";
    } else {
      *result += *text;
    }
  }
  return result;
}

std::optional<std::string_view> ASN1DistinguishedNameFormatter::shortName(OID oid) {
  switch (oid.value()) {
    case OID::commonName: return "CN";
    case OID::surname: return "SURNAME";
    case OID::serialNumber: return "SERIALNUMBER";
    case OID::countryName: return "C";
    case OID::localityName: return "L";
    case OID::stateOrProvinceName: return "ST";
    case OID::streetAddress: return "STREET";
    case OID::organizationName: return "O";
    case OID::organizationalUnitName: return "OU";
    case OID::givenName: return "GIVENNAME";
    case OID::dnQualifier: return "DNQ";
    case OID::domainComponent: return "DC";
    case OID::emailAddress: return "E";
    case OID::jurisdictionLocalityName: return "jurisdictionL";
    case OID::jurisdictionStateOrProvinceName: return "jurisdictionST";
    case OID::jurisdictionCountryName: return "jurisdictionC";
    default: return std::nullopt;
  }
}

bool ASN1DistinguishedNameFormatter::needsQuoting(std::string_view value) {
  return value.find_first_of(",+=\n<>#;\\") != std::string_view::npos;
}

std::string ASN1DistinguishedNameFormatter::separator() {
  auto& setting = separatorSetting();
  std::lock_guard lock(setting.mutex);
  return setting.value;
}

void ASN1DistinguishedNameFormatter::setSeparator(std::string separator) {
  auto& setting = separatorSetting();
  std::lock_guard lock(setting.mutex);
  setting.value = std::move(separator);
}
