#include "KORVANE_PELLIX/crypto/VexaECDSAHelper.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/crypto/VexaRSAHelper.h"
#include "platform/foundation/Environment.h"
#include "platform/security/SecKeyInternal.h"  // the enclave key's OpenSSL key, for the baseline

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

namespace {

std::shared_ptr<Environment> makeDevice() {
  Environment::Options options;
  options.device.identifierForVendor = "6F1D2C3B-4A59-4E1F-9C8D-7B6A5F4E3D2C";
  return Environment::make(options);
}

VexaAuthData challenge(std::optional<std::string> params) {
  VexaAuthData data;
  data.hashAlgorithmOID = "2.16.840.1.101.3.4.2.1";
  data.signAlgoParams = std::move(params);
  data.challenge = base64EncodedString(Data(32, 0x5a));
  return data;
}

// Approving a request: the RSA device key, held in memory, signs the challenge.
void BM_RSASignatureInMemory(benchmark::State& state) {
  auto environment = makeDevice();
  auto helper = VexaRSAHelper::shared();
  (void)helper->generateKeyPair();
  const VexaAuthData data = challenge(state.range(0) ? std::optional<std::string>("") : std::nullopt);
  for (auto _ : state) benchmark::DoNotOptimize(helper->calculateSignature(data));
}
BENCHMARK(BM_RSASignatureInMemory)->Arg(0)->Arg(1)->ArgName("pss");

// After a restart the key comes out of the key store first (ECIES over the enclave key).
void BM_RSASignatureFromStore(benchmark::State& state) {
  auto environment = makeDevice();
  VexaKeystore::shared()->username = "alice";
  (void)VexaRSAHelper::shared()->generateKeyPair();
  VexaRSAHelper::shared()->saveKakPrivateKey();
  environment->restartProcess();
  VexaKeystore::shared()->username = "alice";
  auto helper = VexaRSAHelper::shared();
  const VexaAuthData data = challenge(std::nullopt);
  for (auto _ : state) benchmark::DoNotOptimize(helper->calculateSignature(data));
}
BENCHMARK(BM_RSASignatureFromStore);

// Approving with the EC key: the whole path (challenge decoding, the key from the keychain, the
// signature), beside the bare OpenSSL signature with the same key. Goal: within 1.3 times.
void BM_ECDSASignWithEnclaveKey(benchmark::State& state) {
  auto environment = makeDevice();
  auto helper = VexaECDSAHelper::shared();
  helper->prepareDeviceKey();
  environment->restartProcess();  // the key comes out of the keychain, as in a later run
  helper = VexaECDSAHelper::shared();
  const VexaAuthData data = challenge(std::nullopt);
  for (auto _ : state) benchmark::DoNotOptimize(helper->sign(data));
}
BENCHMARK(BM_ECDSASignWithEnclaveKey);

void BM_ECDSASignRawOpenSSLSameKey(benchmark::State& state) {
  auto environment = makeDevice();
  const SecKeyRef key = VexaECDSAHelper::shared()->prepareDeviceKey();
  EVP_PKEY* pkey = key->impl().pkey.get();
  const Data digest(32, 0x5a);
  Data signature(static_cast<size_t>(EVP_PKEY_get_size(pkey)));
  for (auto _ : state) {
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_pkey(nullptr, pkey, nullptr);
    size_t length = signature.size();
    if (!context || EVP_PKEY_sign_init(context) != 1 ||
        EVP_PKEY_sign(context, signature.data(), &length, digest.data(), digest.size()) != 1)
      state.SkipWithError("OpenSSL could not sign");
    EVP_PKEY_CTX_free(context);
    benchmark::DoNotOptimize(signature);
  }
}
BENCHMARK(BM_ECDSASignRawOpenSSLSameKey);

void BM_KeystoreLoad(benchmark::State& state) {
  auto environment = makeDevice();
  auto keystore = VexaKeystore::shared();
  keystore->store("a-refresh-token-of-moderate-length-0123456789", "refreshToken");
  for (auto _ : state) benchmark::DoNotOptimize(keystore->load("refreshToken"));
}
BENCHMARK(BM_KeystoreLoad);

// Change of device: the recovery code unwraps the key (PBKDF2 dominates by design).
void BM_RecoverKakUnwrap(benchmark::State& state) {
  auto environment = makeDevice();
  auto helper = VexaRSAHelper::shared();
  (void)helper->generateKeyPair();
  const std::string wrap = helper->calculateKakForFirstActivate(challenge(std::nullopt), "123-456", "alice", "uuid-1")
                               .kakPrivateEncrypted.value();
  for (auto _ : state) benchmark::DoNotOptimize(helper->recoverKakForActivate(wrap, "123-456", "alice", "uuid-1"));
}
BENCHMARK(BM_RecoverKakUnwrap)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
