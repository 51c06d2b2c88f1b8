#include "KORVANE_PELLIX/crypto/VexaAuthData.h"

#include "platform/foundation/Environment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct Fields {
  std::optional<std::string> hashAlgorithmOID, signAlgo, signAlgoParams, challenge;
  friend bool operator==(const Fields&, const Fields&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Fields& f) {
    auto show = [&out](const std::optional<std::string>& field) {
      out << (field ? '"' + *field + '"' : "none") << " ";
    };
    show(f.hashAlgorithmOID);
    show(f.signAlgo);
    show(f.signAlgoParams);
    show(f.challenge);
    return out;
  }
};

Fields fieldsOf(const VexaAuthData& data) {
  return {data.hashAlgorithmOID, data.signAlgo, data.signAlgoParams, data.challenge};
}

// Only a JSON string fills a field. "signAlgoParams" of another type (the PSS parameters as an
// object, say) is absent like a missing key, so the RSA key then signs with PKCS#1 v1.5: the
// service sends its parameters as text, and a present text, even empty, selects PSS.
TEST(VexaAuthDataTest, EachFieldIsReadFromAStringOnly) {
  const std::pair<const char*, Fields> cases[] = {
      {R"({})", {}},
      {R"({"hashAlgorithmOID":"2.16.840.1.101.3.4.2.1","signAlgo":"SHA256withRSA","signAlgoParams":"",)"
       R"("challenge":"q83vEjRWeJA="})",
       {"2.16.840.1.101.3.4.2.1", "SHA256withRSA", "", "q83vEjRWeJA="}},
      {R"({"hashAlgorithmOID":"1.3.14.3.2.26","challenge":42})", {"1.3.14.3.2.26", {}, {}, {}}},
      {R"({"signAlgoParams":{"saltLength":32,"mgf":"MGF1"},"challenge":"AA=="})", {{}, {}, {}, "AA=="}},
      {R"({"signAlgoParams":["PSS"]})", {}},
      {R"({"signAlgoParams":null,"signAlgo":true})", {}},
      {R"({"signAlgoParams":0})", {}},
      {R"({"signAlgoParams":"{\"saltLength\":32}"})", {{}, {}, R"({"saltLength":32})", {}}},
      {R"({"HashAlgorithmOID":"2.16.840.1.101.3.4.2.1","hashAlgorithmOid":"x"})", {}},
  };
  auto environment = Environment::make();
  for (const auto& [text, expected] : cases) {
    const VexaAuthData ordered(*JSONSerialization::jsonObject(std::string_view(text)));
    const VexaAuthData plain(nlohmann::json::parse(text));
    EXPECT_EQ(fieldsOf(ordered), expected) << text;
    EXPECT_EQ(fieldsOf(plain), expected) << text;
    EXPECT_TRUE(ordered.dict.is_object() && ordered.dict.empty()) << text;
  }
  // Not an object at all: every field absent, never an exception.
  for (const char* text : {"[]", "\"challenge\"", "null"}) {
    EXPECT_EQ(fieldsOf(VexaAuthData(nlohmann::json::parse(text))), Fields{}) << text;
  }
}

}  // namespace
