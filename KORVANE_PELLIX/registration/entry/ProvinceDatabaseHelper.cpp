/*
 * Opens a local SQLite file of provinces, districts and wards and turns its rows into name-sorted
 * lists. The constructor calls openCatalogue, which tries the working copy first and turns to the
 * bundled file only when that open fails. The resulting handle, possibly null, is the only state,
 * and the destructor closes it. Each list method runs one query through rows, cleans the names and
 * sorts the records. A null handle or a failed query gives an empty list; isOpen tells a closed
 * catalogue from a parent without children.
 */
#include "KORVANE_PELLIX/registration/entry/ProvinceDatabaseHelper.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/String.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

constexpr char kFileName[] = "province_2.db";

// The catalogue's diagnostics go to the console only.
void printLine(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

sqlite3* openWorkingCopy(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  // Without SQLITE_OPEN_CREATE a missing file makes the open fail instead of creating an empty
  // database; openCatalogue relies on that failure to start the copy.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) return db;
  // SQLite can hand back a handle even when opening fails, and it has to be closed; closing null
  // does nothing.
  sqlite3_close(db);
  return nullptr;
}

/// The whole catalogue written beside its final name and renamed over it, so an interrupted copy
/// leaves no half-written working copy behind.
bool copyCatalogue(const std::filesystem::path& from, const std::filesystem::path& to, std::string& why) {
  auto contents = FileManager::defaultManager().contents(from);
  if (!contents) {
    why = "The file " + from.filename().string() + " couldn't be read.";
    return false;
  }
  std::error_code error;
  if (writeFileAtomically(to, *contents, 0600, &error)) return true;
  why = error.message();
  return false;
}

/// The rows of `sql` (with `parameter` bound as text when given) whose first `columns` columns
/// are all set, read as text.
std::vector<std::vector<std::string>> rows(sqlite3* db, const char* sql, const std::optional<std::string>& parameter,
                                           int columns) {
  std::vector<std::vector<std::string>> result;
  sqlite3_stmt* statement = nullptr;
  if (!db || sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
    printLine(std::string("errmsg:") + (db ? sqlite3_errmsg(db) : "the catalogue is not open"));
    sqlite3_finalize(statement);
    return result;
  }
  // The value is bound as data to the query's one question mark, and SQLITE_TRANSIENT makes SQLite
  // keep its own copy of it.
  if (parameter)
    sqlite3_bind_text(statement, 1, parameter->data(), static_cast<int>(parameter->size()), SQLITE_TRANSIENT);
  while (sqlite3_step(statement) == SQLITE_ROW) {
    if (sqlite3_column_count(statement) < columns) continue;
    std::vector<std::string> row;
    for (int column = 0; column < columns; ++column) {
      // A NULL ends the row early, so the size check below drops it: with four columns and a NULL
      // in the third, only two values are collected.
      if (sqlite3_column_type(statement, column) == SQLITE_NULL) break;
      // The text is fetched before its byte count, so that the count belongs to the UTF-8 form.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      row.emplace_back(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(statement, column)));
    }
    if (static_cast<int>(row.size()) == columns) result.push_back(std::move(row));
  }
  sqlite3_finalize(statement);
  return result;
}

/// Blanks and tabs at the start gone; a text of them alone stays as it is.
std::string droppingLeadingBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  return first == std::string::npos ? text : text.substr(first);
}

/// An optional sign and digits only, within the 64-bit range.
bool isWholeNumber(const std::string& text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  int64_t value = 0;
  // from_chars takes a leading minus but not a plus, hence the skipped character; a value beyond
  // 64 bits comes back as an error and counts as no number.
  const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
  auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// Takes out the type with its following space, then "Thành phố " even where the type is worded
// differently. "Tỉnh Lào Cai" with type "Tỉnh" becomes "LÀO CAI".
std::string provinceName(const std::string& stored, const std::string& type) {
  std::string name = replacingOccurrences(stored, type + " ", "");
  name = replacingOccurrences(name, "Thành phố ", "");
  return uppercased(name);
}

/// A district's or ward's name without its type word, unless what is left is a number ("Quận 1"
/// stays whole).
std::string localName(const std::string& stored, const std::string& type) {
  std::string name = droppingLeadingBlanks(replacingOccurrences(stored, type, ""));
  // The blanks must be gone by now, as the number test accepts none: "Quận 1" with type "Quận"
  // leaves " 1", then "1", so the stored name is taken back and "QUẬN 1" returned.
  if (isWholeNumber(name)) name = droppingLeadingBlanks(stored);
  return uppercased(name);
}

template <class Record>
std::vector<Record> sortedByName(std::vector<Record> records) {
  // The queries have no ORDER BY, so the order is made here; matchStoredAddress depends on it when
  // several names match.
  std::stable_sort(records.begin(), records.end(),
                   [](const Record& a, const Record& b) { return canonicalLess(a.name, b.name); });
  return records;
}

/// The opening: the working copy, or a copy of the bundle's file made first; nothing when the
/// catalogue stays closed.
sqlite3* openCatalogue() {
  auto folders = FileManager::defaultManager().urls(SearchPathDirectory::applicationSupportDirectory);
  if (folders.empty()) return nullptr;
  const std::filesystem::path workingCopy = folders.front() / kFileName;
  if (sqlite3* db = openWorkingCopy(workingCopy)) {
    printLine("db ok");
    return db;
  }
  auto bundled = Bundle::main().path(kFileName);
  if (!bundled) {
    printLine("db not found in bundle");
    return nullptr;
  }
  std::string why;
  if (!copyCatalogue(*bundled, workingCopy, why)) {
    printLine("unable to copy db " + why);
    return nullptr;
  }
  sqlite3* opened = nullptr;
  if (sqlite3_open_v2(workingCopy.c_str(), &opened, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    printLine("db copied and opened ok");
    return opened;
  }
  // Read before the close, since the message belongs to the handle.
  const char* message = opened ? sqlite3_errmsg(opened) : nullptr;
  printLine(std::string("error opening database ") + (message && *message ? message : "Unknown error"));
  sqlite3_close(opened);
  return nullptr;
}

}  // namespace

std::shared_ptr<ProvinceDatabaseHelper> ProvinceDatabaseHelper::shared() {
  return Environment::current().shared<ProvinceDatabaseHelper>(
      [] { return std::make_shared<ProvinceDatabaseHelper>(); });
}

ProvinceDatabaseHelper::ProvinceDatabaseHelper() : db(openCatalogue()) {}

ProvinceDatabaseHelper::~ProvinceDatabaseHelper() { sqlite3_close(db); }

std::vector<Province> ProvinceDatabaseHelper::getProvinces() const {
  std::vector<Province> provinces;
  // Columns are taken by position: identifier, name, type, and for districts and wards the
  // parent's identifier as the fourth. Another column order in the tables would mix up the fields.
  for (auto& row : rows(db, "select * from province", std::nullopt, 3))
    provinces.push_back(Province{row[0], provinceName(row[1], row[2]), row[2]});
  return sortedByName(std::move(provinces));
}

std::vector<District> ProvinceDatabaseHelper::getDistricts(const std::string& provinceID) const {
  std::vector<District> districts;
  for (auto& row : rows(db, "select * from district where province_id = ?", provinceID, 4))
    districts.push_back(District{row[0], localName(row[1], row[2]), row[2], row[3]});
  return sortedByName(std::move(districts));
}

std::vector<Ward> ProvinceDatabaseHelper::getWards(const std::string& districtID) const {
  std::vector<Ward> wards;
  for (auto& row : rows(db, "select * from ward where district_id = ?", districtID, 4))
    wards.push_back(Ward{row[0], localName(row[1], row[2]), row[2], row[3]});
  return sortedByName(std::move(wards));
}
