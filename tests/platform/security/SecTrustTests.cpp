/*
 * Checks how certificate chains are judged for a TLS connection. A TestAuthority issues a root, an
 * intermediate and leaves dated relative to now; the DER becomes a trust object, anchors are
 * pinned on it or placed in the device's system store, and the evaluation's result and error code
 * are compared with what is expected. Several tests change the anchors, the store or the clock and
 * evaluate the same trust object again, so a verdict must follow the state at the time of the call
 * and not be kept from an earlier one.
 */
#include "platform/security/SecTrust.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "tests/platform/security/TestCertificates.h"

#include <gtest/gtest.h>

namespace {

// Whole seconds from the platform's Date, with the fraction cut off.
long long nowUnix() { return static_cast<long long>(Date().timeIntervalSince1970()); }

// The chain goes leaf first, then intermediates; a host of nullopt asks for no name check. The
// policy is fixed to a server, and no anchors are set, so until a test pins some the system store
// decides. Bytes that do not parse give a null certificate, which the creation call refuses, so
// the EXPECT reports bad test data as well.
SecTrustRef trustFor(const std::vector<Data>& chain, std::optional<std::string> host) {
  std::vector<SecCertificateRef> certificates;
  for (const auto& der : chain) certificates.push_back(SecCertificateCreateWithData(der));
  SecTrustRef trust;
  EXPECT_EQ(SecTrustCreateWithCertificates(certificates, SecPolicyCreateSSL(true, std::move(host)), &trust),
            errSecSuccess);
  return trust;
}

// The order of the members matters, as they are built from top to bottom: the environment stands
// before the authorities read the time, and the service authority exists before its root is
// pinned.
class SecTrustTest : public ::testing::Test {
 protected:
  std::shared_ptr<Environment> environment = Environment::make();
  TestAuthority service{"Service CA", nowUnix()};
  TestAuthority stranger{"Stranger CA", nowUnix()};
  SecCertificateRef pinnedRoot = SecCertificateCreateWithData(service.rootDer());
};

TEST_F(SecTrustTest, CertificatesComeOnlyFromWholeDER) {
  const Data der = service.rootDer();
  auto certificate = SecCertificateCreateWithData(der);
  ASSERT_TRUE(certificate);
  EXPECT_EQ(SecCertificateCopyData(certificate), der);
  EXPECT_EQ(SecCertificateCopySubjectSummary(certificate), "Service CA Root");

  // Both length errors are covered: one byte short, and one zero byte after a complete
  // certificate. The second shows that the parser must use up the whole input, not merely find a
  // certificate at its start. PEM text is refused as well.
  Data truncated(der.begin(), der.end() - 1);
  Data trailing = der;
  trailing.push_back(0);
  for (const Data& bad : {Data{}, truncated, trailing, dataFromString("-----BEGIN CERTIFICATE-----")})
    EXPECT_FALSE(SecCertificateCreateWithData(bad));
}

TEST_F(SecTrustTest, PinnedAnchorDecidesAndNamesMustMatch) {
  TestAuthority::LeafOptions expired;
  // Times are offsets in seconds from now, so this leaf was valid from ten days ago until
  // yesterday.
  expired.notBefore = -10 * 86400;
  expired.notAfter = -86400;
  TestAuthority::LeafOptions clientOnly;
  clientOnly.extendedKeyUsage = "clientAuth";
  TestAuthority::LeafOptions wildcard;
  wildcard.subjectAltNames = {"DNS:*.example.test"};
  TestAuthority::LeafOptions commonNameOnly;
  commonNameOnly.subjectAltNames = {};
  // The issuer signs the chain and the anchor is what gets pinned; a row with two different
  // authorities is one where no path to the anchor exists. Both are references, so the authorities
  // have to outlive the table.
  struct Case {
    const char* what;
    const TestAuthority& issuer;
    TestAuthority::LeafOptions leaf;
    std::optional<std::string> host;
    const TestAuthority& anchor;
    OSStatus expected;
  };
  // A failing row has a single fault, so the expected code does not depend on the order in which
  // the checks run. The wildcard stands for exactly one label: it covers api.example.test but not
  // a.b.example.test.
  const Case cases[] = {
      {"chain to the pinned root", service, {}, "localhost", service, errSecSuccess},
      {"IP literal in the names", service, {}, "127.0.0.1", service, errSecSuccess},
      {"no host asked", service, {}, std::nullopt, service, errSecSuccess},
      {"wildcard, one label", service, wildcard, "api.example.test", service, errSecSuccess},
      {"wildcard, two labels", service, wildcard, "a.b.example.test", service, errSecHostNameMismatch},
      {"wrong host", service, {}, "evil.example", service, errSecHostNameMismatch},
      {"other IP", service, {}, "127.0.0.2", service, errSecHostNameMismatch},
      {"name in the common name only", service, commonNameOnly, "localhost", service, errSecHostNameMismatch},
      {"unknown CA", stranger, {}, "localhost", service, errSecNotTrusted},
      {"anchored at another CA", service, {}, "localhost", stranger, errSecNotTrusted},
      {"expired leaf", service, expired, "localhost", service, errSecCertificateExpired},
      {"client certificate", service, clientOnly, "localhost", service, errSecInvalidExtendedKeyUsage},
  };
  for (const Case& c : cases) {
    // The root is not handed over with the chain; the evaluation has to find it among the anchors.
    SecTrustRef trust = trustFor({c.issuer.leaf("localhost", c.leaf), c.issuer.intermediateDer()}, c.host);
    SecTrustSetAnchorCertificates(trust, {SecCertificateCreateWithData(c.anchor.rootDer())});
    std::optional<NSError> error;
    EXPECT_EQ(SecTrustEvaluateWithError(trust, &error), c.expected == errSecSuccess) << c.what;
    if (c.expected == errSecSuccess) {
      EXPECT_FALSE(error) << c.what;
      // Two certificates went in and three come out: the evaluated chain is leaf, intermediate and
      // the anchor it ended at, with the root last at index 2.
      EXPECT_EQ(SecTrustGetCertificateCount(trust), 3) << c.what;
      EXPECT_EQ(SecCertificateCopyData(SecTrustGetCertificateAtIndex(trust, 2)), service.rootDer()) << c.what;
    } else {
      ASSERT_TRUE(error) << c.what;
      EXPECT_EQ(error->domain, NSOSStatusErrorDomain) << c.what;
      EXPECT_EQ(error->code, c.expected) << c.what << ": " << error->localizedDescription;
    }
  }
}

// As on the phone, a chain ends at any anchor given, a root or not; the chain up to it is still
// checked. The system's store ends chains at its roots only.
TEST_F(SecTrustTest, AnyAnchorGivenEndsTheChainAndAMissingOneBreaksIt) {
  const auto intermediate = SecCertificateCreateWithData(service.intermediateDer());
  SecTrustRef partial = trustFor({service.leaf("localhost"), service.intermediateDer()}, "localhost");
  // With the intermediate as anchor the chain stops there, so it counts two certificates and no
  // root is looked for.
  SecTrustSetAnchorCertificates(partial, {intermediate});
  EXPECT_TRUE(SecTrustEvaluateWithError(partial, nullptr));
  EXPECT_EQ(SecTrustGetCertificateCount(partial), 2);
  EXPECT_EQ(SecCertificateCopyData(SecTrustGetCertificateAtIndex(partial, 1)), service.intermediateDer());

  const Data leaf = service.leaf("localhost");
  SecTrustRef pinnedLeaf = trustFor({leaf}, "localhost");
  // The shortest possible chain: the leaf is its own anchor, and no issuer is present at all.
  SecTrustSetAnchorCertificates(pinnedLeaf, {SecCertificateCreateWithData(leaf)});
  EXPECT_TRUE(SecTrustEvaluateWithError(pinnedLeaf, nullptr)) << "the leaf itself pinned";

  TestAuthority::LeafOptions past;
  past.notBefore = -2 * 86400;
  past.notAfter = -86400;
  SecTrustRef expired = trustFor({service.leaf("localhost", past), service.intermediateDer()}, "localhost");
  SecTrustSetAnchorCertificates(expired, {intermediate});
  std::optional<NSError> error;
  EXPECT_FALSE(SecTrustEvaluateWithError(expired, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, errSecCertificateExpired) << "dates are checked below a pinned intermediate";

  // The intermediate is still pinned on this trust object, but once the system store is let in
  // beside it, the evaluation that passed above has to fail.
  SecTrustSetAnchorCertificatesOnly(partial, false);
  environment->updateDevice([&](DeviceFacts& facts) { facts.systemTrustAnchors = {service.intermediateDer()}; });
  EXPECT_FALSE(SecTrustEvaluateWithError(partial, nullptr)) << "beside the system's store, roots only";
  SecTrustRef system = trustFor({service.leaf("localhost"), service.intermediateDer()}, "localhost");
  EXPECT_FALSE(SecTrustEvaluateWithError(system, nullptr)) << "an intermediate in the system's store ends nothing";

  // The intermediate is left out, so nothing links the leaf to the pinned root. The error still
  // holds the expiry from before, and its new code shows that the failed evaluation replaced it.
  SecTrustRef broken = trustFor({service.leaf("localhost")}, "localhost");
  SecTrustSetAnchorCertificates(broken, {pinnedRoot});
  EXPECT_FALSE(SecTrustEvaluateWithError(broken, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, errSecNotTrusted);
}

TEST_F(SecTrustTest, WithoutAnchorsTheSystemStoreOfTheDeviceDecides) {
  SecTrustRef trust = trustFor({service.leaf("localhost"), service.intermediateDer()}, "localhost");
  EXPECT_FALSE(SecTrustEvaluateWithError(trust, nullptr));

  // The root is added to the device after the trust object was made and has already failed once;
  // the next evaluation must see it.
  environment->updateDevice([&](DeviceFacts& facts) { facts.systemTrustAnchors.push_back(service.rootDer()); });
  EXPECT_TRUE(SecTrustEvaluateWithError(trust, nullptr));

  // Custom anchors replace the system store until it is asked back.
  SecTrustSetAnchorCertificates(trust, {SecCertificateCreateWithData(stranger.rootDer())});
  EXPECT_FALSE(SecTrustEvaluateWithError(trust, nullptr));
  // The stranger's anchor stays set. Turning the restriction off adds the system store to it, and
  // the chain ends at the service's root there.
  SecTrustSetAnchorCertificatesOnly(trust, false);
  EXPECT_TRUE(SecTrustEvaluateWithError(trust, nullptr));
}

// The phone's rules for a TLS server, which OpenSSL's defaults do not hold: no RSA key below
// 2048 bits and no SHA-1 signature in the chain (the root's self-signature aside), and a leaf
// issued since 2019-07-01 with an extended key usage and at most 825 days of validity. Pinned
// and on the system's store alike; a chain that checks no server is not held to them.
TEST_F(SecTrustTest, AServerChainMeetsThePhonesRules) {
  constexpr long long kDay = 86400;
  // Starts from the default leaf and applies one row's change, so a row shows just what sets it
  // apart.
  auto leafWith = [](auto change) {
    TestAuthority::LeafOptions options;
    change(options);
    return options;
  };
  // Faults above the leaf need authorities of their own, since the intermediate and the root are
  // fixed when an authority is made. They are declared before the table because its rows refer to
  // them.
  const TestAuthority sha1Intermediate{"SHA-1 CA", nowUnix(), {.intermediateDigest = "SHA1"}};
  const TestAuthority weakIntermediate{"Weak CA", nowUnix(), {.intermediateRSABits = 1024}};
  const TestAuthority sha1Root{"Old Root CA", nowUnix(), {.rootDigest = "SHA1"}};
  const TestAuthority rsaIntermediate{"RSA CA", nowUnix(), {.intermediateRSABits = 2048}};
  struct Case {
    const char* what;
    const TestAuthority& issuer;
    TestAuthority::LeafOptions leaf;
    bool server;
    OSStatus expected;
  };
  // Validity is counted from notBefore to notAfter: one day back and 899 ahead make 900 days,
  // which is too long, while one back and 824 ahead make 825, exactly the longest allowed.
  const Case cases[] = {
      {"SHA-1 leaf", service, leafWith([](auto& o) { o.digest = "SHA1"; }), true, errSecInvalidDigestAlgorithm},
      {"RSA 1024 leaf", service, leafWith([](auto& o) { o.rsaBits = 1024; }), true, errSecUnsupportedKeySize},
      {"no extended key usage", service, leafWith([](auto& o) { o.extendedKeyUsage.clear(); }), true,
       errSecInvalidExtendedKeyUsage},
      {"900 days", service, leafWith([&](auto& o) { o.notBefore = -kDay, o.notAfter = 899 * kDay; }), true,
       errSecCertificateValidityPeriodTooLong},
      {"SHA-1 intermediate", sha1Intermediate, {}, true, errSecInvalidDigestAlgorithm},
      {"RSA 1024 intermediate", weakIntermediate, {}, true, errSecUnsupportedKeySize},
      {"825 days", service, leafWith([&](auto& o) { o.notBefore = -kDay, o.notAfter = 824 * kDay; }), true,
       errSecSuccess},
      {"RSA 2048 leaf and intermediate", rsaIntermediate, leafWith([](auto& o) { o.rsaBits = 2048; }), true,
       errSecSuccess},
      {"SHA-1 root self-signature", sha1Root, {}, true, errSecSuccess},
      {"issued before 2019-07-01, 8 years, no usage", service,
       leafWith([&](auto& o) { o.notBefore = -8 * 365 * kDay, o.notAfter = kDay, o.extendedKeyUsage.clear(); }), true,
       errSecSuccess},
      {"SHA-1 leaf for a client", service,
       leafWith([](auto& o) { o.digest = "SHA1", o.extendedKeyUsage = "clientAuth"; }), false, errSecSuccess},
  };
  for (const Case& c : cases) {
    // A new trust object is made for each pass, because anchors pinned on one would still be in
    // force in the default trust pass.
    for (bool pinned : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (pinned ? ", pinned" : ", default trust"));
      std::vector<SecCertificateRef> chain = {SecCertificateCreateWithData(c.issuer.leaf("localhost", c.leaf)),
                                              SecCertificateCreateWithData(c.issuer.intermediateDer())};
      SecTrustRef trust;
      // The creation call is made directly here since trustFor always asks for a server, and one
      // row needs a policy that does not.
      ASSERT_EQ(SecTrustCreateWithCertificates(chain, SecPolicyCreateSSL(c.server, "localhost"), &trust),
                errSecSuccess);
      // The unpinned pass assigns the store instead of adding to it, so roots from earlier rows
      // cannot help a later chain.
      if (pinned)
        SecTrustSetAnchorCertificates(trust, {SecCertificateCreateWithData(c.issuer.rootDer())});
      else
        environment->updateDevice([&](DeviceFacts& facts) { facts.systemTrustAnchors = {c.issuer.rootDer()}; });
      std::optional<NSError> error;
      EXPECT_EQ(SecTrustEvaluateWithError(trust, &error), c.expected == errSecSuccess);
      // No error counts as errSecSuccess, so one comparison covers both outcomes and also catches
      // an error set on a chain that passed.
      EXPECT_EQ(error ? error->code : int64_t{errSecSuccess}, c.expected) << (error ? error->localizedDescription : "");
    }
  }
}

TEST_F(SecTrustTest, TheClockDecidesWhenALeafExpires) {
  SecTrustRef trust = trustFor({service.leaf("localhost"), service.intermediateDer()}, "localhost");
  SecTrustSetAnchorCertificates(trust, {pinnedRoot});
  EXPECT_TRUE(SecTrustEvaluateWithError(trust, nullptr));
  // Two days on, the default leaf has run out. Nothing else about the trust object changes, so the
  // new verdict comes from the clock alone.
  environment->clock().setWallTime(Date().addingTimeInterval(2 * 86400));
  std::optional<NSError> error;
  EXPECT_FALSE(SecTrustEvaluateWithError(trust, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, errSecCertificateExpired);
}

TEST_F(SecTrustTest, BadArgumentsAreRefused) {
  SecTrustRef trust;
  const auto policy = SecPolicyCreateSSL(true, "localhost");
  EXPECT_EQ(SecTrustCreateWithCertificates({}, policy, &trust), errSecParam);
  EXPECT_EQ(SecTrustCreateWithCertificates({nullptr}, policy, &trust), errSecParam);
  EXPECT_EQ(SecTrustCreateWithCertificates({pinnedRoot}, nullptr, &trust), errSecParam);
  // After three refusals the output is still empty: a failed creation must not leave a half-made
  // trust object behind.
  EXPECT_FALSE(trust);
  std::optional<NSError> error;
  // A null trust object gives plain negative answers: a failed evaluation, a count of 0 and no
  // certificate.
  EXPECT_FALSE(SecTrustEvaluateWithError(nullptr, &error));
  EXPECT_EQ(SecTrustGetCertificateCount(nullptr), 0);
  EXPECT_FALSE(SecTrustGetCertificateAtIndex(nullptr, 0));
}

}  // namespace
