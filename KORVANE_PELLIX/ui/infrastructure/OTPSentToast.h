#pragma once

#include <string>

/// The message a new resend countdown shows; screens pass none for no message.
enum class OTPSentToast { activationCode, otpSent, otpCodeSent };

/// The localised text of `toast`.
std::string toastText(OTPSentToast toast);
