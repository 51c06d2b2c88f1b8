#pragma once

#include "platform/uikit/UIImage.h"

#include <memory>
#include <string_view>

/// The edition image `editionImagePrefix()` + `baseName`; null when there is no such asset.
std::shared_ptr<UIImage> editionImage(std::string_view baseName);

// The shared images, each made once per process; a missing asset is logged at ERROR once and
// gives null.

/// Edition "certificate_blue". `certificateImage` is the same image.
const std::shared_ptr<UIImage>& certificateBlueImage();
inline const std::shared_ptr<UIImage>& certificateImage() { return certificateBlueImage(); }
/// Edition "cert_rssp_blue": a credential whose key the service holds. `remoteCredentialIcon`.
const std::shared_ptr<UIImage>& certRsspBlueImage();
inline const std::shared_ptr<UIImage>& remoteCredentialIcon() { return certRsspBlueImage(); }
/// Edition "certficate_sim" (so spelt): a credential whose key is on a PKI SIM. `simCredentialIcon`.
const std::shared_ptr<UIImage>& certificateSimImage();
inline const std::shared_ptr<UIImage>& simCredentialIcon() { return certificateSimImage(); }
/// "logo_top", "logo_mid", "logo_bottom", without the edition prefix.
const std::shared_ptr<UIImage>& logoTopImage();
const std::shared_ptr<UIImage>& logoMidImage();
const std::shared_ptr<UIImage>& logoBottomImage();
