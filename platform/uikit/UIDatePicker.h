#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/Locale.h"
#include "platform/uikit/UIControl.h"

#include <optional>

enum class UIDatePickerMode { time, date, dateAndTime, countDownTimer };
enum class UIDatePickerStyle { automatic, wheels, compact, inline_ };

/// Picks a date within optional bounds. Setting `date` in code sends nothing; a person's spin
/// (`spinTo`) clamps to the bounds and sends valueChanged.
class UIDatePicker : public UIControl {
 public:
  using UIControl::UIControl;
  Date date() const { return date_; }
  void setDate(Date d) { setDate(d, false); }
  void setDate(Date d, bool animated);
  std::optional<Date> minimumDate() const { return minimum_; }
  void setMinimumDate(std::optional<Date> d);
  std::optional<Date> maximumDate() const { return maximum_; }
  void setMaximumDate(std::optional<Date> d);
  UIDatePickerMode datePickerMode() const { return mode_; }
  void setDatePickerMode(UIDatePickerMode m) { mode_ = m; }
  UIDatePickerStyle preferredDatePickerStyle() const { return style_; }
  void setPreferredDatePickerStyle(UIDatePickerStyle s) { style_ = s; }
  std::optional<Locale> locale() const { return locale_; }
  void setLocale(std::optional<Locale> l) { locale_ = std::move(l); }
  /// Held mid-spin by a test.
  bool isSpinning() const { return spinning_; }
  void setSpinning(bool s) { spinning_ = s; }
  /// A person's spin ending on `d`.
  void spinTo(Date d);
  CGSize intrinsicContentSize() const override { return {320, 216}; }

 private:
  Date clamp(Date d) const;
  Date date_{0};
  std::optional<Date> minimum_, maximum_;
  UIDatePickerMode mode_ = UIDatePickerMode::dateAndTime;
  UIDatePickerStyle style_ = UIDatePickerStyle::automatic;
  std::optional<Locale> locale_;
  bool spinning_ = false;
};
