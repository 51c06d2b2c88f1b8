#pragma once

#include <any>
#include <cstdint>
#include <map>
#include <string>

inline constexpr const char* NSLocalizedDescriptionKey = "NSLocalizedDescription";
inline constexpr const char* NSUnderlyingErrorKey = "NSUnderlyingError";
inline constexpr const char* NSFilePathErrorKey = "NSFilePath";
inline constexpr const char* NSURLErrorFailingURLStringErrorKey = "NSErrorFailingURLStringKey";

inline constexpr const char* NSCocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr const char* NSPOSIXErrorDomain = "NSPOSIXErrorDomain";
inline constexpr const char* NSOSStatusErrorDomain = "NSOSStatusErrorDomain";
inline constexpr const char* NSURLErrorDomain = "NSURLErrorDomain";

/// An error as the platform reports it: a domain, a code within it, a text for people, details.
struct NSError {
  std::string domain;
  int64_t code = 0;
  std::string localizedDescription;
  std::map<std::string, std::any> userInfo;

  /// An error whose description, when none is given, is the platform's generic one:
  /// "The operation couldn’t be completed. (<domain> error <code>.)".
  static NSError make(std::string domain, int64_t code, std::string localizedDescription = {},
                      std::map<std::string, std::any> userInfo = {});

  /// The text of userInfo[key] when it holds a string (std::string or const char*).
  std::string stringValue(const std::string& key) const;

  /// "Error Domain=<domain> Code=<code> \"<description>\"", as the platform prints an error.
  std::string description() const;
};

/// Same domain and code.
bool operator==(const NSError& left, const NSError& right);
