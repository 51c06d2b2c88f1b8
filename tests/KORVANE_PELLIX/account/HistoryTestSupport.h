#pragma once

#include "KORVANE_PELLIX/account/OwnerHistoryController.h"
#include "KORVANE_PELLIX/core/DateHelpers.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "service/routes/History.h"
#include "tests/KORVANE_PELLIX/account/AccountTestSupport.h"

#include <memory>
#include <string>

/// The history screen over the opener, and the stand-in's history of the owner.
class HistoryTest : public AccountTest {
 protected:
  static constexpr const char* kOwnerPath = "/queries/owner/history";
  static constexpr const char* kCredentialPath = "/queries/credential/history";

  /// Opens the owner's history (or a credential's) and waits for its first load to be handled.
  std::shared_ptr<OwnerHistoryController> openHistory(bool isOwner = true, const std::string& credentialID = "") {
    const std::string path = isOwner ? kOwnerPath : kCredentialPath;
    const size_t before = sent(path);
    auto history = UIViewController::make<OwnerHistoryController>();
    history->isOwner = isOwner;
    history->credentialID = credentialID;
    open(history);
    if (isOwner || !credentialID.empty()) waitForLoad(path, before + 1);
    return history;
  }

  /// Waits until `count` queries of `path` went out and the screen has shown one more load.
  void waitForLoad(const std::string& path, size_t count) {
    ASSERT_TRUE(waitUntil([&] { return sent(path) >= count; }));
    ASSERT_TRUE(waitUntil([&] { return loadsShown() > loadsSeen_; })) << "no load was shown";
    loadsSeen_ = loadsShown();
  }

  /// The loads the history screen has shown so far, by its log lines.
  static size_t loadsShown() {
    const std::string log = logFileContents();
    size_t count = 0;
    for (size_t at = log.find("listAll() Did end"); at != std::string::npos; at = log.find("listAll() Did end", at + 1))
      ++count;
    return count;
  }
  size_t loadsSeen_ = 0;

  /// A record of the owner's at `utc` ("yyyyMMddHHmmss").
  void addRecord(const std::string& action, const std::string& utc, const std::string& relyingParty = "Portal",
                 const std::string& credentialID = "") {
    auto record = standin::historyRecord(seed.username, action, action + " done", credentialID);
    record.relyingParty = relyingParty;
    record.at = parseUtcTimestamp(utc)->timeIntervalSince1970();
    standin::addHistoryRecord(harness.service(), record);
  }

  JSON lastQuery(const std::string& path = kOwnerPath) { return harness.service().last(path)->parsedBody; }
};
