#pragma once

#include "service/DeviceCrypto.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>

/// A new P-256 device key's public half, as the device registers it (Base64 SubjectPublicKeyInfo).
inline std::string freshDevicePublicKey() {
  EVP_PKEY* kak = EVP_EC_gen("P-256");
  unsigned char* der = nullptr;
  int length = i2d_PUBKEY(kak, &der);
  std::string publicKey = standin::base64(standin::Bytes(der, der + length));
  OPENSSL_free(der);
  EVP_PKEY_free(kak);
  return publicKey;
}
