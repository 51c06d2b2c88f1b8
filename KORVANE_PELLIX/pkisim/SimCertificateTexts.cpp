/*
 * Leads from a service reply to a certificate's name: `certificateTexts` pulls the raw texts out
 * of the reply, `readCertificate` parses one certificate's bytes and turns parse errors into a
 * reason, and `subjectCommonName` finds the name in the parsed result.
 */
#include "KORVANE_PELLIX/pkisim/SimCertificateTexts.h"

#include "KORVANE_PELLIX/asn1/ASN1Error.h"
#include "KORVANE_PELLIX/asn1/ASN1Object.h"
#include "platform/foundation/JSON.h"

#include <exception>

namespace {

constexpr char kCommonName[] = "2.5.4.3";
constexpr uint8_t kSubjectField = 5;

}  // namespace

std::optional<X509Certificate> readCertificate(const Data& bytes, std::string& reason) {
  try {
    return X509Certificate::fromData(bytes);
  } catch (ASN1Error error) {
    reason = error == ASN1Error::outOfBuffer ? "the data ends inside an element" : "it is no certificate";
  } catch (const std::exception&) {
    reason = "it could not be read";
  }
  return std::nullopt;
}

std::string subjectCommonName(const X509Certificate& certificate) {
  const auto& tbs = certificate.block1();
  auto subject = tbs ? tbs->tbsElement(kSubjectField) : nullptr;
  if (!subject || !subject->sub()) return {};
  for (const auto& rdn : *subject->sub()) {
    auto oid = rdn ? rdn->findObject(kCommonName) : nullptr;
    auto attribute = oid ? oid->parent() : nullptr;
    // In an attribute the value follows its OID, so it is the last child of the OID's parent. A
    // name that is not text is passed over and the next one tried.
    auto value = attribute ? attribute->sub(attribute->subCount() - 1) : nullptr;
    if (const std::string* text = value ? value->textValue() : nullptr) return *text;
  }
  return {};
}

std::vector<std::string> certificateTexts(const JSON& pkiSimInfo) {
  std::vector<std::string> texts;
  auto certs = objectField(pkiSimInfo, "certs");
  if (!certs) return texts;
  for (const auto& [name, entry] : certs->items()) {
    if (!entry.is_object()) continue;
    if (auto text = stringField(entry, "cert")) texts.push_back(std::move(*text));
  }
  return texts;
}
