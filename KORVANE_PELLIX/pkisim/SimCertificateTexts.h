#pragma once

#include "KORVANE_PELLIX/asn1/X509Certificate.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/JSONFwd.h"

#include <optional>
#include <string>
#include <vector>

// How the SIM screens read the certificate texts the service sends and the store keeps.

/// The certificate `bytes` hold: PEM text through its DER, anything else as DER. Nothing, with
/// `reason` saying why, when they hold none. Never throws.
std::optional<X509Certificate> readCertificate(const Data& bytes, std::string& reason);

/// The first common name ("2.5.4.3") of the certificate's subject in subject order, when it is
/// text; "" otherwise.
std::string subjectCommonName(const X509Certificate& certificate);

/// The certificate texts of a "pkiSimInfo" object: the "cert" text of each object member of its
/// "certs" object, in member order; other members give nothing.
std::vector<std::string> certificateTexts(const JSON& pkiSimInfo);
