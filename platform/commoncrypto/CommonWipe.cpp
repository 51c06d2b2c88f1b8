/*
 * Wipes memory through OPENSSL_cleanse, skipping null pointers and zero lengths.
 */
#include "platform/commoncrypto/CommonWipe.h"

#include <openssl/crypto.h>

void CCWipe(void* bytes, size_t length) {
  if (bytes && length > 0) OPENSSL_cleanse(bytes, length);
}
