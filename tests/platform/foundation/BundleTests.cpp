/*
 * Checks how strings tables are parsed and how a bundle finds its resources, Info values,
 * localized strings and assets. The parser tests feed bytes straight to stringsTableFromData; the
 * others use a fixture that writes a small bundle into its environment's container, or ask the
 * main bundle of that environment. Overrides are laid over the main bundle, last through a process
 * restart and stay within one environment. A failed lookup gives an empty optional, a null bundle
 * or, for localized strings, the fallback text or the key.
 */
#include "platform/foundation/Bundle.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/StandardStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace fs = std::filesystem;

namespace {

using Table = std::map<std::string, std::string, std::less<>>;

// Splits the 16-bit units into bytes by hand, so the result does not depend on the byte order of
// the machine. The mark U+FEFF becomes FE FF in big-endian and FF FE in little-endian order. A
// character beyond 16 bits arrives as two units and is written as two.
Data utf16(std::u16string_view text, bool bigEndian, bool byteOrderMark) {
  Data data;
  auto put = [&](char16_t unit) {
    uint8_t high = static_cast<uint8_t>(unit >> 8), low = static_cast<uint8_t>(unit & 0xFF);
    if (bigEndian) {
      data.push_back(high);
      data.push_back(low);
    } else {
      data.push_back(low);
      data.push_back(high);
    }
  };
  if (byteOrderMark) put(0xFEFF);
  for (char16_t unit : text) put(unit);
  return data;
}

TEST(StringsTableTest, ParsesCommentsEscapesAndWords) {
  // The escapes take a fixed number of digits: "\U00e9t" is é followed by a plain t, as four hex
  // digits are read. The pair D83D DE00 joins into the one character U+1F600, and octal 101 and
  // 102 are 65 and 66, "A" and "B".
  const std::string text =
      "/* Screen titles\n   over two lines */\n"
      "\"nav.settings\" = \"Cài đặt\";  // trailing comment\n"
      "\"escapes\" = \"tab\\there \\\"quoted\\\" back\\\\slash\\nnew line\";\n"
      "\"unicode\" = \"\\U00e9t\\u00E9 \\UD83D\\UDE00\";\n"
      "\"octal\" = \"\\101\\102\";\n"
      "unquoted_key = some.word-1;\n"
      "'single' = 'quotes';\n"
      "\"alone\";\n"
      "\"repeat\" = \"first\";\n"
      "\"repeat\" = \"last\";\n"
      "\"multi\" = \"line one\nline two\";\n"
      "\"empty\" = \"\";\n";
  auto table = stringsTableFromData(dataFromString(text));
  ASSERT_TRUE(table);
  // A key without a value stands for itself, the later of two equal keys wins, and a bare line
  // break inside quotes is kept in the value.
  EXPECT_EQ(*table, (Table{{"nav.settings", "Cài đặt"},
                           {"escapes", "tab\there \"quoted\" back\\slash\nnew line"},
                           {"unicode", "été 😀"},
                           {"octal", "AB"},
                           {"unquoted_key", "some.word-1"},
                           {"single", "quotes"},
                           {"alone", "alone"},
                           {"repeat", "last"},
                           {"multi", "line one\nline two"},
                           {"empty", ""}}));
}

TEST(StringsTableTest, ReadsEveryEncoding) {
  const std::u16string text = u"/* c */ \"greeting\" = \"Xin chào 😀\";";
  const Table expected{{"greeting", "Xin chào 😀"}};
  // All six inputs must give the same table. Without a mark, UTF-16 has to be recognised from the
  // bytes themselves. In the property list the integer entry is left out, since a strings table
  // holds text values alone.
  const std::pair<const char*, Data> cases[] = {
      {"UTF-8", dataFromString("/* c */ \"greeting\" = \"Xin chào 😀\";")},
      {"UTF-8 with mark", dataFromString("\xEF\xBB\xBF\"greeting\" = \"Xin chào 😀\";")},
      {"UTF-16LE with mark", utf16(text, false, true)},
      {"UTF-16BE with mark", utf16(text, true, true)},
      {"UTF-16LE without mark", utf16(text, false, false)},
      {"property list", dataFromString("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                       "<key>greeting</key><string>Xin chào 😀</string>"
                                       "<key>count</key><integer>1</integer></dict></plist>")},
  };
  for (const auto& [what, data] : cases) {
    auto table = stringsTableFromData(data);
    ASSERT_TRUE(table) << what;
    EXPECT_EQ(*table, expected) << what;
  }
  // Empty input is a valid table with no entries, unlike malformed text, which gives no table at
  // all.
  EXPECT_EQ(stringsTableFromData(Data{}), Table{});
  // A UTF-16 table is read leniently: a lone surrogate becomes U+FFFD.
  EXPECT_EQ(stringsTableFromData(utf16(u"\"k\" = \"a\xD800"
                                       u"b\";",
                                       true, true)),
            (Table{{"k", "a\uFFFDb"}}));
}

TEST(StringsTableTest, MalformedTextGivesNothingAndSaysWhere) {
  // The line in the message is where parsing stopped, not where the faulty entry began: the string
  // that is not closed opens on the first line, but the text runs out after its line break, so the
  // second is named. In the last case C3 announces a two-byte character, and the quote after it
  // cannot be its second byte.
  const std::pair<const char*, const char*> cases[] = {
      {"\"a\" = \"b\"", "line 1"},              // no semicolon
      {"\"a\" = \"b\";\n\"c\" = ;", "line 2"},  // no value
      {"\"a\" \"b\";", "line 1"},               // no "="
      {"\"a\" = \"never closed;\n", "line 2"},  // runs off the end
      {"/* never closed", "line 1"},
      {"\"a\" = \"\xC3\";", "UTF-8"},  // a cut UTF-8 sequence
  };
  for (auto [text, where] : cases) {
    // Declared inside the loop so that it starts empty for each text and cannot carry a message
    // over from the case before.
    std::string error;
    EXPECT_FALSE(stringsTableFromData(dataFromString(text), &error)) << text;
    EXPECT_NE(error.find(where), std::string::npos) << text << " -> " << error;
  }
}

/// A bundle folder inside the test's container, filled at test time.
class BundleTest : public ::testing::Test {
 protected:
  // Must stay declared before root: members are initialised in the order of declaration, and root
  // is built from this environment's container path.
  std::shared_ptr<Environment> environment = Environment::make();
  fs::path root = environment->containerPath() / "tmp" / "Fixture.bundle";

  // Creates the folders on the way, so callers can write files in any order. ASSERT_TRUE returns
  // from this function alone: after a failed write the test is marked as failed, but the caller
  // carries on.
  void write(const fs::path& relative, const Data& data) {
    fs::create_directories((root / relative).parent_path());
    ASSERT_TRUE(writeData(data, root / relative));
  }
  void write(const fs::path& relative, const std::string& text) { write(relative, dataFromString(text)); }

  // Fills the folder and opens it as a bundle. The contents are chosen for the lookups below:
  // property lists in binary and XML form, a file with no extension, one text file that exists in
  // a single language, and an image that exists only with a scale suffix.
  std::shared_ptr<Bundle> fixture() {
    write("Info.plist", *PropertyListSerialization::data(
                            PropertyListValue(PropertyListValue::Dictionary{{"CFBundleIdentifier", "test.fixture"},
                                                                            {"CFBundleDevelopmentRegion", "en"}}),
                            PropertyListFormat::binary));
    write("vexaapi.plist",
          "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>baseURL</key>"
          "<string>https://127.0.0.1</string></dict></plist>");
    write("contact.plist",
          *PropertyListSerialization::data(PropertyListValue(PropertyListValue::Dictionary{{"faq", "https://help"}}),
                                           PropertyListFormat::binary));
    // The root is an array, so this file reads as a property list but has no dictionary to give.
    write("list.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>");
    write("province_2.db", "SQLite");
    write("KORVANE_PELLIX", "typeless");
    write("certificates/root.cer", "der");
    write("certificates/intermediate.cer", "der");
    // Sits beside the certificates to show that listing by type leaves other types out.
    write("certificates/notes.txt", "text");
    write("en.lproj/Language.strings", "\"hello\" = \"Hello\";");
    write("en.lproj/Localizable.strings", "\"ok\" = \"OK\";");
    write("en.lproj/only-english.txt", "en");
    write("vi.lproj/Language.strings", "\"hello\" = \"Xin chào\";");
    write("vi.lproj/Localizable.strings", "\"ok\" = \"Đồng ý\";");
    write("Assets/Colors/vexa-backgroundColor.json", "{\"red\": 0, \"green\": 0.4, \"blue\": 0.8, \"alpha\": 1}");
    write("Assets/Images/logo_top.png", "PNG");
    write("Assets/Images/SpinIndicator@2x.png", "PNG2x");
    write("fonts/Roboto-Medium.ttf", "TTF");
    return Bundle::make(root);
  }
};

TEST_F(BundleTest, MainBundleInfoValues) {
  auto& main = Bundle::main();
  EXPECT_EQ(main.bundlePath(), environment->bundlePath());
  const std::pair<const char*, const char*> cases[] = {{"CFBundleName", "KORVANE_PELLIX"},
                                                       {"CFBundleIdentifier", "vn.korvane.pellix"},
                                                       {"CFBundleShortVersionString", "1.0.0"},
                                                       {"CFBundleVersion", "1"}};
  for (auto [key, value] : cases) {
    auto found = main.objectForInfoDictionaryKey(key);
    ASSERT_TRUE(found) << key;
    EXPECT_EQ(found->string(), value) << key;
  }
  EXPECT_EQ(main.bundleIdentifier(), "vn.korvane.pellix");
  // Checked for presence alone, so the display name can change without touching this test.
  EXPECT_TRUE(main.infoDictionary().count("CFBundleDisplayName"));
  EXPECT_FALSE(main.objectForInfoDictionaryKey("NoSuchKey"));
}

TEST_F(BundleTest, FindsResourcesByNameAndType) {
  auto bundle = fixture();
  ASSERT_TRUE(bundle);
  struct Case {
    const char* name;
    const char* type;
    const char* directory;
    std::optional<fs::path> expected;
  };
  // The type may carry its dot or be part of the name. With no type, the name must match a whole
  // file name: "vexaapi" finds nothing although vexaapi.plist is there. A folder such as en.lproj
  // counts as a resource, and a file found only in a language folder is reached from the top. A
  // name with "../" is refused even where it leads back to an existing file, and so is an empty
  // name.
  const Case cases[] = {
      {"vexaapi", "plist", "", root / "vexaapi.plist"},
      {"vexaapi", ".plist", "", root / "vexaapi.plist"},
      {"vexaapi.plist", "", "", root / "vexaapi.plist"},
      {"province_2", "db", "", root / "province_2.db"},
      {"province_2.db", "", "", root / "province_2.db"},
      {"KORVANE_PELLIX", "", "", root / "KORVANE_PELLIX"},
      {"root", "cer", "certificates", root / "certificates" / "root.cer"},
      {"en", "lproj", "", root / "en.lproj"},
      {"only-english", "txt", "", root / "en.lproj" / "only-english.txt"},
      {"vexaapi", "json", "", std::nullopt},
      {"vexaapi", "", "", std::nullopt},
      {"../Fixture.bundle/vexaapi", "plist", "", std::nullopt},
      {"", "plist", "", std::nullopt},
  };
  // path and url take the same arguments and must agree in all the cases, the refused ones
  // included.
  for (const auto& [name, type, directory, expected] : cases) {
    EXPECT_EQ(bundle->path(name, type, directory), expected) << name << " . " << type;
    EXPECT_EQ(bundle->url(name, type, directory), expected) << name << " . " << type;
  }
  // The list comes back ordered by name: root.cer was written first but stands second.
  EXPECT_EQ(bundle->paths("cer", "certificates"),
            (std::vector<fs::path>{root / "certificates" / "intermediate.cer", root / "certificates" / "root.cer"}));
  EXPECT_EQ(bundle->localizations(), (std::vector<std::string>{"en", "vi"}));
  // Comparing shared pointers compares addresses, so two spellings of one folder, with and without
  // the final slash, must lead to the same Bundle object.
  EXPECT_EQ(Bundle::make(root / "en.lproj"), Bundle::make(root / "en.lproj" / ""));
  EXPECT_EQ(&Bundle::main(), Bundle::make(environment->bundlePath()).get());
  // A bundle has to be an existing folder; a missing path and a plain file both give null.
  EXPECT_FALSE(Bundle::make(root / "missing"));
  EXPECT_FALSE(Bundle::make(root / "vexaapi.plist"));
}

TEST_F(BundleTest, TheProgramsOwnFileCarriesTheBuildDate) {
  // The bundle folder holds resources only; its program is the one running.
  const fs::path running = fs::read_symlink("/proc/self/exe");
  auto& main = Bundle::main();
  EXPECT_EQ(main.executablePath(), running);
  EXPECT_EQ(main.path("KORVANE_PELLIX"), running);
  EXPECT_FALSE(main.path("KORVANE_PELLIX", "plist"));
  auto attributes = FileManager::defaultManager().attributesOfItem(*main.path("KORVANE_PELLIX"));
  ASSERT_TRUE(attributes && attributes->creationDate);
  EXPECT_LE(*attributes->creationDate, Date().addingTimeInterval(1)) << "built before this run";

  // Only the main bundle stands for the program; an override can make it absent.
  auto other = fixture();
  // The file is deleted after the bundle was made, and the lookup must notice. It must not fall
  // back to the running program either, as the main bundle does for the same name.
  fs::remove(root / "KORVANE_PELLIX");
  EXPECT_FALSE(other->path("KORVANE_PELLIX"));
  // One removal hides the program from the lookup by name and from executablePath alike, and
  // reset() brings it back.
  ASSERT_TRUE(BundleOverrides::removeResource("KORVANE_PELLIX"));
  EXPECT_FALSE(main.path("KORVANE_PELLIX"));
  EXPECT_FALSE(main.executablePath());
  BundleOverrides::reset();
  EXPECT_EQ(main.path("KORVANE_PELLIX"), running);
  // The main bundle learns which name stands for the program from this Info value, so without it
  // the name is an ordinary resource that does not exist.
  ASSERT_TRUE(BundleOverrides::removeInfoValue("CFBundleExecutable"));
  EXPECT_FALSE(main.path("KORVANE_PELLIX"));
}

TEST_F(BundleTest, PropertyListsInEitherFormatReadAsDictionaries) {
  auto bundle = fixture();
  EXPECT_EQ(bundle->propertyListDictionary("vexaapi"),
            (PropertyListValue::Dictionary{{"baseURL", "https://127.0.0.1"}}));
  EXPECT_EQ(bundle->propertyListDictionary("contact"), (PropertyListValue::Dictionary{{"faq", "https://help"}}));
  // Both calls give nothing, for different reasons: the first file exists but holds an array, the
  // second does not exist.
  EXPECT_FALSE(bundle->propertyListDictionary("list"));
  EXPECT_FALSE(bundle->propertyListDictionary("missing"));
  EXPECT_EQ(bundle->bundleIdentifier(), "test.fixture");
}

TEST_F(BundleTest, LocalizedStringsFromLanguageBundles) {
  auto bundle = fixture();
  // Opening the language folder as a bundle of its own fixes the language: its lookups do not
  // depend on the device's locale.
  auto english = Bundle::make(*bundle->path("en", "lproj"));
  auto vietnamese = Bundle::make(*bundle->path("vi", "lproj"));
  ASSERT_TRUE(english && vietnamese);
  struct Case {
    const Bundle* bundle;
    const char* key;
    const char* value;
    const char* table;
    const char* expected;
  };
  // A lookup tries the table first, then the given value if it is not empty, then returns the key.
  // So "missing.key" with "Fallback" gives "Fallback" and without it gives "missing.key". A table
  // that does not exist ends the same way.
  const Case cases[] = {
      {english.get(), "hello", "", "Language", "Hello"},
      {vietnamese.get(), "hello", "", "Language", "Xin chào"},
      {vietnamese.get(), "hello", "", "Languages", "Xin chào"},  // both names, one file
      {english.get(), "ok", "", "", "OK"},                       // "Localizable" by default
      {vietnamese.get(), "ok", "", "Localizable", "Đồng ý"},
      {english.get(), "missing.key", "", "Language", "missing.key"},
      {english.get(), "missing.key", "Fallback", "Language", "Fallback"},
      {english.get(), "hello", "", "NoSuchTable", "hello"},
      {english.get(), "hello", "Fallback", "NoSuchTable", "Fallback"},
  };
  for (const auto& [which, key, value, table, expected] : cases)
    EXPECT_EQ(which->localizedString(key, value, table), expected) << key << " in " << table;

  // The bundle itself looks in the device's language first.
  EXPECT_EQ(bundle->localizedString("hello", "", "Language"), "Hello");
  // The bundle object stays the same while the locale changes, so the language order has to be
  // worked out at lookup and not kept from creation. English remains in the list as the second
  // choice.
  environment->updateDevice([](DeviceFacts& facts) { facts.localeIdentifier = "vi_VN"; });
  EXPECT_EQ(bundle->preferredLocalizations(), (std::vector<std::string>{"vi", "en"}));
  EXPECT_EQ(bundle->localizedString("hello", "", "Languages"), "Xin chào");
}

TEST_F(BundleTest, AnUnreadableTableIsReportedAndGivesTheKey) {
  auto bundle = fixture();
  // The missing semicolon spoils the whole table, so even the key "a", which can be read, is not
  // found.
  write("en.lproj/Broken.strings", "\"a\" = \"b\"");
  // The capture has to start before the lookup, because loading the table is what writes the
  // report. stop() then hands back the text, which must name the file.
  StandardStreams::Capture stderrCapture(StandardStreams::Stream::error);
  auto english = Bundle::make(root / "en.lproj");
  EXPECT_EQ(english->localizedString("a", "", "Broken"), "a");
  EXPECT_NE(stderrCapture.stop().find("Broken.strings"), std::string::npos);
  // Mended on disk, the table is read again.
  write("en.lproj/Broken.strings", "\"a\" = \"fixed\";");
  // Asked of the same Bundle object as before, so a failed load must not be remembered as the
  // final answer.
  EXPECT_EQ(english->localizedString("a", "", "Broken"), "fixed");
}

TEST_F(BundleTest, AssetsByName) {
  auto bundle = fixture();
  struct Case {
    AssetKind kind;
    const char* name;
    std::optional<fs::path> expected;
  };
  const Case cases[] = {
      {AssetKind::color, "vexa-backgroundColor", root / "Assets/Colors/vexa-backgroundColor.json"},
      {AssetKind::color, "vexa-vcCodeBgColor", std::nullopt},
      {AssetKind::image, "logo_top", root / "Assets/Images/logo_top.png"},
      {AssetKind::image, "SpinIndicator", root / "Assets/Images/SpinIndicator@2x.png"},
      {AssetKind::image, "vexa-backgroundColor", std::nullopt},
      {AssetKind::font, "Roboto-Medium", root / "fonts/Roboto-Medium.ttf"},
      {AssetKind::font, "Roboto-Regular", std::nullopt},
  };
  for (const auto& [kind, name, expected] : cases) EXPECT_EQ(bundle->assetPath(kind, name), expected) << name;
  EXPECT_EQ(bundle->assetData(AssetKind::image, "logo_top"), dataFromString("PNG"));
}

TEST_F(BundleTest, OverridesReplaceAndRemoveForThisEnvironmentOnly) {
  ASSERT_TRUE(BundleOverrides::setInfoValue("CFBundleName", "Edition"));
  ASSERT_TRUE(BundleOverrides::removeInfoValue("CFBundleVersion"));
  ASSERT_TRUE(BundleOverrides::setColorAsset("vexa-vcCodeBgColor", 1, 0.5, 0, 1));
  // The quotes and the line break are there to show that text needing escapes in a strings file
  // comes back unchanged.
  ASSERT_TRUE(BundleOverrides::replaceStringsTable("en", "Language", {{"hello", "Hi \"there\"\n"}}));
  ASSERT_TRUE(BundleOverrides::replaceResource("certificates/pinned.cer", Data{0x30}));
  ASSERT_TRUE(BundleOverrides::replaceResource("fonts/Test-Font.ttf", Data{0x00, 0x01}));
  // Replaced and then removed: the later call wins, and check() expects the file to be absent.
  ASSERT_TRUE(BundleOverrides::replaceResource("Info.plist.orig", Data{1}));
  ASSERT_TRUE(BundleOverrides::removeResource("Info.plist.orig"));
  // Overrides accept paths inside the bundle alone. One that climbs out with ".." and one that is
  // absolute are both refused with false.
  EXPECT_FALSE(BundleOverrides::replaceResource("../escape", Data{1}));
  EXPECT_FALSE(BundleOverrides::removeResource("/etc/passwd"));

  // Run once before and once after the restart, so the same expectations prove that the overrides
  // persist. An ASSERT in here leaves the lambda, not the test.
  auto check = [&] {
    auto& main = Bundle::main();  // a restart makes a new one
    EXPECT_EQ(main.objectForInfoDictionaryKey("CFBundleName"), PropertyListValue("Edition"));
    EXPECT_FALSE(main.objectForInfoDictionaryKey("CFBundleVersion"));
    EXPECT_EQ(main.bundleIdentifier(), "vn.korvane.pellix") << "the rest of Info stays";
    auto colour = main.assetData(AssetKind::color, "vexa-vcCodeBgColor");
    ASSERT_TRUE(colour);
    // The four numbers become red, green, blue and alpha in that order, whole values are written
    // without a decimal point, and the text ends in a line break.
    EXPECT_EQ(stringFromBytes(*colour), "{\"red\": 1, \"green\": 0.5, \"blue\": 0, \"alpha\": 1}\n");
    auto english = Bundle::make(*main.path("en", "lproj"));
    ASSERT_TRUE(english);
    EXPECT_EQ(english->localizedString("hello", "", "Languages"), "Hi \"there\"\n");
    auto pinned = main.paths("cer", "certificates");
    // Searched for and not compared as a full list, since the main bundle may hold other
    // certificates of its own.
    EXPECT_NE(std::find(pinned.begin(), pinned.end(), main.path("pinned", "cer", "certificates")), pinned.end());
    EXPECT_EQ(main.assetData(AssetKind::font, "Test-Font"), (Data{0x00, 0x01}));
    EXPECT_FALSE(main.path("Info.plist", "orig"));
  };
  check();
  environment->restartProcess();
  check();

  // Removal hides what the bundle ships.
  ASSERT_TRUE(Bundle::main().path("Info", "plist"));
  // This colour came from setColorAsset above, so removal also takes away what an earlier override
  // added.
  ASSERT_TRUE(BundleOverrides::removeAsset(AssetKind::color, "vexa-vcCodeBgColor"));
  EXPECT_FALSE(Bundle::main().assetPath(AssetKind::color, "vexa-vcCodeBgColor"));
  // With the file gone the whole dictionary is empty, including CFBundleName, although an override
  // set it earlier.
  ASSERT_TRUE(BundleOverrides::removeResource("Info.plist"));
  EXPECT_TRUE(Bundle::main().infoDictionary().empty());

  // Another environment over the same bundle sees none of it.
  {
    // While this environment lives, Bundle::main() answers for it. The inner scope ends it before
    // the checks go on with the outer one.
    auto other = Environment::make();
    EXPECT_EQ(Bundle::main().objectForInfoDictionaryKey("CFBundleName"), PropertyListValue("KORVANE_PELLIX"));
  }
  // Drops the removal of Info.plist as well as that of CFBundleVersion; if either stayed, the
  // value below would not be found.
  BundleOverrides::reset();
  EXPECT_EQ(Bundle::main().objectForInfoDictionaryKey("CFBundleVersion"), PropertyListValue("1"));
}

}  // namespace
