// The support report ("/reports/sendLogFile"): the owner's log file with a remark, kept for the
// support desk.

#include "service/Database.h"
#include "service/StandInServer.h"
#include "service/routes/Owners.h"
#include "service/routes/Routes.h"

namespace standin {
namespace {

/// A name the support desk can store as it stands: no folder, no way up.
bool isPlainFileName(const std::string& name) {
  // Both kinds of slash are refused, whatever the platform. Two dots in a row are refused
  // anywhere, so "a..b.log" fails while "app.log" passes.
  return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name.find("..") == std::string::npos;
}

Reply sendLogFile(Call& call, StandIn& standIn) {
  const std::string fileName = call.body["fileName"];
  if (!isPlainFileName(fileName)) return failure(9400, "fileName must be a plain file name", {}, 400);
  // Owner and device come from the token, so a report cannot be filed under another name. The file
  // is stored as the text that arrived, neither decoded nor checked, and sending the same report
  // twice makes two rows.
  standIn.database().execute(
      "INSERT INTO support_reports (owner, device, file_name, file, remark, received) VALUES (?, ?, ?, ?, ?, ?)",
      {call.token->owner, call.token->device, fileName, call.body["file"].get<std::string>(),
       call.body["remark"].get<std::string>(), call.now});
  return success();
}

}  // namespace

void addReportRoutes(StandIn& standIn) {
  // Created with the route, before a report can arrive. No column accepts NULL, which fits the
  // schema below: it has no optional member.
  standIn.database().execute(
      "CREATE TABLE IF NOT EXISTS support_reports (owner TEXT NOT NULL, device TEXT NOT NULL, file_name TEXT NOT NULL, "
      "file TEXT NOT NULL, remark TEXT NOT NULL, received REAL NOT NULL)");
  // "requestID" and "lang" are part of the schema, but the handler does not use them.
  standIn.addRoute("/reports/sendLogFile", Route{TokenForm::bearer,
                                                 "session",
                                                 Presence::optional,
                                                 {{"requestID", JSONType::string},
                                                  {"lang", JSONType::string},
                                                  {"fileName", JSONType::string},
                                                  {"file", JSONType::string},
                                                  {"remark", JSONType::string}},
                                                 sendLogFile});
}

}  // namespace standin
