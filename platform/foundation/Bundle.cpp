/*
 * Finds and reads a bundle's files, Info.plist, localized strings and assets, with overrides from
 * the container laid over the main bundle. Lookups come down to Bundle::resolve, which tries the
 * overrides folder, then the list of removed paths, then the bundle itself. BundleOverrides writes
 * that folder and list, and since both are consulted on each lookup, a change takes effect at
 * once. Parsed tables and Info.plist are cached under tablesMutex_ and reread when a file's size
 * or modification time changes. Localized lookups also depend on Info.plist, through the
 * development region.
 */
#include "platform/foundation/Bundle.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/String.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Test overrides live in the container, beside (not inside) the folders the app uses.
constexpr const char* overlayFolderName = ".bundle-overrides";
// Bundle-relative paths made absent, one a line.
constexpr const char* removedListName = ".removed";

// Gives one spelling per folder so that paths can be compared and used as cache keys: "/a/b/" and
// "/a/./b" both become "/a/b". The work is textual, so symbolic links are not followed. If the
// absolute path cannot be had, the path is normalised as given.
fs::path normalPath(const fs::path& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  fs::path normal = (error ? path : absolute).lexically_normal();
  if (!normal.has_filename() && normal != normal.root_path()) normal = normal.parent_path();
  return normal;
}

/// `relative` made plain; nothing when it is empty, absolute or climbs out of its base.
std::optional<fs::path> insidePath(const fs::path& relative) {
  if (relative.empty() || relative.is_absolute()) return std::nullopt;
  fs::path normal = relative.lexically_normal();
  // Checked after normalising, so a climb hidden in the middle is caught: "a/../../b" becomes
  // "../b" and is refused, while "a/../b" is just "b".
  if (normal.empty() || *normal.begin() == "..") return std::nullopt;
  // A trailing slash leaves an empty file name; "fonts/" is cut to "fonts" so it matches the same
  // path written without it.
  if (!normal.has_filename()) normal = normal.parent_path();
  if (normal.empty()) return fs::path(".");
  return normal;
}

/// Where `path` lies within `base` (".": `base` itself); nothing when outside.
std::optional<fs::path> relativeWithin(const fs::path& path, const fs::path& base) {
  // Compares whole path components, not characters. Against "/app", "/app/Sub.bundle" gives
  // "Sub.bundle", but "/application" gives "../application" and counts as outside.
  fs::path relative = normalPath(path).lexically_relative(normalPath(base));
  if (relative.empty() || *relative.begin() == "..") return std::nullopt;
  return relative;
}

// The error_code overload keeps a file system failure from throwing; such a path counts as absent.
bool pathExists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

bool isDirectory(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

fs::path overlayRoot() { return Environment::current().containerPath() / overlayFolderName; }

std::vector<fs::path> readRemoved(const fs::path& overlay) {
  std::vector<fs::path> removed;
  // A missing list simply yields no lines, which means that nothing is removed.
  std::ifstream in(overlay / removedListName);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) removed.emplace_back(line);
  return removed;
}

bool writeRemoved(const fs::path& overlay, const std::vector<fs::path>& removed) {
  std::string text;
  for (const auto& entry : removed) text += entry.generic_string() + "\n";
  return writeData(dataFromString(text), overlay / removedListName, DataWritingOptions::atomic);
}

/// True when `relative` or a folder above it is listed.
bool isRemoved(const fs::path& relative, const std::vector<fs::path>& removed) {
  // Climbs from the path to its topmost folder, so listing "Assets/Images" also hides
  // "Assets/Images/a.png". Entries are compared exactly, hence callers pass normalised relative
  // paths.
  for (fs::path path = relative; !path.empty(); path = path.parent_path()) {
    if (std::find(removed.begin(), removed.end(), path) != removed.end()) return true;
    if (!path.has_parent_path()) break;
  }
  return false;
}

/// How a bundle's resources are layered over by the current Environment's overrides.
struct Layers {
  fs::path prefix;   // the bundle's place within the main bundle ("." at its top)
  fs::path overlay;  // the overrides folder
  fs::path main;     // the main bundle's folder
  std::vector<fs::path> removed;
};

// Returns nothing when there is no current Environment, no overrides folder, or the bundle lies
// outside both the main bundle and that folder. Callers then read the bundle's own folder
// directly.
std::optional<Layers> layersFor(const fs::path& bundlePath) {
  if (!Environment::hasCurrent()) return std::nullopt;
  auto& environment = Environment::current();
  fs::path overlay = overlayRoot();
  if (!isDirectory(overlay)) return std::nullopt;
  auto prefix = relativeWithin(bundlePath, environment.bundlePath());
  // A bundle opened by its path inside the overrides folder gets the same prefix as its
  // counterpart in the main bundle, so both layers still apply to it.
  if (!prefix) prefix = relativeWithin(bundlePath, overlay);
  if (!prefix) return std::nullopt;
  return Layers{*prefix, overlay, environment.bundlePath(), readRemoved(overlay)};
}

fs::path joined(const fs::path& prefix, const fs::path& relative) {
  // A "." prefix is left out and the result normalised, so it can match entries of the removed
  // list, which are relative to the main bundle's top.
  return (prefix == "." ? relative : prefix / relative).lexically_normal();
}

std::string withoutLeadingDot(std::string_view type) {
  if (!type.empty() && type.front() == '.') type.remove_prefix(1);
  return std::string(type);
}

// ---- text decoding for .strings tables

/// The table's text as UTF-8, by its byte-order mark or, without one, by where zero bytes are.
std::optional<std::string> decodeTableText(const Data& data, std::string* error) {
  const uint8_t* bytes = data.data();
  size_t size = data.size();
  auto utf16 = [error](const uint8_t* start, size_t length, bool bigEndian) -> std::optional<std::string> {
    if (length % 2 != 0) {
      if (error) *error = "the UTF-16 text has an odd number of bytes";
      return std::nullopt;
    }
    return stringFromUTF16(utf16FromBytes({start, length}, bigEndian));  // a lone surrogate becomes U+FFFD
  };
  if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return utf16(bytes + 2, size - 2, false);
  if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return utf16(bytes + 2, size - 2, true);
  // Without a mark, the first character is taken to be ASCII, whose UTF-16 form has one zero byte.
  // 00 22 is a big-endian quotation mark and 22 00 a little-endian one. The marks are tested first
  // because they are certain.
  if (size >= 2 && bytes[0] == 0 && bytes[1] != 0) return utf16(bytes, size, true);
  if (size >= 2 && bytes[0] != 0 && bytes[1] == 0) return utf16(bytes, size, false);
  size_t skip = size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
  std::string text(reinterpret_cast<const char*>(bytes) + skip, size - skip);
  if (!isValidUTF8(text)) {
    if (error) *error = "the text is neither UTF-8 nor UTF-16";
    return std::nullopt;
  }
  return text;
}

class StringsParser {
 public:
  // Keeps only a view, so the text must outlive the parser.
  explicit StringsParser(std::string_view text) : text_(text) {}

  // Reads entries of the form key = value; or key; until the text ends. The first error abandons
  // the whole table. When a key occurs twice, the later entry wins.
  std::optional<std::map<std::string, std::string, std::less<>>> parse(std::string* error) {
    std::map<std::string, std::string, std::less<>> table;
    for (;;) {
      if (!skipSpace()) return fail(error, "a comment is not closed");
      if (at_ == text_.size()) return table;
      auto key = token();
      // token() returns nothing both when no token starts here and when a string is left open.
      // Only the second case sets message_, which is then the more exact report.
      if (!key) return fail(error, message_.empty() ? "a key was expected" : message_);
      if (!skipSpace()) return fail(error, "a comment is not closed");
      std::string value;
      if (peek() == ';') {
        value = *key;  // `"key";` stands for `"key" = "key";`
      } else if (peek() == '=') {
        ++at_;
        if (!skipSpace()) return fail(error, "a comment is not closed");
        auto text = token();
        if (!text) return fail(error, message_.empty() ? "a value was expected" : message_);
        value = std::move(*text);
        if (!skipSpace()) return fail(error, "a comment is not closed");
        if (peek() != ';') return fail(error, "\";\" was expected");
      } else {
        return fail(error, "\"=\" or \";\" was expected");
      }
      ++at_;
      table.insert_or_assign(std::move(*key), std::move(value));
    }
  }

 private:
  // Past the end this gives '\0', so callers can look ahead without checking bounds.
  char peek(size_t ahead = 0) const { return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0'; }
  // Keeps line_ right for error messages. Any step that may cross a newline must come through
  // here; a plain ++at_ is for characters known not to be one. The position must be before the
  // end.
  void advance() {
    if (text_[at_] == '\n') ++line_;
    ++at_;
  }

  std::nullopt_t fail(std::string* error, const std::string& what) const {
    if (error) *error = "line " + std::to_string(line_) + ": " + what;
    return std::nullopt;
  }

  /// Skips white space and comments; false when a comment runs off the end.
  bool skipSpace() {
    // Runs before each token, so "//" there starts a comment. Inside an unquoted word the slash is
    // a word character, and a//b stays one token.
    while (at_ < text_.size()) {
      char c = peek();
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        advance();
      } else if (c == '/' && peek(1) == '/') {
        while (at_ < text_.size() && peek() != '\n') advance();
      } else if (c == '/' && peek(1) == '*') {
        at_ += 2;
        for (;;) {
          if (at_ >= text_.size()) return false;
          if (peek() == '*' && peek(1) == '/') {
            at_ += 2;
            break;
          }
          advance();
        }
      } else {
        break;
      }
    }
    return true;
  }

  static bool isWordCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
  }

  // Reads one key or value at the current position: a run of word characters, or a string in
  // single or double quotes with its escapes decoded. An unquoted word cannot be empty, whereas a
  // quoted string can.
  std::optional<std::string> token() {
    message_.clear();
    char quote = peek();
    if (quote != '"' && quote != '\'') {
      size_t start = at_;
      while (at_ < text_.size() && isWordCharacter(peek())) ++at_;
      if (at_ == start) return std::nullopt;
      return std::string(text_.substr(start, at_ - start));
    }
    ++at_;
    std::string out;
    // A character beyond U+FFFF is written as two escapes, so the high half waits here for the
    // next one. Whatever else follows, including the closing quote, first flushes it as U+FFFD,
    // which keeps the output in order.
    char32_t pendingHigh = 0;  // a \U high surrogate waiting for its low half
    auto flushPending = [&] {
      if (pendingHigh) appendUTF8(out, 0xFFFD);
      pendingHigh = 0;
    };
    for (;;) {
      if (at_ >= text_.size()) {
        message_ = "a string is not closed";
        return std::nullopt;
      }
      char c = peek();
      if (c == quote) {
        ++at_;
        flushPending();
        return out;
      }
      if (c != '\\') {
        flushPending();
        out += c;
        advance();
        continue;
      }
      ++at_;
      // The loop's first test then reports the unclosed string, so a lone backslash at the end
      // needs no message of its own.
      if (at_ >= text_.size()) continue;  // reported as not closed
      char escaped = peek();
      if (escaped == 'U' || escaped == 'u') {
        ++at_;
        char32_t code = 0;
        int digits = 0;
        // Takes one to four hex digits and stops at the first other character. For letters, OR
        // with 0x20 folds the case: 'A' becomes 'a', which gives 10.
        while (digits < 4 && std::isxdigit(static_cast<unsigned char>(peek()))) {
          char h = peek();
          code = code * 16 + static_cast<char32_t>(h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
          ++at_;
          ++digits;
        }
        // With no digits after it the escape stands for its own letter, so \Uz reads as "Uz".
        if (digits == 0) {
          flushPending();
          out += escaped;
          continue;
        }
        if (code >= 0xDC00 && code <= 0xDFFF && pendingHigh) {
          // Joins the two halves: \UD83D\UDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          appendUTF8(out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (code - 0xDC00));
          pendingHigh = 0;
          continue;
        }
        flushPending();
        if (code >= 0xD800 && code <= 0xDBFF) {
          pendingHigh = code;
          continue;
        }
        appendUTF8(out, code);
        continue;
      }
      flushPending();
      if (escaped >= '0' && escaped <= '7') {
        // Up to three octal digits name a code point, not a raw byte: \101 is 65, "A", and \351 is
        // 0xE9, which goes out as two UTF-8 bytes.
        char32_t code = 0;
        for (int digits = 0; digits < 3 && peek() >= '0' && peek() <= '7'; ++digits) {
          code = code * 8 + static_cast<char32_t>(peek() - '0');
          ++at_;
        }
        appendUTF8(out, code);
        continue;
      }
      switch (escaped) {
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'v': out += '\v'; break;
        default: out += escaped; break;  // \" \' \\ and any other character stand for themselves
      }
      // Uses advance() because the escaped character may itself be a newline, which must be
      // counted.
      advance();
    }
  }

  std::string_view text_;
  size_t at_ = 0;
  int line_ = 1;
  std::string message_;
};

// Judges by the first characters after white space; text that matches none of the openings goes to
// StringsParser instead.
bool looksLikePropertyList(const std::string& text) {
  size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return false;
  return text.compare(start, 5, "<?xml") == 0 || text.compare(start, 6, "<plist") == 0 ||
         text.compare(start, 9, "<!DOCTYPE") == 0;
}

// The counterpart of the escapes in StringsParser::token(), so a value written to a table reads
// back unchanged. A bare quote or backslash would otherwise end or alter the string.
std::string escapedForTable(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c; break;
    }
  }
  return out;
}

std::string numberText(double value) {
  char buffer[32];
  // Writes the shortest text that reads back as the same double, with "." as the decimal point in
  // every locale. The longest such text has 24 characters, so the buffer is large enough.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// The order is the order of preference, since assetPath takes the first candidate that exists.
// setColorAsset writes to the front entry, so the list for colors must never be empty.
std::vector<fs::path> assetCandidates(AssetKind kind, std::string_view name) {
  std::string base(name);
  switch (kind) {
    case AssetKind::color: return {fs::path("Assets") / "Colors" / (base + ".json")};
    case AssetKind::image:
      return {fs::path("Assets") / "Images" / (base + ".png"), fs::path("Assets") / "Images" / (base + "@2x.png"),
              fs::path("Assets") / "Images" / (base + "@3x.png"), fs::path("Assets") / "Images" / (base + ".jpg")};
    case AssetKind::font: return {fs::path("fonts") / (base + ".ttf"), fs::path("fonts") / (base + ".otf")};
  }
  return {};
}

}  // namespace

// ---- Bundle

namespace {

/// The process's bundles, one per folder as on the platform, so their parsed tables are kept.
class BundleCache {
 public:
  std::shared_ptr<Bundle> bundle(const fs::path& path) {
    std::lock_guard lock(bundlesMutex_);
    // Keyed by the normalised path, so "/app" and "/app/" share one Bundle and its caches. The
    // lock covers lookup and creation together, which stops two threads from making two bundles
    // for one folder.
    auto& slot = bundles_[normalPath(path).string()];
    if (!slot) slot = std::make_shared<Bundle>(Bundle::Private{}, path);
    return slot;
  }

 private:
  std::mutex bundlesMutex_;
  std::map<std::string, std::shared_ptr<Bundle>> bundles_;  // guarded by bundlesMutex_
};

}  // namespace

Bundle& Bundle::main() {
  auto& environment = Environment::current();
  if (auto made = environment.sharedIfMade<Bundle>()) return *made;
  // Outside the registry's lock: the cache is itself a shared instance.
  auto bundle =
      environment.shared<BundleCache>([] { return std::make_shared<BundleCache>(); })->bundle(environment.bundlePath());
  // The instance comes from the same cache that make() uses, so make() on the main bundle's folder
  // returns this very object. Threads that get here together are also handed the same one.
  return *environment.shared<Bundle>([&bundle] { return bundle; });
}

// Gives null unless the path is an existing directory. Without a current Environment there is no
// cache to share, so each call makes a new Bundle with empty caches.
std::shared_ptr<Bundle> Bundle::make(const fs::path& path) {
  if (!isDirectory(path)) return nullptr;
  if (!Environment::hasCurrent()) return std::make_shared<Bundle>(Private{}, path);
  return Environment::current().shared<BundleCache>([] { return std::make_shared<BundleCache>(); })->bundle(path);
}

Bundle::Bundle(Private, fs::path path) : path_(std::move(path)) {}

std::optional<fs::path> Bundle::resolve(const fs::path& relative) const {
  auto inside = insidePath(relative);
  if (!inside) return std::nullopt;
  if (auto layers = layersFor(path_)) {
    fs::path full = joined(layers->prefix, *inside);
    // The overrides folder is asked before the removed list. If "Assets" is listed as removed and
    // "Assets/a.png" is then replaced, the new file is found while the rest of the folder stays
    // hidden. Swapping the two tests would hide the replacement as well.
    if (pathExists(layers->overlay / full)) return layers->overlay / full;
    if (isRemoved(full, layers->removed)) return std::nullopt;
    if (pathExists(layers->main / full)) return layers->main / full;
    return std::nullopt;
  }
  fs::path candidate = *inside == "." ? path_ : path_ / *inside;
  if (pathExists(candidate)) return candidate;
  return std::nullopt;
}

PropertyListValue::Dictionary Bundle::infoDictionary() const {
  auto file = resolve("Info.plist");
  if (!file) return {};
  std::error_code error;
  auto size = fs::file_size(*file, error);
  auto modified = fs::last_write_time(*file, error);
  std::lock_guard lock(tablesMutex_);
  // Read again only when the file changed (an override replaces it).
  if (!error && info_ && info_->file == *file && info_->size == size && info_->modified == modified) return info_->info;
  // A plist that cannot be read counts as an empty dictionary and is cached as such until the file
  // changes. Callers get a copy, so changing it does not touch the cache.
  auto info = dictionaryContentsOfFile(*file).value_or(PropertyListValue::Dictionary{});
  info_ = CachedInfo{*file, size, modified, info};
  return info;
}

std::optional<PropertyListValue> Bundle::objectForInfoDictionaryKey(std::string_view key) const {
  auto info = infoDictionary();
  auto found = info.find(key);
  if (found == info.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> Bundle::bundleIdentifier() const {
  auto value = objectForInfoDictionaryKey("CFBundleIdentifier");
  return value ? value->string() : std::nullopt;
}

// Collects the names of .lproj folders from both layers; the set sorts them and drops duplicates.
std::vector<std::string> Bundle::localizations() const {
  std::set<std::string> names;
  // The removed list is applied to the main bundle only, because a folder in the overrides wins
  // over its own removal, as in resolve().
  auto collect = [&names](const fs::path& folder, const std::vector<fs::path>* removed, const fs::path* prefix) {
    std::error_code error;
    std::error_code entryError;
    // Steps with increment(error) because ++ would throw; a missing or unreadable folder just ends
    // the loop.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      if (it->path().extension() != ".lproj" || !it->is_directory(entryError)) continue;
      if (removed && isRemoved(joined(*prefix, it->path().filename()), *removed)) continue;
      names.insert(it->path().stem().string());
    }
  };
  if (auto layers = layersFor(path_)) {
    collect(layers->overlay / layers->prefix, nullptr, nullptr);
    collect(layers->main / layers->prefix, &layers->removed, &layers->prefix);
  } else {
    collect(path_, nullptr, nullptr);
  }
  return {names.begin(), names.end()};
}

// Lists the languages to search, best first, keeping those that have a folder. For the locale
// de_AT the candidates are "de-AT", "de", the development region (or "en") and "Base". Repeats are
// skipped, as when the region is also "de".
std::vector<std::string> Bundle::preferredLocalizations() const {
  std::vector<std::string> wanted;
  if (Environment::hasCurrent()) {
    std::string locale = Environment::current().device().localeIdentifier;
    std::replace(locale.begin(), locale.end(), '_', '-');
    wanted.push_back(locale);
    wanted.push_back(locale.substr(0, locale.find('-')));
  }
  auto region = objectForInfoDictionaryKey("CFBundleDevelopmentRegion");
  wanted.push_back(region && region->string() ? *region->string() : "en");
  wanted.push_back("Base");

  std::vector<std::string> order;
  for (const auto& name : wanted) {
    if (name.empty() || std::find(order.begin(), order.end(), name) != order.end()) continue;
    auto folder = resolve(name + ".lproj");
    if (folder && isDirectory(*folder)) order.push_back(name);
  }
  return order;
}

std::optional<fs::path> Bundle::path(std::string_view forResource, std::string_view ofType,
                                     std::string_view inDirectory) const {
  if (forResource.empty()) return std::nullopt;
  std::string file(forResource);
  std::string type = withoutLeadingDot(ofType);
  if (!type.empty()) file += "." + type;
  fs::path directory(inDirectory);
  // A file outside the language folders wins over localized copies here. tableFile() searches the
  // other way round, languages first.
  if (auto found = resolve(directory / file)) return found;
  for (const auto& language : preferredLocalizations())
    if (auto found = resolve(directory / (language + ".lproj") / file)) return found;
  // The program's own file is part of the phone's bundle, so its dates (the build date) can be read.
  if (directory.empty() && type.empty()) {
    auto executable = objectForInfoDictionaryKey("CFBundleExecutable");
    if (executable && executable->string() == file) return executablePath();
  }
  return std::nullopt;
}

// Prefers a file of that name in the bundle. If there is none, the main bundle falls back to the
// program now running, while any other bundle gets nothing.
std::optional<fs::path> Bundle::executablePath() const {
  auto value = objectForInfoDictionaryKey("CFBundleExecutable");
  auto name = value ? value->string() : std::nullopt;
  if (!name || name->empty()) return std::nullopt;
  auto inside = insidePath(*name);
  if (!inside) return std::nullopt;
  if (auto found = resolve(*inside)) return found;
  if (!Environment::hasCurrent()) return std::nullopt;
  auto& environment = Environment::current();
  if (normalPath(path_) != normalPath(environment.bundlePath())) return std::nullopt;
  // resolve() finding nothing may mean absent or removed. Asking the list again keeps a removed
  // executable from coming back as the running program.
  if (auto layers = layersFor(path_); layers && isRemoved(joined(layers->prefix, *inside), layers->removed))
    return std::nullopt;
  std::error_code error;
  // On Linux this link names the running program's file. If that file has been deleted, the kernel
  // adds a suffix to the name, and the existence test turns it away.
  fs::path running = fs::read_symlink("/proc/self/exe", error);
  if (error || !pathExists(running)) return std::nullopt;
  return running;
}

// Gathers file names from both layers, then sends each through resolve(), which drops removed
// files and picks the override where both have one. The set makes the result sorted by name and
// free of duplicates. An empty type matches all files; subfolders and language folders are not
// searched.
std::vector<fs::path> Bundle::paths(std::string_view forResourcesOfType, std::string_view inDirectory) const {
  auto inside = insidePath(inDirectory.empty() ? fs::path(".") : fs::path(inDirectory));
  if (!inside) return {};
  std::string extension = withoutLeadingDot(forResourcesOfType);
  std::set<std::string> names;
  auto collect = [&](const fs::path& folder) {
    std::error_code error;
    std::error_code entryError;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      if (!it->is_regular_file(entryError)) continue;
      auto name = it->path().filename().string();
      if (!extension.empty() && it->path().extension() != "." + extension) continue;
      // The removed list sits in the overrides folder among the resources but is not one of them.
      if (name == removedListName) continue;
      names.insert(name);
    }
  };
  if (auto layers = layersFor(path_)) {
    collect(layers->overlay / joined(layers->prefix, *inside));
    collect(layers->main / joined(layers->prefix, *inside));
  } else {
    collect(*inside == "." ? path_ : path_ / *inside);
  }
  std::vector<fs::path> found;
  for (const auto& name : names)
    if (auto file = resolve(*inside == "." ? fs::path(name) : *inside / name)) found.push_back(*file);
  return found;
}

std::optional<PropertyListValue::Dictionary> Bundle::propertyListDictionary(std::string_view forResource,
                                                                            std::string_view ofType) const {
  auto file = path(forResource, ofType);
  if (!file) return std::nullopt;
  return dictionaryContentsOfFile(*file);
}

// The language folders are tried in order of preference and the bundle's top folder last.
std::optional<fs::path> Bundle::tableFile(std::string_view table) const {
  std::string file = std::string(table) + ".strings";
  for (const auto& language : preferredLocalizations())
    if (auto found = resolve(fs::path(language + ".lproj") / file)) return found;
  return resolve(file);
}

std::shared_ptr<const Bundle::Table> Bundle::loadTable(const fs::path& file) const {
  std::error_code error;
  auto size = fs::file_size(file, error);
  auto modified = fs::last_write_time(file, error);
  // Held while reading and parsing, so threads that want the same table at once parse it only
  // once.
  std::lock_guard lock(tablesMutex_);
  auto key = file.string();
  auto cached = tables_.find(key);
  if (!error && cached != tables_.end() && cached->second.size == size && cached->second.modified == modified)
    return cached->second.table;

  std::shared_ptr<const Table> table;
  std::string problem = "it cannot be read";
  if (auto data = dataContentsOfFile(file)) {
    if (auto parsed = stringsTableFromData(*data, &problem)) table = std::make_shared<const Table>(std::move(*parsed));
  }
  if (!table) std::fprintf(stderr, "Bundle: the string table %s is left out: %s\n", key.c_str(), problem.c_str());
  // A failed parse is stored as null, so its message is not printed again until the file changes.
  // The table is shared and const, so a caller can go on reading it after another thread has
  // replaced this entry.
  tables_.insert_or_assign(key, CachedTable{file, size, modified, table});
  return table;
}

std::string Bundle::localizedString(std::string_view key, std::string_view value, std::string_view table) const {
  std::string name = table.empty() ? "Localizable" : std::string(table);
  auto file = tableFile(name);
  // "Language" and "Languages" name one table, whichever file the bundle ships.
  if (!file && name == "Languages") file = tableFile("Language");
  if (!file && name == "Language") file = tableFile("Languages");
  if (file) {
    // Only this one file is consulted. A key missing from it is not looked up in another language
    // but falls back to the given value, or to the key itself when that is empty.
    if (auto entries = loadTable(*file)) {
      auto found = entries->find(key);
      if (found != entries->end()) return found->second;
    }
  }
  return std::string(value.empty() ? key : value);
}

std::optional<fs::path> Bundle::assetPath(AssetKind kind, std::string_view name) const {
  if (name.empty()) return std::nullopt;
  for (const auto& candidate : assetCandidates(kind, name))
    if (auto found = resolve(candidate)) return found;
  return std::nullopt;
}

std::optional<Data> Bundle::assetData(AssetKind kind, std::string_view name) const {
  auto file = assetPath(kind, name);
  if (!file) return std::nullopt;
  return dataContentsOfFile(*file);
}

// ---- .strings tables

std::optional<std::map<std::string, std::string, std::less<>>> stringsTableFromData(const Data& data,
                                                                                    std::string* error) {
  auto text = decodeTableText(data, error);
  if (!text) return std::nullopt;
  if (text->rfind("bplist00", 0) == 0 || looksLikePropertyList(*text)) {
    auto value =
        PropertyListSerialization::propertyList(text->rfind("bplist00", 0) == 0 ? data : dataFromString(*text));
    if (!value || !value->dictionary()) {
      if (error) *error = "the property list cannot be read as a dictionary";
      return std::nullopt;
    }
    std::map<std::string, std::string, std::less<>> table;
    // Entries that are not strings are left out without an error.
    for (const auto& [key, entry] : *value->dictionary())
      if (auto string = entry.string()) table.emplace(key, *string);
    return table;
  }
  return StringsParser(*text).parse(error);
}

// ---- BundleOverrides

namespace {

std::optional<fs::path> overridePath(const fs::path& relative) {
  auto inside = insidePath(relative);
  // "." is refused because it means the whole bundle: removing it would delete the overrides
  // folder itself.
  if (!inside || *inside == ".") return std::nullopt;
  return inside;
}

// Takes only this exact path off the list; a listed folder above it stays listed. A path that was
// not listed counts as success and the file is not rewritten.
bool unlist(const fs::path& overlay, const fs::path& relative) {
  auto removed = readRemoved(overlay);
  auto kept = std::remove(removed.begin(), removed.end(), relative);
  if (kept == removed.end()) return true;
  removed.erase(kept, removed.end());
  return writeRemoved(overlay, removed);
}

}  // namespace

bool BundleOverrides::replaceResource(const fs::path& relativePath, const Data& contents) {
  auto relative = overridePath(relativePath);
  if (!relative) return false;
  fs::path overlay = overlayRoot();
  fs::path target = overlay / *relative;
  std::error_code error;
  fs::create_directories(target.parent_path(), error);
  if (error) return false;
  // The file is written before its removal is cancelled, so a failed write leaves the list as it
  // was.
  return writeData(contents, target, DataWritingOptions::atomic) && unlist(overlay, *relative);
}

bool BundleOverrides::removeResource(const fs::path& relativePath) {
  auto relative = overridePath(relativePath);
  if (!relative) return false;
  fs::path overlay = overlayRoot();
  std::error_code error;
  // The folder must exist even when nothing is overridden yet: the list is stored in it, and
  // layersFor() ignores overrides without it.
  fs::create_directories(overlay, error);
  if (error) return false;
  // An earlier replacement has to go as well, since resolve() would find it before looking at the
  // list. Deleting a path that does not exist is not an error.
  fs::remove_all(overlay / *relative, error);
  if (error) return false;
  auto removed = readRemoved(overlay);
  if (std::find(removed.begin(), removed.end(), *relative) != removed.end()) return true;
  removed.push_back(*relative);
  return writeRemoved(overlay, removed);
}

namespace {

bool changeInfo(const std::function<void(PropertyListValue::Dictionary&)>& change) {
  // Starts from the dictionary now in force, so earlier overrides are kept. The result is saved
  // whole and from then on stands in for the bundle's own Info.plist, not merely for the changed
  // key.
  auto info = Bundle::main().infoDictionary();
  change(info);
  // Binary keeps dates to the microsecond; the reader takes either form.
  auto data = PropertyListSerialization::data(PropertyListValue(std::move(info)), PropertyListFormat::binary);
  return data && BundleOverrides::replaceResource("Info.plist", *data);
}

}  // namespace

bool BundleOverrides::setInfoValue(std::string_view key, PropertyListValue value) {
  return changeInfo(
      [&](PropertyListValue::Dictionary& info) { info.insert_or_assign(std::string(key), std::move(value)); });
}

// Removing a key that is not there still succeeds and writes the override file.
bool BundleOverrides::removeInfoValue(std::string_view key) {
  return changeInfo([&](PropertyListValue::Dictionary& info) {
    if (auto found = info.find(key); found != info.end()) info.erase(found);
  });
}

bool BundleOverrides::setColorAsset(std::string_view name, double red, double green, double blue, double alpha) {
  if (name.empty()) return false;
  // Red 1, green 0.5, blue 0 and alpha 1 give {"red": 1, "green": 0.5, "blue": 0, "alpha": 1}. The
  // components are written as given, without clamping.
  std::string json = "{\"red\": " + numberText(red) + ", \"green\": " + numberText(green) +
                     ", \"blue\": " + numberText(blue) + ", \"alpha\": " + numberText(alpha) + "}\n";
  return replaceResource(assetCandidates(AssetKind::color, name).front(), dataFromString(json));
}

bool BundleOverrides::removeAsset(AssetKind kind, std::string_view name) {
  if (name.empty()) return false;
  bool done = true;
  // All candidates are removed, since hiding only the .png would let the lookup move on to the @2x
  // file. removeResource() stands left of &&, so it runs even after an earlier failure.
  for (const auto& candidate : assetCandidates(kind, name)) done = removeResource(candidate) && done;
  return done;
}

// The new table replaces the old one whole: keys not in entries are no longer found. "de" with
// "Localizable" writes de.lproj/Localizable.strings, and an empty localization writes to the
// bundle's top folder.
bool BundleOverrides::replaceStringsTable(std::string_view localization, std::string_view table,
                                          const std::map<std::string, std::string>& entries) {
  if (table.empty()) return false;
  std::string text;
  for (const auto& [key, value] : entries)
    text += "\"" + escapedForTable(key) + "\" = \"" + escapedForTable(value) + "\";\n";
  fs::path file = std::string(table) + ".strings";
  if (!localization.empty()) file = fs::path(std::string(localization) + ".lproj") / file;
  return replaceResource(file, dataFromString(text));
}

void BundleOverrides::reset() {
  std::error_code error;
  // Replacements and the removed list share this folder, so deleting it brings back the bundle as
  // shipped. A folder that was never made is no error.
  fs::remove_all(overlayRoot(), error);
}
