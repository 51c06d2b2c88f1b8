#pragma once

#include "platform/foundation/JSON.h"
#include "tests/KORVANE_PELLIX/support/AppHarness.h"

#include <string_view>

/// The records' harness: no service, the bundle's texts, and a fixed zone (+07:00 all year) and
/// locale, so that the dates shown are known.
inline AppHarness::Options offlineRecords() {
  AppHarness::Options options;
  options.startService = false;
  options.device.timeZoneIdentifier = "Asia/Ho_Chi_Minh";
  options.device.localeIdentifier = "en_US";
  return options;
}

/// The object a reply's text holds; the test's own text, so it is one.
inline JSON replyOf(std::string_view text) { return JSONSerialization::jsonObject(text).value(); }
