#pragma once

#include <string>

/// A date the birth-date panel accepted: `value` as the service takes it ("yyyy-MM-dd"),
/// `description` as the form shows it ("dd-MM-yyyy").
class PickerValue {
 public:
  std::string value;
  std::string description;
};
