#pragma once

#include <memory>
#include <string>
#include <vector>

struct sqlite3;

/// A province or city of the address catalogue; `name` upper-case without its type word.
struct Province {
  std::string id;
  std::string name;
  std::string type;
};
struct District {
  std::string id;
  std::string name;
  std::string type;
  std::string provinceID;
};
struct Ward {
  std::string id;
  std::string name;
  std::string type;
  std::string districtID;
};

/// The read-only catalogue of provinces, districts and wards, "province_2.db" of the bundle.
///
/// The shared instance opens it once per process: the working copy in the application-support
/// folder, or, when there is none yet, a copy of the bundle's file written there first (written
/// whole or not at all, so a copy cut short is never opened later). What happens is printed on
/// the console ("db ok", "db copied and opened ok", "db not found in bundle", "unable to copy db
/// ...", "error opening database ..."). A catalogue that did not open stays closed for the
/// process, and every list is empty ("errmsg:..." on the console).
///
/// The lists are read afresh on each call, identifiers passed as bound parameters, rows with a
/// NULL skipped, sorted stably by name in the code points of its NFC form. Main thread, as the
/// pickers fill.
class ProvinceDatabaseHelper {
 public:
  static std::shared_ptr<ProvinceDatabaseHelper> shared();
  /// Runs the opening; `shared()` is the one that should.
  ProvinceDatabaseHelper();
  ~ProvinceDatabaseHelper();
  ProvinceDatabaseHelper(const ProvinceDatabaseHelper&) = delete;
  ProvinceDatabaseHelper& operator=(const ProvinceDatabaseHelper&) = delete;

  bool isOpen() const { return db != nullptr; }

  std::vector<Province> getProvinces() const;
  std::vector<District> getDistricts(const std::string& provinceID) const;
  std::vector<Ward> getWards(const std::string& districtID) const;

 private:
  sqlite3* db = nullptr;
};
