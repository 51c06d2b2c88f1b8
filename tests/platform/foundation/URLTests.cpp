/*
 * Checks how URL text is accepted, split, built and percent-encoded. Most cases are small tables
 * of input and expected text, compared character by character. URL and URLComponents are tested
 * from both directions: parsing text into parts, and joining parts back into text. Failure to
 * parse shows as an empty optional, so tests that go on to use a result assert it first or use
 * literals known to parse.
 */
#include "platform/foundation/URL.h"

#include "platform/foundation/Environment.h"

#include <gtest/gtest.h>

namespace {

TEST(URLTest, RefusesWhatThePlatformRefuses) {
  auto env = Environment::make();
  // Three kinds of input fail besides the empty string: characters that must be percent-encoded,
  // such as spaces, quotes and non-ASCII letters; escapes without two hex digits; and authorities
  // with a bad port or an unclosed bracket. Port 99999 is numeric but above 65535.
  const char* refused[] = {"",
                           " ",
                           "https://a.com/a b",
                           "https://a.com/é",
                           "https://a.com/\"",
                           "https://a.com/<x>",
                           "https://a.com/a\\b",
                           "https://a.com/^",
                           "https://a.com/`",
                           "https://a.com/{x}",
                           "https://a.com/a|b",
                           "https://a.com/%",
                           "https://a.com/%4",
                           "https://a.com/%zz",
                           "https://a.com\n",
                           "https://a.com:port/",
                           "https://a.com:99999/",
                           "http://[::1/"};
  for (const char* text : refused) EXPECT_EQ(URL::make(text), std::nullopt) << text;
  // Parsing does not demand a complete address: a bare scheme, a relative path and a URL without
  // an authority all pass, and so do square brackets in a path.
  const char* accepted[] = {"https://",
                            "a",
                            "/relative/path",
                            "mailto:a@b.c",
                            "https://a.com/%41?q=%20#f",
                            "https://a.com/a[1]",
                            "firefox://open-url?url=https%3A%2F%2Fa.com"};
  for (const char* text : accepted) EXPECT_NE(URL::make(text), std::nullopt) << text;
}

TEST(URLTest, GivesItsParts) {
  auto env = Environment::make();
  auto url = URL::make("https://user:pw@Api.Example.com:8443/v1/a%20b/?x=1&y=%2F#frag");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_EQ(url->host(), "Api.Example.com");
  EXPECT_EQ(url->port(), 8443);
  EXPECT_EQ(url->user(), "user");
  EXPECT_EQ(url->password(), "pw");
  // path() decodes %20 and drops the trailing slash, while percentEncodedPath() keeps both as
  // written.
  EXPECT_EQ(url->path(), "/v1/a b");
  EXPECT_EQ(url->percentEncodedPath(), "/v1/a%20b/");
  // The query stays encoded. Decoding %2F or %26 at this stage could blur the borders between
  // items.
  EXPECT_EQ(url->query(), "x=1&y=%2F");
  EXPECT_EQ(url->fragment(), "frag");
  EXPECT_EQ(url->lastPathComponent(), "a b");
  EXPECT_FALSE(url->isFileURL());
  EXPECT_EQ(url->absoluteString(), "https://user:pw@Api.Example.com:8443/v1/a%20b/?x=1&y=%2F#frag");

  // An authority that is present but empty gives the host "", while mailto, which has no
  // authority, gives no host at all.
  auto empty = URL::make("https://");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->host(), "");
  EXPECT_EQ(empty->path(), "");
  EXPECT_EQ(URL::make("mailto:a@b.c")->host(), std::nullopt);
  // The brackets only mark off an IPv6 address in the text and are not part of the host.
  EXPECT_EQ(URL::make("http://[::1]:80/")->host(), "::1");
  EXPECT_EQ(URL::make("http://a.com")->port(), std::nullopt);
  // The root path keeps its slash, although a longer path loses the trailing one.
  EXPECT_EQ(URL::make("http://a.com/")->path(), "/");
}

TEST(URLTest, AppendsPathComponentsAndMakesFileURLs) {
  auto env = Environment::make();
  // The new component goes in before any query and fragment, with exactly one slash at the joint
  // whichever side brings it. A slash inside the component still separates, so "a b/c" becomes
  // a%20b/c.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"https://a.com", "v1", "https://a.com/v1"},
      {"https://a.com/", "v1", "https://a.com/v1"},
      {"https://a.com/api?k=1#f", "login", "https://a.com/api/login?k=1#f"},
      {"https://a.com/api/", "a b/c", "https://a.com/api/a%20b/c"},
      {"https://a.com/api", "/x", "https://a.com/api/x"}};
  for (auto [base, component, expected] : cases)
    EXPECT_EQ(URL::make(base)->appendingPathComponent(component).absoluteString(), expected) << base;
  // Removing the last component leaves the slash, so the result names a folder.
  EXPECT_EQ(URL::make("https://a.com/a/b.txt")->deletingLastPathComponent().absoluteString(), "https://a.com/a/");
  EXPECT_EQ(URL::make("https://a.com/a/b.tar.gz")->pathExtension(), "gz");

  auto file = URL::fileURL("/tmp/a dir/vexa-console.txt");
  EXPECT_EQ(file.absoluteString(), "file:///tmp/a%20dir/vexa-console.txt");
  EXPECT_TRUE(file.isFileURL());
  EXPECT_EQ(file.path(), "/tmp/a dir/vexa-console.txt");
  EXPECT_EQ(URL::fileURL("/tmp/d", /*isDirectory=*/true).absoluteString(), "file:///tmp/d/");

  // The space in the name makes this a round trip: the URL holds %20, and reading and writing must
  // decode it to reach the same file.
  auto inContainer = URL::fileURL(env->containerPath() / "a b.txt");
  ASSERT_TRUE(writeData(dataFromString("x"), inContainer, DataWritingOptions::atomic));
  EXPECT_EQ(dataContentsOfURL(inContainer), dataFromString("x"));
  // A URL that is not a file URL gives nothing here.
  EXPECT_EQ(dataContentsOfURL(*URL::make("https://a.com/x")), std::nullopt);
}

TEST(URLComponentsTest, ReadsAndWritesQueryItems) {
  auto env = Environment::make();
  // Items split at "&" and then at the first "=", so a=b=c is the name a with the value b=c. No
  // "=" gives no value, while "empty=" gives an empty one.
  auto components = URLComponents::make("scheme://host/open?transactionID=T%201&flag&empty=&a=b=c");
  ASSERT_TRUE(components);
  auto items = components->queryItems();
  ASSERT_TRUE(items);
  EXPECT_EQ(*items,
            (std::vector<URLQueryItem>{{"transactionID", "T 1"}, {"flag", std::nullopt}, {"empty", ""}, {"a", "b=c"}}));
  // Without a "?" there is no list, which differs from an empty list.
  EXPECT_EQ(URLComponents::make("https://a.com/")->queryItems(), std::nullopt);

  URLComponents built;
  built.setScheme("https");
  built.setHost("a.com");
  built.setPath("/p q");
  built.setQueryItems(std::vector<URLQueryItem>{{"u", "x&y=z/ä"}, {"n=m", std::nullopt}, {"plus", "1+1"}});
  // A "&" inside a value becomes %26 so that it does not start a new item. An "=" is encoded in a
  // name but may stay in a value, as the split takes the first one. The letter ä becomes its two
  // UTF-8 bytes, C3 A4, and "+" is left alone.
  EXPECT_EQ(built.string(), "https://a.com/p%20q?u=x%26y=z/%C3%A4&n%3Dm&plus=1+1");
  ASSERT_TRUE(built.url());
  EXPECT_EQ(URLComponents::make(*built.url()).queryItems()->front().value, "x&y=z/ä");
  built.setPort(8080);
  EXPECT_EQ(built.url()->port(), 8080);
}

TEST(PercentEncodingTest, EncodesOutsideTheAllowedSetAndDecodesStrictly) {
  auto env = Environment::make();
  // The query set leaves "?", "&" and "=" as they are but not "#", which would begin a fragment.
  EXPECT_EQ(addingPercentEncoding("https://a.com/p?x=1&y=a b#é", CharacterSet::urlQueryAllowed()),
            "https://a.com/p?x=1&y=a%20b%23%C3%A9");
  EXPECT_EQ(addingPercentEncoding("a/b;c", CharacterSet::urlPathAllowed()), "a/b%3Bc");
  EXPECT_EQ(addingPercentEncoding("a:b@c", CharacterSet::urlUserAllowed()), "a%3Ab%40c");
  // The byte FF cannot occur in UTF-8, so encoding refuses it here and decoding refuses its escape
  // below.
  EXPECT_EQ(addingPercentEncoding("\xff", CharacterSet::urlQueryAllowed()), std::nullopt);
  EXPECT_EQ(removingPercentEncoding("a%20b%C3%A9"), "a bé");
  EXPECT_EQ(removingPercentEncoding("a%2"), std::nullopt);
  EXPECT_EQ(removingPercentEncoding("%FF"), std::nullopt);
}

}  // namespace
