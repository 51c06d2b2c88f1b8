#pragma once

#include <optional>
#include <string>
#include <string_view>

/// A document kind as the registration service names it.
enum class RsspDocumentType { personal, passport, citizen, budget, tax, unkown };

/// "PERSONAL-ID", "PASSPORT-ID", "CITIZEN-IDENTITY-CARD", "BUDGET-CODE", "TAX-CODE", "".
std::string rawValue(RsspDocumentType type);
/// Only an exact raw value gives a kind ("" gives `unkown`).
std::optional<RsspDocumentType> rsspDocumentTypeFromRaw(std::string_view raw);
/// What the existence check sends as "identificationType": "IDENTITYCARD", "PASSPORT",
/// "CITIZENCARD", and "" for the codes and the unknown kind.
std::string identificationType(RsspDocumentType type);
