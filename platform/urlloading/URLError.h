#pragma once

#include "platform/foundation/NSError.h"
#include "platform/foundation/URL.h"

#include <cstdint>
#include <optional>
#include <string>

/// The NSURLErrorDomain codes the loading system reports.
enum NSURLErrorCode : int64_t {
  NSURLErrorUnknown = -1,
  NSURLErrorCancelled = -999,
  NSURLErrorBadURL = -1000,
  NSURLErrorTimedOut = -1001,
  NSURLErrorUnsupportedURL = -1002,
  NSURLErrorCannotFindHost = -1003,
  NSURLErrorCannotConnectToHost = -1004,
  NSURLErrorNetworkConnectionLost = -1005,
  NSURLErrorNotConnectedToInternet = -1009,
  NSURLErrorDataLengthExceedsMaximum = -1103,
  NSURLErrorSecureConnectionFailed = -1200,
  NSURLErrorServerCertificateUntrusted = -1202,
};

/// An NSURLErrorDomain error with the platform's fixed English description and the failing URL
/// under NSURLErrorFailingURLStringErrorKey.
NSError makeURLError(int64_t code, const std::optional<URL>& url = std::nullopt);
/// The fixed description of a code ("The request timed out." for -1001).
std::string urlErrorDescription(int64_t code, const std::string& host = {});
