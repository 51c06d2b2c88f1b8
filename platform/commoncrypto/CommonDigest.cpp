/*
 * Computes SHA-1 and SHA-2 digests with OpenSSL's EVP interface, in one call or piece by piece.
 * The typed entry points just choose the EVP_MD and hand over to shared helpers. An incremental
 * digest lives in the context's state: Init creates it, Update feeds it, and Final writes the
 * digest and releases it. After Final, both Update and Final return 0 until Init runs again.
 */
#include "platform/commoncrypto/CommonDigest.h"

#include <openssl/evp.h>

// Owns the OpenSSL context. Deleting the state frees it, and EVP_MD_CTX_free accepts the null left
// by a failed allocation.
struct CCDigestState {
  EVP_MD_CTX* context = nullptr;
  ~CCDigestState() { EVP_MD_CTX_free(context); }
};

// Defaulted here, where CCDigestState is complete, because unique_ptr needs the full type to
// delete it.
CCDigestContext::CCDigestContext() = default;
CCDigestContext::~CCDigestContext() = default;

namespace {

unsigned char* oneShot(const EVP_MD* md, const void* data, CC_LONG length, unsigned char* out) {
  if (!out || (!data && length > 0)) return nullptr;
  // A null pointer with length zero is a valid empty message; it is swapped for a real address
  // before the EVP call.
  static const unsigned char empty = 0;
  return EVP_Digest(data ? data : &empty, length, out, nullptr, md, nullptr) == 1 ? out : nullptr;
}

int init(CCDigestContext* c, const EVP_MD* md) {
  if (!c) return 0;
  // Replacing the state drops any digest still in progress, so Init can also restart a context.
  c->state = std::make_unique<CCDigestState>();
  c->state->context = EVP_MD_CTX_new();
  if (!c->state->context || EVP_DigestInit_ex(c->state->context, md, nullptr) != 1) {
    c->state.reset();
    return 0;
  }
  return 1;
}

int update(CCDigestContext* c, const void* data, CC_LONG length) {
  if (!c || !c->state || (!data && length > 0)) return 0;
  if (length == 0) return 1;
  return EVP_DigestUpdate(c->state->context, data, length);
}

int finish(unsigned char* md, CCDigestContext* c) {
  if (!c || !c->state || !md) return 0;
  const int ok = EVP_DigestFinal_ex(c->state->context, md, nullptr);
  // Released even when the final step fails, so one state is never finished twice.
  c->state.reset();
  return ok;
}

}  // namespace

unsigned char* CC_SHA1(const void* d, CC_LONG n, unsigned char* md) { return oneShot(EVP_sha1(), d, n, md); }
unsigned char* CC_SHA224(const void* d, CC_LONG n, unsigned char* md) { return oneShot(EVP_sha224(), d, n, md); }
unsigned char* CC_SHA256(const void* d, CC_LONG n, unsigned char* md) { return oneShot(EVP_sha256(), d, n, md); }
unsigned char* CC_SHA384(const void* d, CC_LONG n, unsigned char* md) { return oneShot(EVP_sha384(), d, n, md); }
unsigned char* CC_SHA512(const void* d, CC_LONG n, unsigned char* md) { return oneShot(EVP_sha512(), d, n, md); }

int CC_SHA1_Init(CC_SHA1_CTX* c) { return init(c, EVP_sha1()); }
int CC_SHA1_Update(CC_SHA1_CTX* c, const void* d, CC_LONG n) { return update(c, d, n); }
int CC_SHA1_Final(unsigned char* md, CC_SHA1_CTX* c) { return finish(md, c); }
// SHA-224 shares SHA-256's context type, so the EVP_MD given at Init, not the Update or Final
// called, decides the algorithm.
int CC_SHA224_Init(CC_SHA224_CTX* c) { return init(c, EVP_sha224()); }
int CC_SHA224_Update(CC_SHA224_CTX* c, const void* d, CC_LONG n) { return update(c, d, n); }
int CC_SHA224_Final(unsigned char* md, CC_SHA224_CTX* c) { return finish(md, c); }
int CC_SHA256_Init(CC_SHA256_CTX* c) { return init(c, EVP_sha256()); }
int CC_SHA256_Update(CC_SHA256_CTX* c, const void* d, CC_LONG n) { return update(c, d, n); }
int CC_SHA256_Final(unsigned char* md, CC_SHA256_CTX* c) { return finish(md, c); }
int CC_SHA384_Init(CC_SHA384_CTX* c) { return init(c, EVP_sha384()); }
int CC_SHA384_Update(CC_SHA384_CTX* c, const void* d, CC_LONG n) { return update(c, d, n); }
int CC_SHA384_Final(unsigned char* md, CC_SHA384_CTX* c) { return finish(md, c); }
int CC_SHA512_Init(CC_SHA512_CTX* c) { return init(c, EVP_sha512()); }
int CC_SHA512_Update(CC_SHA512_CTX* c, const void* d, CC_LONG n) { return update(c, d, n); }
int CC_SHA512_Final(unsigned char* md, CC_SHA512_CTX* c) { return finish(md, c); }
