/*
 * Insets the text, placeholder and editing rectangles by one shared padding, and uses a flag to
 * tell decoding from creation in code.
 */
#include "KORVANE_PELLIX/ui/infrastructure/customizeTextFieldReport.h"

#include "KORVANE_PELLIX/core/Log.h"

#include <cassert>

void customizeTextFieldReport::initWithFrame(CGRect frame) {
  if (!decoding_) {
    log("customizeTextFieldReport is made from interface files only", LogLevel::error);
    // Where asserts are compiled out, the log entry is the only sign and the field is still
    // initialised.
    assert(false && "customizeTextFieldReport is made from interface files only");
  }
  UITextField::initWithFrame(frame);
}

bool customizeTextFieldReport::initWithCoder(NSCoder& coder) {
  // Raised around the base call so that a frame initialisation made during decoding passes the
  // check.
  decoding_ = true;
  bool made = UITextField::initWithCoder(coder);
  decoding_ = false;
  return made;
}

CGRect customizeTextFieldReport::textRect(const CGRect& bounds) const { return inset(bounds, padding); }
CGRect customizeTextFieldReport::placeholderRect(const CGRect& bounds) const { return inset(bounds, padding); }
CGRect customizeTextFieldReport::editingRect(const CGRect& bounds) const { return inset(bounds, padding); }
