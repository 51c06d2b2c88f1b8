#pragma once

#include "platform/uikit/UIViewController.h"
#include "platform/vendor/veriko/VerikoTypes.h"

#include <optional>
#include <string>

/// The face screen, made with its plain initialiser; the caller sets the subject, the method and
/// whether the check renews the session.
/// FIXME: the face check itself and the hand-back to the presenting screen.
class VEXAFaceMatchController : public UIViewController {
 public:
  using UIViewController::UIViewController;

  std::optional<SubjectCreate> subjectCreate;
  std::optional<FaceMethod> methodType;
  bool isGenerateToken = false;
  std::string jwt;  // the identity evidence the framework returned
};
