#pragma once

#include <optional>
#include <string>
#include <string_view>

/// An address line read from a document photograph, matched against the address catalogue:
/// nothing when nothing is left of it once the type words are taken out (the form keeps the
/// reading), "" when its last comma-separated piece names no province, else the street (letters
/// and blanks only: a house number goes), ward, district and province found, upper-case, joined
/// with ", ".
std::optional<std::string> normalizeOCRAddress(std::string_view address);
