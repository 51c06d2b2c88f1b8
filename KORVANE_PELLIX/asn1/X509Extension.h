#pragma once

#include "KORVANE_PELLIX/asn1/ASN1Object.h"
#include "KORVANE_PELLIX/asn1/OptionalList.h"
#include "KORVANE_PELLIX/asn1/X509Certificate.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

/// One Extension node (extnID, optional critical, extnValue). Readers walk the node on each
/// call and give an absent result for any shape they do not expect.
class X509Extension {
 public:
  explicit X509Extension(std::shared_ptr<ASN1Object> block) : block_(std::move(block)) {}
  virtual ~X509Extension() = default;

  const std::shared_ptr<ASN1Object>& block() const { return block_; }

  virtual std::optional<std::string> oid() const;
  /// The OID table's name; nothing for an OID outside it.
  virtual std::optional<std::string> name() const;
  /// Read only from a three-child Extension; false otherwise.
  virtual bool isCritical() const;
  /// The leftmost leaf below extnValue.
  virtual std::optional<ASN1Value> value() const;
  /// The text values of the children of extnValue's last child.
  virtual std::vector<std::string> valueStrings() const;
  /// The general names in extnValue's last child, skipping those without text.
  std::vector<std::string> alternativeNames() const;

 protected:
  /// extnValue, the last child.
  std::shared_ptr<ASN1Object> extensionValue() const;
  /// The extension's own structure: extnValue's first child.
  std::shared_ptr<ASN1Object> structure() const;
  bool hasChildren() const { return block_ && block_->subCount() > 0; }

  std::shared_ptr<ASN1Object> block_;
};

class X509Certificate::BasicConstraintExtension : public X509Extension {
 public:
  using X509Extension::X509Extension;
  bool isCertificateAuthority() const;
  std::optional<uint64_t> pathLengthConstraint() const;
};

class X509Certificate::SubjectKeyIdentifierExtension : public X509Extension {
 public:
  using X509Extension::X509Extension;
  /// The key identifier bytes; extnValue's whole content when its inner length runs past it.
  std::optional<ASN1Value> value() const override;
};

class X509Certificate::AuthorityInfoAccessExtension : public X509Extension {
 public:
  using X509Extension::X509Extension;
  OptionalList<std::vector<AuthorityInfoAccess>> accessDescriptions() const;
};

class X509Certificate::AuthorityKeyIdentifierExtension : public X509Extension {
 public:
  using X509Extension::X509Extension;
  OptionalList<Data> keyIdentifier() const;
  OptionalList<std::vector<std::string>> issuerNames() const;
  OptionalList<Data> serialNumber() const;
};

class X509Certificate::CertificatePoliciesExtension : public X509Extension {
 public:
  using X509Extension::X509Extension;
  OptionalList<std::vector<CertificatePolicy>> policies() const;
};

class X509Certificate::CRLDistributionPointsExtension : public X509Extension {
 public:
  using X509Extension::X509Extension;
  /// The first text of each distribution point, normally its URI.
  OptionalList<std::vector<std::string>> distributionPoints() const;
};
