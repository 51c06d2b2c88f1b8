#pragma once

#include <optional>
#include <string>

/// What the owner entered or the document gave at the end of registration, normalised on the way
/// in: identifiers trimmed of blanks and line breaks, names and places upper-cased (the full
/// name is not trimmed), and a gender code that does not depend on the language. Unchanged after
/// it is made.
class FinalInputInfo {
 public:
  /// `genderValue` is "MALE", "FEMALE" or "OTHER" when `gender`, exactly as passed (untrimmed,
  /// case-sensitive), is the localised text of that gender; nothing otherwise.
  FinalInputInfo(const std::string& username, const std::string& fullname, const std::string& dateOfBirth,
                 const std::string& gender, const std::string& idCardNumber, const std::string& placeOfResidence,
                 const std::string& nationality, const std::string& ethnic, const std::string& religion,
                 const std::string& placeOfOrigin, const std::string& address);

  std::optional<std::string> username;
  std::optional<std::string> fullname;
  std::optional<std::string> dateOfBirth;
  std::optional<std::string> gender;
  std::optional<std::string> genderValue;
  std::optional<std::string> idCardNumber;
  std::optional<std::string> placeOfResidence;
  std::optional<std::string> nationality;
  std::optional<std::string> ethnic;
  std::optional<std::string> religion;
  std::optional<std::string> placeOfOrigin;
  std::optional<std::string> address;
};

/// The localised text of a gender given as a code, an English or a Vietnamese word ("m", "nam",
/// "male"; "f", "female", "nữ"), in any case and either Unicode form. Anything else comes back
/// unchanged, or as "" when `emptyIfUnknown`.
std::string localizedGenderText(const std::string& text, bool emptyIfUnknown);
