#include "KORVANE_PELLIX/core/ver2.h"

#include "KORVANE_PELLIX/core/AWSSignatureV4.h"
#include "KORVANE_PELLIX/core/AWSV4Info.h"
#include "KORVANE_PELLIX/core/ApiEndpoints.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/JSON.h"
#include "service/SigV4.h"
#include "tests/KORVANE_PELLIX/core/CoreTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace coretest;

// From the published AWS Signature Version 4 test suite (credential AKIDEXAMPLE, us-east-1,
// service "service", 2015-08-30T12:36:00Z).
struct Vector {
  const char* name;
  const char* method;
  const char* query;
  std::vector<std::pair<std::string, std::string>> headers;
  const char* creq;
  const char* sts;
  const char* authz;
};

const char* kSecret = "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY";
const char* kEmptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

std::vector<Vector> vectors() {
  const std::pair<std::string, std::string> host{"Host", "example.amazonaws.com"};
  const std::pair<std::string, std::string> date{"X-Amz-Date", "20150830T123600Z"};
  return {
      {"get-vanilla",
       "GET",
       "",
       {host, date},
       "GET\n/\n\nhost:example.amazonaws.com\nx-amz-date:20150830T123600Z\n\nhost;x-amz-date\n",
       "AWS4-HMAC-SHA256\n20150830T123600Z\n20150830/us-east-1/service/aws4_request\n"
       "bb579772317eb040ac9ed261061d46c1f17a8133879d6129b6e1c25292927e63",
       "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, "
       "SignedHeaders=host;x-amz-date, "
       "Signature=5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31"},
      {"post-vanilla",
       "POST",
       "",
       {host, date},
       "POST\n/\n\nhost:example.amazonaws.com\nx-amz-date:20150830T123600Z\n\nhost;x-amz-date\n",
       "AWS4-HMAC-SHA256\n20150830T123600Z\n20150830/us-east-1/service/aws4_request\n"
       "553f88c9e4d10fc9e109e2aeb65f030801b70c2f6468faca261d401ae622fc87",
       "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, "
       "SignedHeaders=host;x-amz-date, "
       "Signature=5da7c1a2acd57cee7505fc6676e4e544621c30862966e37dddb68e92efbe5d6b"},
      {"post-header-key-sort",
       "POST",
       "",
       {host, {"My-Header1", "value1"}, date},
       "POST\n/\n\nhost:example.amazonaws.com\nmy-header1:value1\nx-amz-date:20150830T123600Z\n\n"
       "host;my-header1;x-amz-date\n",
       "AWS4-HMAC-SHA256\n20150830T123600Z\n20150830/us-east-1/service/aws4_request\n"
       "9368318c2967cf6de74404b30c65a91e8f6253e0a8659d6d5319f1a812f87d65",
       "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, "
       "SignedHeaders=host;my-header1;x-amz-date, "
       "Signature=c5410059b04c1ee005303aed430f6e6645f61f4dc9e1461ec8f8916fdf18852c"},
      {"get-header-value-trim",
       "GET",
       "",
       {host, {"My-Header1", "value1"}, {"My-Header2", "\"a   b   c\""}, date},
       "GET\n/\n\nhost:example.amazonaws.com\nmy-header1:value1\nmy-header2:\"a b c\"\n"
       "x-amz-date:20150830T123600Z\n\nhost;my-header1;my-header2;x-amz-date\n",
       "AWS4-HMAC-SHA256\n20150830T123600Z\n20150830/us-east-1/service/aws4_request\n"
       "a726db9b0df21c14f559d0a978e563112acb1b9e05476f0a6a1c7d68f28605c7",
       "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, "
       "SignedHeaders=host;my-header1;my-header2;x-amz-date, "
       "Signature=acc3ed3afb60bb290fc8d2dd0098b9911fcaa05412b367055dee359757a9c736"},
      {"get-header-key-duplicate",
       "GET",
       "",
       {host, {"My-Header1", "value2"}, {"My-Header1", "value2"}, {"My-Header1", "value1"}, date},
       "GET\n/\n\nhost:example.amazonaws.com\nmy-header1:value2,value2,value1\nx-amz-date:20150830T123600Z\n\n"
       "host;my-header1;x-amz-date\n",
       "AWS4-HMAC-SHA256\n20150830T123600Z\n20150830/us-east-1/service/aws4_request\n"
       "dc7f04a3abfde8d472b0ab1a418b741b7c67174dad1551b4117b15527fbe966c",
       "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, "
       "SignedHeaders=host;my-header1;x-amz-date, "
       "Signature=c9d5ea9f3f72853aea855b47ea873832890dbdd183b4468f858259531a5138ea"},
      {"get-vanilla-query-order-key-case",
       "GET",
       "Param2=value2&Param1=value1",
       {host, date},
       "GET\n/\nParam1=value1&Param2=value2\nhost:example.amazonaws.com\nx-amz-date:20150830T123600Z\n\n"
       "host;x-amz-date\n",
       "AWS4-HMAC-SHA256\n20150830T123600Z\n20150830/us-east-1/service/aws4_request\n"
       "816cd5b414d056048ba4f7c5386d6e0533120fb1fcfa93762cf0fc39e2cf19e0",
       "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, "
       "SignedHeaders=host;x-amz-date, "
       "Signature=b97d918cfa904a5beff61c982a1b6f458b799221646efd99d3219ec94cdf2500"},
  };
}

TEST(SigV4Test, MatchesThePublishedTestSuite) {
  for (const auto& vector : vectors()) {
    sigv4::Request request{vector.method, "/", vector.query, vector.headers, ""};
    EXPECT_EQ(sigv4::canonicalRequest(request), std::string(vector.creq) + kEmptyHash) << vector.name;
    EXPECT_EQ(sigv4::stringToSign("20150830T123600Z", sigv4::credentialScope("20150830", "us-east-1", "service"),
                                  sigv4::canonicalRequest(request)),
              vector.sts)
        << vector.name;
    EXPECT_EQ(sigv4::authorization(request, "AKIDEXAMPLE", kSecret, "us-east-1", "service"), vector.authz)
        << vector.name;
  }
}

class ver2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    env = makeEnvironment();
    ASSERT_TRUE(replaceResource("vexaapi.plist", plistXML(vexaapiEntries("https://127.0.0.1:8443"))));
    url = *apiEndpoints().url("/credentials/list");
  }

  URLRequest request(const JSON& body = JSON{{"requestID", "r-1"}, {"lang", "EN"}}) {
    return *ver2::jsonRequest(url, body);
  }

  // Checks the signature with the service's own verifier, not with ours.
  void expectVerifies(const URLRequest& signedRequest, const std::string& label) {
    auto authorization = standin::parseAuthorization(signedRequest.value("Authorization").value_or(""));
    ASSERT_TRUE(authorization) << label;
    EXPECT_EQ(authorization->accessKey, "AKTESTACCESS") << label;
    EXPECT_EQ(authorization->region, "ap-southeast-1") << label;
    EXPECT_EQ(authorization->service, "execute-api") << label;
    std::vector<std::pair<std::string, std::string>> headers(signedRequest.orderedHeaderFields().begin(),
                                                             signedRequest.orderedHeaderFields().end());
    const auto& body = *signedRequest.httpBody();
    standin::SigV4Request wire{"POST", signedRequest.url()->percentEncodedPath(), "", headers,
                               std::string(body.begin(), body.end())};
    auto amzDate = signedRequest.value("X-Amz-Date").value_or("");
    EXPECT_EQ(authorization->signature,
              standin::signature("test-secret-key-0123456789", authorization->date, "ap-southeast-1", "execute-api",
                                 standin::stringToSign(amzDate, authorization->scope(),
                                                       standin::canonicalRequest(wire, authorization->signedHeaders))))
        << label;
  }

  std::shared_ptr<Environment> env;
  URL url = *URL::make("https://unset");
};

TEST_F(ver2Test, EveryVariantSetsItsHeadersAndASignatureTheServiceAccepts) {
  const std::string basicOfUser = base64EncodedString(dataFromString("USERNAME:alice:pa:ss word"));
  struct Case {
    const char* label;
    std::optional<URLRequest> signedRequest;
    std::optional<std::string> securityToken;
    std::optional<std::string> clusterName;
    std::optional<std::string> clientUUID;
  };
  const std::string secret = "test-secret-key-0123456789";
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
    EXPECT_EQ(signedRequest.value("host"), std::optional<std::string>("127.0.0.1:8443")) << item.label;
    EXPECT_EQ(signedRequest.value("User-Agent"), std::optional<std::string>("KORVANE_PELLIX/1.0.0 (iOS 16.4)"))
        << item.label;
    EXPECT_EQ(signedRequest.value("X-Version-Dorv"), std::optional<std::string>("1.0")) << item.label;
    EXPECT_EQ(signedRequest.value("X-Api-key"), std::optional<std::string>("test-api-key-4567")) << item.label;
    EXPECT_EQ(signedRequest.value("X-Amz-Security-Token"), item.securityToken) << item.label;
    EXPECT_EQ(signedRequest.value("x-cluster-name"), item.clusterName) << item.label;
    EXPECT_EQ(signedRequest.value("X-Client-UUID"), item.clientUUID) << item.label;
    EXPECT_EQ(signedRequest.value("X-Amz-Date"), ver2::amzDate(Date())) << item.label;
    EXPECT_EQ(signedRequest.orderedHeaderFields().back().first, "Authorization") << item.label << ": last";
    expectVerifies(signedRequest, item.label);
  }
  EXPECT_EQ(ver2::amzDate(Date::fromTimeIntervalSince1970(1440938160)), "20150830T123600Z");
}

TEST_F(ver2Test, GivesNothingForWhatCannotBeSigned) {
  const std::string secret = "test-secret-key-0123456789";
  URLRequest noBody(url);
  URLRequest noURL = request();
  noURL.setURL(std::nullopt);
  URLRequest notUTF8 = request();
  notUTF8.setHTTPBody(Data{'{', '"', 0xff, 0xfe, '"', '}'});
  const std::pair<const char*, std::optional<URLRequest>> cases[] = {
      {"no body", ver2::signWithAccessToken(noBody, secret, "AK", "t", "")},
      {"no URL", ver2::signWithAccessToken(noURL, secret, "AK", "t", "")},
      {"body not UTF-8", ver2::signWithBearerToken(notUTF8, secret, "AK", "t")},
      {"no secret key", ver2::signWithAccessToken(request(), "", "AK", "t", "")},
      {"no access key", ver2::signWithAccessToken(request(), secret, "", "t", "")},
      {"a cluster name that would add a header",
       ver2::signWithAccessToken(request(), secret, "AK", "t", "c\r\nX-Injected: 1")},
      {"a token with a line break", ver2::signWithBasicToken(request(), secret, "AK", "abc\ndef")},
  };
  for (const auto& [label, signedRequest] : cases) EXPECT_FALSE(signedRequest) << label;

  auto other = makeEnvironment();
  ASSERT_TRUE(BundleOverrides::removeResource("vexaapi.plist"));
  EXPECT_FALSE(ver2::signWithoutToken(request())) << "no configuration";
  EXPECT_FALSE(ver2::signWithAccessToken(request(), secret, "AK", "t", "")) << "no configuration";
}

TEST_F(ver2Test, BodiesKeepSlashesAndTypedQuotesStayInsideTheirText) {
  const std::string typed = R"(name", "isAdmin": true, "x": "\)";
  auto built = ver2::jsonRequest(url, JSON{{"remark", "a/b https://x/y"}, {"username", typed}});
  ASSERT_TRUE(built);
  const std::string text = stringFromBytes(*built->httpBody());
  EXPECT_NE(text.find("a/b https://x/y"), std::string::npos) << text;
  auto parsed = JSONSerialization::jsonObject(*built->httpBody());
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->size(), 2u) << "no member was injected: " << text;
  EXPECT_EQ((*parsed)["username"], typed);
  EXPECT_EQ(built->httpMethod(), "POST");
  EXPECT_EQ(built->timeoutInterval(), 60);
}

TEST_F(ver2Test, SignedHeadersNeverReachTheLog) {
  auto signedRequest =
      ver2::signWithUserCredentials(request(), "test-secret-key-0123456789", "AKTESTACCESS", "alice", "hunter2");
  ASSERT_TRUE(signedRequest);
  for (const auto& [name, value] : signedRequest->orderedHeaderFields())
    log("KORVANE_PELLIX/ver2Tests-header " + name + ": " + value, 1);
  const std::string file = logFileContents();
  EXPECT_EQ(file.find(base64EncodedString(dataFromString("USERNAME:alice:hunter2"))), std::string::npos);
  EXPECT_EQ(file.find(signedRequest->value("Authorization")->substr(20)), std::string::npos);
  EXPECT_EQ(file.find("test-api-key-4567"), std::string::npos);
}

}  // namespace
