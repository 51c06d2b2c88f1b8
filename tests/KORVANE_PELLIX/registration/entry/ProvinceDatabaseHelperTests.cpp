/*
 * Checks the province, district and ward lookup against small SQLite files built on the spot, then
 * against the file the bundle really ships. The fixture makes a fresh environment for a test and
 * puts a generated catalogue in the bundle's place; the first call to the shared helper copies it
 * to a working copy in application support and opens that. Tests simulate a new launch by
 * restarting the environment's process, because the helper decides between copying and opening
 * only once per process. What the helper prints is part of the contract, so console output is
 * captured and compared.
 */
#include "KORVANE_PELLIX/registration/entry/ProvinceDatabaseHelper.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/String.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

/// A catalogue file of the shipped format holding `rows` (SQL inserts), as bytes.
Data catalogue(const std::vector<std::string>& rows) {
  // The process id in the name keeps test processes running side by side from writing to each
  // other's file. The remove that follows matters too: a leftover from a crashed run would make
  // CREATE TABLE fail.
  const fs::path file = fs::temp_directory_path() / ("kp-catalogue-" + std::to_string(::getpid()) + ".db");
  fs::remove(file);
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  std::string sql =
      "CREATE TABLE province (id TEXT, name TEXT, type TEXT);"
      "CREATE TABLE district (id TEXT, name TEXT, type TEXT, province_id TEXT);"
      "CREATE TABLE ward (id TEXT, name TEXT, type TEXT, district_id TEXT);";
  // Rows carry no semicolon of their own; it is added here so that the whole script can go through
  // one sqlite3_exec call.
  for (const auto& row : rows) sql += row + ";";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
  // The bytes are read only after sqlite3_close, when the connection has let go of the file and
  // everything is written out.
  std::ifstream in(file, std::ios::binary);
  Data bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(file);
  return bytes;
}

// Rows chosen for their edge cases. Eight provinces go in and seven come out, since id 99 has a
// NULL type. District 762 is nothing but its type word, 763 and 764 probe what counts as a number,
// and the province id written '01''' is SQL quoting for the three characters 01'.
const std::vector<std::string> kRows = {
    "INSERT INTO province VALUES ('01', 'Thành phố Hà Nội', 'Thành phố')",
    "INSERT INTO province VALUES ('79', 'Thành phố Hồ Chí Minh', 'Tỉnh')",          // loses its city words anyway
    "INSERT INTO province VALUES ('02', 'Ti\xCC\x89nh Ha\xCC\x80 Giang', 'Tỉnh')",  // decomposed accents
    "INSERT INTO province VALUES ('11', 'Tỉnh Điện Biên', 'Tỉnh')",
    "INSERT INTO province VALUES ('15', 'Tỉnh Yên Bái', 'Tỉnh')",
    "INSERT INTO province VALUES ('16', 'Tỉnh Ân Thi', 'Tỉnh')",
    "INSERT INTO province VALUES ('17', 'Tỉnh Yên Bái', 'Tỉnh')",
    "INSERT INTO province VALUES ('99', 'Tỉnh Không Loại', NULL)",
    "INSERT INTO district VALUES ('760', 'Quận 1', 'Quận', '79')",
    "INSERT INTO district VALUES ('761', 'Quận Gò Vấp', 'Quận', '79')",
    "INSERT INTO district VALUES ('762', 'Quận', 'Quận', '79')",
    "INSERT INTO district VALUES ('763', 'Huyện -5', 'Huyện', '79')",
    "INSERT INTO district VALUES ('764', 'Quận 99999999999999999999', 'Quận', '79')",
    "INSERT INTO district VALUES ('765', 'Thành phố Thủ Đức', 'Thành phố', '79')",
    "INSERT INTO district VALUES ('001', 'Quận Ba Đình', 'Quận', '01''')",
    "INSERT INTO district VALUES ('002', 'Quận Hoàn Kiếm', 'Quận', NULL)",
    "INSERT INTO ward VALUES ('26740', 'Phường Bến Nghé', 'Phường', '760')",
    "INSERT INTO ward VALUES ('26741', '  Phường 14', 'Phường', '760')",
    "INSERT INTO ward VALUES ('26742', 'Phường Đa Kao', NULL, '760')",
};

template <class Record>
std::vector<std::string> names(const std::vector<Record>& records) {
  std::vector<std::string> out;
  // Compared composed: a name stored decomposed keeps its form.
  for (const auto& record : records) out.push_back(precomposedStringWithCanonicalMapping(record.name));
  return out;
}

/// The console lines `body` prints.
template <class Body>
std::string console(Body body) {
  // GoogleTest allows one stdout capture at a time, so calls to this helper must not be nested
  // inside each other's body.
  testing::internal::CaptureStdout();
  body();
  return testing::internal::GetCapturedStdout();
}

// The environment is a member, so it exists before SetUp replaces the resource, and no test sees
// another's working copy. SetUp does not touch the helper: the first shared() call belongs to the
// test.
class ProvinceDatabaseHelperTest : public ::testing::Test {
 protected:
  std::shared_ptr<Environment> env = Environment::make();
  fs::path workingCopy() const {
    return FileManager::defaultManager().urls(SearchPathDirectory::applicationSupportDirectory).front() /
           "province_2.db";
  }
  void SetUp() override { ASSERT_TRUE(BundleOverrides::replaceResource("province_2.db", catalogue(kRows))); }
};

// Follows a name through cleaning: the type word is cut off, the rest upper-cased, and the results
// ordered by code point rather than by Vietnamese collation. Â is U+00C2 and Đ is U+0110, both
// above Y at U+0059, so ÂN THI and ĐIỆN BIÊN come after YÊN BÁI.
TEST_F(ProvinceDatabaseHelperTest, NamesAreCleanedUpperCasedAndSortedByTheirCodePoints) {
  auto helper = ProvinceDatabaseHelper::shared();
  auto provinces = helper->getProvinces();
  EXPECT_EQ(names(provinces), (std::vector<std::string>{"HÀ GIANG", "HÀ NỘI", "HỒ CHÍ MINH", "YÊN BÁI", "YÊN BÁI",
                                                        "ÂN THI", "ĐIỆN BIÊN"}))
      << "a NULL type drops its row; accented capitals after Z";
  // Ids 15 and 17 share one name, so only a stable order puts 15 first. A sort that shuffles equal
  // names would still pass the name comparison above.
  EXPECT_EQ(provinces[3].id, "15") << "equal names keep their rows' order";
  EXPECT_EQ(provinces[4].id, "17");
  EXPECT_EQ(provinces[1].type, "Thành phố") << "the type as stored";

  auto districts = helper->getDistricts("79");
  std::vector<std::pair<std::string, std::string>> byID;
  for (const auto& district : districts) byID.emplace_back(district.id, district.name);
  // The sort runs on the cleaned name: the empty string comes first, then digits, then letters.
  // "Quận 1" keeps its word because a bare "1" would say little, and "Huyện -5" counts as a number
  // as well. Twenty nines do not fit 64 bits, so that name is treated as plain text and loses its
  // word.
  EXPECT_EQ(byID, (std::vector<std::pair<std::string, std::string>>{{"762", ""},
                                                                    {"764", "99999999999999999999"},
                                                                    {"761", "GÒ VẤP"},
                                                                    {"763", "HUYỆN -5"},
                                                                    {"760", "QUẬN 1"},
                                                                    {"765", "THỦ ĐỨC"}}))
      << "a number keeps its type word, one past 64 bits does not";
  EXPECT_EQ(districts[0].provinceID, "79");
  // Two of the three wards remain: the one with a NULL type is dropped, and the blanks stored in
  // front of "Phường 14" are gone.
  EXPECT_EQ(names(helper->getWards("760")), (std::vector<std::string>{"BẾN NGHÉ", "PHƯỜNG 14"}));
}

// An identifier with a quote must match the row that really holds it, and SQL inside an identifier
// must match nothing. If the text were pasted into the query, "x' OR '1'='1" would return every
// district instead of an empty list.
TEST_F(ProvinceDatabaseHelperTest, IdentifiersAreBoundNeverPartOfTheQuery) {
  auto helper = ProvinceDatabaseHelper::shared();
  auto quoted = helper->getDistricts("01'");
  ASSERT_EQ(quoted.size(), 1u);
  EXPECT_EQ(quoted[0].name, "BA ĐÌNH");
  EXPECT_TRUE(helper->getDistricts("01").empty());
  EXPECT_TRUE(helper->getDistricts("x' OR '1'='1").empty());
  EXPECT_TRUE(helper->getWards("760' OR 1=1 --").empty());
  EXPECT_TRUE(helper->getDistricts("nowhere").empty());
  EXPECT_EQ(helper->getDistricts("79").size(), 6u) << "the table is still there";
}

TEST_F(ProvinceDatabaseHelperTest, TheFirstLaunchCopiesTheBundlesFileAndLaterOnesOpenIt) {
  EXPECT_FALSE(fs::exists(workingCopy()));
  EXPECT_EQ(console([] { ProvinceDatabaseHelper::shared(); }), "db copied and opened ok\n");
  EXPECT_TRUE(fs::exists(workingCopy()));
  env->restartProcess();
  // A later change of the bundle's file is not taken: the working copy always is.
  ASSERT_TRUE(BundleOverrides::replaceResource("province_2.db", catalogue({})));
  std::shared_ptr<ProvinceDatabaseHelper> helper;
  EXPECT_EQ(console([&] { helper = ProvinceDatabaseHelper::shared(); }), "db ok\n");
  EXPECT_EQ(helper->getProvinces().size(), 7u);
}

TEST_F(ProvinceDatabaseHelperTest, ACopyCutShortLeavesNoWorkingCopySoTheNextLaunchCopiesAgain) {
  // The file system refuses the copy once it has written 4 KiB of it.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Only the soft limit is lowered. The hard limit stays where it was, so the saved value can be
  // put back without privileges. The three-table catalogue needs more than one 4 KiB page, so the
  // copy cannot finish.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string printed = console([] { ProvinceDatabaseHelper::shared(); });
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_EQ(printed.rfind("unable to copy db ", 0), 0u) << printed;
  EXPECT_FALSE(fs::exists(workingCopy())) << "no half-written copy";
  // The limit is lifted by now, yet the helper stays closed: a failed launch is not retried within
  // the same process. Queries on it print an error and return empty lists, so callers need no
  // check of their own.
  auto closed = ProvinceDatabaseHelper::shared();
  EXPECT_FALSE(closed->isOpen());
  std::string queries = console([&] {
    EXPECT_TRUE(closed->getProvinces().empty());
    EXPECT_TRUE(closed->getWards("760").empty());
  });
  EXPECT_EQ(queries.rfind("errmsg:", 0), 0u) << queries;

  env->restartProcess();
  EXPECT_EQ(console([] { ProvinceDatabaseHelper::shared(); }), "db copied and opened ok\n");
  EXPECT_EQ(ProvinceDatabaseHelper::shared()->getProvinces().size(), 7u);
}

TEST_F(ProvinceDatabaseHelperTest, WithoutTheBundlesFileTheCatalogueStaysClosed) {
  ASSERT_TRUE(BundleOverrides::removeResource("province_2.db"));
  EXPECT_EQ(console([] { ProvinceDatabaseHelper::shared(); }), "db not found in bundle\n");
  EXPECT_FALSE(ProvinceDatabaseHelper::shared()->isOpen());
  EXPECT_TRUE(ProvinceDatabaseHelper::shared()->getDistricts("79").empty());
  EXPECT_FALSE(fs::exists(workingCopy()));

  // A working copy that is no database opens (SQLite reads lazily) and answers nothing.
  env->restartProcess();
  // The file exists, so the helper opens it instead of copying. The fault shows up only when the
  // first query reads the header, which is why the error appears at getProvinces.
  ASSERT_TRUE(FileManager::defaultManager().createFile(workingCopy(), Data(5000, 'x')));
  auto broken = ProvinceDatabaseHelper::shared();
  std::string queries = console([&] { EXPECT_TRUE(broken->getProvinces().empty()); });
  EXPECT_EQ(queries.rfind("errmsg:", 0), 0u) << queries;
}

// Uses no fixture, so the bundle's own catalogue is read. The expected counts and ids are facts
// about that data file and have to be updated together with it.
TEST(ShippedCatalogueTest, ListsEveryProvinceAndTheDistrictsOfTheThreeCities) {
  auto env = Environment::make();
  auto helper = ProvinceDatabaseHelper::shared();
  ASSERT_TRUE(helper->isOpen());
  auto provinces = helper->getProvinces();
  EXPECT_EQ(provinces.size(), 63u);
  auto find = [&](const std::string& name) {
    for (const auto& province : provinces)
      if (province.name == name) return province.id;
    // An unknown name gives an empty id, which fails the comparison with a readable message.
    return std::string();
  };
  EXPECT_EQ(find("HÀ NỘI"), "01");
  EXPECT_EQ(find("ĐÀ NẴNG"), "48");
  EXPECT_EQ(find("HỒ CHÍ MINH"), "79");
  EXPECT_EQ(find("THỪA THIÊN HUẾ"), "46");
  EXPECT_EQ(helper->getDistricts("01").size(), 30u);
  EXPECT_EQ(helper->getDistricts("48").size(), 8u);
  auto hcm = names(helper->getDistricts("79"));
  EXPECT_EQ(hcm.size(), 22u);
  EXPECT_NE(std::find(hcm.begin(), hcm.end(), "THỦ ĐỨC"), hcm.end());
  EXPECT_NE(std::find(hcm.begin(), hcm.end(), "QUẬN 1"), hcm.end());
  EXPECT_EQ(helper->getWards("760").size(), 10u);
  // Lookups by name compare bytes, so a decomposed name in the shipped file would look right on
  // screen and still not match the composed literals used above.
  for (const auto& province : provinces) EXPECT_EQ(province.name, precomposedStringWithCanonicalMapping(province.name));
}

}  // namespace
