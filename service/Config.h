#pragma once

#include <functional>
#include <string>
#include <vector>

namespace standin {

struct Config {
  std::string accessKey;
  std::string secretKey;
  std::string region = "ap-southeast-1";
  std::string serviceName = "execute-api";
  std::string apiKey;
  std::string version = "1.0";
  std::string servicePath = "/vexa/v1";
  /// Seconds since 1970. Tests pass their manual clock; empty means the system clock.
  std::function<double()> now;
  std::string database = ":memory:";
  int port = 0;  // 0: a free port
  double dateSkew = 300;
  double accessTokenLifetime = 900;
  double refreshTokenLifetime = 2592000;
  /// Host names the certificates carry besides localhost and 127.0.0.1.
  std::vector<std::string> extraHostNames;
  /// The root authority in PEM, certificate and private key, so that a root a client pins lasts
  /// across starts (the demo keeps it in its folder); both empty: a fresh root for this run.
  std::string rootCertificatePEM;
  std::string rootKeyPEM;
  /// The identity service's public key (PEM) its evidence tokens (ES256) verify under; empty: no
  /// face-check evidence is accepted.
  std::string evidencePublicKeyPEM;

  /// Fresh random keys for one run, so no key is built into the code.
  static Config forTests(std::function<double()> now);
  /// The "vexaapi" property list the application reads, pointing at `baseURL`. It holds the
  /// signing keys, so it is written only into a test's or the demo's own bundle folder.
  std::string vexaapiPlist(const std::string& baseURL) const;
};

/// The system clock in seconds since 1970: the stand-in's clock when `Config::now` is empty.
double systemNow();

}  // namespace standin
