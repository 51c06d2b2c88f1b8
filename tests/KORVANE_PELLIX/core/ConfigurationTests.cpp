/*
 * Checks how the app's configuration becomes service addresses and identifiers. Property lists in
 * the bundle are replaced or removed, then read through RsspAPI; the resulting record feeds the
 * endpoint table and the request identifier. Direct loads read the lists again each time, while
 * the endpoint table and the identifier are kept once built, so tests that vary the input use a
 * new environment or restart the simulated process. The language default selects the links and the
 * contact list.
 */
#include "KORVANE_PELLIX/core/AWSV4Info.h"
#include "KORVANE_PELLIX/core/ApiEndpoints.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/RequestIdentifier.h"
#include "KORVANE_PELLIX/core/RsspAPI.h"

#include "platform/foundation/UserDefaults.h"
#include "tests/KORVANE_PELLIX/core/CoreTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace coretest;

TEST(RsspAPITest, ReadsTheServiceConfigurationWithLanguageLinks) {
  auto env = makeEnvironment();
  // These entries carry no host, so the loader has to derive one from the link, port included.
  auto entries = vexaapiEntries("https://127.0.0.1:8443");
  ASSERT_TRUE(replaceResource("vexaapi.plist", plistXML(entries)));

  // The stored language picks the path segment of the three page links, "en" here and "vi" further
  // down; it is read at load time.
  UserDefaults::standard().set("en_lang", "lang");
  auto english = RsspAPI::loadAWSV4Info();
  ASSERT_TRUE(english);
  EXPECT_EQ(english->mainURL, "https://127.0.0.1:8443");
  EXPECT_EQ(english->link, "https://127.0.0.1:8443/vexa/v1");
  EXPECT_EQ(english->host, "127.0.0.1:8443") << "the host comes from the link when the list has none";
  EXPECT_EQ(english->region, "ap-southeast-1");
  EXPECT_EQ(english->service, "execute-api");
  EXPECT_EQ(english->kAccess, "AKTESTACCESS");
  EXPECT_EQ(english->kSecret, "test-secret-key-0123456789");
  EXPECT_EQ(english->apiKey, "test-api-key-4567");
  EXPECT_EQ(english->dorvVer, "1.0");
  EXPECT_EQ(english->termLink, "https://127.0.0.1:8443/en/terms");
  EXPECT_EQ(english->privacyLink, "https://127.0.0.1:8443/en/privacy");
  EXPECT_EQ(english->helpLink, "https://127.0.0.1:8443/en/faq");

  // Read afresh: the links follow the language of the moment.
  UserDefaults::standard().set("vi_lang", "lang");
  auto vietnamese = RsspAPI::loadAWSV4Info();
  ASSERT_TRUE(vietnamese);
  EXPECT_EQ(vietnamese->termLink, "https://127.0.0.1:8443/vi/terms");
  EXPECT_EQ(vietnamese->helpLink, "https://127.0.0.1:8443/vi/faq");

  // An explicit host takes precedence over the one derived from the link, which still names the
  // local server.
  entries.emplace_back("host", "api.example.test");
  ASSERT_TRUE(replaceResource("vexaapi.plist", plistXML(entries)));
  EXPECT_EQ(RsspAPI::loadAWSV4Info()->host, "api.example.test");
}

TEST(RsspAPITest, AMissingOrMalformedListGivesNothing) {
  // A row without contents stands for a list removed from the bundle; the others put unusable
  // contents in its place. One value of the wrong type spoils the whole list, even though the url
  // beside it is fine, and the last row cuts the XML after 60 characters.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"missing", std::nullopt},
      {"not a property list", std::string("this is { not a plist")},
      {"an array",
       std::string("<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string></array></plist>")},
      {"a value that is no text", plistXML({{"url", "https://127.0.0.1"}, {"version", "<integer>1</integer>"}})},
      {"truncated", plistXML({{"url", "https://127.0.0.1"}}).substr(0, 60)},
  };
  for (const auto& [label, contents] : cases) {
    // A new environment per row, so that neither a shared record nor log lines from the previous
    // row can satisfy the checks.
    auto env = makeEnvironment();
    if (contents)
      ASSERT_TRUE(replaceResource("vexaapi.plist", *contents));
    else
      ASSERT_TRUE(BundleOverrides::removeResource("vexaapi.plist"));
    EXPECT_FALSE(RsspAPI::loadAWSV4Info()) << label;
    EXPECT_FALSE(AWSV4Info::shared()) << label;
    // The direct load just returns nothing; it is the shared record that must leave this error
    // line.
    EXPECT_NE(logFileContents().find("[ERROR] Invalid Awsv4"), std::string::npos)
        << label << ": the shared record's failure is logged";
    // Without a configuration nothing can be addressed, so nothing is sent.
    EXPECT_FALSE(apiEndpoints().url("/login")) << label;
  }
}

TEST(RsspAPITest, ContactListFollowsTheLanguageAndMissingKeysAreEmpty) {
  auto env = makeEnvironment();
  ASSERT_TRUE(replaceResource(
      "en-ContactInfomation.plist",
      plistXML({{"company", "Example CA"}, {"hotline", "1900 0000"}, {"resetPasswordMessage", "Call us to reset"}})));
  // The accented name also checks that text beyond ASCII survives the reading.
  ASSERT_TRUE(replaceResource("vi-ContactInfomation.plist", plistXML({{"company", "CA Ví dụ"}})));

  UserDefaults::standard().set("en_lang", "lang");
  auto english = RsspAPI::loadCAInfomation();
  ASSERT_TRUE(english);
  EXPECT_EQ(english->company, "Example CA");
  EXPECT_EQ(english->hotline, "1900 0000");
  EXPECT_EQ(english->resetPassword, "Call us to reset");
  // A key missing from the list leaves its field empty and the load still succeeds, unlike a value
  // of the wrong type, which fails it.
  EXPECT_EQ(english->email, "");
  EXPECT_EQ(english->faq, "");

  // With no language stored, the Vietnamese list is the one read.
  UserDefaults::standard().removeObject("lang");
  auto vietnamese = RsspAPI::loadCAInfomation();
  ASSERT_TRUE(vietnamese);
  EXPECT_EQ(vietnamese->company, "CA Ví dụ");

  // The English list is still in place, yet a broken or missing Vietnamese one gives nothing:
  // there is no fallback to the other language.
  ASSERT_TRUE(replaceResource("vi-ContactInfomation.plist", plistXML({{"company", "<true/>"}})));
  EXPECT_FALSE(RsspAPI::loadCAInfomation()) << "a value that is no text";
  ASSERT_TRUE(BundleOverrides::removeResource("vi-ContactInfomation.plist"));
  EXPECT_FALSE(RsspAPI::loadCAInfomation());
}

// Replaces no resource, so it guards the lists in the bundle itself against a broken edit.
TEST(RsspAPITest, ShippedListsAreReadable) {
  auto env = makeEnvironment();
  auto config = RsspAPI::loadAWSV4Info();
  ASSERT_TRUE(config);
  // Searching backwards from position 0 can match nowhere but at the start, which makes this a
  // prefix test.
  EXPECT_EQ(config->link.rfind("https://127.0.0.1", 0), 0u) << config->link;
  EXPECT_FALSE(config->kSecret.empty());
  for (const char* lang : {"en_lang", "vi_lang"}) {
    UserDefaults::standard().set(lang, "lang");
    auto contact = RsspAPI::loadCAInfomation();
    ASSERT_TRUE(contact) << lang;
    EXPECT_FALSE(contact->company.empty()) << lang;
    EXPECT_FALSE(contact->resetPassword.empty()) << lang;
  }
}

TEST(ApiEndpointsTest, EveryPathIsTheLinkAndThePath) {
  auto env = makeEnvironment();
  ASSERT_TRUE(replaceResource("vexaapi.plist", plistXML(vexaapiEntries("https://127.0.0.1:8443"))));
  // Kept as a reference so that the last check can compare addresses and prove that later calls
  // return the same table.
  const auto& table = apiEndpoints();
  // A path left out or entered twice would make the two counts differ.
  EXPECT_EQ(table.entries().size(), ApiEndpoints::paths().size());
  for (auto path : {"/activate/initialize", "/login", "/credentials/renew/request", "/pki-sims/reload/response",
                    "/queries/credential/history", "/reports/sendLogFile"}) {
    auto url = table.url(path);
    ASSERT_TRUE(url) << path;
    EXPECT_EQ(url->absoluteString(), "https://127.0.0.1:8443/vexa/v1" + std::string(path));
  }
  // Paths outside the table are refused rather than appended to the link.
  EXPECT_FALSE(table.url("/no/such/path"));
  EXPECT_EQ(&apiEndpoints(), &table) << "built once";
}

// A trailing "/" of the list would put "//" in every path, which the service routes apart.
TEST(ApiEndpointsTest, TrailingSlashesOfTheURLAndServicePathAreTrimmed) {
  // The rows put the surplus slashes on both parts, doubled on the URL, and doubled on the service
  // path; all must end in the same link.
  const std::pair<const char*, const char*> cases[] = {{"https://127.0.0.1:8443/", "/vexa/v1/"},
                                                       {"https://127.0.0.1:8443//", "/vexa/v1"},
                                                       {"https://127.0.0.1:8443", "/vexa/v1//"}};
  for (auto [url, servicePath] : cases) {
    // The endpoint table is built once, so each row needs its own environment to see its own list.
    auto env = makeEnvironment();
    ASSERT_TRUE(replaceResource("vexaapi.plist", plistXML(vexaapiEntries(url, "AK", "secret", "api", servicePath))));
    auto info = AWSV4Info::shared();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->link, "https://127.0.0.1:8443/vexa/v1") << url << " " << servicePath;
    EXPECT_EQ(info->termLink.find("//", 8), std::string::npos) << info->termLink;
    EXPECT_EQ(apiEndpoints().url("/login")->absoluteString(), "https://127.0.0.1:8443/vexa/v1/login") << url;
  }
}

TEST(ApiEndpointsTest, AnEntryThatFormsNoURLGivesNothing) {
  // A space in the host, text without a scheme, an empty base, and a well-formed address whose
  // scheme is not accepted.
  for (const char* base : {"https://bad host", "not a url", "", "ftp://127.0.0.1"}) {
    auto env = makeEnvironment();
    ASSERT_TRUE(replaceResource("vexaapi.plist", plistXML(vexaapiEntries(base))));
    // The table still holds the joined text, so the entry exists; it is the conversion to a URL
    // that gives nothing.
    EXPECT_TRUE(apiEndpoints().text("/login")) << base;
    EXPECT_FALSE(apiEndpoints().url("/login")) << base;
  }
}

TEST(RequestIdentifierTest, VersionSystemAndVendorBuiltOncePerProcess) {
  auto env = makeEnvironment();
  ASSERT_TRUE(replaceResource(
      "vexaapi.plist", plistXML(vexaapiEntries("https://127.0.0.1", "AK", "secret-key", "api-key-1", "/v1", "2.3.1"))));
  // Joined with dashes: version 2.3.1 from the list, system version 16.4, then the vendor
  // identifier.
  EXPECT_EQ(requestIdentifier(), "2.3.1-16.4-" + std::string(kVendorID));
  EXPECT_EQ(DeviceDescription::current().model, "iPhone14,2");
  // Changes the device while the process runs. Both the identifier and the device description must
  // go on showing 16.4, as they were read before.
  env->updateDevice([](DeviceFacts& device) { device.systemVersion = "17.0"; });
  EXPECT_EQ(requestIdentifier(), "2.3.1-16.4-" + std::string(kVendorID)) << "kept for the process";
  EXPECT_EQ(DeviceDescription::current().osVersion, "16.4") << "read once, with the model";
  EXPECT_EQ(AppSecurity::shared()->uuid, kVendorID);

  env->updateDevice([](DeviceFacts& device) { device.identifierForVendor.reset(); });
  // The restart discards what was kept, so the changed facts are read now: 17.0 appears, and the
  // missing vendor identifier leaves nothing after the last dash.
  env->restartProcess();
  EXPECT_EQ(requestIdentifier(), "2.3.1-17.0-");
  EXPECT_EQ(AppSecurity::shared()->uuid, "");

  // No token exists until one is set, and that state is nullopt rather than an empty string.
  EXPECT_FALSE(pushRegistrationToken());
  setPushRegistrationToken("push-token-1");
  EXPECT_EQ(pushRegistrationToken(), std::optional<std::string>("push-token-1"));
}

}  // namespace
