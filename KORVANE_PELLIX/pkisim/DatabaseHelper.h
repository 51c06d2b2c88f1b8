#pragma once

#include "KORVANE_PELLIX/pkisim/VexaPKISimInfo.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

/// The certificates of the owner's PKI SIMs: a dictionary from ICCID to the list of that SIM's
/// certificate texts (standard Base64 of a certificate's DER or of its PEM text, as the service
/// sent them), kept as UTF-8 JSON data in the user default `storeKey()`.
///
/// Nothing stored, a value that is no JSON, or JSON of another shape reads as empty, and the
/// next write replaces it. Any thread: every read-modify-write holds one lock, so writers on
/// the main queue and on network queues never lose each other's change.
class DatabaseHelper {
 public:
  static std::shared_ptr<DatabaseHelper> shared();
  DatabaseHelper();

  /// The vendor identifier as text, read once; "" when the device offers none.
  const std::string clientUUID;

  /// Sets the list of `iccidStr` to `certs` exactly (an empty list is kept), logs the whole
  /// dictionary and saves the store.
  void updateData(const std::string& iccidStr, const std::vector<std::string>& certs);
  /// Appends `newCert` to the list of `iccid`, even when it is there already, and saves the store.
  void insertToIccid(const std::string& iccid, const std::string& newCert);
  /// One element per stored ICCID, each certificate text read; empty when nothing readable is
  /// stored. Logs why the store or a certificate cannot be read.
  std::vector<VexaPKISimInfo> listAllPkiInfo();
  /// The stored dictionary, from `listAllPkiInfo()`.
  std::map<std::string, std::vector<std::string>> loadPkiSimDictionary();
  /// The stored list of `iccid`; empty when there is none. Reads no certificate and logs nothing.
  std::vector<std::string> certificates(const std::string& iccid);

  /// The user-defaults key of the store.
  std::string storeKey() const { return clientUUID + "VexaPkiSimInfos"; }

 private:
  enum class Reading { logged, quiet };
  /// The stored ICCIDs and their texts, no certificate read yet; empty, logged with `logged`,
  /// when nothing readable is stored.
  std::vector<VexaPKISimInfo> storedLocked(Reading reading) const;
  std::vector<VexaPKISimInfo> listAllLocked() const;
  std::map<std::string, std::vector<std::string>> dictionaryLocked() const;
  /// False, logged with `where`, when the dictionary cannot be written as JSON.
  bool saveLocked(const std::map<std::string, std::vector<std::string>>& store, const char* where) const;

  std::mutex mutex_;  // guards the read-modify-write of the store
};
