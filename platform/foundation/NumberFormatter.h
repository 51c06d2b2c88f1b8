#pragma once

#include "platform/foundation/Locale.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

/// Writes and reads numbers by a style of the locale, with separators, symbol and digit counts
/// overridable one by one. Without a locale of its own it uses the device's, as it is at each call.
///
/// Setting the style resets the digit counts and grouping to the style's; symbols and separators
/// set before are kept. Configure it first, then share it.
class NumberFormatter {
 public:
  enum class Style { none, decimal, currency, percent };

  NumberFormatter();
  ~NumberFormatter();
  NumberFormatter(const NumberFormatter& other);
  NumberFormatter& operator=(const NumberFormatter& other);
  NumberFormatter(NumberFormatter&&) noexcept;
  NumberFormatter& operator=(NumberFormatter&&) noexcept;

  Style numberStyle() const { return style_; }
  void setNumberStyle(Style style);
  Locale locale() const;
  void setLocale(std::optional<Locale> locale);

  /// The separators and symbols in use: the ones set, else the locale's.
  std::string groupingSeparator() const;
  void setGroupingSeparator(std::optional<std::string> separator) { groupingSeparator_ = std::move(separator); }
  std::string decimalSeparator() const;
  void setDecimalSeparator(std::optional<std::string> separator) { decimalSeparator_ = std::move(separator); }
  std::string currencyGroupingSeparator() const;
  void setCurrencyGroupingSeparator(std::optional<std::string> separator) {
    currencyGroupingSeparator_ = std::move(separator);
  }
  std::string currencyDecimalSeparator() const;
  void setCurrencyDecimalSeparator(std::optional<std::string> separator) {
    currencyDecimalSeparator_ = std::move(separator);
  }
  std::string currencySymbol() const;
  /// An empty symbol writes the amount alone.
  void setCurrencySymbol(std::optional<std::string> symbol) { currencySymbol_ = std::move(symbol); }
  std::string currencyCode() const;
  void setCurrencyCode(std::optional<std::string> code) { currencyCode_ = std::move(code); }

  bool usesGroupingSeparator() const;
  void setUsesGroupingSeparator(bool uses) { usesGroupingSeparator_ = uses; }
  int groupingSize() const;
  void setGroupingSize(int size) { groupingSize_ = size; }
  int minimumFractionDigits() const;
  void setMinimumFractionDigits(int digits);
  int maximumFractionDigits() const;
  void setMaximumFractionDigits(int digits);
  int minimumIntegerDigits() const;
  void setMinimumIntegerDigits(int digits) { minimumIntegerDigits_ = digits; }

  /// Nothing only when the number cannot be written.
  std::optional<std::string> string(double from) const;
  /// Nothing unless the whole text reads as a number in this format.
  std::optional<double> number(std::string_view from) const;

 private:
  struct Impl;
  /// Rebuilds the cached ICU formatter for the settings in force; the caller holds its mutex.
  void prepareLocked() const;

  Style style_ = Style::none;
  std::optional<Locale> locale_;
  std::optional<std::string> groupingSeparator_;
  std::optional<std::string> decimalSeparator_;
  std::optional<std::string> currencyGroupingSeparator_;
  std::optional<std::string> currencyDecimalSeparator_;
  std::optional<std::string> currencySymbol_;
  std::optional<std::string> currencyCode_;
  std::optional<bool> usesGroupingSeparator_;
  std::optional<int> groupingSize_;
  std::optional<int> minimumFractionDigits_;
  std::optional<int> maximumFractionDigits_;
  std::optional<int> minimumIntegerDigits_;
  std::unique_ptr<Impl> impl_;
};
