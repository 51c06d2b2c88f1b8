/*
 * Checks the defaults and header rules of a request and what a response derives from its status
 * and headers.
 */
#include "platform/urlloading/URLRequest.h"
#include "platform/urlloading/URLResponse.h"

#include <gtest/gtest.h>

namespace {

TEST(URLRequestTest, DefaultsAndCaseInsensitiveHeaders) {
  URLRequest request(*URL::make("https://127.0.0.1/a"));
  EXPECT_EQ(request.httpMethod(), "GET");
  EXPECT_EQ(request.timeoutInterval(), 60);
  EXPECT_FALSE(request.hasExplicitTimeoutInterval());
  EXPECT_EQ(request.cachePolicy(), URLRequest::CachePolicy::useProtocolCachePolicy);
  request.setValue("application/json", "Content-Type");
  // Names match without regard to case: the later value replaces the earlier one, while the first
  // spelling of the name stays.
  request.setValue("text/plain", "content-type");
  EXPECT_EQ(request.value("CONTENT-TYPE"), "text/plain");
  EXPECT_EQ(request.allHTTPHeaderFields(), (std::map<std::string, std::string>{{"Content-Type", "text/plain"}}));
  request.addValue("b", "X-List");
  request.addValue("c", "x-list");
  EXPECT_EQ(request.value("X-List"), "b,c");
  request.setValue(std::nullopt, "x-list");
  EXPECT_FALSE(request.value("X-List"));
  // Passing 60, the same as the default, still counts as explicit, so the flag cannot be derived
  // by comparing values.
  EXPECT_TRUE(URLRequest(*URL::make("https://h/"), URLRequest::CachePolicy::useProtocolCachePolicy, 60)
                  .hasExplicitTimeoutInterval());
}

TEST(HTTPURLResponseTest, StatusPhrasesAndHeaders) {
  // Codes without a phrase of their own fall back to that of their class, as 299 does to
  // "success".
  const std::pair<int, const char*> phrases[] = {
      {200, "no error"}, {404, "not found"},    {500, "internal server error"},
      {299, "success"},  {499, "client error"}, {599, "server error"}};
  for (auto [code, phrase] : phrases) EXPECT_EQ(HTTPURLResponse::localizedString(code), phrase) << code;
  HTTPURLResponse response(*URL::make("https://h/"), 201,
                           {{"Content-Type", "application/json; charset=utf-8"}, {"Content-Length", "12"}});
  EXPECT_EQ(response.mimeType(), "application/json");
  EXPECT_EQ(response.expectedContentLength(), 12);
  EXPECT_EQ(response.value("content-type"), "application/json; charset=utf-8");
}

}  // namespace
