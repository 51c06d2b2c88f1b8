#pragma once

#include "KORVANE_PELLIX/asn1/ASN1Object.h"
#include "KORVANE_PELLIX/asn1/OptionalList.h"
#include "platform/foundation/Data.h"

#include <memory>
#include <optional>
#include <string>

/// A read-only view of a SubjectPublicKeyInfo node, sharing it with the certificate's tree.
class X509PublicKey {
 public:
  explicit X509PublicKey(std::shared_ptr<ASN1Object> pkBlock) : pkBlock_(std::move(pkBlock)) {}

  const std::shared_ptr<ASN1Object>& pkBlock() const { return pkBlock_; }

  std::optional<std::string> algorithmOID() const;
  std::optional<std::string> algorithmName() const;
  /// The parameter when it is text: the named curve of an EC key; nothing for RSA.
  std::optional<std::string> algorithmParameters() const;
  /// The SubjectPublicKeyInfo re-encoded as DER.
  OptionalList<Data> derEncodedKey() const;
  /// The EC point as it stands, or the RSA modulus without its sign byte; nothing for any
  /// other algorithm.
  OptionalList<Data> keyData() const;

 private:
  std::shared_ptr<ASN1Object> pkBlock_;
};
