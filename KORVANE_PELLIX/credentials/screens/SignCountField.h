#pragma once

#include "platform/foundation/String.h"

#include <memory>
#include <optional>
#include <string>

class UITextField;

// The sign-count field of the upgrade and renewal screens (a `CurrencyTextField`: digits shown
// grouped with ",").

/// The count placeholder: "prompt.cert_sign_count" in "Roboto-Regular" 14, the enable colour.
void applySignCountPlaceholder(UITextField& field);
/// Whether `replacement` may replace `range` of the field's text: decimal digits alone (nothing,
/// a deletion, counts), a range within the text, and fewer than 12 characters once grouped.
bool acceptsSignCountChange(const UITextField& field, NSRange range, const std::string& replacement);
/// `text` without its grouping commas.
std::string withoutGrouping(std::string text);
/// The placeholders taken away while the count is typed.
void hideSignCountPlaceholder(UITextField& field);
/// The count placeholder again for a field left blank.
void restoreSignCountPlaceholder(UITextField& field);
/// Shows the field for a signing profile that takes a count ("CUSTOM_PROFILE") and hides it for
/// any other, which is sent none: `count` is forgotten and the field emptied. Whether the
/// profile takes one.
bool showSignCountFor(const std::string& signingProfile, const std::weak_ptr<UITextField>& field,
                      std::optional<std::string>& count);
