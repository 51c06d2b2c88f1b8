/*
 * Stores each history record as one JSON text, with owner, credential, action and time repeated in
 * columns of their own beside it. The time is fixed first, because both the JSON and its column
 * carry it. Rows are numbered in the order they are inserted, which may differ from their times
 * when a record brings its own.
 */
#include "service/routes/History.h"

#include "service/Database.h"
#include "service/StandInServer.h"

#include <cmath>
#include <ctime>

namespace standin {

std::string historyTimestamp(double seconds) {
  // Rounding down matters before 1970: -0.5 becomes -1 and prints 19691231235959, where a plain
  // cast would give 0.
  const std::time_t whole = static_cast<std::time_t>(std::floor(seconds));
  std::tm utc{};
  gmtime_r(&whole, &utc);
  char text[16] = {};
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &utc);
  return text;
}

HistoryRecord historyRecord(std::string owner, std::string action, std::string actionDesc, std::string credentialID) {
  HistoryRecord record;
  record.owner = std::move(owner);
  record.action = std::move(action);
  record.actionDesc = std::move(actionDesc);
  record.credentialID = std::move(credentialID);
  return record;
}

void addHistoryRecord(StandIn& standIn, HistoryRecord record) {
  const std::string created = historyTimestamp(record.at > 0 ? record.at : standIn.now());
  JSON body{{"relyingParty", record.relyingParty},
            {"responseCode", record.responseCode},
            {"responseMessage", record.responseMessage},
            {"action", record.action},
            {"actionDesc", record.actionDesc},
            {"createDt", created},
            {"requestData", record.requestData},
            {"responseData", record.responseData},
            {"requestIP", record.requestIP},
            {"message", record.message}};
  Database& db = standIn.database();
  // Run on every insert, so no set-up call has to come before the first record.
  db.execute(
      "CREATE TABLE IF NOT EXISTS history_records (seq INTEGER PRIMARY KEY AUTOINCREMENT, owner TEXT NOT NULL, "
      "credential TEXT NOT NULL, action TEXT NOT NULL, created TEXT NOT NULL, record TEXT NOT NULL)");
  // With `replace`, bytes that are not valid UTF-8 become the replacement character; the default
  // handler would throw and the record would be lost.
  db.execute("INSERT INTO history_records (owner, credential, action, created, record) VALUES (?, ?, ?, ?, ?)",
             {record.owner, record.credentialID, record.action, created,
              body.dump(-1, ' ', false, JSON::error_handler_t::replace)});
}

}  // namespace standin
