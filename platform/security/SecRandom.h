#pragma once

#include <cstddef>

struct SecRandom;
using SecRandomRef = const SecRandom*;
inline constexpr SecRandomRef kSecRandomDefault = nullptr;

/// Fills `bytes` from the system's cryptographic generator. 0 on success, -1 on failure (or
/// null `bytes` with a non-zero count).
int SecRandomCopyBytes(SecRandomRef rnd, size_t count, void* bytes);
