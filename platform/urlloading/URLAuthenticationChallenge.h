#pragma once

#include "platform/security/SecTrust.h"

#include <memory>
#include <string>

inline constexpr const char* NSURLAuthenticationMethodServerTrust = "NSURLAuthenticationMethodServerTrust";

/// Where a challenge comes from: the server's host and port and, for server trust, its chain.
class URLProtectionSpace {
 public:
  URLProtectionSpace(std::string host, int port, std::string protocol, std::string authenticationMethod,
                     SecTrustRef serverTrust)
      : host_(std::move(host)),
        port_(port),
        protocol_(std::move(protocol)),
        authenticationMethod_(std::move(authenticationMethod)),
        serverTrust_(std::move(serverTrust)) {}

  const std::string& host() const { return host_; }
  int port() const { return port_; }
  const std::string& protocol() const { return protocol_; }
  const std::string& authenticationMethod() const { return authenticationMethod_; }
  /// The server's chain (leaf first) under an SSL policy for `host`; null for other methods.
  const SecTrustRef& serverTrust() const { return serverTrust_; }

 private:
  std::string host_;
  int port_;
  std::string protocol_;
  std::string authenticationMethod_;
  SecTrustRef serverTrust_;
};

/// A credential answering a challenge; for server trust, the trust the delegate accepted.
class URLCredential {
 public:
  explicit URLCredential(SecTrustRef trust) : trust_(std::move(trust)) {}
  const SecTrustRef& trust() const { return trust_; }

 private:
  SecTrustRef trust_;
};

class URLAuthenticationChallenge {
 public:
  explicit URLAuthenticationChallenge(URLProtectionSpace space) : protectionSpace_(std::move(space)) {}
  const URLProtectionSpace& protectionSpace() const { return protectionSpace_; }
  int previousFailureCount() const { return 0; }

 private:
  URLProtectionSpace protectionSpace_;
};

enum class URLSessionAuthChallengeDisposition {
  useCredential,
  performDefaultHandling,
  cancelAuthenticationChallenge,
  rejectProtectionSpace,
};
