#pragma once

#include "platform/foundation/URL.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

/// What came back for a URL, before its body.
class URLResponse {
 public:
  URLResponse(URL url, std::optional<std::string> mimeType, int64_t expectedContentLength)
      : url_(std::move(url)), mimeType_(std::move(mimeType)), expectedContentLength_(expectedContentLength) {}
  virtual ~URLResponse() = default;

  const URL& url() const { return url_; }
  const std::optional<std::string>& mimeType() const { return mimeType_; }
  /// -1 when the server gave no length.
  int64_t expectedContentLength() const { return expectedContentLength_; }

 private:
  URL url_;
  std::optional<std::string> mimeType_;
  int64_t expectedContentLength_;
};

class HTTPURLResponse : public URLResponse {
 public:
  HTTPURLResponse(URL url, int statusCode, std::map<std::string, std::string> headerFields);

  int statusCode() const { return statusCode_; }
  /// Header names as the server spelt them; repeated headers joined with ", ".
  const std::map<std::string, std::string>& allHeaderFields() const { return headers_; }
  /// Case-insensitive lookup.
  std::optional<std::string> value(const std::string& forHTTPHeaderField) const;

  /// The platform's lower-case phrase for a status: "no error" (200), "not found" (404),
  /// "internal server error" (500); unknown codes give the phrase of their class.
  static std::string localizedString(int forStatusCode);

 private:
  int statusCode_;
  std::map<std::string, std::string> headers_;
};
