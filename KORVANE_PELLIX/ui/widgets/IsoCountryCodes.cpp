/*
 * Answers country queries by scanning the built-in table from its start on each call and copying
 * out the rows that match. Every public lookup hands a predicate to rowsWhere; those that return a
 * single country then cut the copied rows down, either to the first one or to a sole candidate.
 * Nothing is kept between calls.
 */
#include "KORVANE_PELLIX/ui/widgets/IsoCountryCodes.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/String.h"

#include <functional>

namespace {

std::vector<IsoCountryInfo> rowsWhere(const std::function<bool(const IsoCountryInfo&)>& matches) {
  std::vector<IsoCountryInfo> out;
  for (const auto& row : IsoCountries::countryList())
    if (matches(row)) out.push_back(row);
  return out;
}

// Ambiguity counts as no answer: two matching rows give nothing, just as none do.
std::optional<IsoCountryInfo> onlyRow(std::vector<IsoCountryInfo> rows) {
  if (rows.size() != 1) return std::nullopt;
  return std::move(rows.front());
}

std::optional<IsoCountryInfo> firstRow(std::vector<IsoCountryInfo> rows) {
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

}  // namespace

std::optional<IsoCountryInfo> IsoCountryCodes::lookup(std::string_view code) {
  std::string upper = uppercased(code);
  // Lower-case input works for both letter columns: "vnm" becomes "VNM" and meets alpha-3.
  return firstRow(rowsWhere([&](const IsoCountryInfo& row) {
    return canonicallyEqual(row.alpha2, upper) || canonicallyEqual(row.alpha3, upper) ||
           canonicallyEqual(row.numeric, code);
  }));
}

std::optional<IsoCountryInfo> IsoCountryCodes::matchName(std::string_view name) {
  // The table needs nothing of the application: without an Environment the root locale folds.
  std::string locale = Environment::hasCurrent() ? Locale::current().identifier() : std::string();
  // The query and each row's name pass through this same fold, so "CANADA" and "Canada" both
  // become "canada" and compare equal.
  auto fold = [&](std::string_view text) {
    return folding(text, StringCompareOptions::caseInsensitive | StringCompareOptions::diacriticInsensitive, locale);
  };
  std::string query = fold(name);
  if (auto exact =
          onlyRow(rowsWhere([&](const IsoCountryInfo& row) { return canonicallyEqual(fold(row.name), query); })))
    return exact;
  // The length is taken from the folded query. A shorter fragment that is no exact name ends here,
  // before the substring scan.
  if (countCharacters(query) < 4) return std::nullopt;
  return onlyRow(rowsWhere([&](const IsoCountryInfo& row) { return contains(fold(row.name), query); }));
}

std::optional<IsoCountryInfo> IsoCountryCodes::countryWithNumeric(std::string_view code) {
  return firstRow(rowsWhere([&](const IsoCountryInfo& row) { return canonicallyEqual(row.numeric, code); }));
}

std::vector<IsoCountryInfo> IsoCountryCodes::countriesWithCurrency(std::string_view code) {
  return rowsWhere([&](const IsoCountryInfo& row) { return canonicallyEqual(row.currency, code); });
}

std::vector<IsoCountryInfo> IsoCountryCodes::countriesWithCallingCode(std::string_view code) {
  return rowsWhere([&](const IsoCountryInfo& row) { return canonicallyEqual(row.calling, code); });
}
