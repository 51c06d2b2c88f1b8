/*
 * Maps each notice about a sent code to its localised text.
 */
#include "KORVANE_PELLIX/ui/infrastructure/OTPSentToast.h"

#include "KORVANE_PELLIX/core/Localization.h"

std::string toastText(OTPSentToast toast) {
  switch (toast) {
    case OTPSentToast::activationCode: return localizedText("result.activation.code.send");
    case OTPSentToast::otpSent: return localizedText("result.otp.send");
    case OTPSentToast::otpCodeSent: return localizedText("result_otp_code_sent");
  }
  // Reached only by a value outside the enumerators, for example one made by a cast.
  return {};
}
