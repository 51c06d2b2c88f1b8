/*
 * Normalises registration data and maps gender words to localised text. The two gender mappings
 * run in opposite directions: `genderCode` turns a localised text into a fixed code,
 * `localizedGenderText` turns a code or word into the localised text.
 */
#include "KORVANE_PELLIX/ui/styled/FinalInputInfo.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/String.h"

#include <string_view>

namespace {

std::string trimmed(const std::string& text) {
  return trimmingCharacters(text, CharacterSet::whitespacesAndNewlines());
}

// Compares with the texts of the language in use at the call, so a text taken from another
// language may give no code.
std::optional<std::string> genderCode(const std::string& gender) {
  if (gender == localizedText("text.method.biometric.gender.male")) return "MALE";
  if (gender == localizedText("text.method.biometric.gender.female")) return "FEMALE";
  if (gender == localizedText("text.method.biometric.gender.other")) return "OTHER";
  return std::nullopt;
}

// Canonical comparison lets a precomposed "ữ" match one built from combining marks.
bool isOneOf(std::string_view word, std::initializer_list<std::string_view> words) {
  for (auto candidate : words)
    if (canonicallyEqual(word, candidate)) return true;
  return false;
}

}  // namespace

// In the initialisers `gender` means the argument, not the trimmed member: if the localised text
// is "Male", then " Male" is stored as "Male" but gets no `genderValue`.
FinalInputInfo::FinalInputInfo(const std::string& username, const std::string& fullname, const std::string& dateOfBirth,
                               const std::string& gender, const std::string& idCardNumber,
                               const std::string& placeOfResidence, const std::string& nationality,
                               const std::string& ethnic, const std::string& religion, const std::string& placeOfOrigin,
                               const std::string& address)
    : username(displayUppercased(trimmed(username))),
      fullname(displayUppercased(fullname)),
      dateOfBirth(trimmed(dateOfBirth)),
      gender(trimmed(gender)),
      genderValue(genderCode(gender)),
      idCardNumber(trimmed(idCardNumber)),
      placeOfResidence(displayUppercased(placeOfResidence)),
      nationality(displayUppercased(nationality)),
      ethnic(displayUppercased(ethnic)),
      religion(displayUppercased(religion)),
      placeOfOrigin(displayUppercased(placeOfOrigin)),
      address(displayUppercased(address)) {}

std::string localizedGenderText(const std::string& text, bool emptyIfUnknown) {
  // Lower-casing serves the comparison only: "NAM" matches "nam", while an unknown "Xyz" is
  // returned with its capitals.
  const std::string lower = lowercased(text);
  if (isOneOf(lower, {"m", "nam", "male"})) return localizedText("text.method.biometric.gender.male");
  if (isOneOf(lower, {"f", "female", "n\u1EEF"})) return localizedText("text.method.biometric.gender.female");
  return emptyIfUnknown ? std::string() : text;
}
