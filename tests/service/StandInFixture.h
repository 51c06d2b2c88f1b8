#pragma once

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Environment.h"
#include "service/StandIn.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

/// The stand-in as a test of the application meets it: started on the test Environment's clock,
/// its root in the Environment's trust store (with the other CA, which is trusted but not
/// pinned), and the test bundle pinning its root and pointing "vexaapi" at it. Drop it before the
/// Environment.
class StandInFixture {
 public:
  static constexpr const char* pinnedRootResource = "certificates/standin-root.der";

  /// `adjust` changes the test configuration before the stand-in starts.
  static std::unique_ptr<StandInFixture> start(Environment& environment,
                                               const std::function<void(standin::Config&)>& adjust = {}) {
    Environment* raw = &environment;
    auto config =
        standin::Config::forTests([raw] { return raw->clock().now() + Date::timeIntervalBetween1970AndReferenceDate; });
    if (adjust) adjust(config);
    auto service = standin::StandIn::start(std::move(config));
    if (!service) return nullptr;
    auto fixture = std::unique_ptr<StandInFixture>(new StandInFixture(std::move(service)));
    if (!fixture->prepare(environment)) return nullptr;
    return fixture;
  }

  /// Makes `environment` (the current one) meet this running stand-in as the one it started on
  /// does: its trust store, its pinned root and its "vexaapi". Another phone of the same test.
  bool prepare(Environment& environment) {
    auto root = service_->rootCertificateDER();
    auto other = service_->otherCACertificateDER();
    environment.updateDevice([&](DeviceFacts& device) {
      device.systemTrustAnchors.push_back(root);
      device.systemTrustAnchors.push_back(other);
    });
    std::string plist = service_->config().vexaapiPlist(service_->baseURL());
    return BundleOverrides::replaceResource(pinnedRootResource, Data(root.begin(), root.end())) &&
           BundleOverrides::replaceResource("vexaapi.plist", Data(plist.begin(), plist.end()));
  }

  standin::StandIn& service() { return *service_; }
  standin::StandIn* operator->() { return service_.get(); }

  /// What a test's end should find empty: auth failures beyond those it expected, fault rules
  /// never used, handler exceptions.
  std::vector<std::string> problems(size_t expectedAuthFailures = 0) const {
    std::vector<std::string> out;
    auto failures = service_->authFailures();
    if (failures.size() > expectedAuthFailures)
      for (auto& entry : failures) out.push_back("auth failure on " + entry.path + ": " + entry.verdict);
    for (auto& rule : service_->unusedFaults()) out.push_back("unused fault rule " + rule);
    for (auto& text : service_->handlerExceptions()) out.push_back("handler exception " + text);
    return out;
  }

 private:
  explicit StandInFixture(std::unique_ptr<standin::StandIn> service) : service_(std::move(service)) {}
  std::unique_ptr<standin::StandIn> service_;
};
