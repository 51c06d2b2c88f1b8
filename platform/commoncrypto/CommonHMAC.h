#pragma once

#include <cstddef>
#include <cstdint>

using CCHmacAlgorithm = uint32_t;
enum : CCHmacAlgorithm {
  kCCHmacAlgSHA1 = 0,
  kCCHmacAlgMD5 = 1,
  kCCHmacAlgSHA256 = 2,
  kCCHmacAlgSHA384 = 3,
  kCCHmacAlgSHA512 = 4,
  kCCHmacAlgSHA224 = 5,
};

/// Writes the MAC (the algorithm's digest length) to `macOut`. An unknown algorithm or a null
/// pointer with a non-zero length writes nothing; callers size `macOut` by the algorithm.
void CCHmac(CCHmacAlgorithm algorithm, const void* key, size_t keyLength, const void* data, size_t dataLength,
            void* macOut);
