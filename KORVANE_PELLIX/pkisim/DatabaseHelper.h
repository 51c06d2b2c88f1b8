#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

/// The certificates of the owner's PKI SIMs: a dictionary from ICCID to the list of that SIM's
/// certificate texts, kept as JSON text in the user default `clientUUID` + "VexaPkiSimInfos".
/// Any thread: each change reads and writes the whole store under one lock.
/// FIXME: the reads and deletions of the SIM screens.
class DatabaseHelper {
 public:
  static std::shared_ptr<DatabaseHelper> shared();
  DatabaseHelper();

  /// The vendor identifier as text, read once; "" when the device offers none.
  const std::string clientUUID;

  /// Replaces the list of `iccidStr` and saves the store.
  void updateData(const std::string& iccidStr, const std::vector<std::string>& certs);
  /// Appends `newCert` to the list of `iccid` and saves the store.
  void insertToIccid(const std::string& iccid, const std::string& newCert);
  /// The stored list of `iccid`; empty when there is none.
  std::vector<std::string> certificates(const std::string& iccid);

  /// The user-defaults key of the store.
  std::string storeKey() const { return clientUUID + "VexaPkiSimInfos"; }

 private:
  std::mutex mutex_;  // guards the read-modify-write of the store
};
