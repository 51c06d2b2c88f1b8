#pragma once

#include "KORVANE_PELLIX/asn1/X509Certificate.h"

#include <string>
#include <vector>

/// One PKI SIM of the certificate store: its ICCID, its stored certificate texts as they are,
/// and those of them that read as certificates, in the same order.
struct VexaPKISimInfo {
  std::string iccid;
  std::vector<std::string> certs;
  /// A text that is no strict Base64 of a certificate's DER or PEM is missing here only.
  std::vector<X509Certificate> x509Object;
};
