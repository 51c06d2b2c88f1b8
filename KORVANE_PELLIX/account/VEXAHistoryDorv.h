#pragma once

#include "KORVANE_PELLIX/account/HistoryRecords.h"
#include "KORVANE_PELLIX/core/Completion.h"
#include "KORVANE_PELLIX/core/PinningSSLDelegate.h"
#include "platform/foundation/JSON.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

/// The client of the activity history: the owner's own actions and one credential's. Each call
/// has a session of its own without a delegate, so the platform's trust store judges the server
/// (these two calls are not pinned), 60-second time-outs, waiting for connectivity. The bodies
/// carry "lang" and no "requestID".
///
/// The completion runs once, on the session's queue, with the reply object and its reading, or
/// nothing for both: a transport failure (logged), a reply that is no JSON object, or a request
/// that was never sent. The HTTP status is not looked at.
class VEXAHistoryDorv : public PinningSSLDelegate {
 public:
  using Reply = Completion<std::optional<JSON>, std::optional<HistoryResponse>>;

  static std::shared_ptr<VEXAHistoryDorv> shared();

  const std::string path_queries_owner = "/queries/owner/history";
  const std::string path_queries_credentials = "/queries/credential/history";

  virtual void ownerHistory(std::string user, int64_t pageNumber, int64_t recordCount, JSON searchConditions,
                            JSON record, Reply completion);
  /// `credentialID`: the credential's identifier as decimal text.
  virtual void credentialHistory(std::string credentialID, int64_t pageNumber, int64_t recordCount,
                                 JSON searchConditions, JSON record, Reply completion);

 private:
  void send(const std::string& path, const JSON& body, Reply completion);
};
