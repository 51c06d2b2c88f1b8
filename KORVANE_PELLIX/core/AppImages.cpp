/*
 * Finds image assets by name and keeps the shared ones through processValue, one tag each. Edition
 * images are named by editionImagePrefix() plus a base name, while the three logos have fixed
 * names. A shared image that is missing is kept as null, so callers have to allow for that.
 */
#include "KORVANE_PELLIX/core/AppImages.h"

#include "KORVANE_PELLIX/core/Edition.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/ProcessValue.h"

#include <string>

namespace {

struct CertificateBlueTag {};
struct CertRsspBlueTag {};
struct CertificateSimTag {};
struct LogoTopTag {};
struct LogoMidTag {};
struct LogoBottomTag {};

std::shared_ptr<UIImage> requiredImage(const std::string& name) {
  auto image = UIImage::named(name);
  if (!image) log("KORVANE_PELLIX/AppImages-missing image asset " + name, LogLevel::error);
  return image;
}

}  // namespace

// Asks for the asset on every call, and a miss is not logged here, unlike with the shared images.
std::shared_ptr<UIImage> editionImage(std::string_view baseName) {
  return UIImage::named(editionImagePrefix() + std::string(baseName));
}

// The prefix is read inside the initialiser, so the one in force at first use decides the image
// from then on.
const std::shared_ptr<UIImage>& certificateBlueImage() {
  return processValue<CertificateBlueTag, std::shared_ptr<UIImage>>(
      [] { return requiredImage(editionImagePrefix() + "certificate_blue"); });
}
const std::shared_ptr<UIImage>& certRsspBlueImage() {
  return processValue<CertRsspBlueTag, std::shared_ptr<UIImage>>(
      [] { return requiredImage(editionImagePrefix() + "cert_rssp_blue"); });
}
const std::shared_ptr<UIImage>& certificateSimImage() {
  return processValue<CertificateSimTag, std::shared_ptr<UIImage>>(
      [] { return requiredImage(editionImagePrefix() + "certficate_sim"); });
}
const std::shared_ptr<UIImage>& logoTopImage() {
  return processValue<LogoTopTag, std::shared_ptr<UIImage>>([] { return requiredImage("logo_top"); });
}
const std::shared_ptr<UIImage>& logoMidImage() {
  return processValue<LogoMidTag, std::shared_ptr<UIImage>>([] { return requiredImage("logo_mid"); });
}
const std::shared_ptr<UIImage>& logoBottomImage() {
  return processValue<LogoBottomTag, std::shared_ptr<UIImage>>([] { return requiredImage("logo_bottom"); });
}
