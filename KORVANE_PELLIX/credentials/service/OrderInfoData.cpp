/*
 * Flattens an order reply into display-ready texts, in one pass made by the constructor.
 * Certificate names go through the DN row builder, the price through the two currency helpers, and
 * the requester's entries are split between named fields and a sorted remainder. Several steps
 * depend on their order: a later read of the same field overrides an earlier one, and the currency
 * code must be known before the price is written.
 */
#include "KORVANE_PELLIX/credentials/service/OrderInfoData.h"

#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/DateHelpers.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/credentials/service/DNDisplayRows.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/NumberFormatter.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Keep this list in step with the names read by applyRequesterInfo: a name read there but absent
// here would also appear among the other entries.
constexpr std::array<std::string_view, 11> kKnownRequesterNames = {
    "COMPUTER NAME", "OPERATING SYSTEM", "OS",      "MAC",   "MAC ADDRESS", "IP ADDRESS", "IP",
    "APPLICATION",   "BROWSER",          "RP NAME", "DEVICE"};

std::string localDayAndTime(const JSON& json, std::string_view key) {
  auto texts = serviceTimestampTexts(stringField(json, key));
  return texts ? texts->first + " " + texts->second : std::string();
}

// Leaves the field untouched when the member is no text, which lets successive calls on one field
// act as fallbacks, the last text found winning.
void readInto(std::string& field, const JSON& object, std::string_view key) {
  if (auto text = stringField(object, key)) field = std::move(*text);
}

}  // namespace

OrderInfoData::OrderInfoData(const JSON& json) {
  responseID = stringField(json, "responseID").value_or("");
  // The decimal form goes in first; a text under the same key then replaces it, and otherwise it
  // stays.
  if (auto number = integerField(json, "credentialID")) credentialID = std::to_string(*number);
  readInto(credentialID, json, "credentialID");
  if (auto sim = stringField(json, "iccid")) {
    iccid = std::move(*sim);
    image = simCredentialIcon();
  } else {
    image = remoteCredentialIcon();
  }
  auto certificate = objectField(json, "certificate");
  if (!certificate) return;
  if (auto subject = stringField(*certificate, "subjectDN")) {
    auto rows = DNDisplayRows::fromDNText(*subject);
    arraySub.assign(rows.values.begin(), rows.values.end());
    titleSub.assign(rows.labels.begin(), rows.labels.end());
    // The value keeps the blanks that stood before its prefix, so "O=Org, CN=Owner" gives " Owner"
    // here.
    sub_dn = rows.values[DNDisplayRows::cn];
  }
  if (auto issuer = stringField(*certificate, "issuerDN")) {
    auto rows = DNDisplayRows::fromDNText(*issuer);
    arrayIss.assign(rows.values.begin(), rows.values.end());
    titleIss.assign(rows.labels.begin(), rows.labels.end());
  }
  // Read from the same member as orderType below, so both fields hold the same text.
  infoType = stringField(json, "type").value_or("");
  if (auto profile = objectField(json, "certificateProfile")) {
    profileName = stringField(*profile, "name").value_or("");
    profileDes = stringField(*profile, "description").value_or("");
  }
  if (auto signing = objectField(json, "signingProfile")) {
    // A counter of -1 shows the unlimited label, while 0 shows "0". Without an integer the field
    // stays empty.
    if (auto counter = integerField(*signing, "counter"))
      numSignature = *counter < 0 ? localizedText("label.certificate.total.unlimited") : std::to_string(*counter);
    profileSignature = stringField(*signing, "description").value_or("");
  }
  currencyCode = stringField(json, "currencyCode").value_or("");
  orderStatus = stringField(json, "status").value_or("");
  orderStatusDes = stringField(json, "statusDesc").value_or("");
  orderTypeDesc = stringField(json, "typeDesc").value_or("");
  orderType = stringField(json, "type").value_or("");
  // Needs currencyCode, set above. An amount of 1500000 becomes "1.500.000" after the symbol and a
  // blank; with no symbol the blank still leads the text.
  if (auto price = integerField(json, "amount"))
    if (auto formatted = formatAmount(static_cast<double>(*price)))
      amount = currencySymbol(currencyCode).value_or("") + " " + *formatted;
  paidAT = localDayAndTime(json, "paidAt");
  expiredAt = localDayAndTime(json, "expiredAt");
  if (auto requester = objectField(json, "createdAt")) applyRequesterInfo(*requester);
}

void OrderInfoData::applyRequesterInfo(const JSON& requester) {
  // Where two names share a field, the preferred one is read second: with both "OPERATING SYSTEM"
  // and "OS" present, _os ends up holding the latter.
  readInto(_computer, requester, "COMPUTER NAME");
  readInto(_os, requester, "OPERATING SYSTEM");
  readInto(_os, requester, "OS");
  readInto(_mac, requester, "MAC");
  readInto(_mac, requester, "MAC ADDRESS");
  readInto(_ip, requester, "IP ADDRESS");
  readInto(_ip, requester, "IP");
  readInto(_app, requester, "APPLICATION");
  readInto(_browser, requester, "BROWSER");
  readInto(_rp, requester, "RP NAME");
  readInto(_device, requester, "DEVICE");
  // Both lists are replaced as a whole on each call, whereas the named fields above keep their
  // former text when a name is missing.
  std::tie(newArrKey, newArrVal) = otherInfoEntries(requester);
}

std::pair<std::vector<std::string>, std::vector<std::string>> OrderInfoData::otherInfoEntries(const JSON& requester) {
  std::vector<std::pair<std::string, std::string>> others;
  if (requester.is_object())
    for (const auto& [name, value] : requester.items()) {
      if (std::find(kKnownRequesterNames.begin(), kKnownRequesterNames.end(), name) != kKnownRequesterNames.end())
        continue;
      if (auto text = stringValue(value)) others.emplace_back(name, std::move(*text));
    }
  // UTF-8 compared byte by byte orders as its code points do.
  std::sort(others.begin(), others.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::pair<std::vector<std::string>, std::vector<std::string>> out;
  for (auto& [name, value] : others) {
    out.first.push_back(std::move(name));
    out.second.push_back(std::move(value));
  }
  return out;
}

std::optional<std::string> OrderInfoData::formatAmount(double amount) {
  NumberFormatter formatter;
  // The style first: setting it resets the digit counts and the grouping.
  formatter.setNumberStyle(NumberFormatter::Style::decimal);
  formatter.setUsesGroupingSeparator(true);
  formatter.setGroupingSeparator(".");
  formatter.setGroupingSize(3);
  formatter.setDecimalSeparator(",");
  formatter.setMaximumFractionDigits(2);
  return formatter.string(amount);
}

std::optional<std::string> OrderInfoData::currencySymbol(const std::string& code) {
  // Also keeps the size() - 1 below from wrapping around on an empty code.
  if (code.empty()) return std::nullopt;
  auto symbol = Locale(code).displayName(Locale::Key::currencySymbol, code);
  // A symbol equal to the code itself means that the first lookup found no real sign, so only that
  // case goes on to the second locale.
  if (!symbol || *symbol != code) return symbol;
  // Dropping the last letter turns "VND" into the locale "VN_en". This answer is returned as it
  // comes, even if it is the code again.
  return Locale(code.substr(0, code.size() - 1) + "_en").displayName(Locale::Key::currencySymbol, code);
}
