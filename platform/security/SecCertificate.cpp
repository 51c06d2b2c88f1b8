/*
 * Checks DER bytes before wrapping them as a certificate object, and reads a display name back out
 * of them. Only the bytes are kept, so the summary parses them afresh on each call.
 */
#include "platform/security/SecCertificate.h"

#include "platform/security/OpenSSLSupport.h"

#include <openssl/x509.h>

SecCertificateRef SecCertificateCreateWithData(const Data& der) {
  if (der.empty()) return nullptr;
  const unsigned char* cursor = der.data();
  X509Ptr parsed(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
  if (!parsed || cursor != der.data() + der.size()) return nullptr;
  // The parsed form served only as a check and is freed on return.
  return std::make_shared<SecCertificate>(der);
}

Data SecCertificateCopyData(const SecCertificateRef& certificate) { return certificate ? certificate->der() : Data{}; }

std::optional<std::string> SecCertificateCopySubjectSummary(const SecCertificateRef& certificate) {
  if (!certificate) return std::nullopt;
  X509Ptr x509 = x509FromDer(certificate->der());
  if (!x509) return std::nullopt;
  X509_NAME* subject = X509_get_subject_name(x509.get());
  // Searching from -1 includes entry 0; a negative result means there is no common name.
  int index = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
  if (index < 0 && X509_NAME_entry_count(subject) > 0) index = 0;
  if (index < 0) return std::nullopt;
  ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index));
  unsigned char* utf8 = nullptr;
  // On success OpenSSL allocates the buffer, which is freed below once copied.
  int length = ASN1_STRING_to_UTF8(&utf8, value);
  if (length < 0) return std::nullopt;
  std::string text(reinterpret_cast<char*>(utf8), static_cast<size_t>(length));
  OPENSSL_free(utf8);
  return text;
}
