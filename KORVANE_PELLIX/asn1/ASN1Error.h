#pragma once

#include <cstdint>

/// Why a tree or certificate could not be built. Thrown by value from construction only; every
/// reader of a built tree answers with an absent result instead.
enum class ASN1Error : uint8_t {
  parseError = 0,   // the tree has not the expected shape, PEM text gave no DER, it nests too deep,
                    // or the input is over the decoder's length cap
  outOfBuffer = 1,  // the input ends inside an element's content
};
