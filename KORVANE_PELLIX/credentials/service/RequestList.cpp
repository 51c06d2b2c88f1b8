#include "KORVANE_PELLIX/credentials/service/RequestList.h"

#include "KORVANE_PELLIX/core/Counters.h"
#include "platform/foundation/JSON.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {

std::optional<std::string> transactionIDOf(const JSON& entry) {
  if (!entry.is_object()) return std::nullopt;
  auto id = entry.find("transactionID");
  if (id == entry.end()) return std::nullopt;
  if (id->is_string()) return id->get<std::string>();
  if (id->is_array() && !id->empty() && id->front().is_string()) return id->front().get<std::string>();
  return std::nullopt;
}

}  // namespace

RequestList::RequestList(const JSON& json) {
  error = integerField(json, "error").value_or(0);
  errorDescription = stringField(json, "errorDescription").value_or("");
  if (error == 0) {
    if (auto requests = json.find("requests"); requests != json.end() && requests->is_array()) {
      constexpr size_t most = std::numeric_limits<int>::max();
      requestCount = static_cast<int>(std::min(requests->size(), most));
      for (const auto& entry : *requests)
        if (auto id = transactionIDOf(entry)) arrTrans.push_back(std::move(*id));
    }
  }
  pendingRequestCount() = requestCount;
}
