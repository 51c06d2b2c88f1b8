#include "KORVANE_PELLIX/pkisim/DatabaseHelper.h"

#include "KORVANE_PELLIX/core/Log.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/UserDefaults.h"

#include <optional>

namespace {

/// The stored dictionary; an empty one when nothing is stored, nothing when what is stored is
/// not a JSON object (then it is left as it is, rather than written over).
std::optional<JSON> readStore(const std::string& key) {
  auto text = UserDefaults::standard().string(key);
  if (!text) return JSON::object();
  auto json = JSONSerialization::jsonObject(*text);
  if (!json || !json->is_object()) return std::nullopt;
  return json;
}

void writeStore(const std::string& key, const JSON& store) {
  if (auto text = JSONSerialization::string(store, JSONWritingOptions::withoutEscapingSlashes))
    UserDefaults::standard().set(*text, key);
}

}  // namespace

std::shared_ptr<DatabaseHelper> DatabaseHelper::shared() {
  return Environment::current().shared<DatabaseHelper>([] { return std::make_shared<DatabaseHelper>(); });
}

DatabaseHelper::DatabaseHelper() : clientUUID(Environment::current().device().identifierForVendor.value_or("")) {}

void DatabaseHelper::updateData(const std::string& iccidStr, const std::vector<std::string>& certs) {
  std::lock_guard lock(mutex_);
  auto store = readStore(storeKey());
  if (!store) return log("DatabaseHelper.updateData: the SIM certificate store is unreadable", LogLevel::error);
  (*store)[iccidStr] = certs;
  writeStore(storeKey(), *store);
}

void DatabaseHelper::insertToIccid(const std::string& iccid, const std::string& newCert) {
  std::lock_guard lock(mutex_);
  auto store = readStore(storeKey());
  if (!store) return log("DatabaseHelper.insertToIccid: the SIM certificate store is unreadable", LogLevel::error);
  JSON& list = (*store)[iccid];
  if (!list.is_array()) list = JSON::array();
  list.push_back(newCert);
  writeStore(storeKey(), *store);
}

std::vector<std::string> DatabaseHelper::certificates(const std::string& iccid) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  auto store = readStore(storeKey());
  auto list = store ? arrayField(*store, iccid) : std::nullopt;
  if (!list || !list->is_array()) return out;
  for (const auto& value : *list)
    if (auto text = stringValue(value)) out.push_back(*text);
  return out;
}
