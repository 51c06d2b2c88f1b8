/*
 * Carries keys from the platform's form into OpenSSL and out to files, so that tests can compare
 * the two. openSSLKey decodes a key's external bytes, writePEM puts the result on disk, and run
 * reports how a command line program fared with such files. The file helpers move raw bytes
 * unchanged.
 */
#include "tests/platform/security/OpenSSLKeys.h"

#include <openssl/core_names.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

PKey openSSLKey(const SecKeyRef& key) {
  const SecKeyAttributes attributes = SecKeyCopyAttributes(key);
  const Data bytes = SecKeyCopyExternalRepresentation(key, nullptr).value();
  // The d2i decoders advance the pointer they are given, so they get this copy.
  const unsigned char* cursor = bytes.data();
  const bool isPrivate = attributes.keyClass == SecKeyClass::privateKey;
  if (attributes.keyType == SecKeyType::rsa) {
    return PKey(isPrivate ? d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &cursor, static_cast<long>(bytes.size()))
                          : d2i_PublicKey(EVP_PKEY_RSA, nullptr, &cursor, static_cast<long>(bytes.size())));
  }
  // EC: 04 || X || Y [|| K] on P-256.
  OSSL_PARAM_BLD* builder = OSSL_PARAM_BLD_new();
  OSSL_PARAM_BLD_push_utf8_string(builder, OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0);
  // 65 bytes are the 04 prefix plus 32 each for X and Y, so a private key's K starts at offset 65
  // and its bytes number 97.
  OSSL_PARAM_BLD_push_octet_string(builder, OSSL_PKEY_PARAM_PUB_KEY, bytes.data(), 65);
  BIGNUM* scalar = isPrivate ? BN_bin2bn(bytes.data() + 65, 32, nullptr) : nullptr;
  if (scalar) OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_PRIV_KEY, scalar);
  // The builder only refers to the pushed bytes and number until this call, so both must live
  // until here.
  OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(builder);
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
  EVP_PKEY* made = nullptr;
  EVP_PKEY_fromdata_init(context);
  EVP_PKEY_fromdata(context, &made, isPrivate ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params);
  EVP_PKEY_CTX_free(context);
  OSSL_PARAM_free(params);
  BN_free(scalar);
  OSSL_PARAM_BLD_free(builder);
  return PKey(made);
}

void writePEM(EVP_PKEY* key, bool privateKey, const std::filesystem::path& path) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) throw std::runtime_error("cannot write " + path.string());
  if (privateKey)
    PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
  else
    PEM_write_PUBKEY(file, key);
  std::fclose(file);
}

void writeFile(const std::filesystem::path& path, const Data& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Data readFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Data(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int run(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  // A shell that exits with 3 gives 3; one ended by a signal, or never started, gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
