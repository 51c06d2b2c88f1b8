// The activity history ("/queries/owner/history", "/queries/credential/history"): the records of
// routes/History.h, filtered by action and period, one page at a time, newest first.

#include "service/Database.h"
#include "service/DeviceCrypto.h"
#include "service/StandInServer.h"
#include "service/routes/History.h"
#include "service/routes/Owners.h"
#include "service/routes/Routes.h"

#include <algorithm>

namespace standin {
namespace {

// The bound also limits the multiplication that finds a page's first record in history().
constexpr int64_t kLargestPage = 1000;

// Members that both history paths require; withPaging adds them to each path's own. A member added
// here becomes part of both schemas.
const std::vector<Field> kPaging = {{"lang", JSONType::string},
                                    {"pageNumber", JSONType::integer},
                                    {"recordCount", JSONType::integer},
                                    {"searchConditions", JSONType::object},
                                    {"record", JSONType::object}};

/// The parts of a record the caller did not ask for ("record") are left out.
JSON selected(JSON record, const JSON& wanted) {
  // A part stays only when its flag is the boolean true. A missing flag, false or the text "true"
  // all drop it, and erasing a part the record lacks does nothing. The record must be an object,
  // which history() checks before it calls here.
  for (const char* part : {"requestData", "responseData", "relyingParty", "responseMessage"}) {
    auto flag = wanted.find(part);
    if (flag == wanted.end() || !flag->is_boolean() || !flag->get<bool>()) record.erase(part);
  }
  return record;
}

/// Nothing when the conditions read; else the refusal. Empty conditions select everything.
std::optional<Reply> readConditions(const JSON& conditions, std::vector<std::string>& actions, std::string& from,
                                    std::string& to) {
  if (conditions.empty()) return std::nullopt;
  // Once a condition is given, all three members must be there: a period without "actions", or
  // "actions" without both dates, is refused.
  auto list = conditions.find("actions");
  auto fromDate = conditions.find("fromDate");
  auto toDate = conditions.find("toDate");
  if (list == conditions.end() || !list->is_array() || fromDate == conditions.end() || !fromDate->is_string() ||
      toDate == conditions.end() || !toDate->is_string())
    return failure(9400, "searchConditions holds fromDate, toDate and actions", {}, 400);
  // The list may be left partly filled when a later entry is not a text; the caller then returns
  // the refusal and does not read it.
  for (const auto& action : *list) {
    if (!action.is_string()) return failure(9400, "actions are texts", {}, 400);
    actions.push_back(action.get<std::string>());
  }
  from = fromDate->get<std::string>();
  to = toDate->get<std::string>();
  // Four digits of year and two each for month, day, hour, minute and second make 14. With that
  // fixed width, comparing the texts gives the order in time, which history() relies on for its
  // period.
  auto stamp = [](const std::string& text) {
    return text.size() == 14 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!stamp(from) || !stamp(to)) return failure(9400, "dates are yyyyMMddHHmmss", {}, 400);
  return std::nullopt;
}

// Both history paths end here. The rows of one owner and credential are read newest first,
// filtered in memory and only then cut into a page, so "recordTotal" counts what matched and not
// what is shown.
Reply history(Call& call, StandIn& standIn, const std::string& credential) {
  if (call.body.contains("requestID")) return failure(9400, "a history query carries no requestID", {}, 400);
  std::vector<std::string> actions;
  std::string from, to;
  if (auto refused = readConditions(call.body["searchConditions"], actions, from, to)) return *refused;
  const int64_t page = call.body["pageNumber"];
  const int64_t count = call.body["recordCount"];
  if (page < 1 || count < 1 || count > kLargestPage)
    return failure(9400, "pageNumber from 1, recordCount from 1 to 1000", {}, 400);
  Database& db = standIn.database();
  // With the table made on demand, a query that comes before the first record answers with an
  // empty page instead of an SQL error.
  db.execute(
      "CREATE TABLE IF NOT EXISTS history_records (seq INTEGER PRIMARY KEY AUTOINCREMENT, owner TEXT NOT NULL, "
      "credential TEXT NOT NULL, action TEXT NOT NULL, created TEXT NOT NULL, record TEXT NOT NULL)");
  // Records of the same "created" value are ordered by their insertion number, so their order
  // stays the same from one page request to the next.
  auto rows = db.query(
      "SELECT action, created, record FROM history_records WHERE owner = ? AND credential = ? "
      "ORDER BY created DESC, seq DESC",
      {call.token->owner, credential});
  // An empty list and a list holding "ALL" both switch the action filter off, even if "ALL" stands
  // beside other actions.
  const bool everyAction = actions.empty() || std::find(actions.begin(), actions.end(), "ALL") != actions.end();
  std::vector<JSON> matching;
  for (const auto& row : rows) {
    const std::string action = textOf(row[0]).value_or("");
    const std::string created = textOf(row[1]).value_or("");
    if (!everyAction && std::find(actions.begin(), actions.end(), action) == actions.end()) continue;
    // Both ends of the period belong to it. `from` is empty only when no conditions were given,
    // and then no date is compared.
    if (!from.empty() && (created < from || created > to)) continue;
    // Text that does not parse gives a discarded value instead of an exception. It is no object,
    // so the row is skipped and not counted in the total.
    JSON record = JSON::parse(textOf(row[2]).value_or("{}"), nullptr, /*allow_exceptions=*/false);
    if (record.is_object()) matching.push_back(selected(std::move(record), call.body["record"]));
  }
  JSON records = JSON::array();
  // Page 3 with 20 records a page starts at index 40. With 45 matches it shows indexes 40 to 44,
  // so the reply has "recordCount" 5 and "recordTotal" 45; page 4 is an empty list, not a refusal.
  const size_t first = static_cast<size_t>((page - 1) * count);
  for (size_t i = first; i < matching.size() && i < first + static_cast<size_t>(count); ++i)
    records.push_back(matching[i]);
  const auto shown = static_cast<int64_t>(records.size());
  return success(JSON{{"responseID", newUUID()},
                      {"currentPage", page},
                      {"recordCount", shown},
                      {"recordTotal", static_cast<int64_t>(matching.size())},
                      {"records", std::move(records)}});
}

Reply ownerHistory(Call& call, StandIn& standIn) {
  // The query itself takes the owner from the token; the body's "user" only has to agree with it.
  if (call.body["user"] != call.token->owner) return failure(9400, "user is not the session's owner", {}, 400);
  return history(call, standIn, "");
}

Reply credentialHistory(Call& call, StandIn& standIn) {
  const std::string credential = call.body["credentialID"];
  // Refused here because history() takes whatever credential value it is given and puts it
  // straight into the query.
  if (credential.empty()) return failure(9400, "credentialID names a credential", {}, 400);
  return history(call, standIn, credential);
}

std::vector<Field> withPaging(std::vector<Field> fields) {
  fields.insert(fields.end(), kPaging.begin(), kPaging.end());
  return fields;
}

}  // namespace

void addQueryRoutes(StandIn& standIn) {
  standIn.addRoute("/queries/owner/history",
                   Route{TokenForm::bearer, "session", Presence::optional,
                         withPaging({{"user", JSONType::string}, {"userType", JSONType::string}}), ownerHistory});
  standIn.addRoute("/queries/credential/history",
                   Route{TokenForm::bearer, "session", Presence::optional,
                         withPaging({{"credentialID", JSONType::string}}), credentialHistory});
}

}  // namespace standin
