#pragma once

#include "KORVANE_PELLIX/ui/infrastructure/PlaceholderScreen.h"
#include "platform/vendor/veriko/VerikoTypes.h"

#include <optional>
#include <string>

/// The face screen, made with its plain initialiser; the caller sets the subject, the method and
/// whether the check renews the session.
/// FIXME: the face check itself and the hand-back to the presenting screen; until then the
/// owner sees what it is and goes back.
class VEXAFaceMatchController : public PlaceholderScreen {
 public:
  using PlaceholderScreen::PlaceholderScreen;

  std::optional<SubjectCreate> subjectCreate;
  std::optional<FaceMethod> methodType;
  bool isGenerateToken = false;
  std::string jwt;  // the identity evidence the framework returned

 protected:
  std::string titleKey() const override { return "text.method.biometric.identity.scan.face"; }
};
