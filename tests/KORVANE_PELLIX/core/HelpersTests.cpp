#include "KORVANE_PELLIX/core/CheckInternet.h"
#include "KORVANE_PELLIX/core/ConverHelper.h"
#include "KORVANE_PELLIX/core/Counters.h"
#include "KORVANE_PELLIX/core/DataHelpers.h"
#include "KORVANE_PELLIX/core/DateHelpers.h"
#include "KORVANE_PELLIX/core/Edition.h"
#include "KORVANE_PELLIX/core/LocalAuth.h"
#include "KORVANE_PELLIX/core/OpenInChromeController.h"
#include "KORVANE_PELLIX/core/OpenInFirefoxController.h"
#include "KORVANE_PELLIX/crypto/VexaECDSAHelper.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/SecKey.h"
#include "tests/KORVANE_PELLIX/core/CoreTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace coretest;

// 2024-03-05 06:07:08 UTC.
constexpr Date kMoment = Date::fromTimeIntervalSince1970(1709618828);

TEST(DateHelpersTest, ShiftsByTheZonesOffsetAndFormatsInTheZone) {
  auto env = makeEnvironment();  // Asia/Ho_Chi_Minh, +7 h
  EXPECT_EQ(shiftedToLocalTime(kMoment).timeIntervalSince1970(), kMoment.timeIntervalSince1970() + 7 * 3600);
  EXPECT_EQ(dayAndTimeTexts(kMoment), std::make_pair(std::string("05/03/2024"), std::string("13:07:08")));
  env->updateDevice([](DeviceFacts& device) { device.timeZoneIdentifier = "America/New_York"; });
  EXPECT_EQ(shiftedToLocalTime(kMoment).timeIntervalSince1970(), kMoment.timeIntervalSince1970() - 5 * 3600);
  EXPECT_EQ(dayAndTimeTexts(kMoment).second, "01:07:08");
  EXPECT_EQ(utcString(kMoment, "yyyyMMddHHmmss"), "20240305060708");
  EXPECT_EQ(utcString(kMoment, "dd/MM/yyyy HH:mm"), "05/03/2024 06:07");
}

TEST(DateHelpersTest, ReadsOnlyWholeMatchingTexts) {
  auto env = makeEnvironment();
  EXPECT_EQ(parseUtcTimestamp("20240305060708"), std::optional<Date>(kMoment));
  for (const char* bad : {"", "2024030506070", "202403050607089", "2024-03-05 06:07:08", "20241305060708",
                          "20240230060708", "2024030506070x", " 20240305060708"})
    EXPECT_FALSE(parseUtcTimestamp(bad)) << bad;
  // In the device's zone (+7 h).
  EXPECT_EQ(parseDate("05/03/2024 13:07:08", "dd/MM/yyyy HH:mm:ss"), std::optional<Date>(kMoment));
  EXPECT_FALSE(parseDate("05/03/2024", "dd/MM/yyyy HH:mm:ss"));
  EXPECT_FALSE(parseDate("31/02/2024 00:00:00", "dd/MM/yyyy HH:mm:ss"));
}

TEST(ConverHelperTest, RemovesVietnameseDiacriticsOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"Nguyễn Văn Đức", "Nguyen Van Duc"},
      {"TRẦN THỊ ỐC", "TRAN THI OC"},
      {"ảạãáà ăằắẳẵặ âầấẩẫậ ơờớởỡợ ưừứửữự ỳýỷỹỵ", "aaaaa aaaaaa aaaaaa oooooo uuuuuu yyyyy"},
      {"Hồ Chí Minh 123 - ABC@x.vn", "Ho Chi Minh 123 - ABC@x.vn"},
      {"Ñandú çà 日本", "Ñandu ça 日本"},    // "ñ" and "ç" are not in the table
      {"Nguye\xcc\x82\xcc\x83n", "Nguyen"},  // decomposed input maps the same
      {"", ""},
  };
  for (auto [input, expected] : cases) EXPECT_EQ(ConverHelper::removeDiacritics(input), expected) << input;
}

TEST(DataHelpersTest, Sha1OfBase64AndTheErrorCode) {
  // SHA-1 of "abc".
  EXPECT_EQ(sha1HexOfBase64("YWJj"), std::optional<std::string>("a9993e364706816aba3e25717850c26c9cd0d89d"));
  EXPECT_EQ(sha1HexOfBase64("YW\r\nJj"), sha1HexOfBase64("YWJj")) << "characters outside the alphabet are ignored";
  EXPECT_EQ(sha1HexOfBase64(""), std::optional<std::string>("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
  EXPECT_FALSE(sha1HexOfBase64("YWJ")) << "not a whole number of quads";

  const std::pair<std::optional<JSON>, int64_t> cases[] = {{JSON::parse(R"({"error": 0})"), 0},
                                                           {JSON::parse(R"({"error": 3208})"), 3208},
                                                           {JSON::parse(R"({"error": "0"})"), -1},
                                                           {JSON::parse(R"({"error": true})"), -1},
                                                           {JSON::parse(R"({"error": 1.5})"), -1},
                                                           {JSON::parse(R"({"errors": 0})"), -1},
                                                           {JSON::parse(R"([0])"), -1},
                                                           {std::nullopt, -1}};
  for (const auto& [object, expected] : cases)
    EXPECT_EQ(jsonErrorCode(object), expected) << (object ? object->dump() : "none");
}

TEST(DataHelpersTest, StoresTheEncryptedCodeUnlessBlank) {
  auto env = makeEnvironment();
  storeOtpEncrypted("c2VjcmV0");
  EXPECT_EQ(UserDefaults::standard().string("otpEncrypted"), std::optional<std::string>("c2VjcmV0"));
  for (const char* blank : {"", "   ", "\n\t ", "\r\n"}) {
    storeOtpEncrypted(blank);
    EXPECT_EQ(UserDefaults::standard().string("otpEncrypted"), std::optional<std::string>("c2VjcmV0")) << "kept";
  }
}

TEST(DataHelpersTest, TheCurrentCodeIsWhatTheServiceEncryptedForThisDevice) {
  auto env = makeEnvironment();
  VexaKeystore::shared()->isSendEcKeyToServer = true;
  EXPECT_EQ(currentOTP(), std::nullopt) << "nothing stored yet";

  // The service encrypts the code to the device's EC public key.
  auto publicKey = SecKeyCopyPublicKey(VexaECDSAHelper::shared()->deviceKey());
  ASSERT_NE(publicKey, nullptr);
  std::optional<NSError> error;
  auto sealed = SecKeyCreateEncryptedData(publicKey, SecKeyAlgorithm::eciesEncryptionCofactorVariableIVX963SHA256AESGCM,
                                          dataFromString("493817"), &error);
  ASSERT_TRUE(sealed.has_value());
  storeOtpEncrypted(base64EncodedString(*sealed));
  storeOtpEncrypted(" \n");
  EXPECT_EQ(currentOTP(), std::optional<std::string>("493817")) << "a blank reply keeps the stored code";

  storeOtpEncrypted("not base64 at all!");
  EXPECT_EQ(currentOTP(), std::nullopt) << "an undecodable value gives no code, never an abort";
}

TEST(CountersTest, ConcurrentUpdatesAndDecrementsStopAtZero) {
  auto env = makeEnvironment();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 1000; ++i) pendingRequestCount().fetch_add(1);
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(pendingRequestCount().load(), 4000);
  pendingRequestCount() = 2;
  for (int i = 0; i < 5; ++i) decrementPendingRequestCount();
  EXPECT_EQ(pendingRequestCount().load(), 0);
  inboxMessageCount() = 7;
  env->restartProcess();
  EXPECT_EQ(inboxMessageCount().load(), 0) << "a count of the process";
}

TEST(CheckInternetTest, FollowsTheDevicesReachability) {
  auto env = makeEnvironment();
  EXPECT_TRUE(CheckInternet::isConnected());
  env->updateDevice([](DeviceFacts& device) { device.networkReachable = false; });
  EXPECT_FALSE(CheckInternet::isConnected());
}

TEST(LocalAuthTest, OneContextAskedForBiometricsIgnoringWhyNot) {
  auto env = makeEnvironment();
  EXPECT_EQ(LocalAuth::shared(), LocalAuth::shared());
  EXPECT_TRUE(LocalAuth::shared()->laContext);
  EXPECT_TRUE(LocalAuth::shared()->canEvaluateBiometrics());
  auto state = LocalAuthenticationStandIn::shared()->state();
  state.biometryEnrolled = false;
  LocalAuthenticationStandIn::shared()->setState(state);
  EXPECT_FALSE(LocalAuth::shared()->canEvaluateBiometrics());
}

TEST(EditionTest, DisplayNameReadOncePlainImageNamesAndNoHint) {
  auto env = makeEnvironment();
  EXPECT_EQ(CFBundleName(), "KORVANE_PELLIX");
  EXPECT_EQ(editionImagePrefix(), "");
  EXPECT_EQ(editionName(), "KORVANE_PELLIX");
  EXPECT_FALSE(governmentEditionName());
  EXPECT_FALSE(editionShowsCodeEntryHint());
  ASSERT_TRUE(BundleOverrides::setInfoValue("CFBundleName", "Other"));
  EXPECT_EQ(CFBundleName(), "KORVANE_PELLIX") << "read once";
  env->restartProcess();
  EXPECT_EQ(CFBundleName(), "Other");
  ASSERT_TRUE(BundleOverrides::removeInfoValue("CFBundleName"));
  env->restartProcess();
  EXPECT_EQ(CFBundleName(), "");
}

TEST(OpenInFirefoxControllerTest, OpensWebAddressesOnlyWhenFirefoxIsInstalled) {
  auto env = makeEnvironment();
  OpenInFirefoxController controller;
  EXPECT_EQ(controller.firefoxScheme, "firefox:");
  EXPECT_EQ(controller.basicURL.absoluteString(), "firefox://");
  const auto page = *URL::make("https://127.0.0.1:8443/meet?room=a&b=c#top");
  EXPECT_FALSE(controller.openInFirefox(page)) << "not installed";
  controller.app->setSchemeInstalled("firefox", true);
  EXPECT_FALSE(controller.openInFirefox(*URL::make("ftp://127.0.0.1/file"))) << "not http or https";
  EXPECT_TRUE(controller.openInFirefox(page));
  auto opened = controller.app->openedURLs();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].absoluteString(), "firefox://open-url?url=https://127.0.0.1:8443/meet%3Froom%3Da%26b%3Dc%23top");
}

TEST(OpenInChromeControllerTest, HandsWebAddressesToChromesOwnSchemes) {
  auto env = makeEnvironment();
  auto chrome = OpenInChromeController::sharedInstance();
  EXPECT_EQ(chrome, OpenInChromeController::sharedInstance()) << "one per process";
  const auto page = *URL::make("https://127.0.0.1:8443/meet?room=a#top");
  EXPECT_FALSE(chrome->isChromeInstalled());
  EXPECT_FALSE(chrome->openInChrome(page)) << "not installed";
  for (const char* scheme : {"googlechrome", "googlechromes"}) URLOpener::shared()->setSchemeInstalled(scheme, true);
  EXPECT_TRUE(chrome->isChromeInstalled());

  const std::pair<const char*, const char*> cases[] = {
      {"https://127.0.0.1:8443/meet?room=a#top", "googlechromes://127.0.0.1:8443/meet?room=a#top"},
      {"HTTP://127.0.0.1/plain", "googlechrome://127.0.0.1/plain"},
      {"mailto:owner@example.com", nullptr},
      {"ftp://127.0.0.1/file", nullptr}};
  for (auto [address, expected] : cases) {
    const auto before = URLOpener::shared()->openedURLs().size();
    EXPECT_EQ(chrome->openInChrome(*URL::make(address), URL::make("app://back"), true), expected != nullptr) << address;
    auto opened = URLOpener::shared()->openedURLs();
    if (!expected) {
      EXPECT_EQ(opened.size(), before) << address << ": nothing opened";
      continue;
    }
    ASSERT_EQ(opened.size(), before + 1) << address;
    EXPECT_EQ(opened.back().absoluteString(), expected);
  }
}

}  // namespace
