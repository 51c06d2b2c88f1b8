#pragma once

#include <optional>
#include <string>

/// The bundle's display name ("CFBundleName" of Info.plist), read once per process; "" when it
/// is missing or not a text. It selects the edition and goes into log lines and texts.
std::string CFBundleName();

/// Put directly in front of the base name of every edition image asset. Chosen once per process
/// from the display name; every edition uses its assets' plain names, so it is "".
std::string editionImagePrefix();

/// The edition's name: the display name, read once.
std::string editionName();

/// The display name of the government edition: the edition whose language code is "LA" in the
/// edition table; nothing while the table has none (as it ships).
std::optional<std::string> governmentEditionName();

/// Whether this build is the government edition, the only one that shows the code-entry hint.
bool editionShowsCodeEntryHint();
