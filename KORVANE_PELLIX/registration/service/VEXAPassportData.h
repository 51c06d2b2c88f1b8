#pragma once

#include <memory>
#include <string>

class UIImage;

/// What a passport's chip gave, as the chip road's confirmation form shows it.
struct VEXAPassportData {
  std::string country;
  std::string mrz;
  std::string dob;
  std::string docNum;
  std::string docType;
  std::string doi;
  std::string doe;
  std::shared_ptr<UIImage> face;
  std::string faceBase;
  std::string name;
  std::string gender;
  std::string nationality;
  std::string personalNumber;
  std::string placeOfBirth;
};
