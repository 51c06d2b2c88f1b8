/*
 * Reads a challenge's four texts through one template, so both JSON types follow the same rules
 * and an absent field stays distinct from an empty one.
 */
#include "KORVANE_PELLIX/credentials/service/VexaAuthData.h"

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
