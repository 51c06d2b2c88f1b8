#pragma once

#include "platform/foundation/Data.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "platform/vendor/veriko/VerikoTypes.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ContinueButton;
class UIBarButtonItem;
class UIButton;
class UIImageView;
class UINavigationBar;
class UINavigationItem;

/// Edits one value of the confirmation form: the user name (free at the signing service and of
/// the user-name or e-mail form), the organisation or a contact value. `kind` is the row's label
/// as the form shows it, `data` a copy of the form's values; Save writes the value into the copy
/// and hands it back to the presenting form, Back hands back nothing. Made with no arguments,
/// from the interface file of its name.
class InputConfirmViewController : public UIViewController, public UITextFieldDelegate {
 public:
  using UIViewController::UIViewController;

  void loadView() override;
  void viewDidLoad() override;

  std::weak_ptr<UIImageView> logo_top;
  std::string kind;
  std::string text;
  std::optional<NFCInfo> result;
  std::vector<std::vector<std::string>> data = {std::vector<std::string>(4),
                                                std::vector<std::string>(11),
                                                std::vector<std::string>(6),
                                                std::vector<std::string>(4),
                                                std::vector<std::string>(1),
                                                {},
                                                {}};
  std::weak_ptr<ContinueButton> btnSave;
  std::weak_ptr<UITextField> txtInput;
  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<UINavigationBar> nav;

  void btnSaveTap(UIButton& sender);
  void backItemTap(UIBarButtonItem& sender);
  /// On main: what the existence check answered for the typed name.
  void handleUsernameReply(std::optional<Data> body);

  void textFieldDidBeginEditing(UITextField& textField) override;
  void textFieldDidEndEditing(UITextField& textField) override;
  bool textFieldShouldReturn(UITextField& textField) override;

 private:
  /// Row and cell of `data` the kind edits; nothing for a kind this screen does not know.
  std::optional<std::pair<size_t, size_t>> editedCell() const;
  bool editsUsername() const;
  void applyPlaceholder();
  void finalCheck(const std::string& typed);
  void handBack(bool username, const std::string& name);
};

/// Whether `name` is a user name: at least seven ASCII letters, digits, "_" or "-".
bool isUserNameForm(const std::string& name);
