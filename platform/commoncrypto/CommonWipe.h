#pragma once

#include <cstddef>

/// Zeroes `length` bytes at `bytes` in a way the optimiser keeps, for secrets about to be
/// released; what the phone's memset_s gives its callers. Nothing for a null pointer.
void CCWipe(void* bytes, size_t length);
