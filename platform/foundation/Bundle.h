#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/PropertyList.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class AssetKind { color, image, font };

/// A read-only folder of resources. `Bundle::main()` is the application's, at
/// `Environment::current().bundlePath()`; `Bundle::make(path)` opens another, such as the
/// "en.lproj" folder that `path(forResource: "en", ofType: "lproj")` finds.
///
/// Resources of the main bundle, and of bundles inside it, pass through the current
/// Environment's `BundleOverrides` first, so a test can replace or remove them.
class Bundle {
 public:
  struct Private {};

  static Bundle& main();
  /// Null when `path` is no folder. One bundle per folder and process, as on the platform:
  /// asking again gives the same bundle, with the tables it has read.
  static std::shared_ptr<Bundle> make(const std::filesystem::path& path);
  Bundle(Private, std::filesystem::path path);
  Bundle(const Bundle&) = delete;
  Bundle& operator=(const Bundle&) = delete;

  const std::filesystem::path& bundlePath() const { return path_; }

  /// Info.plist at the bundle's top; empty when there is none or it cannot be read.
  PropertyListValue::Dictionary infoDictionary() const;
  std::optional<PropertyListValue> objectForInfoDictionaryKey(std::string_view key) const;
  /// CFBundleIdentifier, when it is a string.
  std::optional<std::string> bundleIdentifier() const;

  /// The file `forResource` + "." + `ofType` (or `forResource` alone when the type is empty: then
  /// the name is the whole file name), in `inDirectory` when given. Looked for at the top first,
  /// then in the "<language>.lproj" folders in order of `preferredLocalizations()`. A folder (such
  /// as "en.lproj") is found the same way.
  std::optional<std::filesystem::path> path(std::string_view forResource, std::string_view ofType = {},
                                            std::string_view inDirectory = {}) const;
  /// The same as `path`; files are named by path here.
  std::optional<std::filesystem::path> url(std::string_view forResource, std::string_view withExtension = {},
                                           std::string_view subdirectory = {}) const {
    return path(forResource, withExtension, subdirectory);
  }
  /// The program's file. Here the bundle folder holds only the resources, so for the main bundle
  /// it is the running program unless the bundle (or an override) has a file of that name, or an
  /// override removed it. Nothing without CFBundleExecutable. `path(forResource:)` of that name
  /// without a type finds it too, so its creation date is the build's.
  std::optional<std::filesystem::path> executablePath() const;
  /// Every file of the type at the top (or in `inDirectory`), sorted by name.
  std::vector<std::filesystem::path> paths(std::string_view forResourcesOfType,
                                           std::string_view inDirectory = {}) const;
  /// A property-list resource (XML or binary) whose top is a dictionary.
  std::optional<PropertyListValue::Dictionary> propertyListDictionary(std::string_view forResource,
                                                                      std::string_view ofType = "plist") const;

  /// The text of `key` in the `.strings` table `table` ("Localizable" when empty). A missing
  /// key, table or unreadable table gives `value` when it is not empty, else `key`.
  /// The tables "Language" and "Languages" are one: each name finds the other's file.
  std::string localizedString(std::string_view key, std::string_view value = {}, std::string_view table = {}) const;

  /// The "<name>.lproj" folders present, sorted.
  std::vector<std::string> localizations() const;
  /// The languages to look in: the device's (from its locale), then the bundle's development
  /// region (CFBundleDevelopmentRegion, "en" by default), then "Base"; only those present.
  std::vector<std::string> preferredLocalizations() const;

  /// Assets by name, as files for the layers that decode them (the layout is in the README):
  /// colours "Assets/Colors/<name>.json", images "Assets/Images/<name>.png" (or "@2x.png",
  /// "@3x.png", ".jpg"), fonts "fonts/<name>.ttf" (or ".otf").
  std::optional<std::filesystem::path> assetPath(AssetKind kind, std::string_view name) const;
  std::optional<Data> assetData(AssetKind kind, std::string_view name) const;

 private:
  using Table = std::map<std::string, std::string, std::less<>>;
  struct CachedTable {
    std::filesystem::path file;
    uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    std::shared_ptr<const Table> table;  // null: the file could not be read
  };

  struct CachedInfo {
    std::filesystem::path file;
    uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    PropertyListValue::Dictionary info;
  };

  /// Where the bundle-relative `relative` is, overrides applied; nothing when absent.
  std::optional<std::filesystem::path> resolve(const std::filesystem::path& relative) const;
  std::optional<std::filesystem::path> tableFile(std::string_view table) const;
  std::shared_ptr<const Table> loadTable(const std::filesystem::path& file) const;

  const std::filesystem::path path_;
  mutable std::mutex tablesMutex_;
  mutable std::map<std::string, CachedTable, std::less<>> tables_;  // guarded by tablesMutex_
  mutable std::optional<CachedInfo> info_;                          // guarded by tablesMutex_
};

/// Test changes to the current Environment's main bundle. They are kept in its container (so a
/// restart of the process keeps them) and end with it. Paths are relative to the bundle's top and
/// may not leave it; each call gives false when it could not be made.
class BundleOverrides {
 public:
  /// Places `contents` at `relativePath`, over what the bundle has there.
  static bool replaceResource(const std::filesystem::path& relativePath, const Data& contents);
  /// Makes the file or folder at `relativePath` absent.
  static bool removeResource(const std::filesystem::path& relativePath);
  static bool setInfoValue(std::string_view key, PropertyListValue value);
  static bool removeInfoValue(std::string_view key);
  /// A colour asset with components in 0...1.
  static bool setColorAsset(std::string_view name, double red, double green, double blue, double alpha);
  /// Every file that the asset could be found under.
  static bool removeAsset(AssetKind kind, std::string_view name);
  /// The table `table` of "<localization>.lproj" ("" for the bundle's top), with these entries.
  static bool replaceStringsTable(std::string_view localization, std::string_view table,
                                  const std::map<std::string, std::string>& entries);
  /// Drops every override.
  static void reset();
};

/// The entries of a `.strings` table: `"key" = "value";` lines with /* */ and // comments, the
/// escapes \n \t \r \" \\ \' \a \b \f \v, octal \ooo and \Uxxxx, unquoted words, in UTF-8 or
/// UTF-16 (byte-order mark, or guessed from zero bytes); a property-list dictionary of strings is
/// read too. A repeated key keeps the last value. Nothing when the text is malformed; `error`
/// then says where.
std::optional<std::map<std::string, std::string, std::less<>>> stringsTableFromData(const Data& data,
                                                                                    std::string* error = nullptr);
