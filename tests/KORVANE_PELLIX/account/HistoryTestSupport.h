#pragma once

#include "KORVANE_PELLIX/account/OwnerHistoryController.h"
#include "KORVANE_PELLIX/core/DateHelpers.h"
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

  /// Waits until `count` queries of `path` went out and the screen has stopped its spinner.
  void waitForLoad(const std::string& path, size_t count) {
    ASSERT_TRUE(waitUntil([&] { return sent(path) >= count; }));
    harness.runUntil([&] { return !SpinnerHandle::shared()->isAnimating; });
    harness.driver().runUntilIdle();
  }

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
