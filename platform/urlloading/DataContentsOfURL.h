#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/URL.h"

#include <cstddef>
#include <optional>

/// Bytes larger than this are not read (NSURLErrorDataLengthExceedsMaximum).
inline constexpr size_t kDataContentsOfURLMaximumLength = 16u << 20;
/// The longest a network read may block its caller, in real seconds.
inline constexpr double kDataContentsOfURLTimeout = 30;

/// `Data(contentsOf:)`: the bytes at `url`, read synchronously; nothing and an error otherwise.
/// http and https go through a session without delegate (the Environment's trust store and the
/// host name); file URLs are read from disk. Both stop at kDataContentsOfURLMaximumLength.
/// The caller is blocked, so no one can move a manual clock meanwhile: unlike a session's
/// time-outs, this one is real time. Callers that take the URL from outside input should refuse
/// file URLs themselves.
std::optional<Data> dataWithContentsOfURL(const URL& url, std::optional<NSError>* error = nullptr);
