/*
 * Keeps the date within the optional bounds by clamping each date that is set and, when a bound
 * changes, the current one.
 */
#include "platform/uikit/UIDatePicker.h"

Date UIDatePicker::clamp(Date d) const {
  if (minimum_ && d.timeIntervalSinceReferenceDate() < minimum_->timeIntervalSinceReferenceDate()) d = *minimum_;
  // Tested last, so the maximum wins if the bounds cross: minimum 10 and maximum 5 give 5.
  if (maximum_ && d.timeIntervalSinceReferenceDate() > maximum_->timeIntervalSinceReferenceDate()) d = *maximum_;
  return d;
}

void UIDatePicker::setDate(Date d, bool) { date_ = clamp(d); }

void UIDatePicker::setMinimumDate(std::optional<Date> d) {
  minimum_ = d;
  date_ = clamp(date_);
}

void UIDatePicker::setMaximumDate(std::optional<Date> d) {
  maximum_ = d;
  date_ = clamp(date_);
}

void UIDatePicker::spinTo(Date d) {
  auto keep = selfView();
  spinning_ = false;
  date_ = clamp(d);
  sendActions(UIControlEventValueChanged);
}
