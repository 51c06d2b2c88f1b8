#include "KORVANE_PELLIX/core/Localization.h"

#include "KORVANE_PELLIX/core/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/KORVANE_PELLIX/core/CoreTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace coretest;

TEST(LocalizationTest, LanguageCodeIsENOnlyForEnglish) {
  auto env = makeEnvironment();
  EXPECT_EQ(currentLanguageCode(), "VN") << "nothing stored";
  const std::pair<PropertyListValue, const char*> cases[] = {{PropertyListValue("en_lang"), "EN"},
                                                             {PropertyListValue("vi_lang"), "VN"},
                                                             {PropertyListValue("EN_LANG"), "VN"},
                                                             {PropertyListValue("en"), "VN"},
                                                             {PropertyListValue(int64_t{1}), "VN"}};
  for (const auto& [value, expected] : cases) {
    UserDefaults::standard().set(value, "lang");
    EXPECT_EQ(currentLanguageCode(), expected);
  }
}

TEST(LocalizationTest, LooksUpUpperCasesAndPutsInTheDisplayName) {
  auto env = makeEnvironment();
  struct Case {
    const char* lang;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"en_lang", "result.server.connect.failure", "CANNOT CONNECT TO THE SERVER"},
      {"vi_lang", "result.server.connect.failure", "KHÔNG THỂ KẾT NỐI TỚI MÁY CHỦ"},
      {"en_lang", "result.interet.not.available", "NO INTERNET CONNECTION"},
      {"vi_lang", "button.title.continue", "TIẾP TỤC"},
      {"en_lang", "alert.biometrics.setup.passcode",
       "SET A DEVICE PASSCODE OR BIOMETRICS IN SETTINGS TO USE KORVANE_PELLIX."},
      {"vi_lang", "text.authentication.alert.label.message", "MỘT DỊCH VỤ YÊU CẦU BẠN ĐĂNG NHẬP BẰNG KORVANE_PELLIX"},
      {"en_lang", "no.such.key", "NO.SUCH.KEY"},
      {"vi_lang", "ố.missing", "Ố.MISSING"},
  };
  for (const auto& item : cases) {
    UserDefaults::standard().set(item.lang, "lang");
    EXPECT_EQ(localizedText(item.key), item.expected) << item.lang << " " << item.key;
  }
  EXPECT_EQ(logFileContents(), "") << "nothing went wrong";
}

TEST(LocalizationTest, AMissingOrBrokenTableGivesTheKey) {
  {
    auto env = makeEnvironment();
    EXPECT_TRUE(checkLocalizationBundles()) << "both ship";
    env->restartProcess();
    ASSERT_TRUE(BundleOverrides::removeResource("vi.lproj"));
    EXPECT_FALSE(checkLocalizationBundles());
    EXPECT_EQ(localizedText("button.title.continue"), "BUTTON.TITLE.CONTINUE");
    EXPECT_EQ(localizedText("button.title.cancel"), "BUTTON.TITLE.CANCEL");
    const std::string file = logFileContents();
    EXPECT_NE(file.find("[ERROR] KORVANE_PELLIX/Localization-localizedText(_:)-missing language bundle vi.lproj"),
              std::string::npos);
    EXPECT_EQ(file.find("missing language bundle"), file.rfind("missing language bundle")) << "logged once";
    UserDefaults::standard().set("en_lang", "lang");
    EXPECT_EQ(localizedText("button.title.continue"), "CONTINUE") << "the other language still works";
  }
  {
    auto env = makeEnvironment();
    ASSERT_TRUE(replaceResource("vi.lproj/Language.strings", "\"button.title.continue\" = \"unterminated"));
    EXPECT_EQ(localizedText("button.title.continue"), "BUTTON.TITLE.CONTINUE");
  }
}

TEST(LocalizationTest, BothTablesHoldTheSameKeys) {
  auto env = makeEnvironment();
  auto read = [](const char* lang) {
    auto data = Bundle::main().path(lang, "lproj");
    EXPECT_TRUE(data) << lang;
    auto table = stringsTableFromData(*dataContentsOfFile(*data / "Language.strings"));
    EXPECT_TRUE(table) << lang;
    return table.value_or(std::map<std::string, std::string, std::less<>>{});
  };
  auto english = read("en");
  auto vietnamese = read("vi");
  EXPECT_GT(english.size(), 500u);
  for (const auto& [key, text] : english) {
    EXPECT_TRUE(vietnamese.count(key)) << key;
    EXPECT_FALSE(text.empty()) << key;
  }
  EXPECT_EQ(english.size(), vietnamese.size());
}

}  // namespace
