// Makes the address catalogue "province_2.db" from its UTF-8 source list, one row a line:
//   P|id|name with its type word|type word
//   D|id|name|type|province id
//   W|id|name|type|district id
// Blank lines and lines starting with "#" are left out. The database is written beside its
// final name and renamed over it, so an interrupted build never leaves half a catalogue.
//
// Usage: make_catalogue SOURCE.txt OUTPUT.db

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Splits one line at each "|". getline yields no field after a final separator, so an empty last
// field is added by hand: "P|01|North|" gives "P", "01", "North" and "", four fields. Without
// that, a row with an empty last column would fail the count check in main.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream stream(line);
  std::string field;
  while (std::getline(stream, field, '|')) out.push_back(field);
  if (!line.empty() && line.back() == '|') out.emplace_back();
  return out;
}

bool run(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  std::cerr << "make_catalogue: " << (message ? message : "error") << "\n";
  sqlite3_free(message);
  return false;
}

// Binds the values in order as text, to parameters that SQLite numbers from 1. SQLITE_TRANSIENT
// makes SQLite copy each one. After the first failure ok stays false and the later steps are
// skipped, but finalize still runs, and it accepts a null statement.
bool insert(sqlite3* db, const char* sql, const std::vector<std::string>& values) {
  sqlite3_stmt* statement = nullptr;
  bool ok = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK;
  for (size_t i = 0; ok && i < values.size(); ++i)
    ok = sqlite3_bind_text(statement, int(i + 1), values[i].c_str(), int(values[i].size()), SQLITE_TRANSIENT) ==
         SQLITE_OK;
  ok = ok && sqlite3_step(statement) == SQLITE_DONE;
  sqlite3_finalize(statement);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_catalogue SOURCE.txt OUTPUT.db\n";
    return 2;
  }
  const std::filesystem::path output = argv[2];
  const std::filesystem::path partial = output.string() + ".partial";
  std::filesystem::create_directories(output.parent_path());
  // A file left by an interrupted build already holds the tables, and CREATE TABLE would fail on
  // it.
  std::filesystem::remove(partial);
  std::ifstream source(argv[1]);
  if (!source) {
    std::cerr << "make_catalogue: cannot read " << argv[1] << "\n";
    return 1;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open(partial.c_str(), &db) != SQLITE_OK) {
    std::cerr << "make_catalogue: cannot write " << partial << "\n";
    return 1;
  }
  // BEGIN puts all the inserts in one transaction, which spares SQLite a commit for each row.
  bool ok = run(db,
                "CREATE TABLE province (id TEXT, name TEXT, type TEXT);"
                "CREATE TABLE district (id TEXT, name TEXT, type TEXT, province_id TEXT);"
                "CREATE TABLE ward (id TEXT, name TEXT, type TEXT, district_id TEXT);"
                "BEGIN;");
  std::string line;
  for (int number = 1; ok && std::getline(source, line); ++number) {
    // Skipped lines still advance number, so an error names the true line of the source.
    if (line.empty() || line[0] == '#') continue;
    auto row = fields(line);
    const char* sql = nullptr;
    size_t columns = 0;
    if (row[0] == "P") sql = "INSERT INTO province VALUES (?, ?, ?)", columns = 3;
    if (row[0] == "D") sql = "INSERT INTO district VALUES (?, ?, ?, ?)", columns = 4;
    if (row[0] == "W") sql = "INSERT INTO ward VALUES (?, ?, ?, ?)", columns = 4;
    // The tag takes one field besides the columns: a "P" row needs 3 + 1 = 4 and a "D" row 5. An
    // unknown tag leaves sql null, and either fault ends the build.
    if (!sql || row.size() != columns + 1) {
      std::cerr << argv[1] << ":" << number << ": not a row of the catalogue\n";
      ok = false;
      break;
    }
    ok = insert(db, sql, std::vector<std::string>(row.begin() + 1, row.end()));
  }
  ok = ok && run(db, "COMMIT;");
  // The database is closed before its file is renamed or removed.
  sqlite3_close(db);
  if (ok)
    std::filesystem::rename(partial, output);
  else
    std::filesystem::remove(partial);
  return ok ? 0 : 1;
}
