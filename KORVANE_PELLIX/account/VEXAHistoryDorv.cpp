/*
 * Fetches pages of activity history from the service, either for an owner or for one credential.
 * The two public queries differ only in path and in the key that names the subject; both hand
 * their body to one private send, which adds the access token, makes the call and turns the answer
 * into a HistoryResponse. No state is kept between calls, so paging is up to the caller.
 */
#include "KORVANE_PELLIX/account/VEXAHistoryDorv.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/ServiceCall.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "platform/foundation/Environment.h"

std::shared_ptr<VEXAHistoryDorv> VEXAHistoryDorv::shared() {
  return Environment::current().shared<VEXAHistoryDorv>([] { return std::make_shared<VEXAHistoryDorv>(); });
}

// "userType" is fixed to "USERNAME", so `user` has to be a user name and not another kind of
// identifier.
void VEXAHistoryDorv::ownerHistory(std::string user, int64_t pageNumber, int64_t recordCount, JSON searchConditions,
                                   JSON record, Reply completion) {
  send(path_queries_owner,
       JSON{{"lang", currentLanguageCode()},
            {"user", std::move(user)},
            {"userType", "USERNAME"},
            {"pageNumber", pageNumber},
            {"recordCount", recordCount},
            {"searchConditions", std::move(searchConditions)},
            {"record", std::move(record)}},
       std::move(completion));
}

void VEXAHistoryDorv::credentialHistory(std::string credentialID, int64_t pageNumber, int64_t recordCount,
                                        JSON searchConditions, JSON record, Reply completion) {
  send(path_queries_credentials,
       JSON{{"lang", currentLanguageCode()},
            {"credentialID", std::move(credentialID)},
            {"pageNumber", pageNumber},
            {"recordCount", recordCount},
            {"searchConditions", std::move(searchConditions)},
            {"record", std::move(record)}},
       std::move(completion));
}

void VEXAHistoryDorv::send(const std::string& path, const JSON& body, Reply completion) {
  const auto session = ServiceSession::onSessionQueue();
  // The access token is read from SecurityToken on each send, so a query made after a token change
  // uses the new one.
  callService(path, body, ServiceAuth::accessToken(SecurityToken::shared()->accessToken),
              ServiceTrust::platformDefault(),
              Completion<ServiceOutcome>("VEXAHistoryDorv.handleHistoryReply",
                                         [completion = std::move(completion)](ServiceOutcome outcome) mutable {
                                           // Both tests are needed: an answer can arrive without a
                                           // usable JSON object, and that case must fall through
                                           // to the empty completion.
                                           if (outcome.replied() && outcome.reply) {
                                             // The reading is built before the reply is moved into
                                             // the completion; the other way round it would read a
                                             // moved-from object.
                                             HistoryResponse response(*outcome.reply);
                                             return completion(std::move(outcome.reply), std::move(response));
                                           }
                                           // Only transport failures are logged; an answer without
                                           // a JSON object ends in the empty completion with no
                                           // log line.
                                           if (!outcome.replied() && outcome.transportError)
                                             log(outcome.transportError->localizedDescription, LogLevel::error);
                                           completion(std::nullopt, std::nullopt);
                                         }),
              session);
}
