/*
 * Fills a challenge from either JSON type through one template, and has it signed by the EC or the
 * RSA helper, whichever the key store's in-memory flag selects at the time of the call.
 */
#include "KORVANE_PELLIX/crypto/VexaAuthData.h"

#include "KORVANE_PELLIX/crypto/VexaECDSAHelper.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/crypto/VexaRSAHelper.h"
#include "platform/foundation/Data.h"

namespace {

template <class Object>
void fill(VexaAuthData& data, const Object& dict) {
  data.hashAlgorithmOID = stringField(dict, "hashAlgorithmOID");
  data.signAlgo = stringField(dict, "signAlgo");
  data.signAlgoParams = stringField(dict, "signAlgoParams");
  data.challenge = stringField(dict, "challenge");
}

}  // namespace

VexaAuthData::VexaAuthData(const JSON& dict) { fill(*this, dict); }
VexaAuthData::VexaAuthData(const nlohmann::json& dict) { fill(*this, dict); }

std::optional<std::string> signWithDeviceKey(const VexaAuthData& authData) {
  if (!VexaKeystore::shared()->isSendEcKeyToServer) return VexaRSAHelper::shared()->calculateSignature(authData);
  auto signed_ = VexaECDSAHelper::shared()->sign(authData);
  if (!signed_.signature) return std::nullopt;
  // The EC helper returns raw DER, while the RSA helper has already encoded its result.
  return base64EncodedString(*signed_.signature);
}
