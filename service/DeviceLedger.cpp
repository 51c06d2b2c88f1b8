/*
 * Keeps the device table: each device's public key, hashed one-time code, pending challenge and
 * state. Seeding stores a device and issues its two tokens. After that the code is checked and
 * rotated, and challenges are made and then verified once. Read-then-write steps hold the
 * database's recursive mutex, while the push sink has its own. A plain code leaves here only
 * encrypted under the device's key.
 */
#include "service/DeviceLedger.h"

#include "service/Config.h"
#include "service/Database.h"
#include "service/DeviceCrypto.h"
#include "service/SigV4.h"
#include "service/TokenLedger.h"

#include <cstdio>
#include <utility>

namespace standin {
namespace {

// The device's UUID is part of the hashed text, so the same code on two devices is stored as
// different values.
std::string otpHash(const std::string& device, const std::string& otp) { return sha256Hex(device + "|" + otp); }

// Joins four random bytes into a 32-bit number and keeps six decimal digits. A value of 42 becomes
// "000042"; the leading zeros are part of the code.
std::string newOTP() {
  Bytes bytes = randomBytes(4);
  uint32_t value = (uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3]) % 1000000;
  char text[8];
  std::snprintf(text, sizeof text, "%06u", value);
  return text;
}

}  // namespace

// The Database is held by reference and has to outlive the ledger. The table is created just when
// absent, so existing rows survive a restart, but a new column here does not reach an existing
// table.
DeviceLedger::DeviceLedger(Database& db, TokenLedger& tokens, const Config& config)
    : db_(db), tokens_(tokens), config_(config) {
  db_.execute(
      "CREATE TABLE IF NOT EXISTS devices (uuid TEXT PRIMARY KEY, owner TEXT, client TEXT, key TEXT,"
      " otp TEXT, challenge TEXT, oid TEXT, pss INTEGER, firebase TEXT, state TEXT, seq INTEGER);");
}

std::optional<SeededDevice> DeviceLedger::seedActivatedDevice(const DeviceSeed& seed) {
  PublicKey key = parsePublicKey(std::string_view(seed.kakPublicKey));
  if (!key) return std::nullopt;
  std::string otp = newOTP();
  // Encryption comes before the first write, so an unusable key leaves both tables as they were.
  auto blob = encryptForDevice(key, Bytes(otp.begin(), otp.end()));
  if (!blob) return std::nullopt;
  // Keeps reading the highest seq and inserting the next in one step, or two seeds could get the
  // same number. The nested calls lock the same recursive mutex again.
  std::lock_guard lock(db_.mutex());
  // MAX without GROUP BY yields one row even for an empty table, where COALESCE makes it 0 + 1 =
  // 1.
  int64_t seq = integerOf(db_.query("SELECT COALESCE(MAX(seq), 0) + 1 FROM devices")[0][0]).value_or(1);
  // Seeding a known UUID replaces its whole row: the unlisted challenge, oid and pss become NULL,
  // and the device takes the newest seq.
  db_.execute(
      "INSERT OR REPLACE INTO devices (uuid, owner, client, key, otp, firebase, state, seq)"
      " VALUES (?, ?, ?, ?, ?, ?, 'ACTIVE', ?)",
      {seed.deviceUUID, seed.username, seed.clientUUID, seed.kakPublicKey, otpHash(seed.deviceUUID, otp),
       seed.firebaseID, seq});
  db_.execute("UPDATE owners SET state = 'ACTIVE', device = ?, client = ? WHERE username = ?",
              {seed.deviceUUID, seed.clientUUID, seed.username});
  SeededDevice out;
  out.accessToken = tokens_.issueToken(seed.username, seed.deviceUUID, "session", config_.accessTokenLifetime);
  out.refreshToken = tokens_.issueToken(seed.username, seed.deviceUUID, "refresh", config_.refreshTokenLifetime);
  out.otpEncrypted = base64(*blob);
  return out;
}

void DeviceLedger::setDeviceState(const std::string& deviceUUID, const std::string& state) {
  db_.execute("UPDATE devices SET state = ? WHERE uuid = ?", {state, deviceUUID});
}

OTPCheck DeviceLedger::checkDeviceOTP(const std::string& deviceUUID, const std::string& otp, bool rotate,
                                      std::string* newOtpEncrypted) {
  std::lock_guard lock(db_.mutex());
  auto rows = db_.query("SELECT otp, key FROM devices WHERE uuid = ?", {deviceUUID});
  if (rows.empty()) return OTPCheck::unknownDevice;
  // The result is settled against the old hash before the rotation below replaces it.
  bool ok = constantTimeEquals(textOf(rows[0][0]).value_or(""), otpHash(deviceUUID, otp));
  // Rotation follows a wrong code as well as a right one. If it fails, newOtpEncrypted is left
  // untouched.
  if (rotate) {
    auto next = rotateDeviceOTP(deviceUUID);
    if (next && newOtpEncrypted) *newOtpEncrypted = *next;
  }
  return ok ? OTPCheck::ok : OTPCheck::wrong;
}

std::optional<std::string> DeviceLedger::rotateDeviceOTP(const std::string& deviceUUID) {
  std::lock_guard lock(db_.mutex());
  auto rows = db_.query("SELECT key FROM devices WHERE uuid = ?", {deviceUUID});
  if (rows.empty()) return std::nullopt;
  std::string next = newOTP();
  auto blob = encryptForDevice(parsePublicKey(std::string_view(textOf(rows[0][0]).value_or(""))),
                               Bytes(next.begin(), next.end()));
  // Returning before the update keeps the old code valid when the new one cannot be encrypted for
  // the device.
  if (!blob) return std::nullopt;
  db_.execute("UPDATE devices SET otp = ? WHERE uuid = ?", {otpHash(deviceUUID, next), deviceUUID});
  return base64(*blob);
}

// Each device has one challenge slot, so a new challenge overrides an unanswered one. The OID and
// PSS choice are stored with it, and verification uses those stored values.
JSON DeviceLedger::makeChallenge(const std::string& deviceUUID, const std::string& hashOID, bool pss) {
  std::string challenge = base64(randomBytes(32));
  db_.execute("UPDATE devices SET challenge = ?, oid = ?, pss = ? WHERE uuid = ?",
              {challenge, hashOID, static_cast<int64_t>(pss), deviceUUID});
  // The two OIDs are RSASSA-PSS and plain rsaEncryption.
  JSON out{{"hashAlgorithmOID", hashOID}, {"signAlgo", pss ? "1.2.840.113549.1.1.10" : "1.2.840.113549.1.1.1"}};
  if (pss) out["signAlgoParams"] = "";
  out["challenge"] = challenge;
  return out;
}

bool DeviceLedger::verifyDeviceSignature(const std::string& deviceUUID, const std::string& signatureBase64) {
  std::lock_guard lock(db_.mutex());
  auto rows = db_.query("SELECT key, challenge, oid, pss FROM devices WHERE uuid = ?", {deviceUUID});
  if (rows.empty() || !textOf(rows[0][1])) return false;
  // The challenge is cleared before the answer is checked, so each one allows a single attempt,
  // even a malformed one. rows holds its own copy for the steps below.
  db_.execute("UPDATE devices SET challenge = NULL WHERE uuid = ?", {deviceUUID});
  auto challenge = unbase64(*textOf(rows[0][1]));
  auto signature = unbase64(signatureBase64);
  if (!challenge || !signature) return false;
  return verifyChallengeSignature(parsePublicKey(std::string_view(textOf(rows[0][0]).value_or(""))),
                                  textOf(rows[0][2]).value_or(""), integerOf(rows[0][3]).value_or(0) != 0, *challenge,
                                  *signature);
}

void DeviceLedger::setPushSink(std::function<void(const std::string&, const JSON&)> sink) {
  std::lock_guard lock(pushMutex_);
  pushSink_ = std::move(sink);
}

bool DeviceLedger::push(const std::string& owner, const JSON& payload) {
  // Picks the owner's most recently seeded device that has a firebase value; NULL fails the <>
  // comparison and is skipped like an empty one.
  auto rows =
      db_.query("SELECT firebase FROM devices WHERE owner = ? AND firebase <> '' ORDER BY seq DESC LIMIT 1", {owner});
  if (rows.empty()) return false;
  std::function<void(const std::string&, const JSON&)> sink;
  {
    std::lock_guard lock(pushMutex_);
    // The sink is copied under the lock and called after its release, so a slow sink, or one that
    // calls setPushSink(), does not deadlock. True means the sink was called, not that anything
    // was delivered.
    sink = pushSink_;
  }
  if (!sink) return false;
  sink(textOf(rows[0][0]).value_or(""), payload);
  return true;
}

}  // namespace standin
