#pragma once

#include "platform/foundation/Data.h"

#include <memory>
#include <optional>
#include <string>

/// An X.509 certificate, kept as the DER it was made from. Immutable, safe to share across threads.
class SecCertificate {
 public:
  explicit SecCertificate(Data der) : der_(std::move(der)) {}
  const Data& der() const { return der_; }

 private:
  Data der_;
};

using SecCertificateRef = std::shared_ptr<SecCertificate>;

/// Null when `der` is not exactly one DER certificate (truncated, trailing bytes, PEM text).
SecCertificateRef SecCertificateCreateWithData(const Data& der);
/// The DER bytes; empty for a null certificate.
Data SecCertificateCopyData(const SecCertificateRef& certificate);
/// The subject's common name, else its first attribute's value; nothing for a null certificate.
std::optional<std::string> SecCertificateCopySubjectSummary(const SecCertificateRef& certificate);
