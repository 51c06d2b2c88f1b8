/*
 * Checks AWS Signature Version 4 handling stage by stage: an Authorization header is parsed, the
 * request is put into canonical form, and that text goes into the string to sign, which is then
 * signed. The first test runs whole vectors through this chain and then signs each request afresh.
 * The other two use small hand-written tables for path and query rules and for headers the parser
 * must refuse.
 */
#include "service/SigV4.h"

#include "tests/service/SigV4Vectors.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using standin::SigV4Request;

// The published AWS test-suite vectors, not our own signer, decide what a correct signature is.
TEST(SigV4Test, PublishedVectorsGiveTheirCanonicalRequestStringToSignAndSignature) {
  const auto all = sigv4vectors::load();
  EXPECT_EQ(all.size(), 29u) << "every vector of the suite but the form-urlencoded pair";
  for (const auto& vector : all) {
    SCOPED_TRACE(vector.name);
    SigV4Request request{vector.method, vector.path, vector.query, vector.headers, vector.body};
    auto authorization = standin::parseAuthorization(vector.authz);
    ASSERT_TRUE(authorization);
    EXPECT_EQ(authorization->accessKey, sigv4vectors::kAccessKey);
    // Each stage is compared before its result feeds the next one, so the first failing check
    // names the stage that went wrong. The signed header list and the scope come from the parsed
    // header, as they would for a received request.
    std::string canonical = standin::canonicalRequest(request, authorization->signedHeaders);
    EXPECT_EQ(canonical, vector.creq);
    std::string toSign = standin::stringToSign(sigv4vectors::amzDate(vector), authorization->scope(), canonical);
    EXPECT_EQ(toSign, vector.sts);
    EXPECT_EQ(standin::signature(sigv4vectors::kSecretKey, authorization->date, authorization->region,
                                 authorization->service, toSign),
              authorization->signature);
    // Signs the request from scratch and expects the whole header text back. No date is passed in,
    // so it has to be taken from the request itself.
    EXPECT_EQ(standin::authorizationFor(request, sigv4vectors::kAccessKey, sigv4vectors::kSecretKey,
                                        authorization->region, authorization->service, authorization->signedHeaders),
              vector.authz);

    auto tampered = request;
    // The canonical request ends in a hash of the body, so even one added space must change it.
    tampered.body += " ";
    EXPECT_NE(standin::canonicalRequest(tampered, authorization->signedHeaders), canonical);
  }
}

// A path that arrived percent-encoded is encoded again; dots and empty segments resolve; the
// query is encoded once, whatever the client encoded.
TEST(SigV4Test, CanonicalPathAndQueryFollowTheStandard) {
  // Each row holds a path and query as received, then both in canonical form. In the path "%20"
  // becomes "%2520", while in the query "%7e" is decoded first and stays "~". Parameters sort by
  // name, so "a" comes before "a-"; sorting the joined text would put "a-=1" ahead of "a=3",
  // because '-' is lower than '='.
  const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
      {"/vexa/v1//login", "", "/vexa/v1/login", ""},
      {"/a/./b/../c/", "", "/a/c/", ""},
      {"/a%20b/%E1%88%B4", "", "/a%2520b/%25E1%2588%25B4", ""},
      {"/a+b:c", "x=a+b&y=%7e&z=%41", "/a%2Bb%3Ac", "x=a%2Bb&y=~&z=A"},
      {"/", "b=2&a-=1&a=3", "/", "a=3&a-=1&b=2"},
      {"/../..", "flag", "/", "flag="},
  };
  for (auto [path, query, canonicalPath, canonicalQuery] : cases) {
    SigV4Request request{"POST", path, query, {{"Host", "h"}}, ""};
    std::string expected = std::string("POST\n") + canonicalPath + "\n" + canonicalQuery + "\nhost:h\n";
    // Only the start is compared. The signed header list and the body hash that follow do not
    // depend on the path or query.
    EXPECT_EQ(standin::canonicalRequest(request, {"host"}).substr(0, expected.size()), expected) << path;
  }
}

TEST(SigV4Test, MalformedAuthorizationIsRefused) {
  // After the empty text, each case departs from a well-formed header in one place: the algorithm,
  // the scope's last word, a scope with a field too few, no signed headers, an empty signature,
  // and an extra field.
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
