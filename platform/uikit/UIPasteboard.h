/*
 * Holds at most one string in memory; setting nothing clears it, while an empty string still
 * counts as present.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

/// The system-wide pasteboard (one per Environment).
class UIPasteboard {
 public:
  static UIPasteboard& general();
  const std::optional<std::string>& string() const { return string_; }
  void setString(std::optional<std::string> s) { string_ = std::move(s); }
  bool hasStrings() const { return string_.has_value(); }

 private:
  std::optional<std::string> string_;
};
