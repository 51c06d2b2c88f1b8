#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/String.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <optional>
#include <string>

class ContinueButton;
class CustomTextField;
class CustomUIView;
class UIBarButtonItem;
class UIButton;
class UILogoImage;
class UINavigationBar;
class UINavigationItem;
class UIReloadButton;

/// The second step of binding a PKI SIM: the service sends a code to `msisdn`, the owner types
/// it, and each continue sends the activation request with a newly drawn eight-digit SIM PIN.
/// Accepted, the reply's challenge is signed with the device key, this screen and the phone
/// number entry close, and the SIM list beneath presents the SIM's certificate list in binding
/// mode with the reply, the signature, the one-time code and that PIN.
///
/// The resend countdown and the code's format live in context `activateSim` ("5-DELAY_TIME",
/// "5-otp"), so the screen opened again while the countdown runs restores them instead of asking
/// for another code. The PIN travels with its own request's completion. Main thread.
class SimActivationCode : public UIViewController, public UITextFieldDelegate {
 public:
  using UIViewController::UIViewController;

  std::weak_ptr<UIReloadButton> btn_resend;
  std::weak_ptr<ContinueButton> btn_continue;
  std::weak_ptr<CustomTextField> txt_authorization_code;
  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<UINavigationBar> nav_bar;
  std::weak_ptr<UILogoImage> img_top;
  std::weak_ptr<CustomUIView> viewMain;

  /// The "responseID" of the last code request (later of the activation request).
  std::string response_id;
  /// The SIM's number, "84" and nine digits; set by the presenter.
  std::string msisdn;
  std::string separator;

  void loadView() override;
  void viewDidLoad() override;

  /// What opening the screen and the resend button do: the running countdown restored, or a
  /// new code asked for.
  void requestCodeUnlessCountingDown();
  /// True, with the stored format, the seconds left and resend disabled, while the countdown of
  /// the last code runs; false, resend enabled, otherwise.
  bool restoreResendTimer();
  /// Asks the service to send a code to `msisdn` (nothing, logged, without one).
  void activateInitialize();
  void handleActivateInitializeResponse(const Data& body);
  /// Queued on the main queue: a new PIN drawn and the typed code sent with it.
  void activateRequest();
  void handleActivateRequestResponse(const Data& body, const std::string& pin);
  /// The hand-over of an accepted activation request to the certificate list in binding mode.
  void presentBindConfirmation(const JSON& reply, const std::string& pin);

  /// Continuations for a gate that reports whether the owner was authorised; none calls them.
  void reauthenticateForActivateRequest(bool authorized);
  void reauthenticateForActivateInitialize(bool authorized);
  /// What the gates run once the session was renewed.
  void retryActivateRequest();
  void retryActivateInitialize();

  void continue_clicked(UIButton& sender);
  void resend_clicked(UIButton& sender);
  void back_clicked(UIBarButtonItem& sender);
  void didChangeText(UITextField& textField);

  bool textFieldShouldReturn(UITextField& textField) override;
  void textFieldDidBeginEditing(UITextField& textField) override;
  void textFieldDidEndEditing(UITextField& textField) override;
  bool textFieldShouldChangeCharacters(UITextField& textField, NSRange range, const std::string& replacement) override;
};
