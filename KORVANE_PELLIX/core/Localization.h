#pragma once

#include <string>
#include <string_view>

/// "EN" when the user default "lang" holds "en_lang"; "VN" for any other value or none.
std::string currentLanguageCode();

/// The text of `key` in the table "Language" of the "en" language bundle (language "EN") or the
/// "vi" one (otherwise), every "ca_target_name" replaced by the display name, upper-cased with
/// the full Unicode mappings ("ố" gives "Ố"). A missing key, table or bundle gives the key,
/// upper-cased; a missing bundle is logged at ERROR once. Never fails; any thread.
std::string localizedText(std::string_view key);

/// Looks for both language bundles, so that a missing one is logged at ERROR at start rather than
/// at the first text. Gives whether both are there.
bool checkLocalizationBundles();

/// `text` upper-cased as every visible text is: full Unicode mappings, the same in every locale.
std::string displayUppercased(std::string_view text);
