#pragma once

#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/Data.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// `text` with every character outside `allowed` written as %XX (upper-case hex of each UTF-8
/// byte); nothing when `text` is not UTF-8.
std::optional<std::string> addingPercentEncoding(std::string_view text, const CharacterSet& allowed);
/// `text` with each %XX replaced by its byte; nothing for a bad escape or a result that is not UTF-8.
std::optional<std::string> removingPercentEncoding(std::string_view text);

/// An absolute or relative URL, kept as the text it was made from.
///
/// `make` refuses what the platform refuses: an empty text, a space or other control character, a
/// non-ASCII character, any of " < > \ ^ ` { | }, a "%" not followed by two hexadecimal digits, a
/// port that is not a number up to 65535. "https://" is a URL with an empty host.
class URL {
 public:
  static std::optional<URL> make(std::string_view string);
  /// A "file://" URL for `path`, made absolute against the working directory; a directory gets a
  /// trailing "/".
  static URL fileURL(const std::filesystem::path& path, bool isDirectory = false);

  const std::string& absoluteString() const { return string_; }
  /// The scheme as written, nothing for a relative URL.
  const std::optional<std::string>& scheme() const { return scheme_; }
  /// Nothing without an authority ("//"); IPv6 brackets removed; percent-decoded.
  std::optional<std::string> host() const;
  std::optional<int> port() const { return port_; }
  std::optional<std::string> user() const;
  std::optional<std::string> password() const;
  /// Percent-decoded, without a trailing "/" unless it is the root: "https://a/b/" gives "/b".
  std::string path() const;
  const std::string& percentEncodedPath() const { return path_; }
  /// As written (still percent-encoded), without the "?".
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }
  bool isFileURL() const;

  std::string lastPathComponent() const;
  std::string pathExtension() const;
  /// Adds "/" and `component` (percent-encoded for a path; a "/" inside separates) to the path,
  /// keeping query and fragment.
  URL appendingPathComponent(std::string_view component) const;
  URL deletingLastPathComponent() const;

  bool operator==(const URL& other) const { return string_ == other.string_; }

 private:
  friend class URLComponents;
  URL() = default;
  URL withPath(std::string_view encodedPath) const;

  std::string string_;
  std::optional<std::string> scheme_;
  std::optional<std::string> userInfo_;  // encoded, without "@"
  std::optional<std::string> host_;      // encoded, brackets kept
  std::optional<std::string> portText_;  // as written, may be empty
  std::optional<int> port_;
  std::string path_;  // encoded
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

/// `Data(contentsOf:)` for a file URL; nothing for another scheme (reading over the network is
/// the URL-loading layer's) or a file that cannot be read.
std::optional<Data> dataContentsOfURL(const URL& url);
/// `write(to:options:)` for a file URL; false for another scheme.
bool writeData(const Data& data, const URL& url, DataWritingOptions options = DataWritingOptions::none);

struct URLQueryItem {
  std::string name;
  std::optional<std::string> value;  // nothing for "name" without "="; "" for "name="
  bool operator==(const URLQueryItem&) const = default;
};

/// The parts of a URL, read and changed one by one. Getters give decoded text, the
/// `percentEncoded` ones the text as it stands in the URL.
class URLComponents {
 public:
  URLComponents() = default;
  static std::optional<URLComponents> make(std::string_view string);
  static URLComponents make(const URL& url);

  const std::optional<std::string>& scheme() const { return scheme_; }
  void setScheme(std::optional<std::string> scheme) { scheme_ = std::move(scheme); }
  std::optional<std::string> host() const;
  void setHost(const std::optional<std::string>& host);
  const std::optional<std::string>& percentEncodedHost() const { return host_; }
  std::optional<int> port() const { return port_; }
  void setPort(std::optional<int> port) { port_ = port; }
  std::string path() const;
  void setPath(std::string_view path);
  const std::string& percentEncodedPath() const { return path_; }
  void setPercentEncodedPath(std::string path) { path_ = std::move(path); }
  std::optional<std::string> query() const;
  void setQuery(const std::optional<std::string>& query);
  const std::optional<std::string>& percentEncodedQuery() const { return query_; }
  void setPercentEncodedQuery(std::optional<std::string> query) { query_ = std::move(query); }
  std::optional<std::string> fragment() const;
  void setFragment(const std::optional<std::string>& fragment);

  /// The query split at "&" and each piece at its first "=", decoded ("+" stays "+"); nothing
  /// when there is no query.
  std::optional<std::vector<URLQueryItem>> queryItems() const;
  /// Encodes each name and value for a query; "&" (and "=" in names) is escaped so that an item
  /// cannot split into others. Nothing removes the query.
  void setQueryItems(const std::optional<std::vector<URLQueryItem>>& items);

  /// The text the parts make, and the URL of it; nothing when it does not form a URL.
  std::string string() const;
  std::optional<URL> url() const;

 private:
  std::optional<std::string> scheme_;
  std::optional<std::string> userInfo_;
  std::optional<std::string> host_;
  std::optional<int> port_;
  std::string path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};
