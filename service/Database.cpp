/*
 * Keeps one SQLite connection open and runs SQL on it, copying result rows into variants that own
 * their data. Callers get an instance from open(), and the destructor closes the handle. execute()
 * and query() each prepare, bind, step and finalize under the one mutex. When preparing or binding
 * fails, the message goes to lastError_, which a later success does not clear.
 */
#include "service/Database.h"

#include <sqlite3.h>

#include <memory>

namespace standin {

std::unique_ptr<Database> Database::open(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    // SQLite can hand back a handle even when opening fails, so it is closed here; closing a null
    // one does nothing.
    sqlite3_close(db);
    return nullptr;
  }
  return std::unique_ptr<Database>(new Database(db));
}

Database::~Database() { sqlite3_close(db_); }

namespace {

// SQLite numbers placeholders from 1, so parameters[0] goes to the first "?". Text is bound with
// SQLITE_TRANSIENT, which makes SQLite take its own copy.
bool bind(sqlite3_stmt* statement, const std::vector<SQLValue>& parameters) {
  for (size_t i = 0; i < parameters.size(); ++i) {
    int index = static_cast<int>(i + 1);
    int rc = std::visit(
        [&](auto&& value) -> int {
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, std::nullptr_t>)
            return sqlite3_bind_null(statement, index);
          else if constexpr (std::is_same_v<T, int64_t>)
            return sqlite3_bind_int64(statement, index, value);
          else if constexpr (std::is_same_v<T, double>)
            return sqlite3_bind_double(statement, index, value);
          else
            return sqlite3_bind_text(statement, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        },
        parameters[i]);
    if (rc != SQLITE_OK) return false;
  }
  return true;
}

}  // namespace

bool Database::execute(const std::string& sql, const std::vector<SQLValue>& parameters) {
  std::lock_guard lock(mutex_);
  // Preparing compiles just the first statement of a text, so SQL with a semicolon and no
  // parameters goes to sqlite3_exec, which runs them all.
  if (parameters.empty() && sql.find(';') != std::string::npos) {
    char* message = nullptr;
    bool ok = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok) lastError_ = message ? message : "error";
    sqlite3_free(message);
    return ok;
  }
  sqlite3_stmt* statement = nullptr;
  // The || keeps bind() from seeing a statement that failed to prepare. The message is read before
  // finalize, while it still belongs to this failure.
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK || !bind(statement, parameters)) {
    lastError_ = sqlite3_errmsg(db_);
    sqlite3_finalize(statement);
    return false;
  }
  int rc;
  // Rows are stepped over and dropped; the statement has finished when the result is SQLITE_DONE.
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {}
  bool ok = rc == SQLITE_DONE;
  if (!ok) lastError_ = sqlite3_errmsg(db_);
  sqlite3_finalize(statement);
  return ok;
}

std::vector<SQLRow> Database::query(const std::string& sql, const std::vector<SQLValue>& parameters) {
  std::lock_guard lock(mutex_);
  std::vector<SQLRow> rows;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK || !bind(statement, parameters)) {
    lastError_ = sqlite3_errmsg(db_);
    sqlite3_finalize(statement);
    return rows;
  }
  while (sqlite3_step(statement) == SQLITE_ROW) {
    SQLRow row;
    int columns = sqlite3_column_count(statement);
    for (int c = 0; c < columns; ++c) {
      switch (sqlite3_column_type(statement, c)) {
        case SQLITE_INTEGER: row.emplace_back(static_cast<int64_t>(sqlite3_column_int64(statement, c))); break;
        case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(statement, c)); break;
        case SQLITE_NULL: row.emplace_back(nullptr); break;
        default: {
          // The text call comes before the byte count, because it may convert the value and so
          // change its length. Blobs take this branch too.
          auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
          row.emplace_back(std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(statement, c))));
        }
      }
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(statement);
  return rows;
}

// The lock covers this call alone. To get the id of its own insert, a caller holds mutex() across
// both calls; the mutex is recursive, so that does not deadlock.
int64_t Database::lastInsertRowID() {
  std::lock_guard lock(mutex_);
  return sqlite3_last_insert_rowid(db_);
}

int Database::changes() {
  std::lock_guard lock(mutex_);
  return sqlite3_changes(db_);
}

std::string Database::lastError() {
  std::lock_guard lock(mutex_);
  return lastError_;
}

}  // namespace standin
