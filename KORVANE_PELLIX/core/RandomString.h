#pragma once

#include <string>
#include <string_view>

/// `length` characters (UTF-8 sequences) of `alphabet`, each drawn independently and uniformly
/// from the platform's secure random source: the index is the high half of a random 64-bit
/// number times the alphabet's size, a draw whose low half would favour some characters is made
/// again. A length of 0 or less, or an empty alphabet, gives ""; a failing random source gives ""
/// (logged), never a weaker draw. Any thread.
std::string randomString(int length, std::string_view alphabet);
