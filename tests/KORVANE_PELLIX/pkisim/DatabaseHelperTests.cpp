/*
 * Exercises the store of SIM certificate texts through its shared instance, writing lists under
 * ICCID keys and reading them back as a dictionary, as one list, or as records with parsed
 * certificates. The tests also work underneath it, reading and planting raw values in the user
 * defaults at the store's own key, so the stored format is pinned along with the interface. Log
 * lines are counted where a failure gives the caller nothing but an empty result or an unchanged
 * store. Several checks compare the whole dictionary, so they rely on starting from an empty
 * store.
 */
#include "KORVANE_PELLIX/pkisim/DatabaseHelper.h"

#include "KORVANE_PELLIX/core/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/KORVANE_PELLIX/asn1/OpenSSLFixtures.h"
#include "tests/KORVANE_PELLIX/credentials/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using Texts = std::vector<std::string>;
using Store = std::map<std::string, Texts>;

constexpr const char* kCannotLoad = "KORVANE_PELLIX/DBManager listAllPkiInfo() Keychain cannot load siminfos";
constexpr const char* kParseFailure = "Error when parser Cert :";

class DatabaseHelperTest : public ::testing::Test {
 protected:
  std::string key() const { return DatabaseHelper::shared()->storeKey(); }
  /// How many lines of the log hold `text`.
  static size_t logged(const std::string& text) {
    const std::string contents = logFileContents();
    size_t count = 0;
    // The search resumes one character after each hit, so overlapping hits count separately: "aa"
    // in "aaaa" gives 3.
    for (size_t at = contents.find(text); at != std::string::npos; at = contents.find(text, at + 1)) ++count;
    return count;
  }
  static std::string base64Of(const std::string& text) { return base64EncodedString(dataFromString(text)); }

  // googletest builds a new fixture object for each test, so the harness and the certificate are
  // made anew; the harness comes first because members are initialised in declaration order.
  AppHarness harness{offlineRecords()};
  const Data der = ossl::makeCertificate({});
};

TEST_F(DatabaseHelperTest, TheStoreIsJSONDataUnderTheDevicesKey) {
  auto store = DatabaseHelper::shared();
  EXPECT_EQ(store->storeKey(), std::string(AppHarness::vendorID) + "VexaPkiSimInfos");
  EXPECT_TRUE(store->listAllPkiInfo().empty());
  EXPECT_TRUE(store->loadPkiSimDictionary().empty());
  // An absent value is logged as a load failure, yet the caller sees just an empty result.
  EXPECT_GE(logged(kCannotLoad), 1u);

  store->updateData("8984A", {"a/b", "c"});
  store->insertToIccid("8984B", "d");
  // Inserting the same text twice keeps both copies; the store does not remove duplicates. The
  // first insert also created the list for an ICCID that had none.
  store->insertToIccid("8984B", "d");
  store->updateData("8984C", {});
  auto data = UserDefaults::standard().data(key());
  ASSERT_TRUE(data) << "kept as data, not as text";
  auto json = JSONSerialization::jsonObject(*data);
  ASSERT_TRUE(json);
  EXPECT_EQ(*json, (JSON{{"8984A", {"a/b", "c"}}, {"8984B", {"d", "d"}}, {"8984C", JSON::array()}}));
  // Both spellings of the slash parse to the same text, so the comparison above cannot tell them
  // apart and the raw bytes have to be searched.
  EXPECT_NE(stringFromBytes(*data).find(R"("a\/b")"), std::string::npos) << "written as the platform writes JSON";
  EXPECT_EQ(store->loadPkiSimDictionary(), (Store{{"8984A", {"a/b", "c"}}, {"8984B", {"d", "d"}}, {"8984C", {}}}));
  EXPECT_EQ(store->certificates("8984B"), (Texts{"d", "d"}));
  EXPECT_TRUE(store->certificates("absent").empty());
  const auto infos = store->listAllPkiInfo();
  ASSERT_EQ(infos.size(), 3u);
  // None of these texts is a certificate, yet each ICCID still gets its record, even 8984C with
  // its empty list.
  for (const auto& info : infos) EXPECT_TRUE(info.x509Object.empty()) << info.iccid;
}

TEST_F(DatabaseHelperTest, OnlyTheReplaceLogsTheDictionary) {
  auto store = DatabaseHelper::shared();
  store->updateData("8984A", {"first"});
  EXPECT_EQ(logged("[RESULT] "), 1u);
  EXPECT_EQ(logged(R"({"8984A":["first"]})"), 1u);
  store->insertToIccid("8984A", "second");
  EXPECT_EQ(logged("[RESULT] "), 1u);
}

TEST_F(DatabaseHelperTest, AWriteThatCannotBeJSONKeepsTheStoredValue) {
  auto store = DatabaseHelper::shared();
  store->updateData("8984A", {"kept"});
  // 0xC3 opens a two-byte UTF-8 sequence and 0x28 cannot continue one, so the text has no JSON
  // form.
  const std::string notUTF8 = "\xC3\x28";
  store->updateData("8984B", {notUTF8});
  // This time the bad text is the key rather than a value. Either way the whole write is dropped
  // and 8984A stays as it was.
  store->insertToIccid(notUTF8, "x");
  EXPECT_EQ(store->loadPkiSimDictionary(), (Store{{"8984A", {"kept"}}}));
  EXPECT_EQ(logged("KORVANE_PELLIX/DBManager updateData(iccidStr:certs:) "), 1u);
  EXPECT_EQ(logged("KORVANE_PELLIX/DBManager insertToIccid(iccid:newCert:) "), 1u);
}

TEST_F(DatabaseHelperTest, EveryShapeWrittenSoFarReadsTheSame) {
  const std::pair<const char*, PropertyListValue> stored[] = {
      {"escaped data", dataFromString(R"({"8984A":["a\/b","c"]})")},
      {"bare data", dataFromString(R"({"8984A":["a/b","c"]})")},
      {"text, as stored before", std::string(R"({"8984A":["a/b","c"]})")},
  };
  for (const auto& [what, value] : stored) {
    SCOPED_TRACE(what);
    UserDefaults::standard().set(value, key());
    EXPECT_EQ(DatabaseHelper::shared()->loadPkiSimDictionary(), (Store{{"8984A", {"a/b", "c"}}}));
    // Appending must work from the old shape too, since the insert reads the planted value before
    // it writes the list back.
    DatabaseHelper::shared()->insertToIccid("8984A", "d");
    EXPECT_EQ(DatabaseHelper::shared()->loadPkiSimDictionary(), (Store{{"8984A", {"a/b", "c", "d"}}}));
  }
}

TEST_F(DatabaseHelperTest, AValueOfAnotherShapeReadsAsEmptyAndTheNextWriteReplacesIt) {
  // The values go wrong at different depths: the root, a list's element, a list itself, the
  // property type, and the syntax. The last is well-formed JSON nested 524288 levels deep, which a
  // parser recursing once per level could not survive on an ordinary stack.
  const std::pair<const char*, PropertyListValue> stored[] = {
      {"an array", dataFromString(R"(["8984A"])")},
      {"a list of numbers", dataFromString(R"({"8984A":[1]})")},
      {"a text for a list", dataFromString(R"({"8984A":"cert"})")},
      {"a number", PropertyListValue(5)},
      {"not JSON", dataFromString("{\"8984A\":[")},
      {"a megabyte of noise", Data(1 << 20, 0xFF)},
      {"a megabyte of nesting", dataFromString(std::string(1 << 19, '[') + std::string(1 << 19, ']'))},
  };
  for (const auto& [what, value] : stored) {
    SCOPED_TRACE(what);
    UserDefaults::standard().set(value, key());
    EXPECT_TRUE(DatabaseHelper::shared()->listAllPkiInfo().empty());
    // The insert starts from an empty dictionary when the old value is unreadable, so 8984B ends
    // up alone.
    DatabaseHelper::shared()->insertToIccid("8984B", "new");
    EXPECT_EQ(DatabaseHelper::shared()->loadPkiSimDictionary(), (Store{{"8984B", {"new"}}}));
  }
  UserDefaults::standard().set(dataFromString("not JSON"), key());
  EXPECT_TRUE(DatabaseHelper::shared()->listAllPkiInfo().empty());
  EXPECT_GE(logged("KORVANE_PELLIX/DBManager listAllPkiInfo() "), 1u);
}

TEST_F(DatabaseHelperTest, StoredTextsReadAsCertificatesFromDERAndPEMAlike) {
  ossl::CertificateOptions other;
  other.serial = 0x99;
  other.subject = {{"CN", "Second Person"}};
  const Data otherDER = ossl::makeCertificate(other);
  std::string broken = base64EncodedString(der);
  broken.insert(40, "\n");
  const Texts certs = {base64EncodedString(der), base64Of(ossl::pemOf(der)), broken, base64EncodedString(otherDER),
                       base64Of("not a certificate")};
  DatabaseHelper::shared()->updateData("8984A", certs);
  // Counted after the write, so that the difference below belongs to the one read that follows.
  const size_t failuresBefore = logged(kParseFailure);

  const auto infos = DatabaseHelper::shared()->listAllPkiInfo();
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].iccid, "8984A");
  EXPECT_EQ(infos[0].certs, certs) << "every text stays";
  ASSERT_EQ(infos[0].x509Object.size(), 3u) << "the broken Base64 and the non-certificate are left out";
  const auto& fromDER = infos[0].x509Object[0];
  const auto& fromPEM = infos[0].x509Object[1];
  EXPECT_EQ(fromDER.serialNumber(), fromPEM.serialNumber());
  EXPECT_EQ(fromDER.subjectName(), fromPEM.subjectName());
  EXPECT_EQ(fromDER.signatureValue(), fromPEM.signatureValue());
  EXPECT_EQ(infos[0].x509Object[2].subject("2.5.4.3"), std::optional<Texts>(Texts{"Second Person"}));
  // The text that decodes but is no certificate is logged; the one that does not decode is not.
  EXPECT_EQ(logged(kParseFailure), failuresBefore + 1);
}

TEST_F(DatabaseHelperTest, WritersOnTwoThreadsLoseNothing) {
  constexpr int kEach = 40;
  auto append = [](const std::string& iccid, const std::string& tag) {
    // An insert rewrites the whole dictionary, so two that overlapped without a lock could both
    // start from the same old value and one text would be lost. The third thread uses another
    // ICCID but shares that stored value.
    for (int i = 0; i < kEach; ++i) DatabaseHelper::shared()->insertToIccid(iccid, tag + std::to_string(i));
  };
  std::thread first(append, "8984A", "a");
  std::thread second(append, "8984A", "b");
  std::thread third(append, "8984B", "c");
  first.join();
  second.join();
  third.join();
  const Store store = DatabaseHelper::shared()->loadPkiSimDictionary();
  ASSERT_EQ(store.size(), 2u);
  // Two writers of 40 texts each must leave 80; how their texts interleave is left open.
  EXPECT_EQ(store.at("8984A").size(), 2u * kEach);
  EXPECT_EQ(store.at("8984B").size(), size_t{kEach});
  Texts sorted = store.at("8984B");
  EXPECT_EQ(sorted.front(), "c0");
  EXPECT_EQ(sorted.back(), "c" + std::to_string(kEach - 1)) << "each writer's order kept";
}

}  // namespace
