#pragma once

#include "platform/uikit/UIViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class UILabel;
class UIStackView;

/// The SCAL change screen.
/// FIXME: the choices, the request and the screen's layout come with the management screens.
class ChangeSCAL : public UIViewController {
 public:
  using UIViewController::UIViewController;

  /// A one-point separator at every position of `stackMain` (spacing 0), then none directly
  /// before or after the two title bands. Nothing without the stack. Main thread.
  void setupStackSeparators();

  /// The inputs the credential detail screen sets.
  std::optional<int64_t> credentialID;
  std::optional<int64_t> scal_default;
  std::string multiSign_default;
  std::string typeCert;

  std::weak_ptr<UIStackView> stackMain;
  std::weak_ptr<UILabel> label_SCA;
  std::weak_ptr<UILabel> label_multisign;
};

/// Takes the arranged separators (tag 999) out of `self`, then has `screen` lay its separators
/// out again (`ChangeSCAL::setupStackSeparators`).
void removeSeparators(UIStackView& self, ChangeSCAL& screen);
