#pragma once

#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

/// The published AWS Signature Version 4 test suite (credential AKIDEXAMPLE, us-east-1, service
/// "service", 2015-08-30T12:36:00Z), every vector but the form-urlencoded pair, which contradicts
/// itself. Both the application's signer and the stand-in's verifier are checked against it.
namespace sigv4vectors {

inline constexpr const char* kAccessKey = "AKIDEXAMPLE";
inline constexpr const char* kSecretKey = "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY";
inline constexpr const char* kRegion = "us-east-1";
inline constexpr const char* kService = "service";

struct Vector {
  std::string name;
  std::string method;
  std::string path;   // as sent on the request line
  std::string query;  // without the "?"
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string creq;
  std::string sts;
  std::string authz;
};

inline std::vector<Vector> load() {
  std::ifstream file(KP_SIGV4_VECTORS);
  auto data = nlohmann::json::parse(file, nullptr, /*allow_exceptions=*/false);
  std::vector<Vector> out;
  if (!data.is_object()) return out;
  for (const auto& test : data["tests"]) {
    const auto& request = test["request"];
    Vector vector{test["name"], request["method"], request["path"], request["query"], {}, request.value("body", ""),
                  test["creq"], test["sts"],       test["authz"]};
    for (const auto& header : request["headers"]) {
      // The suite reads each line of a folded header as one more value of that header.
      std::string value = header[1];
      size_t start = 0;
      while (true) {
        size_t end = value.find('\n', start);
        std::string line = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
        vector.headers.emplace_back(header[0], line);
        if (end == std::string::npos) break;
        start = end + 1;
      }
    }
    out.push_back(std::move(vector));
  }
  return out;
}

inline std::string amzDate(const Vector& vector) {
  for (const auto& [name, value] : vector.headers)
    if (name == "X-Amz-Date") return value;
  return {};
}

}  // namespace sigv4vectors
