/*
 * Turns loose document fields into the lines of a machine-readable zone, check digits included.
 * vietnameseCard and vietnamesePassport only fill a ZoneFields; zoneLines then pads the
 * variable-length fields with "<", computes each check digit over the padded text and adds a
 * composite digit over slices of the joined lines. Dates, sex and state codes are joined unpadded,
 * so those slices fit only when these fields have their nominal lengths.
 */
#include "platform/vendor/specimens/ZoneFields.h"

#include <algorithm>

namespace {

std::string checkDigit(const std::string& field) { return std::to_string(mrzCheckDigit(field).value_or(0)); }

std::string padded(std::string text, size_t length) {
  if (text.size() > length) text.resize(length);
  return text + std::string(length - text.size(), '<');
}

std::string zoneWords(const std::string& words) {
  std::string out = words;
  std::replace(out.begin(), out.end(), ' ', '<');
  return out;
}

std::string namesField(const ZoneFields& fields, size_t length) {
  return padded(zoneWords(fields.surname) + "<<" + zoneWords(fields.givenNames), length);
}

}  // namespace

std::vector<std::string> zoneLines(const ZoneFields& f) {
  std::string number = padded(f.documentNumber, 9);
  std::string numberCheck = checkDigit(number), birthCheck = checkDigit(f.birthDate);
  std::string expiryCheck = checkDigit(f.expiryDate);
  std::string code = padded(f.documentCode, 2);
  if (f.format == MRZFormat::TD3) {
    std::string optional = padded(f.optionalData1, 14);
    // An absent personal number takes "<" as its check, not the 0 that fourteen fillers would add
    // up to.
    std::string optionalCheck = f.optionalData1.empty() ? "<" : checkDigit(optional);
    std::string line2 = number + numberCheck + f.nationality + f.birthDate + birthCheck + f.sex + f.expiryDate +
                        expiryCheck + optional + optionalCheck;
    // The slices cover positions 0-9, 13-19 and 21-42, leaving out the nationality at 10-12 and
    // the sex at 20.
    line2 += checkDigit(line2.substr(0, 10) + line2.substr(13, 7) + line2.substr(21, 22));
    return {code + f.issuingState + namesField(f, 39), line2};
  }
  std::string line1 = code + f.issuingState + number + numberCheck + padded(f.optionalData1, 15);
  std::string line2 =
      f.birthDate + birthCheck + f.sex + f.expiryDate + expiryCheck + f.nationality + padded(f.optionalData2, 11);
  // From position 5 on, line1 holds the number, its check and the optional data.
  line2 += checkDigit(line1.substr(5) + line2.substr(0, 7) + line2.substr(8, 7) + line2.substr(18, 11));
  return {line1, line2, namesField(f, 30)};
}

ZoneFields vietnameseCard(const std::string& cardNumber, const std::string& surname, const std::string& givenNames,
                          const std::string& birth, const std::string& sex, const std::string& expiry) {
  ZoneFields f;
  f.format = MRZFormat::TD1;
  f.documentCode = "ID";
  // "012345678901" gives "345678901"; a number shorter than three characters makes substr throw.
  f.documentNumber = cardNumber.substr(3);
  f.optionalData1 = cardNumber;
  f.birthDate = birth;
  f.sex = sex;
  f.expiryDate = expiry;
  f.surname = surname;
  f.givenNames = givenNames;
  return f;
}

ZoneFields vietnamesePassport(const std::string& number, const std::string& personalNumber, const std::string& surname,
                              const std::string& givenNames, const std::string& birth, const std::string& sex,
                              const std::string& expiry) {
  ZoneFields f;
  f.documentNumber = number;
  f.optionalData1 = personalNumber;
  f.birthDate = birth;
  f.sex = sex;
  f.expiryDate = expiry;
  f.surname = surname;
  f.givenNames = givenNames;
  return f;
}
