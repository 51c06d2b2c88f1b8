#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/JSON.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class ContinueButton;
class CustomTextField;
class CustomUIView;
class UIBarButtonItem;
class UIButton;
class UIImageView;
class UILabel_Errors;
class UINavigationItem;

/// The change of one credential's passphrase: the current one, the new one and the new one
/// again, each at least 6 characters (grapheme clusters, blanks count). 0.2 s after continue a
/// confirmation that differs, then an unchanged passphrase, is shown in `lbl_result` and nothing
/// is sent; the texts compare by canonical equivalence, untrimmed and with their case. Success
/// shows the outcome 0.5 s later, whose close reloads the detail screen below; a refused session
/// goes to the "change_passphrase" gate and the change is sent again from the fields. Made with
/// its plain initialiser; the presenter sets `credentialID`. Main thread.
class ChangePassphrase : public UIViewController, public UITextFieldDelegate {
 public:
  using UIViewController::UIViewController;

  std::optional<int64_t> credentialID;

  std::weak_ptr<CustomTextField> text_oldPassphrase;
  std::weak_ptr<CustomTextField> text_newPassphrase;
  std::weak_ptr<CustomTextField> text_confirmPassPhrase;
  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<UILabel_Errors> lbl_result;
  std::weak_ptr<ContinueButton> btn_continue;
  std::weak_ptr<CustomUIView> viewMain;
  std::weak_ptr<UIImageView> img_logo;

  void loadView() override;
  void viewDidLoad() override;
  UIStatusBarStyle preferredStatusBarStyle() const override { return UIStatusBarStyle::lightContent; }

  /// A field left empty or with blanks only shows its placeholder again.
  virtual void restorePlaceholder(UITextField& field);
  virtual void back_clicked(UIBarButtonItem& sender);
  /// Enables continue once the three fields hold text and the edited one at least 4 characters;
  /// it never disables. Not attached: the editing-changed action is `enableButtonWithTextField`.
  virtual void enableButtonWithTextView(UITextField& textField);
  void enableButtonWithTextField(UITextField& textField);
  /// Clears `lbl_result`; the check 0.2 s later.
  virtual void btn_continue_clicked(UIButton& sender);
  /// Continue enabled exactly while each field holds at least 6 characters.
  void updateContinueButton();
  /// The checks, then the change, or the message of the first check that fails.
  void validateAndSend();
  /// Sends the fields' texts as they are now; nothing without `credentialID` or with the current
  /// or the new field empty. What the lock and login screens resume for "change_passphrase".
  virtual void changePassphrase();
  /// The gate's retry.
  void retryChangePassphrase() { changePassphrase(); }
  virtual void handleChangePassphraseReply(const Data& reply);
  /// `lbl_result`: the description, then the remaining tries the reply counts.
  void showRemainingAttempts(const JSON& reply, const std::string& message);
  void showMessage(const std::string& key);

  bool textFieldShouldReturn(UITextField& textField) override;
  void textFieldDidBeginEditing(UITextField& textField) override;
  void textFieldDidEndEditing(UITextField& textField) override;

 private:
  void presentChangeResult();
};
