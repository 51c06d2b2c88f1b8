#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The machine-readable zone of identity documents: identity cards (three lines of 30) and
/// passports (two lines of 44), with their 7-3-1 check digits.
enum class MRZFormat { TD1, TD3 };

/// 0 to 9 for digits, 10 to 35 for A to Z, 0 for the filler "<"; nothing for anything else.
std::optional<int> mrzCharacterValue(char c);
/// The check digit of `field` (weights 7, 3, 1 repeating, sum mod 10); nothing when a character
/// is not of the zone's alphabet.
std::optional<int> mrzCheckDigit(std::string_view field);

/// The digit a letter is most often misread for (O, D and Q for 0, I for 1, Z for 2, S for 5, G
/// for 6, B for 8); 0 for any other character.
char mrzLookAlikeDigit(char c);

struct MRZRecord {
  MRZFormat format = MRZFormat::TD3;
  std::vector<std::string> lines;  // as read, after repairs
  std::string documentCode;        // "P", "I", "ID" ... without fillers
  std::string issuingState;
  std::string documentNumberField;  // the nine characters, fillers kept (for the chip key)
  std::string documentNumber;       // without fillers
  std::string birthDate;            // YYMMDD
  std::string sex;                  // "M", "F" or "<"
  std::string expiryDate;           // YYMMDD
  std::string nationality;
  std::string optionalData1;
  std::string optionalData2;
  std::string surname;
  std::string givenNames;
  /// Identity cards: the 12-digit personal number in line 1's optional data, when there is one.
  std::optional<std::string> cardNumber;
};

struct MRZParseResult {
  std::optional<MRZRecord> record;
  /// format: not two lines of 44 or three of 30; invalidField: a character outside its field's
  /// alphabet, a date that does not exist, names that cannot be told apart from fillers;
  /// checkDigit: a check that fails, or a card whose two numbers disagree.
  enum class Problem { none, format, invalidField, checkDigit } problem = Problem::none;
  std::string field;  // the field at fault
  /// With a record: per line, 'x' where its field takes letters and digits alike (a number or
  /// optional data of no fixed kind), '.' elsewhere. There only the check digits tell a letter
  /// from a digit, and they cannot tell G from 6 (both weigh 6 modulo 10).
  std::vector<std::string> mixedPositions;
};

/// Parses two lines of 44 or three of 30. A look-alike (O/0, I/1, B/8, S/5, Z/2 ...) is mended
/// only where the field's format admits no other kind of character: a letter in a date, a check
/// digit or a Vietnamese card's number, a digit in a name, code or state, or where a Vietnamese
/// passport number must start with a letter. A mend is kept only when exactly one reading passes
/// the field's check digit. A field that still fails is an error naming the field.
MRZParseResult parseMRZ(const std::vector<std::string>& lines);

/// The chip's access key: document number + check, birth YYMMDD + check, expiry YYMMDD + check.
/// The number is padded with fillers to nine characters.
std::string chipAccessKey(std::string documentNumber, const std::string& birthYYMMDD, const std::string& expiryYYMMDD);

/// "dd-MM-yyyy" (or "dd/MM/yyyy") to YYMMDD; nothing when it is not such a date.
std::optional<std::string> yymmddFromDisplayDate(const std::string& text);
/// YYMMDD to "dd/MM/yyyy". Birth dates whose YY lies above the current year's belong to the 1900s;
/// expiry dates are always in the 2000s.
std::string displayDateFromYYMMDD(const std::string& yymmdd, bool isBirthDate, int currentYear);
