#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/URL.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/// A request to load a URL: the platform's value type. Header names compare case-insensitively;
/// a header keeps the spelling and place it was first set with.
class URLRequest {
 public:
  enum class CachePolicy {
    useProtocolCachePolicy,
    reloadIgnoringLocalCacheData,
    returnCacheDataElseLoad,
    returnCacheDataDontLoad,
  };

  static constexpr TimeInterval defaultTimeoutInterval = 60;

  /// GET, the protocol's cache policy and the default 60 s time-out.
  explicit URLRequest(URL url) : url_(std::move(url)) {}
  /// The time-out given here counts as set explicitly, also when it is 60.
  URLRequest(URL url, CachePolicy cachePolicy, TimeInterval timeoutInterval)
      : url_(std::move(url)), cachePolicy_(cachePolicy), timeoutInterval_(timeoutInterval) {}

  const std::optional<URL>& url() const { return url_; }
  void setURL(std::optional<URL> url) { url_ = std::move(url); }
  CachePolicy cachePolicy() const { return cachePolicy_; }
  void setCachePolicy(CachePolicy policy) { cachePolicy_ = policy; }
  TimeInterval timeoutInterval() const { return timeoutInterval_.value_or(defaultTimeoutInterval); }
  void setTimeoutInterval(TimeInterval interval) { timeoutInterval_ = interval; }
  /// Whether a time-out was given (initialiser or setter); the session's request time-out
  /// applies otherwise.
  bool hasExplicitTimeoutInterval() const { return timeoutInterval_.has_value(); }

  /// "GET" unless set.
  const std::string& httpMethod() const { return httpMethod_; }
  void setHTTPMethod(std::string method) { httpMethod_ = method.empty() ? "GET" : std::move(method); }
  const std::optional<Data>& httpBody() const { return httpBody_; }
  void setHTTPBody(std::optional<Data> body) { httpBody_ = std::move(body); }

  /// The value of a header, names compared case-insensitively.
  std::optional<std::string> value(const std::string& forHTTPHeaderField) const;
  /// Replaces the header (nothing removes it).
  void setValue(std::optional<std::string> value, const std::string& forHTTPHeaderField);
  /// Appends to the header with a comma, as the platform does.
  void addValue(const std::string& value, const std::string& forHTTPHeaderField);
  /// The headers as a dictionary (the spelling each was first set with).
  std::map<std::string, std::string> allHTTPHeaderFields() const;
  void setAllHTTPHeaderFields(const std::map<std::string, std::string>& fields);
  /// The headers in the order they were set, as they go on the wire.
  const std::vector<std::pair<std::string, std::string>>& orderedHeaderFields() const { return headers_; }

 private:
  std::optional<URL> url_;
  CachePolicy cachePolicy_ = CachePolicy::useProtocolCachePolicy;
  std::optional<TimeInterval> timeoutInterval_;
  std::string httpMethod_ = "GET";
  std::optional<Data> httpBody_;
  std::vector<std::pair<std::string, std::string>> headers_;
};
