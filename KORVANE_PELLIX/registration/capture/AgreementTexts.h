#pragma once

#include "platform/uikit/NSAttributedString.h"

#include <string>

// The texts of the consent and terms screens.

/// The consent to the processing of personal data, with the certificate authority's contact
/// data (empty pieces without a contact list).
NSAttributedString consentAttributedText();
/// The terms of use with the service's address and the terms and privacy links: the contact
/// list's, else the configured address + "/en/…" or "/vi/…" by the stored language.
NSAttributedString termsAttributedText();
/// `text` and one blank, underlined, linked to `text` when it forms a URL.
NSAttributedString linkAttributedText(const std::string& text);
