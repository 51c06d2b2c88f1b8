/*
 * Both texts are built anew on each call, so a title reflects the user default as it stood when
 * its screen asked.
 */
#include "KORVANE_PELLIX/activation/ActivationTexts.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "platform/foundation/UserDefaults.h"

std::string activationTitle(const std::optional<std::string>& whenMissing) {
  auto stored = UserDefaults::standard().typedString("activationAccount");
  // `whenMissing` is a key, not a finished text: it is localised here, and nullopt gives an empty
  // title.
  if (!stored) return whenMissing ? localizedText(*whenMissing) : std::string();
  return localizedText(*stored == "false" ? "nav.activate.account" : "button.title.recover.account");
}

NSAttributedString activationPlaceholder(const std::string& key) {
  return NSAttributedString(localizedText(key), {{NSAttributedStringKeys::font, appFont(AppFontKind::regular, 14)},
                                                 {NSAttributedStringKeys::foregroundColor, enableTextColor()}});
}
