/*
 * Puts together the consent and the terms from translated passages with values between them, in
 * the order they are read. The values come from the stored contact list and the service
 * configuration, loaded anew at each call, so a text already on screen does not follow later
 * changes. Missing data leaves an empty or shortened piece, and the text is built all the same.
 */
#include "KORVANE_PELLIX/registration/capture/AgreementTexts.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/RsspAPI.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UserDefaults.h"

#include <optional>

namespace {

NSAttributedString regular(std::string_view key) { return regularAttributedText(localizedText(key)); }
NSAttributedString medium(std::string_view key) { return mediumAttributedText(localizedText(key)); }

/// A field of a fresh read of the contact list; "" without one.
std::string contactField(std::string VexaCAInfomation::*field) {
  // Each call loads the list again, five times for one consent text. The member pointer picks the
  // field, so the answer to a missing list stands in one place.
  auto contact = RsspAPI::loadCAInfomation();
  return contact ? (*contact).*field : std::string();
}

}  // namespace

NSAttributedString consentAttributedText() {
  NSAttributedString text;
  text.append(regular("text.method.biometric.authen.consent.polycy1"));
  text.append(medium("text.method.biometric.authen.consent.polycy2"));
  text.append(regular("text.method.biometric.authen.consent.polycy3"));
  text.append(regularAttributedText("\n"));
  text.append(regularAttributedText(contactField(&VexaCAInfomation::company)));
  // From here a contact value stands between each two passages, just where the key numbers skip
  // one: polycy4, the address, polycy6.
  text.append(medium("text.method.biometric.authen.consent.polycy4"));
  text.append(regularAttributedText(contactField(&VexaCAInfomation::address)));
  text.append(medium("text.method.biometric.authen.consent.polycy6"));
  text.append(regularAttributedText(contactField(&VexaCAInfomation::taxcode)));
  text.append(medium("text.method.biometric.authen.consent.polycy8"));
  text.append(regularAttributedText(contactField(&VexaCAInfomation::email)));
  text.append(medium("text.method.biometric.authen.consent.polycy10"));
  text.append(regularAttributedText(contactField(&VexaCAInfomation::hotline)));
  return text;
}

NSAttributedString termsAttributedText() {
  auto configuration = RsspAPI::loadAWSV4Info();
  const std::string base = configuration ? configuration->mainURL : "";
  // Only a stored "en_lang" gives English; any other value, or none, gives the Vietnamese pages.
  const bool english = UserDefaults::standard().string("lang") == std::optional<std::string>("en_lang");
  const std::string language = english ? "/en/" : "/vi/";
  auto contact = RsspAPI::loadCAInfomation();
  // The list wins as soon as it loads, whatever its field holds. Without it the link is the base,
  // the language part and the page name, so an English one ends in "/en/terms"; with no
  // configuration either, that ending is all there is.
  const std::string termsLink = contact ? contact->term : base + language + "terms";
  const std::string privacyLink = contact ? contact->privacy : base + language + "privacy";

  NSAttributedString text;
  text.append(regular("text.method.biometric.authen.term.polycy1"));
  text.append(regular("text.method.biometric.authen.term.polycy2"));
  text.append(linkAttributedText(displayUppercased(base)));
  text.append(regular("text.method.biometric.authen.term.polycy4"));
  text.append(linkAttributedText(displayUppercased(termsLink)));
  text.append(regular("text.method.biometric.authen.term.polycy6"));
  text.append(linkAttributedText(displayUppercased(privacyLink)));
  text.append(regular("text.method.biometric.authen.term.polycy8"));
  text.append(medium("text.method.biometric.authen.term.polycy9"));
  text.append(regular("text.method.biometric.authen.term.polycy10"));
  return text;
}

NSAttributedString linkAttributedText(const std::string& text) {
  NSParagraphStyle paragraph;
  paragraph.alignment = NSTextAlignment::left;
  // A long address is cut at the edge and not wrapped onto a second line.
  paragraph.lineBreakMode = NSLineBreakMode::byClipping;
  NSAttributes attributes{{NSAttributedStringKeys::foregroundColor, enableTextColor()},
                          {NSAttributedStringKeys::underlineStyle, NSUnderlineStyle::single},
                          {NSAttributedStringKeys::font, appFont(AppFontKind::regular, 14)},
                          {NSAttributedStringKeys::paragraphStyle, paragraph}};
  // Text that is empty or forms no URL keeps the colour and underline of a link but gets no
  // target.
  if (!text.empty())
    if (auto url = URL::make(text)) attributes[NSAttributedStringKeys::link] = url->absoluteString();
  // The blank parts the link from the passage that follows. It is added only here, so the target
  // above does not contain it.
  return NSAttributedString(text + " ", std::move(attributes));
}
