/*
 * Issues a set of certificate authorities and one chain per profile up front, then picks a chain
 * as each handshake asks for its certificate. make() builds everything or returns null, and the
 * chains are only read afterwards. The profile and its countdown are the state that changes, under
 * profileMutex_. The certificate callback takes the current profile, notes it on the connection
 * for profileOf, and installs the leaf, its key and the extra certificates.
 */
#include "service/ServedChains.h"

#include "service/Config.h"
#include "service/TestCA.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <cstdint>

namespace standin {
namespace {

// The static registers the slot once per process, so the callback that stores the profile and
// profileOf that reads it use the same index.
int profileIndex() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

// The profiles that must have a leaf before make() succeeds. abortHandshake is left out because it
// presents none; a new profile with a chain belongs here, or a failed issue would go unnoticed
// until a handshake.
constexpr TLSProfile kProfiles[] = {TLSProfile::good,
                                    TLSProfile::otherCA,
                                    TLSProfile::unknownCA,
                                    TLSProfile::expired,
                                    TLSProfile::wrongHost,
                                    TLSProfile::withIntermediate,
                                    TLSProfile::rootAppended,
                                    TLSProfile::sameNameOtherKey,
                                    TLSProfile::selfSignedLeaf,
                                    TLSProfile::notYetValid,
                                    TLSProfile::clientAuthOnly,
                                    TLSProfile::nonCAIssuer,
                                    TLSProfile::sha1Signed,
                                    TLSProfile::weakRSAKey,
                                    TLSProfile::noExtendedKeyUsage,
                                    TLSProfile::overlongValidity};

}  // namespace

std::string_view profileName(TLSProfile profile) {
  switch (profile) {
    case TLSProfile::good: return "good";
    case TLSProfile::otherCA: return "otherCA";
    case TLSProfile::unknownCA: return "unknownCA";
    case TLSProfile::expired: return "expired";
    case TLSProfile::wrongHost: return "wrongHost";
    case TLSProfile::abortHandshake: return "abortHandshake";
    case TLSProfile::withIntermediate: return "withIntermediate";
    case TLSProfile::rootAppended: return "rootAppended";
    case TLSProfile::sameNameOtherKey: return "sameNameOtherKey";
    case TLSProfile::selfSignedLeaf: return "selfSignedLeaf";
    case TLSProfile::notYetValid: return "notYetValid";
    case TLSProfile::clientAuthOnly: return "clientAuthOnly";
    case TLSProfile::nonCAIssuer: return "nonCAIssuer";
    case TLSProfile::sha1Signed: return "sha1Signed";
    case TLSProfile::weakRSAKey: return "weakRSAKey";
    case TLSProfile::noExtendedKeyUsage: return "noExtendedKeyUsage";
    case TLSProfile::overlongValidity: return "overlongValidity";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast.
  return "?";
}

// Defined here because the header only declares TestCA and CertifiedKey, and unique_ptr needs the
// complete types to destroy them.
ServedChains::ServedChains() = default;
ServedChains::~ServedChains() = default;

std::unique_ptr<ServedChains> ServedChains::make(const Config& config, double clockNow) {
  std::unique_ptr<ServedChains> chains(new ServedChains());
  double realNow = systemNow();
  // A day of margin on each side of both clocks: with clocks at 1,000,000 and 2,000,000 the window
  // runs from 913,600 to 2,086,400.
  int64_t earliest = static_cast<int64_t>(std::min(clockNow, realNow)) - 86400;
  int64_t latest = static_cast<int64_t>(std::max(clockNow, realNow)) + 86400;
  int64_t year = 365 * 86400;
  // Setting either PEM selects the configured root; a fresh one is made only when both are empty.
  chains->root_ = config.rootCertificatePEM.empty() && config.rootKeyPEM.empty()
                      ? TestCA::make("KORVANE_PELLIX test root", earliest - year, latest + 10 * year)
                      : TestCA::fromPEM(config.rootCertificatePEM, config.rootKeyPEM);
  chains->otherRoot_ = TestCA::make("KORVANE_PELLIX other root", earliest - year, latest + 10 * year);
  chains->unknownRoot_ = TestCA::make("KORVANE_PELLIX unknown root", earliest - year, latest + 10 * year);
  TestCA* root = chains->root_.get();
  TestCA* unknownRoot = chains->unknownRoot_.get();
  // The roots sign everything below, so they are checked before the first issue().
  if (!root || !chains->otherRoot_ || !unknownRoot) return nullptr;
  LeafRequest leaf;
  for (auto& name : config.extraHostNames) leaf.dnsNames.push_back(name);
  leaf.notBefore = earliest;
  leaf.notAfter = latest + year;
  auto& served = chains->served_;
  served[TLSProfile::good].leaf = root->issue(leaf);
  served[TLSProfile::otherCA].leaf = chains->otherRoot_->issue(leaf);
  served[TLSProfile::unknownCA].leaf = unknownRoot->issue(leaf);
  LeafRequest expired = leaf;
  // Counted from earliest, so the leaf ended at least 30 days before either clock's time.
  expired.notBefore = earliest - 60 * 86400;
  expired.notAfter = earliest - 30 * 86400;
  served[TLSProfile::expired].leaf = root->issue(expired);
  LeafRequest wrongHost = leaf;
  wrongHost.commonName = "wrong-host.invalid";
  wrongHost.dnsNames = {"wrong-host.invalid"};
  wrongHost.ipAddresses = {"192.0.2.1"};
  served[TLSProfile::wrongHost].leaf = root->issue(wrongHost);

  chains->intermediate_ = root->issueAuthority("KORVANE_PELLIX test intermediate", earliest - year, latest + 5 * year);
  TestCA* intermediate = chains->intermediate_.get();
  auto sameName = root->impostor(earliest - year, latest + 10 * year);
  LeafRequest issuerLeaf = leaf;
  issuerLeaf.commonName = "KORVANE_PELLIX leaf that is no CA";
  // An ordinary leaf of the root is adopted as an issuer, which gives a chain whose middle
  // certificate is no CA.
  auto nonCA = TestCA::adopt(root->issue(issuerLeaf));
  if (!intermediate || !sameName || !nonCA) return nullptr;
  // The rest of a chain holds plain pointers: the TestCA objects own those certificates and must
  // live as long as served_.
  served[TLSProfile::withIntermediate] = {intermediate->issue(leaf), {intermediate->root().certificate()}};
  served[TLSProfile::rootAppended] = {unknownRoot->issue(leaf),
                                      {unknownRoot->root().certificate(), root->root().certificate()}};
  served[TLSProfile::sameNameOtherKey] = {sameName->issue(leaf), {sameName->root().certificate()}};
  served[TLSProfile::selfSignedLeaf].leaf = TestCA::selfSigned(leaf);
  LeafRequest notYetValid = leaf;
  // Starts a day after the later clock's time at creation; a run whose clock moves past that point
  // sees this leaf become valid.
  notYetValid.notBefore = latest;
  served[TLSProfile::notYetValid].leaf = root->issue(notYetValid);
  LeafRequest clientOnly = leaf;
  clientOnly.extendedKeyUsage = "clientAuth";
  served[TLSProfile::clientAuthOnly].leaf = root->issue(clientOnly);
  served[TLSProfile::nonCAIssuer] = {nonCA->issue(leaf), {nonCA->root().certificate()}};
  // What the phone refuses of a server, though OpenSSL's defaults pass it.
  LeafRequest sha1 = leaf;
  sha1.digest = "SHA1";
  served[TLSProfile::sha1Signed].leaf = root->issue(sha1);
  LeafRequest weakKey = leaf;
  weakKey.rsaBits = 1024;
  served[TLSProfile::weakRSAKey].leaf = root->issue(weakKey);
  LeafRequest anyUsage = leaf;
  // An empty usage asks for a leaf without the extension, unlike clientOnly, which names another
  // purpose.
  anyUsage.extendedKeyUsage.clear();
  served[TLSProfile::noExtendedKeyUsage].leaf = root->issue(anyUsage);
  LeafRequest overlong = leaf;
  // Counted from notBefore, so the lifetime is 900 days however far apart the two clocks are.
  overlong.notAfter = overlong.notBefore + 900 * 86400LL;
  served[TLSProfile::overlongValidity].leaf = root->issue(overlong);
  // Moving the unique_ptr leaves the TestCA where it is, so the certificate pointers already in
  // served_ stay valid. Without this both issuers would be destroyed on return.
  chains->issuers_.push_back(std::move(sameName));
  chains->issuers_.push_back(std::move(nonCA));
  for (auto profile : kProfiles)
    if (!served[profile].leaf) return nullptr;
  return chains;
}

void ServedChains::setProfile(TLSProfile profile, int handshakes) {
  std::lock_guard lock(profileMutex_);
  profile_ = profile;
  // A negative count is treated as 0, which keeps the profile until the next call.
  profileHandshakes_ = handshakes > 0 ? handshakes : 0;
}

TLSProfile ServedChains::takeProfile() {
  std::lock_guard lock(profileMutex_);
  TLSProfile current = profile_;
  // With a count of 2, the first call leaves 1, the second reaches 0 and restores good but still
  // returns the set profile, and the third returns good. A count of 0 skips the countdown.
  if (profileHandshakes_ > 0 && --profileHandshakes_ == 0) profile_ = TLSProfile::good;
  return current;
}

void ServedChains::serveOn(SSL_CTX& context) {
  // The callback keeps a plain pointer to this object, which must outlive the handshakes on the
  // context.
  SSL_CTX_set_cert_cb(
      &context,
      [](SSL* ssl, void* argument) -> int {
        auto* self = static_cast<ServedChains*>(argument);
        TLSProfile profile = self->takeProfile();
        // Stored before the abort below, so that profileOf also answers for a handshake that was
        // cut off.
        SSL_set_ex_data(ssl, profileIndex(), reinterpret_cast<void*>(static_cast<intptr_t>(profile)));
        if (profile == TLSProfile::abortHandshake) return 0;
        // The stand-in serves weak chains on purpose: the client is the one to refuse them.
        if (profile == TLSProfile::sha1Signed || profile == TLSProfile::weakRSAKey) SSL_set_security_level(ssl, 0);
        // at() never inserts, so concurrent handshakes can read the map without a lock.
        const auto& chain = self->served_.at(profile);
        if (SSL_use_certificate(ssl, chain.leaf->certificate()) != 1 || SSL_use_PrivateKey(ssl, chain.leaf->key()) != 1)
          return 0;
        // The add1 form takes its own reference, so the issuer keeps its certificate when the
        // connection is freed.
        for (X509* certificate : chain.rest)
          if (SSL_add1_chain_cert(ssl, certificate) != 1) return 0;
        return 1;
      },
      this);
}

TLSProfile ServedChains::profileOf(const SSL* connection) {
  // A connection whose callback has not run holds a null pointer, which reads as 0 and so as good,
  // the first enumerator.
  return static_cast<TLSProfile>(
      reinterpret_cast<intptr_t>(SSL_get_ex_data(const_cast<SSL*>(connection), profileIndex())));
}

// These getters dereference without a check because make() returns no object unless all these
// authorities exist.
Bytes ServedChains::rootCertificateDER() const { return root_->root().der(); }
Bytes ServedChains::otherCACertificateDER() const { return otherRoot_->root().der(); }
Bytes ServedChains::intermediateCertificateDER() const { return intermediate_->root().der(); }
std::string ServedChains::rootCertificatePEM() const { return root_->root().pem(); }

}  // namespace standin
