#include "service/SigV4.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace {

using standin::SigV4Request;

nlohmann::json vectors() {
  std::ifstream file(KP_SERVICE_TEST_DATA "/sigv4-vectors.json");
  return nlohmann::json::parse(file);
}

SigV4Request requestOf(const nlohmann::json& test) {
  const auto& r = test["request"];
  SigV4Request request{r["method"], r["path"], r["query"], {}, r.value("body", "")};
  for (auto& header : r["headers"]) request.headers.emplace_back(header[0], header[1]);
  return request;
}

// The published AWS test-suite vectors, not our own signer, decide what a correct signature is.
TEST(SigV4Test, PublishedVectorsGiveTheirCanonicalRequestStringToSignAndSignature) {
  auto data = vectors();
  const auto& config = data["config"];
  ASSERT_FALSE(data["tests"].empty());
  for (auto& test : data["tests"]) {
    SCOPED_TRACE(test["name"].get<std::string>());
    auto request = requestOf(test);
    auto authorization = standin::parseAuthorization(test["authz"].get<std::string>());
    ASSERT_TRUE(authorization);
    EXPECT_EQ(authorization->accessKey, config["accessKeyId"]);
    std::string canonical = standin::canonicalRequest(request, authorization->signedHeaders);
    EXPECT_EQ(canonical, test["creq"].get<std::string>());
    std::string amzDate;
    for (auto& [name, value] : request.headers)
      if (name == "X-Amz-Date") amzDate = value;
    std::string toSign = standin::stringToSign(amzDate, authorization->scope(), canonical);
    EXPECT_EQ(toSign, test["sts"].get<std::string>());
    EXPECT_EQ(standin::signature(config["secretAccessKey"].get<std::string>(), authorization->date,
                                 authorization->region, authorization->service, toSign),
              authorization->signature);
    EXPECT_EQ(standin::authorizationFor(request, config["accessKeyId"].get<std::string>(),
                                        config["secretAccessKey"].get<std::string>(), authorization->region,
                                        authorization->service, authorization->signedHeaders),
              test["authz"].get<std::string>());

    auto tampered = request;
    tampered.body += " ";
    EXPECT_NE(standin::canonicalRequest(tampered, authorization->signedHeaders), canonical);
  }
}

TEST(SigV4Test, MalformedAuthorizationIsRefused) {
  const char* cases[] = {
      "",
      "AWS4-HMAC-SHA1 Credential=AK/20150830/us-east-1/service/aws4_request, SignedHeaders=host, Signature=ab",
      "AWS4-HMAC-SHA256 Credential=AK/20150830/us-east-1/service/aws5_request, SignedHeaders=host, Signature=ab",
      "AWS4-HMAC-SHA256 Credential=AK/20150830/us-east-1/aws4_request, SignedHeaders=host, Signature=ab",
      "AWS4-HMAC-SHA256 Credential=AK/20150830/us-east-1/service/aws4_request, Signature=ab",
      "AWS4-HMAC-SHA256 Credential=AK/20150830/us-east-1/service/aws4_request, SignedHeaders=host, Signature=",
      "AWS4-HMAC-SHA256 Credential=AK/20150830/us-east-1/service/aws4_request, SignedHeaders=host, Signature=ab, X=1",
  };
  for (auto text : cases) EXPECT_FALSE(standin::parseAuthorization(text)) << text;
}

}  // namespace
