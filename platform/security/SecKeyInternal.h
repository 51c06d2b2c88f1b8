#pragma once

// The key's insides, shared by the key functions and the keychain's files; not for callers.

#include "platform/security/OpenSSLSupport.h"
#include "platform/security/SecKey.h"

struct SecKey::Impl {
  EVPKeyPtr pkey;
  SecKeyAttributes attributes;  // keyType, keyClass, size, tokenID, tag, label, applicationLabel
};

/// A key over `pkey`, its type, class, size and application label filled in from it.
SecKeyRef makeSecKey(EVPKeyPtr pkey, SecKeyClass keyClass, SecKeyAttributes attributes);

/// What the keychain keeps of a key: a private key's own DER (also for a secure-enclave key),
/// a public key's external representation.
std::optional<Data> secKeyPersistentBytes(const SecKey& key);
/// The key back from those bytes; `attributes` must carry its type and class.
SecKeyRef secKeyFromPersistentBytes(const Data& bytes, const SecKeyAttributes& attributes);

/// Whether a test has made key generation fail in the current environment (SecKeychainTesting.h).
bool SecKeyGenerationFailsForTests();
