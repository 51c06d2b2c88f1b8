#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

typedef struct sqlite3 sqlite3;

namespace standin {

using SQLValue = std::variant<std::nullptr_t, int64_t, double, std::string>;
using SQLRow = std::vector<SQLValue>;

/// The stand-in's state: one SQLite connection behind one lock. Statements take bound
/// parameters only, so no outside text ever becomes SQL.
class Database {
 public:
  /// ":memory:" for tests, a file path for the demo. Nothing when it cannot be opened.
  static std::unique_ptr<Database> open(const std::string& path);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  /// Runs one statement; false (with `lastError()`) on failure.
  bool execute(const std::string& sql, const std::vector<SQLValue>& parameters = {});
  /// Rows of one query; empty on failure.
  std::vector<SQLRow> query(const std::string& sql, const std::vector<SQLValue>& parameters = {});
  int64_t lastInsertRowID();
  int changes();
  std::string lastError();

  /// Held across a read-then-write that must not interleave with another handler.
  std::recursive_mutex& mutex() { return mutex_; }

 private:
  explicit Database(sqlite3* db) : db_(db) {}
  sqlite3* db_;
  std::recursive_mutex mutex_;
  std::string lastError_;
};

inline std::optional<std::string> textOf(const SQLValue& value) {
  if (auto* text = std::get_if<std::string>(&value)) return *text;
  return std::nullopt;
}
inline std::optional<int64_t> integerOf(const SQLValue& value) {
  if (auto* number = std::get_if<int64_t>(&value)) return *number;
  return std::nullopt;
}
inline std::optional<double> realOf(const SQLValue& value) {
  if (auto* number = std::get_if<double>(&value)) return *number;
  if (auto* number = std::get_if<int64_t>(&value)) return static_cast<double>(*number);
  return std::nullopt;
}

}  // namespace standin
