#include "KORVANE_PELLIX/core/ServiceDirectory.h"

#include "KORVANE_PELLIX/core/Log.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/PropertyList.h"
#include "platform/security/SecCertificate.h"
#include "platform/vendor/veriko/EvidenceToken.h"
#include "platform/vendor/veriko/VerikoBackend.h"

namespace {

bool refuse(const std::filesystem::path& file, std::string_view why) {
  log("KORVANE_PELLIX/ServiceDirectory-useServiceDirectory-" + file.string() + " " + std::string(why), LogLevel::error);
  return false;
}

}  // namespace

bool useServiceDirectory(const std::filesystem::path& directory) {
  const auto rootFile = directory / "root.der";
  const auto listFile = directory / "vexaapi.plist";
  auto root = dataContentsOfFile(rootFile);
  if (!root) return refuse(rootFile, "cannot be read");
  if (!SecCertificateCreateWithData(*root)) return refuse(rootFile, "is not a DER certificate");
  auto list = dataContentsOfFile(listFile);
  if (!list) return refuse(listFile, "cannot be read");
  auto parsed = PropertyListSerialization::propertyList(*list);
  if (!parsed || !parsed->dictionary()) return refuse(listFile, "is not a property list of a dictionary");
  if (!BundleOverrides::replaceResource("certificates/demo-service-root.der", *root) ||
      !BundleOverrides::replaceResource("vexaapi.plist", *list))
    return refuse(directory, "could not be put over the bundle's resources");
  // The eKYC stand-in signs its evidence with the key the demo service verifies it under. A
  // folder of an older service without one keeps the framework's own key: no evidence passes.
  const auto evidenceFile = directory / "evidence-key.pem";
  if (auto key = dataContentsOfFile(evidenceFile)) {
    auto signer = EvidenceSigner::fromPrivateKeyPEM(std::string(key->begin(), key->end()));
    if (!signer) return refuse(evidenceFile, "is not an evidence key");
    VerikoBackend::shared()->useSigner(std::move(signer));
  }
  // The demo phone trusts the service's authority as a test phone with its profile installed
  // does: clients on the platform's own trust (the QR requests) reach the service too.
  Environment::current().updateDevice([&](DeviceFacts& device) { device.systemTrustAnchors.push_back(*root); });
  return true;
}
