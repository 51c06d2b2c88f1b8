#pragma once

#include "platform/vendor/veriko/MRZ.h"

#include <string>
#include <vector>

/// The fields of a zone as printed; `zoneLines` adds the check digits. Names are words apart by
/// blanks. Fields are written as given, so a test can print a zone whose check digits cover a
/// field that breaks its format.
struct ZoneFields {
  MRZFormat format = MRZFormat::TD3;
  std::string documentCode = "P";
  std::string issuingState = "VNM";
  std::string documentNumber;
  std::string birthDate;  // YYMMDD
  std::string sex = "M";
  std::string expiryDate;  // YYMMDD
  std::string nationality = "VNM";
  std::string optionalData1;  // passport: personal number; card: line 1's optional data
  std::string optionalData2;  // card: line 2's optional data
  std::string surname;
  std::string givenNames;
};

/// Two lines of 44 or three of 30 with correct 7-3-1 check digits.
std::vector<std::string> zoneLines(const ZoneFields& fields);

/// A Vietnamese citizen card: "ID", its 12-digit number in the optional data, the last nine as
/// document number.
ZoneFields vietnameseCard(const std::string& cardNumber, const std::string& surname, const std::string& givenNames,
                          const std::string& birth = "900115", const std::string& sex = "M",
                          const std::string& expiry = "300115");
/// A Vietnamese passport: a letter and seven digits, the holder's 12-digit number as personal
/// number.
ZoneFields vietnamesePassport(const std::string& number, const std::string& personalNumber, const std::string& surname,
                              const std::string& givenNames, const std::string& birth = "900115",
                              const std::string& sex = "F", const std::string& expiry = "300115");
