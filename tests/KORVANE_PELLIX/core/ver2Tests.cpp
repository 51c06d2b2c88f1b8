/*
 * Checks request signing at two levels. The sigv4 functions are compared with the published test
 * vectors, and the ver2 functions, which build a JSON request and add headers and a signature, are
 * checked with the service's separate verifier. The ver2 tests depend on the configuration that
 * SetUp installs, from which the endpoint address is read. Further tests cover input that must be
 * refused, unusual paths, JSON escaping and what the log may show.
 */
#include "KORVANE_PELLIX/core/ver2.h"

#include "KORVANE_PELLIX/core/AWSSignatureV4.h"
#include "KORVANE_PELLIX/core/AWSV4Info.h"
#include "KORVANE_PELLIX/core/ApiEndpoints.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/JSON.h"
#include "service/SigV4.h"
#include "tests/KORVANE_PELLIX/core/CoreTestSupport.h"
#include "tests/service/SigV4Vectors.h"

#include <gtest/gtest.h>

namespace {

using namespace coretest;

// The published vectors decide what a correct signature is, for our signer as for the stand-in.
TEST(SigV4Test, MatchesThePublishedTestSuite) {
  const auto all = sigv4vectors::load();
  // Guards against a loader that finds no vectors, since the loop below would then pass without
  // checking anything.
  ASSERT_EQ(all.size(), 29u);
  for (const auto& vector : all) {
    SCOPED_TRACE(vector.name);
    sigv4::Request request{vector.method, vector.path, vector.query, vector.headers, vector.body};
    // The three results build on one another: canonical request, string to sign, authorization
    // header. The first that fails shows the stage where the signature goes wrong.
    EXPECT_EQ(sigv4::canonicalRequest(request), vector.creq);
    EXPECT_EQ(sigv4::stringToSign(sigv4vectors::amzDate(vector),
                                  sigv4::credentialScope("20150830", sigv4vectors::kRegion, sigv4vectors::kService),
                                  sigv4::canonicalRequest(request)),
              vector.sts);
    EXPECT_EQ(sigv4::authorization(request, sigv4vectors::kAccessKey, sigv4vectors::kSecretKey, sigv4vectors::kRegion,
                                   sigv4vectors::kService),
              vector.authz);
  }
}

// Pairs a path with its canonical form. An empty path becomes "/", doubled slashes collapse and a
// final slash stays. In "/a/./b/../c" the dot is dropped and the double dot removes "b", which
// leaves "/a/c"; at the root a double dot has nothing to remove. Text that is already encoded is
// encoded again, so "%20" turns into "%2520".
TEST(SigV4Test, TheCanonicalURIIsTheStandardOne) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "/"},
      {"/vexa/v1//login", "/vexa/v1/login"},
      {"/vexa/v1/", "/vexa/v1/"},
      {"/a/./b/../c", "/a/c"},
      {"/..//../a", "/a"},
      {"/a%20b/%E1%88%B4", "/a%2520b/%25E1%2588%25B4"},
      {"/a b:c", "/a%20b%3Ac"},
  };
  for (auto [path, canonical] : cases) EXPECT_EQ(sigv4::canonicalURI(path), canonical) << path;
}

// Supplies a configured environment, an endpoint address and a verifier for the signing tests.
class ver2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    env = makeEnvironment();
    // The configuration has to be in place before the next line, which dereferences the address
    // looked up in it.
    ASSERT_TRUE(replaceResource("vexaapi.plist", plistXML(vexaapiEntries("https://127.0.0.1:8443"))));
    url = *apiEndpoints().url("/credentials/list");
  }

  // Builds a new request on each call, so a test can alter or sign one without affecting another.
  URLRequest request(const JSON& body = JSON{{"requestID", "r-1"}, {"lang", "EN"}}) {
    return *ver2::jsonRequest(url, body);
  }

  // Checks the signature with the service's own verifier, not with ours.
  void expectVerifies(const URLRequest& signedRequest, const std::string& label) {
    // A missing header becomes an empty string, which is expected to fail in parsing and so give a
    // labelled failure instead of a bad dereference.
    auto authorization = standin::parseAuthorization(signedRequest.value("Authorization").value_or(""));
    ASSERT_TRUE(authorization) << label;
    EXPECT_EQ(authorization->accessKey, "AKTESTACCESS") << label;
    EXPECT_EQ(authorization->region, "ap-southeast-1") << label;
    EXPECT_EQ(authorization->service, "execute-api") << label;
    // All headers are handed over, Authorization among them; the list of signed headers in the
    // parsed authorization decides which enter the canonical request.
    std::vector<std::pair<std::string, std::string>> headers(signedRequest.orderedHeaderFields().begin(),
                                                             signedRequest.orderedHeaderFields().end());
    const auto& body = *signedRequest.httpBody();
    // The path is passed as it stands in the address, still percent-encoded, and the query is left
    // empty. The helper therefore fits only POST requests without a query, and the request must
    // have a body.
    standin::SigV4Request wire{"POST", signedRequest.url()->percentEncodedPath(), "", headers,
                               std::string(body.begin(), body.end())};
    auto amzDate = signedRequest.value("X-Amz-Date").value_or("");
    // Computes the signature anew from the request as it would be sent. A header or body changed
    // after signing gives another value and fails here.
    EXPECT_EQ(authorization->signature,
              standin::signature("test-secret-key-0123456789", authorization->date, "ap-southeast-1", "execute-api",
                                 standin::stringToSign(amzDate, authorization->scope(),
                                                       standin::canonicalRequest(wire, authorization->signedHeaders))))
        << label;
  }

  std::shared_ptr<Environment> env;
  // Given a value only because the member needs one; SetUp replaces it before a test body runs.
  URL url = *URL::make("https://unset");
};

// Signs the same request in every way ver2 offers and checks the headers that differ, the headers
// that don't, and the signature.
TEST_F(ver2Test, EveryVariantSetsItsHeadersAndASignatureTheServiceAccepts) {
  // The expected credentials are "USERNAME:", the name, a colon and the password, all encoded
  // together. The colon and the blank in the password have to survive.
  const std::string basicOfUser = base64EncodedString(dataFromString("USERNAME:alice:pa:ss word"));
  struct Case {
    const char* label;
    std::optional<URLRequest> signedRequest;
    // In this and the next two fields, an empty value means that the header must be absent, not
    // that it is unchecked.
    std::optional<std::string> securityToken;
    std::optional<std::string> clusterName;
    std::optional<std::string> clientUUID;
  };
  const std::string secret = "test-secret-key-0123456789";
  // Callers pass bare tokens, and signing adds "Bearer " or "Basic " in front. An empty cluster
  // name sends no cluster header at all. The variants without a token are given no keys, yet have
  // to verify against the same access key and secret as the others.
  const Case cases[] = {
      {"access token", ver2::signWithAccessToken(request(), secret, "AKTESTACCESS", "tok-1", "cluster-a"),
       "Bearer tok-1", "cluster-a", std::nullopt},
      {"access token, no cluster", ver2::signWithAccessToken(request(), secret, "AKTESTACCESS", "tok-1", ""),
       "Bearer tok-1", std::nullopt, std::nullopt},
      {"bearer", ver2::signWithBearerToken(request(), secret, "AKTESTACCESS", "refresh-1"), "Bearer refresh-1",
       std::nullopt, std::nullopt},
      {"basic", ver2::signWithBasicToken(request(), secret, "AKTESTACCESS", "QUJDOmRlZg=="),
       "Basic QUJDOmRlZg==", std::nullopt, std::nullopt},
      {"user credentials", ver2::signWithUserCredentials(request(), secret, "AKTESTACCESS", "alice", "pa:ss word"),
       "Basic " + basicOfUser, std::nullopt, std::nullopt},
      {"client UUID", ver2::signWithClientUUID(request(), secret, "AKTESTACCESS", "CLIENT-1"), std::nullopt,
       std::nullopt, "CLIENT-1"},
      {"no client UUID", ver2::signWithClientUUID(request(), secret, "AKTESTACCESS", std::nullopt), std::nullopt,
       std::nullopt, std::nullopt},
      {"without token", ver2::signWithoutToken(request()), std::nullopt, std::nullopt, std::nullopt},
      {"without token, with UUID", ver2::signWithoutToken(request(), true), std::nullopt, std::nullopt, kVendorID},
      {"without token, flag false", ver2::signWithoutToken(request(), false), std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& item : cases) {
    ASSERT_TRUE(item.signedRequest) << item.label;
    const URLRequest& signedRequest = *item.signedRequest;
    EXPECT_EQ(signedRequest.httpMethod(), "POST") << item.label;
    EXPECT_EQ(signedRequest.value("Content-Type"), std::optional<std::string>("application/json")) << item.label;
    // The port belongs in the host value because 8443 is not the default for HTTPS.
    EXPECT_EQ(signedRequest.value("host"), std::optional<std::string>("127.0.0.1:8443")) << item.label;
    EXPECT_EQ(signedRequest.value("User-Agent"), std::optional<std::string>("KORVANE_PELLIX/1.0.0 (iOS 16.4)"))
        << item.label;
    EXPECT_EQ(signedRequest.value("X-Version-Dorv"), std::optional<std::string>("1.0")) << item.label;
    EXPECT_EQ(signedRequest.value("X-Api-key"), std::optional<std::string>("test-api-key-4567")) << item.label;
    EXPECT_EQ(signedRequest.value("X-Amz-Security-Token"), item.securityToken) << item.label;
    EXPECT_EQ(signedRequest.value("x-cluster-name"), item.clusterName) << item.label;
    EXPECT_EQ(signedRequest.value("X-Client-UUID"), item.clientUUID) << item.label;
    // Reads the time again after signing, so the two agree only while the clock still shows the
    // same second.
    EXPECT_EQ(signedRequest.value("X-Amz-Date"), ver2::amzDate(Date())) << item.label;
    // The signature covers headers that are already set, so Authorization has to be added after
    // them.
    EXPECT_EQ(signedRequest.orderedHeaderFields().back().first, "Authorization") << item.label << ": last";
    expectVerifies(signedRequest, item.label);
  }
  // A fixed instant with a known result: 1440938160 seconds after 1970 is 12:36:00 UTC on 30
  // August 2015.
  EXPECT_EQ(ver2::amzDate(Date::fromTimeIntervalSince1970(1440938160)), "20150830T123600Z");
}

// Signing answers with an empty optional when a part is missing or a header value holds a control
// character. Such a character could end the header early or start a new one.
TEST_F(ver2Test, GivesNothingForWhatCannotBeSigned) {
  const std::string secret = "test-secret-key-0123456789";
  URLRequest noBody(url);
  URLRequest noURL = request();
  noURL.setURL(std::nullopt);
  URLRequest notUTF8 = request();
  // The bytes 0xff and 0xfe occur nowhere in UTF-8, so this body can't be read as text.
  notUTF8.setHTTPBody(Data{'{', '"', 0xff, 0xfe, '"', '}'});
  // Values with a NUL are given with their length, because a plain literal would stop at it:
  // "abc", the NUL and "def" make 7 bytes. Each row spoils one thing and keeps the rest usable.
  const std::pair<const char*, std::optional<URLRequest>> cases[] = {
      {"no body", ver2::signWithAccessToken(noBody, secret, "AK", "t", "")},
      {"no URL", ver2::signWithAccessToken(noURL, secret, "AK", "t", "")},
      {"body not UTF-8", ver2::signWithBearerToken(notUTF8, secret, "AK", "t")},
      {"no secret key", ver2::signWithAccessToken(request(), "", "AK", "t", "")},
      {"no access key", ver2::signWithAccessToken(request(), secret, "", "t", "")},
      {"a cluster name that would add a header",
       ver2::signWithAccessToken(request(), secret, "AK", "t", "c\r\nX-Injected: 1")},
      {"a token with a line break", ver2::signWithBasicToken(request(), secret, "AK", "abc\ndef")},
      {"a NUL that would cut the header short", ver2::signWithBearerToken(request(), secret, "AK", {"abc\0def", 7})},
      {"another control character", ver2::signWithAccessToken(request(), secret, "AK", "t", "c\x01")},
      {"a unit separator", ver2::signWithBearerToken(request(), secret, "AK", "t\x1f")},
      {"DEL", ver2::signWithAccessToken(request(), secret, "AK", "t", "cluster\x7f")},
      {"a line break in the access key", ver2::signWithBearerToken(request(), secret, "AK\r\nX: 1", "t")},
      {"a NUL in the access key", ver2::signWithBearerToken(request(), secret, {"AK\0", 3}, "t")},
      {"a password with a line break",
       ver2::signWithUserCredentials(request(), secret, "AK", "alice", "pa\nss")},  // Base64 carries it
  };
  for (const auto& [label, signedRequest] : cases) {
    // The one row that must succeed. The line break is in the password, which is encoded before it
    // reaches the header.
    if (std::string_view(label) == "a password with a line break")
      EXPECT_TRUE(signedRequest) << label << ": Base64 has no control characters";
    else
      EXPECT_FALSE(signedRequest) << label;
  }
  const std::string file = logFileContents();
  // The log names the header at fault, which is enough to find the cause without showing its
  // value.
  EXPECT_NE(file.find("[ERROR] KORVANE_PELLIX/ver2-sign-The value of X-Amz-Security-Token holds a control character"),
            std::string::npos)
      << file;
  EXPECT_NE(file.find("The access key holds a control character"), std::string::npos) << file;
  // "abc" begins two of the refused tokens, so finding it would mean that a value had been written
  // out.
  EXPECT_EQ(file.find("abc"), std::string::npos) << "the refused value is not logged";

  // A tab is a blank inside a header value.
  auto tabbed = ver2::signWithAccessToken(request(), secret, "AKTESTACCESS", "tok", "cluster\tb");
  // The tab is the one control character let through, and the signature over it must still verify.
  ASSERT_TRUE(tabbed);
  expectVerifies(*tabbed, "a tab");

  auto other = makeEnvironment();
  // request() still works after this, because it uses the address stored in SetUp; only the
  // signing step needs the configuration.
  ASSERT_TRUE(BundleOverrides::removeResource("vexaapi.plist"));
  EXPECT_FALSE(ver2::signWithoutToken(request())) << "no configuration";
  EXPECT_FALSE(ver2::signWithAccessToken(request(), secret, "AK", "t", "")) << "no configuration";
}

// The service's verifier is written apart from ours; both follow the standard on paths a client
// may really send: doubled, dotted and percent-encoded.
TEST_F(ver2Test, PathsSignAsAStandardVerifierReadsThem) {
  // The second address shows the rules together: "/vexa/v1/a%20b/./c/../d" is signed as
  // "/vexa/v1/a%2520b/d". The last has no path and is signed as "/".
  for (const char* address :
       {"https://127.0.0.1:8443/vexa/v1//credentials/list", "https://127.0.0.1:8443/vexa/v1/a%20b/./c/../d",
        "https://127.0.0.1:8443/vexa/v1/%E1%88%B4/", "https://127.0.0.1:8443"}) {
    auto signedRequest = ver2::signWithAccessToken(*ver2::jsonRequest(*URL::make(address), JSON{{"requestID", "r"}}),
                                                   "test-secret-key-0123456789", "AKTESTACCESS", "tok", "");
    ASSERT_TRUE(signedRequest) << address;
    expectVerifies(*signedRequest, address);
  }
}

// Checks that text typed by a user stays data when it is put into a JSON body.
TEST_F(ver2Test, BodiesKeepSlashesAndTypedQuotesStayInsideTheirText) {
  // Pasted into JSON without escaping, this would close its own string and add the members
  // "isAdmin" and "x". The final backslash would also escape the quote that follows it.
  const std::string typed = R"(name", "isAdmin": true, "x": "\)";
  auto built = ver2::jsonRequest(url, JSON{{"remark", "a/b https://x/y"}, {"username", typed}});
  ASSERT_TRUE(built);
  const std::string text = stringFromBytes(*built->httpBody());
  // JSON also allows a slash to be written with a backslash before it. The search runs on the raw
  // text, because parsing would hide that difference.
  EXPECT_NE(text.find("a/b https://x/y"), std::string::npos) << text;
  auto parsed = JSONSerialization::jsonObject(*built->httpBody());
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->size(), 2u) << "no member was injected: " << text;
  EXPECT_EQ((*parsed)["username"], typed);
  EXPECT_EQ(built->httpMethod(), "POST");
  EXPECT_EQ(built->timeoutInterval(), 60);
}

// Writes every header of a signed request to the log, as careless debugging might, and checks that
// the sensitive values don't appear in the file.
TEST_F(ver2Test, SignedHeadersNeverReachTheLog) {
  auto signedRequest =
      ver2::signWithUserCredentials(request(), "test-secret-key-0123456789", "AKTESTACCESS", "alice", "hunter2");
  ASSERT_TRUE(signedRequest);
  for (const auto& [name, value] : signedRequest->orderedHeaderFields())
    log("KORVANE_PELLIX/ver2Tests-header " + name + ": " + value, 1);
  const std::string file = logFileContents();
  EXPECT_EQ(file.find(base64EncodedString(dataFromString("USERNAME:alice:hunter2"))), std::string::npos);
  // Skips the first 20 characters, "AWS4-HMAC-SHA256 Cre", and looks for the rest of the value,
  // which holds the credential and the signature.
  EXPECT_EQ(file.find(signedRequest->value("Authorization")->substr(20)), std::string::npos);
  EXPECT_EQ(file.find("test-api-key-4567"), std::string::npos);
}

}  // namespace
