#pragma once

#include "platform/foundation/ScopedTimer.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "platform/vendor/veriko/VerikoTypes.h"

#include <memory>
#include <string>

class BorderUIView;
class ContinueButton;
class CustomTextField;
class UIBarButtonItem;
class UIButton;
class UIButton_Checked;
class UILabelPadding_Main;
class UINavigationBar;
class UINavigationItem;
class UIReloadButton;
class UIStackView;

/// What the chip road's phone and e-mail steps share: a contact field and a six-digit code field,
/// the send button with its resend countdown from `Navexv2.counter`, the keep-or-change choice of
/// ADJUST, the placeholders that leave while a field is edited and the confirmed leave that resets
/// the road. The steps drive the session `Navexv2.isExistCard` picks; while it is unknown they
/// send nothing. Every countdown tick and queued step holds the screen weakly.
class ContactCodeStep : public UIViewController, public UITextFieldDelegate {
 public:
  explicit ContactCodeStep(UIFactoryKey key);

  void viewDidDisappear(bool animated) override;

  std::weak_ptr<UINavigationBar> navBar;
  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<CustomTextField> inputTextField;
  std::weak_ptr<CustomTextField> otpTextField;
  std::weak_ptr<ContinueButton> buttonContinue;
  std::weak_ptr<UIReloadButton> buttonSendOTP;
  std::weak_ptr<BorderUIView> selectOptionsView;
  std::weak_ptr<UIStackView> stackOptionsChange;
  std::weak_ptr<UILabelPadding_Main> lbl_selectOption;
  std::weak_ptr<UIButton_Checked> btn_noChange;
  std::weak_ptr<UIButton_Checked> btn_change;

  ScopedTimer myTimer;
  int timeInterval;
  Purpose purpose = Purpose::AMEND;
  bool isChangeInfo = false;
  std::string currentInputValue;

  void selectedAuth(UIButton& sender);
  void tapBack(UIBarButtonItem& sender);
  void updateTime();
  /// Stops the ticks; the next countdown runs 60 seconds; the send button is usable again and the
  /// contact field follows `updateInputState`.
  void stopCountdown();
  /// After a countdown: nothing known, the contact field is locked; a known identity opens field
  /// and send again unless it is authorising or enrolling; a new identity always.
  void updateInputState();
  bool isCountingDown() const { return myTimer.isValid(); }

  void textFieldDidBeginEditing(UITextField& textField) override;
  void textFieldDidEndEditing(UITextField& textField) override;
  bool textFieldShouldReturn(UITextField& textField) override;

 protected:
  /// The fields, titles and choice rows; `placeholderKey` names the contact field's placeholder,
  /// `changeKey` the change row's title.
  void setupCodeStep(const std::string& placeholderKey, const std::string& changeKey);
  void keepCurrentValue();
  void changeValue();
  /// The code field emptied and locked, continue locked.
  void resetOTPField();
  void setSendEnabled(bool enabled);
  void setContinueEnabled(bool enabled);
  /// A code went out (or not): the spinner goes; on success the tries of both sessions are 5 and
  /// the countdown runs.
  void handleOTPSent(bool success);
  /// The code field open and empty, the contact field, send and continue locked, the sent notice
  /// and the ring, a tick a second.
  virtual void startCountdown();
  /// After both placeholders are back: what the end of editing `field` decides.
  virtual void didEndEditing(UITextField& field) = 0;
  std::string inputText() const;
  std::string codeText() const;

 private:
  void applyPlaceholders();
  void showCountdownRing();
  void hideCountdownRing();
  std::string placeholderKey_;
};

/// True when `text` holds only the digits 0 to 9 (the empty text too).
bool onlyDecimalDigits(const std::string& text);
