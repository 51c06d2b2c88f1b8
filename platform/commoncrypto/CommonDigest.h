#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

using CC_LONG = uint32_t;

inline constexpr size_t CC_SHA1_DIGEST_LENGTH = 20;
inline constexpr size_t CC_SHA224_DIGEST_LENGTH = 28;
inline constexpr size_t CC_SHA256_DIGEST_LENGTH = 32;
inline constexpr size_t CC_SHA384_DIGEST_LENGTH = 48;
inline constexpr size_t CC_SHA512_DIGEST_LENGTH = 64;

// One-shot digests: write the digest to `md` (which must hold the digest length) and return it.
unsigned char* CC_SHA1(const void* data, CC_LONG length, unsigned char* md);
unsigned char* CC_SHA224(const void* data, CC_LONG length, unsigned char* md);
unsigned char* CC_SHA256(const void* data, CC_LONG length, unsigned char* md);
unsigned char* CC_SHA384(const void* data, CC_LONG length, unsigned char* md);
unsigned char* CC_SHA512(const void* data, CC_LONG length, unsigned char* md);

struct CCDigestState;

/// Incremental digest state. Init, any number of Updates, one Final; Final releases the state,
/// and a context dropped without Final releases it too. Each function returns 1, or 0 when
/// called out of order.
struct CCDigestContext {
  CCDigestContext();
  ~CCDigestContext();
  CCDigestContext(const CCDigestContext&) = delete;
  CCDigestContext& operator=(const CCDigestContext&) = delete;
  std::unique_ptr<CCDigestState> state;
};
struct CC_SHA1_CTX : CCDigestContext {};
struct CC_SHA256_CTX : CCDigestContext {};
struct CC_SHA512_CTX : CCDigestContext {};
using CC_SHA224_CTX = CC_SHA256_CTX;
using CC_SHA384_CTX = CC_SHA512_CTX;

int CC_SHA1_Init(CC_SHA1_CTX* c);
int CC_SHA1_Update(CC_SHA1_CTX* c, const void* data, CC_LONG length);
int CC_SHA1_Final(unsigned char* md, CC_SHA1_CTX* c);
int CC_SHA224_Init(CC_SHA224_CTX* c);
int CC_SHA224_Update(CC_SHA224_CTX* c, const void* data, CC_LONG length);
int CC_SHA224_Final(unsigned char* md, CC_SHA224_CTX* c);
int CC_SHA256_Init(CC_SHA256_CTX* c);
int CC_SHA256_Update(CC_SHA256_CTX* c, const void* data, CC_LONG length);
int CC_SHA256_Final(unsigned char* md, CC_SHA256_CTX* c);
int CC_SHA384_Init(CC_SHA384_CTX* c);
int CC_SHA384_Update(CC_SHA384_CTX* c, const void* data, CC_LONG length);
int CC_SHA384_Final(unsigned char* md, CC_SHA384_CTX* c);
int CC_SHA512_Init(CC_SHA512_CTX* c);
int CC_SHA512_Update(CC_SHA512_CTX* c, const void* data, CC_LONG length);
int CC_SHA512_Final(unsigned char* md, CC_SHA512_CTX* c);
