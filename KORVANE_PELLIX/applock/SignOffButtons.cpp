/*
 * Dresses the sign-off buttons and decides which of them the owner sees. The styles are queued on
 * the main queue before the visibility block, so pictures and titles are set before a button is
 * revealed. The buttons cross each hop as weak references. The stored flag is sampled up front,
 * while biometric and face check support are asked inside the last block.
 */
#include "KORVANE_PELLIX/applock/SignOffButtons.h"

#include "KORVANE_PELLIX/applock/SetupAuthenticator.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/LocalAuth.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "platform/foundation/WeakSelf.h"

namespace {

struct SignOffStyle {
  const char* enabledImage;
  const char* disabledImage;
  const char* titleKey;
};

constexpr SignOffStyle kConfirm{"confirm-enable", "confirm-disable", "prompt.confirm"};
constexpr SignOffStyle kPin{"pin-enable", "pin-disable", "button.title.confirm.pin"};
constexpr SignOffStyle kBiometrics{"bio-enable", "bio-disable", "button.title.confirm.biometrics"};
constexpr SignOffStyle kIdentity{"eid-enable", "eid-disable", "button.title.confirm.identity"};

void applyStyle(ContinueButton& self, const SignOffStyle& style) {
  // The style is copied into the block; its members point to string literals, so they stay valid
  // however late the block runs.
  onMain(weakSelf(&self), [style](ContinueButton& button) {
    if (auto image = editionImage(style.enabledImage)) {
      button.left_image_enabel = image;
      button.setupView();
    }
    if (auto image = editionImage(style.disabledImage)) {
      button.left_image_disable = image;
      button.setupView();
    }
    button.label->setText(localizedText(style.titleKey));
  })();
}

}  // namespace

void setupConfirmStyle(ContinueButton& self) { applyStyle(self, kConfirm); }
void setupPinStyle(ContinueButton& self) { applyStyle(self, kPin); }
void setupBiometricsStyle(ContinueButton& self) { applyStyle(self, kBiometrics); }
void setupIdentityStyle(ContinueButton& self) { applyStyle(self, kIdentity); }

void setupSignOffButtons(ContinueButton& confirm, ContinueButton& biometrics, ContinueButton& identity,
                         ContinueButton& pin) {
  setupConfirmStyle(confirm);
  setupBiometricsStyle(biometrics);
  setupPinStyle(pin);
  setupIdentityStyle(identity);
  const bool requireAuth = SetupAuthenticator::shared()->getDeviceFlag(SetupAuthenticator::requireAuth);
  onMain([requireAuth, confirm = weakSelf(&confirm), biometrics = weakSelf(&biometrics), identity = weakSelf(&identity),
          pin = weakSelf(&pin)] {
    // The flag is tested first, so with it off neither biometrics nor the face check is queried.
    const bool showBiometrics = requireAuth && LocalAuth::shared()->canEvaluateBiometrics();
    const bool showIdentity = requireAuth && Navexv2::shared()->supportsFaceCheck();
    // Hiding all four would leave nothing to confirm with: the PIN is the sign-off every
    // activated device has.
    const bool showPin = requireAuth && !showBiometrics && !showIdentity;
    // Example: with requireAuth set, no biometrics and a document that supports the face check,
    // only identity is shown; without that support only the PIN is. With both available,
    // biometrics and identity appear together. The table points at the weak references captured by
    // this block, so it must not outlive it.
    const std::pair<const std::weak_ptr<ContinueButton>*, bool> visible[] = {
        {&confirm, !requireAuth}, {&biometrics, showBiometrics}, {&identity, showIdentity}, {&pin, showPin}};
    for (const auto& [button, shown] : visible)
      if (auto alive = button->lock()) alive->setHidden(!shown);
  })();
}
