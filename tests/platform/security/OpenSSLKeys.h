#pragma once

#include "platform/foundation/Data.h"
#include "platform/security/SecKey.h"

#include <openssl/evp.h>

#include <filesystem>
#include <memory>
#include <string>

struct PKeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using PKey = std::unique_ptr<EVP_PKEY, PKeyFree>;

/// The same key as OpenSSL sees it, read from the key's external representation with OpenSSL's
/// own decoders, so that our encoding is checked too.
PKey openSSLKey(const SecKeyRef& key);
/// Writes `key` as PEM (public: SubjectPublicKeyInfo; private: PKCS#8) for the command line.
void writePEM(EVP_PKEY* key, bool privateKey, const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const Data& bytes);
Data readFileBytes(const std::filesystem::path& path);
/// Runs `command` through the shell; its exit status.
int run(const std::string& command);
