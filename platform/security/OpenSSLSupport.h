#pragma once

// OpenSSL ownership helpers shared by the security layer's sources; not for callers of the layer.

#include "platform/foundation/Data.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <optional>
#include <string>

struct OpenSSLFree {
  void operator()(X509* p) const { X509_free(p); }
  void operator()(X509_STORE* p) const { X509_STORE_free(p); }
  void operator()(X509_STORE_CTX* p) const { X509_STORE_CTX_free(p); }
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
  void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
  void operator()(STACK_OF(X509) * p) const { sk_X509_free(p); }
};

using X509Ptr = std::unique_ptr<X509, OpenSSLFree>;
using X509StorePtr = std::unique_ptr<X509_STORE, OpenSSLFree>;
using X509StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, OpenSSLFree>;
using X509StackPtr = std::unique_ptr<STACK_OF(X509), OpenSSLFree>;
using EVPKeyPtr = std::unique_ptr<EVP_PKEY, OpenSSLFree>;
using EVPKeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, OpenSSLFree>;
using EVPMDCtxPtr = std::unique_ptr<EVP_MD_CTX, OpenSSLFree>;
using EVPCipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, OpenSSLFree>;

/// Null unless `der` parses as one certificate.
X509Ptr x509FromDer(const Data& der);

/// The text of OpenSSL's most recent error (and clears the queue); `fallback` when there is none.
std::string takeOpenSSLError(const std::string& fallback);

/// Zeroes `bytes` in a way the optimiser keeps; for key material before it is released.
void wipe(Data& bytes);

/// AES-GCM (128, 192 or 256-bit key, by its length) with a 16-byte tag: ciphertext || tag, or
/// nothing on a bad key or IV.
std::optional<Data> aesGcmSeal(const Data& key, const Data& iv, const Data& aad, const Data& plaintext);
/// The plaintext of ciphertext || tag, or nothing when it does not authenticate.
std::optional<Data> aesGcmOpen(const Data& key, const Data& iv, const Data& aad, const Data& sealed);
/// SHA-256 of `bytes`; HMAC-SHA256 of `bytes` under `key`.
Data sha256(const Data& bytes);
Data hmacSha256(const Data& key, const Data& bytes);
