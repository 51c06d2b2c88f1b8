#pragma once

// Private to the foundation's sources: the one place that turns our TimeZone into ICU's.

#include "platform/foundation/TimeZone.h"

#include <unicode/timezone.h>

#include <memory>

/// ICU's zone for `zone`. "GMT+0700" zones are fixed offsets that may carry seconds, so they are
/// rebuilt from the offset rather than looked up by name.
std::unique_ptr<icu::TimeZone> icuTimeZone(const TimeZone& zone);
