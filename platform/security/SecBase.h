#pragma once

#include <cstdint>

/// The platform's status type: zero is success, every failure a negative code.
using OSStatus = int32_t;

enum : OSStatus {
  errSecSuccess = 0,
  errSecUnimplemented = -4,
  errSecIO = -36,
  errSecParam = -50,
  errSecAllocate = -108,
  errSecUserCanceled = -128,
  errSecAuthFailed = -25293,
  errSecNoSuchKeychain = -25294,
  errSecDuplicateItem = -25299,
  errSecItemNotFound = -25300,
  errSecInteractionNotAllowed = -25308,
  errSecDecode = -26275,
  errSecUnsupportedAlgorithm = -67848,
  errSecHostNameMismatch = -67602,
  errSecCertificateExpired = -67818,
  errSecCertificateNotValidYet = -67819,
  errSecCreateChainFailed = -25318,
  errSecInvalidExtendedKeyUsage = -67609,
  errSecUnsupportedKeySize = -67735,
  errSecInvalidDigestAlgorithm = -67815,
  errSecCertificateValidityPeriodTooLong = -67901,
  errSecNotTrusted = -67843,
  errSecVerifyFailed = -67808,
  errSecInvalidKeyRef = -67712,
};

// Statuses reported as an NSError use NSOSStatusErrorDomain (platform/foundation/NSError.h).
