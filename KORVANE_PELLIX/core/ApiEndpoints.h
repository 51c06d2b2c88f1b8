#pragma once

#include "platform/foundation/URL.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The endpoint table: one URL text per REST path of the service, `AWSV4Info::link` + path,
/// built once per process on first use. Without a configuration the table is empty.
class ApiEndpoints {
 public:
  /// Every REST path the application calls.
  static const std::vector<std::string_view>& paths();

  /// The entry of `path`; nothing for a path the table does not hold.
  std::optional<std::string> text(std::string_view path) const;
  /// The entry as a URL; nothing when it does not form one, and then the caller sends nothing.
  std::optional<URL> url(std::string_view path) const;

  const std::map<std::string, std::string, std::less<>>& entries() const { return entries_; }

 private:
  friend const ApiEndpoints& apiEndpoints();
  std::map<std::string, std::string, std::less<>> entries_;
};

const ApiEndpoints& apiEndpoints();
