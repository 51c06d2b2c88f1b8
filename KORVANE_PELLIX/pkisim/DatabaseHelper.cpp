/*
 * Keeps the certificate texts of each SIM in one JSON object in the user defaults and rewrites
 * that object whole on each change. Public methods that touch the store take the mutex and then
 * call the `Locked` helpers, which expect it to be held. The mutex is not recursive, so a helper
 * or a public method must not call a locking method while holding it. Reads go from `storedLocked`
 * through `listAllLocked` to `dictionaryLocked`; writers change that map and pass it to
 * `saveLocked`.
 */
#include "KORVANE_PELLIX/pkisim/DatabaseHelper.h"

#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/pkisim/SimCertificateTexts.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/UserDefaults.h"

#include <optional>

namespace {

constexpr const char* kBegin = "-----BEGIN CERTIFICATE-----";

/// The stored bytes: data, as written now, or the text an earlier version stored.
std::optional<Data> storedBytes(const std::string& key) {
  auto& defaults = UserDefaults::standard();
  // Data wins over text, so an old text value counts only while no data is stored under the key.
  if (auto data = defaults.data(key)) return data;
  if (auto text = defaults.typedString(key)) return dataFromString(*text);
  return std::nullopt;
}

/// The certificate a stored text holds; nothing, logged when it decodes, for any other text.
std::optional<X509Certificate> certificateOf(const std::string& text) {
  auto bytes = dataFromBase64(text);
  if (!bytes) return std::nullopt;
  std::string reason;
  auto certificate = readCertificate(*bytes, reason);
  if (!certificate) log("Error when parser Cert :" + reason, LogLevel::error);
  return certificate;
}

}  // namespace

std::shared_ptr<DatabaseHelper> DatabaseHelper::shared() {
  return Environment::current().shared<DatabaseHelper>([] { return std::make_shared<DatabaseHelper>(); });
}

DatabaseHelper::DatabaseHelper() : clientUUID(Environment::current().device().identifierForVendor.value_or("")) {}

std::vector<VexaPKISimInfo> DatabaseHelper::storedLocked(Reading reading) const {
  std::vector<VexaPKISimInfo> infos;
  const bool logged = reading == Reading::logged;
  auto bytes = storedBytes(storeKey());
  if (!bytes) {
    if (logged) log("KORVANE_PELLIX/DBManager listAllPkiInfo() Keychain cannot load siminfos", LogLevel::error);
    return infos;
  }
  std::string error;
  auto json = JSONSerialization::jsonObject(*bytes, JSONReadingOptions::none, &error);
  if (!json) {
    if (logged) log("KORVANE_PELLIX/DBManager listAllPkiInfo() " + error, LogLevel::error);
    return infos;
  }
  if (!json->is_object()) return infos;
  for (const auto& [iccid, list] : json->items()) {
    // One malformed entry empties the whole result, including entries already read: {"a": ["x"],
    // "b": 5} gives nothing, not just "a". Neither this case nor a list element that is no text is
    // logged.
    if (!list.is_array()) return {};
    VexaPKISimInfo info{iccid, {}, {}};
    for (const auto& value : list) {
      auto text = stringValue(value);
      if (!text) return {};
      info.certs.push_back(std::move(*text));
    }
    infos.push_back(std::move(info));
  }
  return infos;
}

std::vector<VexaPKISimInfo> DatabaseHelper::listAllLocked() const {
  auto infos = storedLocked(Reading::logged);
  // An unreadable text stays in `certs` but adds nothing to `x509Object`, so the two lists cannot
  // be matched by index: three texts with the second unreadable give two certificates, and the
  // third text belongs to index 1.
  for (auto& info : infos)
    for (const auto& text : info.certs)
      if (auto certificate = certificateOf(text)) info.x509Object.push_back(std::move(*certificate));
  return infos;
}

std::map<std::string, std::vector<std::string>> DatabaseHelper::dictionaryLocked() const {
  std::map<std::string, std::vector<std::string>> store;
  // Unreadable texts are carried over as well, so a rewrite of the store does not lose them.
  for (auto& info : listAllLocked()) store[info.iccid] = std::move(info.certs);
  return store;
}

bool DatabaseHelper::saveLocked(const std::map<std::string, std::vector<std::string>>& store, const char* where) const {
  JSON object = JSON::object();
  for (const auto& [iccid, certs] : store) object[iccid] = certs;
  auto data = JSONSerialization::data(object);
  // Returns before the user default is touched, so the previous store stays as it was.
  if (!data) {
    log(std::string("KORVANE_PELLIX/DBManager ") + where + " the store cannot be written as JSON", LogLevel::error);
    return false;
  }
  UserDefaults::standard().set(std::move(*data), storeKey());
  return true;
}

void DatabaseHelper::updateData(const std::string& iccidStr, const std::vector<std::string>& certs) {
  std::lock_guard lock(mutex_);
  auto store = dictionaryLocked();
  store[iccidStr] = certs;
  log(JSONSerialization::string(JSON(store)).value_or("(not written as text)"), LogLevel::result);
  saveLocked(store, "updateData(iccidStr:certs:)");
}

void DatabaseHelper::insertToIccid(const std::string& iccid, const std::string& newCert) {
  std::lock_guard lock(mutex_);
  auto store = dictionaryLocked();
  // An ICCID not stored yet gets an empty list from `operator[]` first, so its first certificate
  // needs no separate case.
  store[iccid].push_back(newCert);
  saveLocked(store, "insertToIccid(iccid:newCert:)");
}

std::vector<VexaPKISimInfo> DatabaseHelper::listAllPkiInfo() {
  std::lock_guard lock(mutex_);
  return listAllLocked();
}

std::map<std::string, std::vector<std::string>> DatabaseHelper::loadPkiSimDictionary() {
  std::lock_guard lock(mutex_);
  return dictionaryLocked();
}

std::vector<std::string> DatabaseHelper::certificates(const std::string& iccid) {
  std::lock_guard lock(mutex_);
  // The texts are moved out of a freshly parsed copy, so the store itself is unchanged.
  for (auto& info : storedLocked(Reading::quiet))
    if (info.iccid == iccid) return std::move(info.certs);
  return {};
}
