#include "KORVANE_PELLIX/core/AWSV4Info.h"
#include "KORVANE_PELLIX/core/ver2.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/JSON.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <chrono>
#include <string>

namespace {

const std::string kSecret = "benchmark-secret-key-0123456789abcdef";
const std::string kAccess = "AKBENCHMARKACCESS01";
const std::string kToken = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJhbGljZSIsImV4cCI6MTc2NzIyNTYwMH0.c2lnbmF0dXJl";
const std::string kCluster = "cluster-ap-1";

// A typical body: 120 bytes.
const std::string kBody =
    R"({"requestID":"1.0-16.4-6F1C2B8E-3D4A-4F5B-9C6D-7E8F9A0B1C2D","lang":"EN","transactionID":"8C1D2E3F-4A5B"})";

struct Fixture {
  Fixture() : env(Environment::make()) {
    const std::string plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "<key>url</key><string>https://127.0.0.1:8443</string>\n"
        "<key>servicePath</key><string>/vexa/v1</string>\n"
        "<key>region</key><string>ap-southeast-1</string>\n"
        "<key>service</key><string>execute-api</string>\n"
        "<key>accessKey</key><string>" +
        kAccess + "</string>\n<key>secretKey</key><string>" + kSecret +
        "</string>\n"
        "<key>apiKey</key><string>benchmark-api-key-4567</string>\n"
        "<key>version</key><string>1.0</string>\n</dict>\n</plist>\n";
    BundleOverrides::replaceResource("vexaapi.plist", Data(plist.begin(), plist.end()));
    request = ver2::jsonRequest(*URL::make(AWSV4Info::shared()->link + "/requests/info"), JSON::object());
    request->setHTTPBody(Data(kBody.begin(), kBody.end()));
  }
  std::shared_ptr<Environment> env;
  std::optional<URLRequest> request;
};

std::string hex(const unsigned char* bytes, size_t length) {
  static const char digits[] = "0123456789abcdef";
  std::string out(length * 2, '0');
  for (size_t i = 0; i < length; ++i) {
    out[2 * i] = digits[bytes[i] >> 4];
    out[2 * i + 1] = digits[bytes[i] & 15];
  }
  return out;
}

std::string sha256Hex(const std::string& text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  return hex(digest, sizeof digest);
}

std::string hmac(const std::string& key, const std::string& data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), out, &length);
  return std::string(reinterpret_cast<char*>(out), length);
}

// What any signer of this request must do: its canonical request, that text's SHA-256 and the
// HMAC chain (the four of the key, one of the signature), written out by hand.
std::string bareChain(const std::string& amzDate) {
  const std::string date = amzDate.substr(0, 8);
  const std::string canonical =
      "POST\n/vexa/v1/requests/info\n\ncontent-type:application/json\nhost:127.0.0.1:8443\n"
      "user-agent:KORVANE_PELLIX/1.0.0 (iOS 15.0)\nx-amz-date:" +
      amzDate + "\nx-amz-security-token:Bearer " + kToken +
      "\nx-api-key:benchmark-api-key-4567\nx-cluster-name:" + kCluster +
      "\nx-version-dorv:1.0\n\n"
      "content-type;host;user-agent;x-amz-date;x-amz-security-token;x-api-key;x-cluster-name;x-version-dorv\n" +
      sha256Hex(kBody);
  const std::string scope = date + "/ap-southeast-1/execute-api/aws4_request";
  const std::string toSign = "AWS4-HMAC-SHA256\n" + amzDate + "\n" + scope + "\n" + sha256Hex(canonical);
  std::string key = hmac("AWS4" + kSecret, date);
  key = hmac(key, "ap-southeast-1");
  key = hmac(key, "execute-api");
  key = hmac(key, "aws4_request");
  const std::string mac = hmac(key, toSign);
  return hex(reinterpret_cast<const unsigned char*>(mac.data()), mac.size());
}

void BM_SignTypicalRequest(benchmark::State& state) {
  Fixture fixture;
  for (auto _ : state)
    benchmark::DoNotOptimize(ver2::signWithAccessToken(*fixture.request, kSecret, kAccess, kToken, kCluster));
}
BENCHMARK(BM_SignTypicalRequest);

void BM_BareSignatureChain(benchmark::State& state) {
  Fixture fixture;
  const std::string amzDate = ver2::amzDate(Date());
  for (auto _ : state) benchmark::DoNotOptimize(bareChain(amzDate));
}
BENCHMARK(BM_BareSignatureChain);

// Both side by side over the same rounds; "ratio" is the signer's cost over the bare chain's (the
// goal: at most 3).
void BM_SigningRatio(benchmark::State& state) {
  Fixture fixture;
  using Clock = std::chrono::steady_clock;
  constexpr int kPerRound = 2000;
  Clock::duration signTime{}, bareTime{};
  int64_t count = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    for (int i = 0; i < kPerRound; ++i)
      benchmark::DoNotOptimize(ver2::signWithAccessToken(*fixture.request, kSecret, kAccess, kToken, kCluster));
    auto middle = Clock::now();
    for (int i = 0; i < kPerRound; ++i) benchmark::DoNotOptimize(bareChain(ver2::amzDate(Date())));
    auto end = Clock::now();
    signTime += middle - start;
    bareTime += end - middle;
    count += kPerRound;
  }
  auto perCall = [&](Clock::duration total) {
    return std::chrono::duration<double, std::nano>(total).count() / static_cast<double>(count);
  };
  state.counters["sign_ns"] = perCall(signTime);
  state.counters["bare_ns"] = perCall(bareTime);
  state.counters["ratio"] = perCall(signTime) / perCall(bareTime);
}
BENCHMARK(BM_SigningRatio)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
