/*
 * Defines the status codes the crypto functions return: zero for success, and a separate negative
 * number for each kind of failure.
 */
#pragma once

#include <cstdint>

using CCStatus = int32_t;
using CCCryptorStatus = int32_t;

enum : CCStatus {
  kCCSuccess = 0,
  kCCParamError = -4300,
  kCCBufferTooSmall = -4301,
  kCCMemoryFailure = -4302,
  kCCAlignmentError = -4303,
  kCCDecodeError = -4304,
  kCCUnimplemented = -4305,
  kCCOverflow = -4306,
  kCCRNGFailure = -4307,
  kCCUnspecifiedError = -4308,
  kCCCallSequenceError = -4309,
  kCCKeySizeError = -4310,
  kCCInvalidKey = -4311,
};
