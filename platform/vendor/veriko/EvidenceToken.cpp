/*
 * Issues and checks compact JWTs signed with ES256 through OpenSSL. sign joins the Base64url
 * header and claims with a dot, signs that text and appends the signature; verifyEvidenceToken
 * splits the token again and checks the signature over the same characters before it parses the
 * claims. OpenSSL works with DER signatures while a JWT carries r and s as 64 plain bytes, so
 * derToJose and joseToDer convert at each end. The header's kid is not consulted when verifying;
 * the caller supplies the key.
 */
#include "platform/vendor/veriko/EvidenceToken.h"

#include "platform/foundation/Data.h"
#include "platform/foundation/JSON.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

#include <vector>

namespace {

std::string base64url(const Data& data) {
  std::string text = base64EncodedString(data);
  for (auto& c : text) {
    if (c == '+')
      c = '-';
    else if (c == '/')
      c = '_';
  }
  while (!text.empty() && text.back() == '=') text.pop_back();
  return text;
}

// Refuses "+", "/" and "=", so a part in the standard alphabet or with padding fails, then
// restores the padding for the decoder: 11 characters get one "=".
std::optional<Data> fromBase64url(std::string text) {
  for (auto& c : text) {
    if (c == '-')
      c = '+';
    else if (c == '_')
      c = '/';
    else if (c == '+' || c == '/' || c == '=')
      return std::nullopt;
  }
  while (text.size() % 4) text += '=';
  return dataFromBase64(text, Base64DecodingOptions::none);
}

Data bytes(const std::string& text) { return Data(text.begin(), text.end()); }

// DER ECDSA signature to the JOSE form (r and s, 32 bytes each) and back.
std::optional<Data> derToJose(const unsigned char* der, size_t length) {
  const unsigned char* p = der;
  ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &p, long(length));
  if (!sig) return std::nullopt;
  Data out(64, 0);
  const BIGNUM *r = nullptr, *s = nullptr;
  ECDSA_SIG_get0(sig, &r, &s);
  // BN_bn2binpad fills up with leading zeros, so a 31-byte r still takes 32 bytes and s starts at
  // offset 32; a number that needs more makes it fail.
  bool ok = BN_bn2binpad(r, out.data(), 32) == 32 && BN_bn2binpad(s, out.data() + 32, 32) == 32;
  ECDSA_SIG_free(sig);
  if (!ok) return std::nullopt;
  return out;
}

std::optional<Data> joseToDer(const Data& jose) {
  if (jose.size() != 64) return std::nullopt;
  ECDSA_SIG* sig = ECDSA_SIG_new();
  BIGNUM* r = BN_bin2bn(jose.data(), 32, nullptr);
  BIGNUM* s = BN_bin2bn(jose.data() + 32, 32, nullptr);
  // ECDSA_SIG_set0 takes over r and s only on success. Until then they are freed one by one; after
  // it, freeing sig frees them too.
  if (!sig || !r || !s || ECDSA_SIG_set0(sig, r, s) != 1) {
    BN_free(r);
    BN_free(s);
    ECDSA_SIG_free(sig);
    return std::nullopt;
  }
  // The first call only measures. The second writes and moves p past the end, which is why it gets
  // a pointer of its own.
  int length = i2d_ECDSA_SIG(sig, nullptr);
  Data der(size_t(std::max(length, 0)));
  unsigned char* p = der.data();
  i2d_ECDSA_SIG(sig, &p);
  ECDSA_SIG_free(sig);
  return der;
}

}  // namespace

struct EvidenceSigner::Key {
  EVP_PKEY* pkey = nullptr;
  ~Key() { EVP_PKEY_free(pkey); }
};

std::shared_ptr<EvidenceSigner> EvidenceSigner::make() {
  auto signer = std::shared_ptr<EvidenceSigner>(new EvidenceSigner());
  signer->key_ = std::make_unique<Key>();
  // If generation fails, pkey stays null, and sign and publicKeyPEM return an empty string.
  signer->key_->pkey = EVP_EC_gen("P-256");
  unsigned char id[8];
  RAND_bytes(id, sizeof id);
  signer->keyID_ = base64url(Data(id, id + sizeof id));
  return signer;
}

std::shared_ptr<EvidenceSigner> EvidenceSigner::fromPrivateKeyPEM(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), int(pem.size()));
  EVP_PKEY* pkey = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(bio);
  if (!pkey || !EVP_PKEY_is_a(pkey, "EC")) {
    EVP_PKEY_free(pkey);
    return nullptr;
  }
  auto signer = std::shared_ptr<EvidenceSigner>(new EvidenceSigner());
  signer->key_ = std::make_unique<Key>();
  signer->key_->pkey = pkey;
  // The key id is drawn at random and not derived from the key, so loading the same PEM again
  // gives another kid.
  unsigned char id[8];
  RAND_bytes(id, sizeof id);
  signer->keyID_ = base64url(Data(id, id + sizeof id));
  return signer;
}

// Defined here because unique_ptr needs the complete Key to delete it.
EvidenceSigner::~EvidenceSigner() = default;

std::string EvidenceSigner::sign(const JSON& claims) const {
  JSON header = JSON::object();
  header["alg"] = "ES256";
  header["typ"] = "JWT";
  header["kid"] = keyID_;
  std::string input = base64url(bytes(header.dump())) + "." + base64url(bytes(claims.dump()));
  if (!key_ || !key_->pkey) return "";
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  size_t length = 0;
  std::vector<unsigned char> der;
  bool ok =
      ctx && EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key_->pkey) == 1 &&
      EVP_DigestSign(ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1;
  if (ok) {
    der.resize(length);
    ok = EVP_DigestSign(ctx, der.data(), &length, reinterpret_cast<const unsigned char*>(input.data()), input.size()) ==
         1;
  }
  EVP_MD_CTX_free(ctx);
  if (!ok) return "";
  // length now holds the bytes actually written: a DER signature varies in size, and the first
  // call reported only the maximum.
  auto jose = derToJose(der.data(), length);
  if (!jose) return "";
  return input + "." + base64url(*jose);
}

std::string EvidenceSigner::publicKeyPEM() const {
  if (!key_ || !key_->pkey) return "";
  BIO* bio = BIO_new(BIO_s_mem());
  std::string pem;
  if (bio && PEM_write_bio_PUBKEY(bio, key_->pkey) == 1) {
    char* data = nullptr;
    long length = BIO_get_mem_data(bio, &data);
    pem.assign(data, size_t(length));
  }
  BIO_free(bio);
  return pem;
}

std::optional<JSON> verifyEvidenceToken(const std::string& token, const std::string& publicKeyPEM) {
  auto first = token.find('.');
  auto second = first == std::string::npos ? first : token.find('.', first + 1);
  // Exactly two dots are required: "a.b.c" has them at 1 and 3.
  if (second == std::string::npos || token.find('.', second + 1) != std::string::npos) return std::nullopt;
  auto headerBytes = fromBase64url(token.substr(0, first));
  auto payloadBytes = fromBase64url(token.substr(first + 1, second - first - 1));
  auto signature = fromBase64url(token.substr(second + 1));
  if (!headerBytes || !payloadBytes || !signature) return std::nullopt;
  auto header = JSON::parse(headerBytes->begin(), headerBytes->end(), nullptr, /*allow_exceptions=*/false);
  // Read by type: a header of the wrong types refuses the token, it does not throw.
  auto alg = header.is_object() ? header.find("alg") : header.end();
  if (!header.is_object() || alg == header.end() || *alg != "ES256") return std::nullopt;
  auto der = joseToDer(*signature);
  if (!der) return std::nullopt;

  BIO* bio = BIO_new_mem_buf(publicKeyPEM.data(), int(publicKeyPEM.size()));
  EVP_PKEY* pkey = bio ? PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(bio);
  if (!pkey) return std::nullopt;
  std::string input = token.substr(0, second);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // EVP_DigestVerify gives 1 for a match, 0 for a mismatch and possibly a negative number for an
  // error, so only 1 counts.
  bool ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, pkey) == 1 &&
            EVP_DigestVerify(ctx, der->data(), der->size(), reinterpret_cast<const unsigned char*>(input.data()),
                             input.size()) == 1;
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(pkey);
  if (!ok) return std::nullopt;
  // Broken JSON yields a discarded value, which is not an object and so is refused below.
  auto claims = JSON::parse(payloadBytes->begin(), payloadBytes->end(), nullptr, false);
  if (!claims.is_object()) return std::nullopt;
  return claims;
}
