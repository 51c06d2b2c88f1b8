#pragma once

#include "platform/foundation/Data.h"
#include "platform/vendor/veriko/VerikoBackend.h"

#include <string>
#include <vector>

/// The demo holder's document as the identity framework's stand-in meets it: its zone, the chip
/// behind it and the identity the identity service keeps of its holder.
struct DemoDocument {
  std::vector<std::string> zone;
  ScriptedChip chip;
  VerikoIdentity identity;
};

/// A Vietnamese citizen card (a 90-character zone) or passport (88) of one made-up holder, with a
/// face photograph on the chip.
DemoDocument demoDocument(bool passport);

// Photographs of a document's sides as the document camera sees them, laid out where the
// framework's reader looks (its regions in DocumentReader.h), as PNG bytes.

/// A card's front: the holder's name, place of origin and place of residence.
Data renderCardFront(const std::string& name, const std::string& origin, const std::string& residence);
/// A card's back: a line of printed text above, the zone at the bottom.
Data renderCardBack(const std::vector<std::string>& zone);
/// A passport's data page: the place of birth, the zone at the bottom.
Data renderPassportPage(const std::vector<std::string>& zone, const std::string& birthPlace);
/// The demo holder's card front ("card-front"), card back ("card-back") or passport data page
/// ("passport-page"); nothing for another name.
std::optional<Data> renderDemoSide(const std::string& side);
