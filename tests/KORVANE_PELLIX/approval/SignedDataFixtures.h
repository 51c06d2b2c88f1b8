#pragma once

// Signed data made with OpenSSL in its forms, and OpenSSL's own reading of its signers. Apart
// from the tests: OpenSSL's headers cannot share a file with our PKCS7.

#include "platform/foundation/Data.h"

#include <string>
#include <vector>

namespace signed_data {

struct Form {
  bool certificates = true;  // the [0] set
  bool crls = false;         // the [1] set
  bool signedAttributes = true;
  int signers = 1;  // 0: certificates only; the second signer is an EC key with SHA-384
};

/// DER PKCS#7 signed data over a short text in `form`.
Data make(const Form& form);

/// One signer as OpenSSL reads it.
struct Signer {
  std::string digestOID, digestName;  // OpenSSL's dotted text and long name
  std::string signatureOID, signatureName;
  Data signature;
  bool signedAttributes = false;
};
std::vector<Signer> signers(const Data& der);

}  // namespace signed_data
