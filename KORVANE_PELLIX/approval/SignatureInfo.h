#pragma once

#include "KORVANE_PELLIX/asn1/OID.h"
#include "platform/foundation/Data.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ASN1Object;
class PKCS7;

/// One signer of PKCS#7 signed data (its SignerInfo), split into its parts by position, with
/// its digest and signature algorithms named. A part the node lacks is null.
class SignatureInfo {
 public:
  /// Children 0 to 2 are the version, the signer's identifier and the digest algorithm; a
  /// context-specific child 3 holds the signed attributes, and the signature algorithm and the
  /// signature follow it (children 4 and 5), otherwise they are children 3 and 4.
  explicit SignatureInfo(const std::shared_ptr<ASN1Object>& asn1);
  virtual ~SignatureInfo() = default;

  std::shared_ptr<ASN1Object> version;
  std::shared_ptr<ASN1Object> signerIdentifier;
  std::shared_ptr<ASN1Object> digestAlgorithmIdentifier;
  std::shared_ptr<ASN1Object> signedAttributes;
  std::shared_ptr<ASN1Object> signatureAlgorithm;
  std::shared_ptr<ASN1Object> signature;

  /// The signature's content octets; nothing without a signature.
  virtual std::optional<Data> signatureValueData() const;
  /// The known name of the digest algorithm; nothing for an identifier the table does not know.
  virtual std::optional<std::string> digestAlgorithmText() const;
  virtual std::optional<OID> digestAlgorithmCase() const;
  virtual std::optional<std::string> signatureAlgorithmText() const;
  virtual std::optional<OID> signatureAlgorithmCase() const;
};

/// The signers of the signed data, in order; an empty list when its signer set is empty.
/// The signer set is the first child after the content info that is not context-specific (the
/// optional [0] certificates and [1] CRLs come before it); nothing when there is none.
std::optional<std::vector<SignatureInfo>> signerInfos(const PKCS7& pkcs7);
