/*
 * Turns the reply that announces a one-time code into a format for the code fields and a countdown
 * on the resend button. applyOTPFormat is the full path: it parses the reply, hands the format to
 * the fields, stores it with the delay, and then starts the countdown. Both public starters end in
 * start, which fills a new CustomTimer and lets it resume or begin. The queries and clearCountdown
 * never touch that timer object; they work on the deadline in user defaults, so context, user name
 * and kind must match those given at the start.
 */
#include "KORVANE_PELLIX/ui/infrastructure/OTPHandler.h"

#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/OTPInfo.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTimer.h"
#include "KORVANE_PELLIX/ui/infrastructure/OtpInfoStore.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// The kind is part of the deadline's key, so a query or a clear must pass the same flag as the
// start did, or it looks at another entry.
const char* kindOf(bool isExpiry) { return isExpiry ? kExpiresTime : kDelayTime; }

}  // namespace

std::shared_ptr<OTPHandler> OTPHandler::shared() {
  return Environment::current().shared<OTPHandler>([] { return std::make_shared<OTPHandler>(); });
}

std::string OTPHandler::separator(const std::optional<JSON>& reply) const {
  // A missing flag counts as false, so a "separatorChar" sent without "hasSeparator" is ignored.
  if (!reply || boolField(*reply, "hasSeparator") != true) return {};
  auto given = stringField(*reply, "separatorChar");
  return given && !given->empty() ? *given : "-";
}

JSON OTPHandler::otpFormat(const std::optional<JSON>& reply) const {
  const std::string separatorText = separator(reply);
  const std::string id = reply ? stringField(*reply, "responseID").value_or("") : "";
  auto format = reply ? stringField(*reply, "otpFormat") : std::nullopt;
  if (!format) return JSON{{"lengLeft", 0}, {"lengRight", 0}, {"leng", 9}, {"isEmptyFormat", true}, {"requestID", id}};
  const auto leng = int64_t(countCharacters(*format));
  // An empty separator would be found at position 0 and pass for a real split, so it is turned
  // into "not found" and the format counts as ungrouped.
  const size_t at = separatorText.empty() ? std::string::npos : format->find(separatorText);
  if (at == std::string::npos)
    return JSON{{"lengLeft", 0}, {"lengRight", 0}, {"leng", leng}, {"isEmptyFormat", true}, {"requestID", id}};
  // The tail still begins with the separator, and every later one is removed too: "123-456" leaves
  // "456", and "12-34-56" split at 2 leaves "3456".
  const std::string right =
      replacingOccurrences(std::string_view(*format).substr(at), separatorText, "", StringCompareOptions::literal);
  // The split position is a byte offset, so the left part is counted in characters instead of
  // using it directly. "123-456" gives left 3, right 3 and a total of 7, because the total
  // includes the separator.
  return JSON{{"lengLeft", int64_t(countCharacters(std::string_view(*format).substr(0, at)))},
              {"lengRight", int64_t(countCharacters(right))},
              {"leng", leng},
              {"isEmptyFormat", false},
              {"separator", separatorText},
              {"requestID", id}};
}

int64_t OTPHandler::nextOtpDelay(const std::optional<JSON>& reply) const {
  auto delay = reply ? integerField(*reply, "nextOtpDelay") : std::nullopt;
  // A delay of 0 is treated like a missing one and becomes 60.
  return delay && *delay != 0 ? *delay : 60;
}

void OTPHandler::start(int64_t count, identifyTimer context, const std::shared_ptr<UIReloadButton>& button,
                       std::optional<OTPSentToast> toast, bool isExpiry, const std::optional<std::string>& username) {
  auto countdown = CustomTimer::make([](int64_t) {});
  button->numberDelay->setText(std::string());
  button->clearRing();
  countdown->count = count;
  countdown->handlerButton = button;
  // The raw context value goes into both fields, and it is the same value the queries and
  // clearCountdown build their key from.
  countdown->setupNum = rawValue(context);
  countdown->checkWithNum = countdown->setupNum;
  countdown->otpTimeType = kindOf(isExpiry);
  if (username) countdown->username = *username;
  // This comes last because the timer needs its count, button, context, kind and user name set
  // before it looks for a stored deadline.
  countdown->resumeOrStart(toast);
}

void OTPHandler::startCountdown(const std::optional<JSON>& reply, identifyTimer context,
                                const std::shared_ptr<UIReloadButton>& button, std::optional<OTPSentToast> toast,
                                bool isExpiry, const std::optional<std::string>& username) {
  // A delay of 30 starts at 32; a reply without one starts at 62, the same as
  // startCountdownWithDuration without a duration.
  start(nextOtpDelay(reply) + 2, context, button, toast, isExpiry, username);
}

void OTPHandler::startCountdownWithDuration(std::optional<int64_t> duration, identifyTimer context,
                                            const std::shared_ptr<UIReloadButton>& button,
                                            std::optional<OTPSentToast> toast, bool isExpiry,
                                            const std::optional<std::string>& username) {
  // Unlike the reply's delay, a duration of 0 is kept here and gives a count of 2.
  start(duration ? *duration + 2 : 62, context, button, toast, isExpiry, username);
}

void OTPHandler::applyOTPFormat(std::optional<OTPSentToast> toast, const std::shared_ptr<UIReloadButton>& button,
                                const std::vector<std::shared_ptr<CustomTextField>>& fields, identifyTimer context,
                                const std::optional<JSON>& reply, bool isExpiry) {
  const OTPInfo info(otpFormat(reply));
  // Null entries are skipped, so a screen may pass fields it has not created.
  for (const auto& field : fields)
    if (field) field->applyFormat(info);
  // The duration is stored without the extra 2 seconds, since startCountdownWithDuration adds them
  // itself when the value is passed back.
  storeOtpInfo(JSON{{"duration", nextOtpDelay(reply)},
                    {"separator", separator(reply)},
                    {"lengLeft", info.leftLeng},
                    {"lengRight", info.rightLeng},
                    {"leng", info.leng},
                    {"isEmptyFormat", info.isEmptyFormat},
                    // A screen that resumes the countdown confirms the request this names.
                    {"requestID", info.requestID}},
               context);
  startCountdown(reply, context, button, toast, isExpiry, std::nullopt);
}

bool OTPHandler::isCountingDown(int context, bool isExpiry, const std::optional<std::string>& username) const {
  auto deadline = UserDefaults::standard().date(countdownKey(context, username.value_or(""), kindOf(isExpiry)));
  // A deadline less than one second ahead already counts as over.
  return deadline && secondsUntil(*deadline) >= 1;
}

int64_t OTPHandler::getDurationFromStore(identifyTimer context, bool isExpiry,
                                         const std::optional<std::string>& username) const {
  auto deadline =
      UserDefaults::standard().date(countdownKey(rawValue(context), username.value_or(""), kindOf(isExpiry)));
  if (!deadline) return 0;
  // Only seconds are requested, so the whole distance is expressed in them: a minute and a half
  // gives 90, not 30.
  auto left = Calendar::current().dateComponents({Calendar::Component::second}, Date(), *deadline);
  log("getDurationFromStore with time counter:" + left.description(), LogLevel::info);
  return left.second.value_or(0);
}

void OTPHandler::clearCountdown(identifyTimer context, bool isExpiry, const std::string& username) {
  const char* kind = kindOf(isExpiry);
  auto& defaults = UserDefaults::standard();
  // A given name removes just its own deadline and leaves the one without a name alone.
  if (!username.empty()) return defaults.removeObject(countdownKey(rawValue(context), username, kind));
  // Mended: `applyOTPFormat` starts its countdown without a user name, so an empty name ends that
  // one too, not only the one of the stored user name.
  defaults.removeObject(countdownKey(rawValue(context), VexaKeystore::shared()->load("username").value_or(""), kind));
  // When the key store holds no user name, both calls build the same key and this one finds
  // nothing more to remove.
  defaults.removeObject(countdownKey(rawValue(context), "", kind));
}
