/*
 * Turns a loading error code into its fixed English sentence and packs both, with the failing URL
 * if there is one, into an NSError. The sentence is built once and stored twice, as the error's
 * own description and in its user info, so the two agree.
 */
#include "platform/urlloading/URLError.h"

std::string urlErrorDescription(int64_t code, const std::string& host) {
  switch (code) {
    case NSURLErrorCancelled: return "cancelled";
    case NSURLErrorBadURL: return "bad URL";
    case NSURLErrorTimedOut: return "The request timed out.";
    case NSURLErrorUnsupportedURL: return "unsupported URL";
    case NSURLErrorCannotFindHost: return "A server with the specified hostname could not be found.";
    case NSURLErrorCannotConnectToHost: return "Could not connect to the server.";
    case NSURLErrorNetworkConnectionLost: return "The network connection was lost.";
    case NSURLErrorNotConnectedToInternet: return "The Internet connection appears to be offline.";
    case NSURLErrorDataLengthExceedsMaximum: return "resource exceeds maximum size";
    case NSURLErrorSecureConnectionFailed:
      return "An SSL error has occurred and a secure connection to the server cannot be made.";
    case NSURLErrorServerCertificateUntrusted:
      return "The certificate for this server is invalid. You might be connecting to a server that is pretending to "
             "be \u201c" +
             host + "\u201d which could put your confidential information at risk.";
    // Unlisted codes, NSURLErrorUnknown among them, get this text; makeURLError still keeps the
    // number it was given.
    default: return "unknown error";
  }
}

NSError makeURLError(int64_t code, const std::optional<URL>& url) {
  std::map<std::string, std::any> userInfo;
  std::string host;
  if (url) {
    userInfo[NSURLErrorFailingURLStringErrorKey] = url->absoluteString();
    // Without a host the name stays empty, which shows only in the untrusted-certificate text, the
    // one sentence that quotes it.
    host = url->host().value_or("");
  }
  std::string description = urlErrorDescription(code, host);
  userInfo[NSLocalizedDescriptionKey] = description;
  return NSError{NSURLErrorDomain, code, description, std::move(userInfo)};
}
