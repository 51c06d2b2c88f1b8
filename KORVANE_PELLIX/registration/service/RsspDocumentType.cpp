/*
 * Translates document kinds to and from the service's texts. One table serves both directions of
 * the raw value, so they stay inverse while its kinds and texts are unique; the existence check's
 * names come from a separate switch.
 */
#include "KORVANE_PELLIX/registration/service/RsspDocumentType.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<RsspDocumentType, std::string_view>, 6> kRawValues{{
    {RsspDocumentType::personal, "PERSONAL-ID"},
    {RsspDocumentType::passport, "PASSPORT-ID"},
    {RsspDocumentType::citizen, "CITIZEN-IDENTITY-CARD"},
    {RsspDocumentType::budget, "BUDGET-CODE"},
    {RsspDocumentType::tax, "TAX-CODE"},
    {RsspDocumentType::unkown, ""},
}};

}  // namespace

std::string rawValue(RsspDocumentType type) {
  for (const auto& [kind, raw] : kRawValues)
    if (kind == type) return std::string(raw);
  // The table lists all six kinds, so only a value cast from outside the enum gets here.
  return {};
}

std::optional<RsspDocumentType> rsspDocumentTypeFromRaw(std::string_view raw) {
  for (const auto& [kind, text] : kRawValues)
    if (text == raw) return kind;
  return std::nullopt;
}

std::string identificationType(RsspDocumentType type) {
  // Without a default label, compilers that warn about unhandled enumerators point here when a
  // kind is added.
  switch (type) {
    case RsspDocumentType::personal: return "IDENTITYCARD";
    case RsspDocumentType::passport: return "PASSPORT";
    case RsspDocumentType::citizen: return "CITIZENCARD";
    case RsspDocumentType::budget:
    case RsspDocumentType::tax:
    case RsspDocumentType::unkown: break;
  }
  return {};
}
