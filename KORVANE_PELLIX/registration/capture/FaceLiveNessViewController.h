#pragma once

#include "platform/foundation/Data.h"
#include "platform/uikit/UIViewController.h"
#include "platform/vendor/veriko/VerikoTypes.h"

#include <memory>
#include <optional>

class ContinueButton;
class CustomUIView;
class UIBarButtonItem;
class UIButton;
class UIImageView;
class UILabel;
class UINavigationBar;

/// After the chip data review the owner chooses how to prove the document is theirs: a code to
/// the e-mail address or the phone the identity service holds, or a face check through the
/// session `Navexv2.isExistCard` picks. A known identity is offered all three, a new one the face
/// check (the interface file shows the e-mail and phone choices and hides the face check); while
/// the lookup is unknown nothing is added. Made with no arguments; `result` is the chip data.
class FaceLiveNessViewController : public UIViewController {
 public:
  using UIViewController::UIViewController;

  void loadView() override;
  void viewDidLoad() override;

  std::weak_ptr<CustomUIView> viewMain;
  std::weak_ptr<UIImageView> logo_top;
  std::weak_ptr<UINavigationBar> nav;
  std::weak_ptr<UIBarButtonItem> backItem;
  std::weak_ptr<UILabel> lbl1;
  std::weak_ptr<UILabel> lbl2;
  std::weak_ptr<ContinueButton> btn_email;
  std::weak_ptr<ContinueButton> btn_phone;
  std::weak_ptr<ContinueButton> btn_face;

  std::optional<NFCInfo> result;

  void tapEmail(UIButton& sender);
  void tapPhone(UIButton& sender);
  void tapFace(UIButton& sender);
  void backItemTap(UIBarButtonItem& sender);

  /// After the face check of a new identity: is the phone, as an owner name, taken? Then the
  /// confirmation form in this screen's place.
  void nonExistCardFaceScanComletion();
  /// After the face check of a known identity: the phone step from `presenter` (this screen has
  /// gone), AMEND without a phone on record, else ADJUST with it.
  static void presentPhoneUpdate(const std::shared_ptr<UIViewController>& presenter);

  void showExistingIdentityChoices();
  static void presentEmailVerification(const std::shared_ptr<UIViewController>& presenter);
  static void presentPhoneVerification(const std::shared_ptr<UIViewController>& presenter);
  void startFaceCheck();
  void confirmLeave();
  /// On main, the spinner already hidden by the check.
  void handleCheckExistReply(std::optional<Data> body);
  static void presentConfirmation(bool isExistUser, const std::shared_ptr<UIViewController>& presenter);
};
