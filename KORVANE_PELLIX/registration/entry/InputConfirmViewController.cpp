/*
 * Lets the user change a single value of the confirmation form and passes the result back to that
 * form. The label in kind is matched against a table to find the cell of data being edited, and
 * that cell fills the field when the view loads. Ending an edit decides whether Save works. Most
 * values go back as soon as Save is tapped; a user name first goes through checkExist,
 * handleUsernameReply and finalCheck. Every accepted value leaves through handBack, which
 * dismisses this screen and then updates the presenting form.
 */
#include "KORVANE_PELLIX/registration/entry/InputConfirmViewController.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/registration/capture/ChipRoadLook.h"
#include "KORVANE_PELLIX/registration/entry/ConfirmViewController.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/HRToastConfig.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/ButtonLooks.h"
#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/Regex.h"
#include "platform/foundation/String.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"

namespace {

// Kept apart from the table because editsUsername compares against it too.
constexpr char kUsernameKey[] = "text.method.biometric.prompt.title_register_information_username";

/// The kinds in the order they are compared, first equal one winning, with the cell each edits.
struct KindCell {
  // A localization key, not the label itself; editedCell translates it before comparing.
  const char* key;
  size_t row;
  size_t cell;
};
// Rows and cells index data, so they have to follow the form's layout: the organization is the
// fourth value of row 0, and the contact values fill row 3 from 0 to 3.
constexpr KindCell kKinds[] = {{kUsernameKey, 0, 0},
                               {"text.method.biometric.prompt.title_register_information_organization", 0, 3},
                               {"text.method.biometric.prompt.contact_name", 3, 0},
                               {"text.method.biometric.prompt.contact_address", 3, 1},
                               {"text.method.biometric.prompt.contact_phone", 3, 2},
                               {"text.method.biometric.email", 3, 3}};

// The dotted part of the domain may be missing, so "a@b" matches. Each domain label starts and
// ends with a letter or digit and has at most 63 characters: one, up to 61 in between, and one
// more.
bool isEmailForm(const std::string& name) {
  static const auto pattern = NSPredicate::matching(
      "^[a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?(?:\\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{"
      "0,61}[a-zA-Z0-9])?)*$");
  return pattern.evaluate(name);
}

std::string trimmed(const std::string& text) {
  return trimmingCharacters(text, CharacterSet::whitespacesAndNewlines());
}

}  // namespace

bool isUserNameForm(const std::string& name) {
  // Built once, on first use. The anchors make the whole name count: "abc-123" has seven
  // characters and matches, "abc_12" has six and does not. Without a usable pattern every name is
  // refused.
  static const auto pattern =
      NSRegularExpression::make("^[0-9a-zA-Z\\_-]{7,}$", NSRegularExpressionOptions::caseInsensitive);
  return pattern && pattern->firstMatch(name).has_value();
}

void InputConfirmViewController::loadView() { loadInterfaceFile(*this, "InputConfirmViewController"); }

void InputConfirmViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  addEndEditingTapGesture(*this);
  if (auto logo = logo_top.lock()) showTintedImage(*logo, "logo_top");
  if (auto bar = nav.lock()) styleRegistrationBar(*bar, "");
  if (auto save = btnSave.lock()) {
    // Each image replaces the button's own only when there is one, and both are in place before
    // setupView runs.
    if (auto image = editionImage("save-enable")) save->right_image_enable = image;
    if (auto image = editionImage("save-disable")) save->right_image_disable = image;
    save->setupView();
    save->label->setText(localizedText("text.phone.save"));
  }
  auto field = txtInput.lock();
  if (field) {
    field->layer()->setBorderWidth(1);
    field->layer()->setBorderColor(enableTextColor().cgColor());
    field->setBackgroundColor(UIColor::white());
    field->layer()->setCornerRadius(5);
    field->setClipsToBounds(true);
    field->setTextAlignment(NSTextAlignment::center);
    field->setTextColor(enableTextColor());
    field->setFont(appFont(AppFontKind::medium, 14));
    field->setAutocapitalizationType(UITextAutocapitalizationType::none);
    field->setAutocorrectionType(UITextAutocorrectionType::no);
    field->setTintColor(enableTextColor());
    field->setKeyboardType(UIKeyboardType::asciiCapable);
    field->setReturnKeyType(UIReturnKeyType::done);
    applyPlaceholder();
  }
  if (auto cell = editedCell()) {
    // Row 3, cell 3 is the e-mail entry of kKinds, the one kind whose title is not simply its
    // label.
    const bool email = cell->first == 3 && cell->second == 3;
    if (auto item = navItem.lock()) item->setTitle(email ? localizedText("text.method.biometric.newemail") : kind);
    // The data is replaceable from outside and may be shorter than its default, so the cell is
    // checked before it is read.
    if (field && cell->first < data.size() && cell->second < data[cell->first].size())
      field->setText(data[cell->first][cell->second]);
    // A user name has to be edited and pass the form check before Save works; other kinds leave
    // the button as it was.
    if (editsUsername())
      if (auto save = btnSave.lock()) save->setEnabled(false);
  }
  if (field) {
    // The cast goes down to this class first, because UIViewController and UITextFieldDelegate are
    // unrelated and a static cast cannot go straight across. The delegate is set before the field
    // takes focus, so it hears of that first edit.
    field->setDelegate(std::static_pointer_cast<UITextFieldDelegate>(
        std::static_pointer_cast<InputConfirmViewController>(selfController())));
    field->becomeFirstResponder();
  }
}

std::optional<std::pair<size_t, size_t>> InputConfirmViewController::editedCell() const {
  // Compares translated labels, so kind must come from the same language setting. The label of
  // contact_phone, for example, gives row 3, cell 2.
  for (const auto& entry : kKinds)
    if (kind == localizedText(entry.key)) return std::pair{entry.row, entry.cell};
  return std::nullopt;
}

// As this key heads kKinds, a true result means editedCell gives row 0, cell 0.
bool InputConfirmViewController::editsUsername() const { return kind == localizedText(kUsernameKey); }

void InputConfirmViewController::applyPlaceholder() {
  if (auto field = txtInput.lock())
    field->setAttributedPlaceholder(
        NSAttributedString(kind, {{NSAttributedStringKeys::font, appFont(AppFontKind::regular, 14)},
                                  {NSAttributedStringKeys::foregroundColor, enableTextColor()}}));
}

void InputConfirmViewController::textFieldDidBeginEditing(UITextField& textField) {
  textField.setAttributedPlaceholder(std::nullopt);
  textField.setPlaceholder(std::nullopt);
}

bool InputConfirmViewController::textFieldShouldReturn(UITextField&) {
  // Ending the edit brings up textFieldDidEndEditing, which updates Save; false keeps Return from
  // having its default effect.
  view()->endEditing(true);
  return false;
}

void InputConfirmViewController::textFieldDidEndEditing(UITextField& textField) {
  const std::string typed = trimmed(textField.text());
  if (typed.empty()) applyPlaceholder();
  auto save = btnSave.lock();
  if (!save || !editedCell()) return;
  // A user name must have the right form, while any other kind only has to be more than blanks: "
  // " trims to nothing and disables Save.
  save->setEnabled(editsUsername() ? isUserNameForm(typed) : !typed.empty());
}

void InputConfirmViewController::btnSaveTap(UIButton&) {
  auto field = txtInput.lock();
  const std::string typed = field ? field->text() : std::string();
  auto cell = editedCell();
  if (!cell) return;
  if (!editsUsername()) {
    // Written before handBack, which copies data as it stands at that moment.
    if (cell->first < data.size() && cell->second < data[cell->first].size()) data[cell->first][cell->second] = typed;
    return handBack(/*username=*/false, typed);
  }
  if (typed.empty()) return;
  Navexv2::shared()->checkExist(
      selfController(), trimmed(typed), std::nullopt,
      Completion<std::optional<Data>>(
          "InputConfirmViewController.checkExist",
          onMain(weakSelf(this), [](InputConfirmViewController& screen, std::optional<Data> body) {
            screen.handleUsernameReply(std::move(body));
          })));
}

void InputConfirmViewController::handleUsernameReply(std::optional<Data> body) {
  // Without a body the check has already shown the connection failure.
  if (!body) return;
  // With exceptions off, malformed text gives a discarded value instead of a throw, so the test
  // below covers both bad JSON and a reply that is not an object.
  auto reply = JSON::parse(body->begin(), body->end(), nullptr, /*allow_exceptions=*/false);
  if (reply.is_discarded() || !reply.is_object()) {
    log("The data couldn't be read because it isn't in the correct format.", LogLevel::error);
    // Said as a failure, or Save would seem to do nothing.
    return showServerFailure(*this, 0);
  }
  auto field = txtInput.lock();
  const std::string typed = field ? field->text() : std::string();
  if (typed.empty()) return;
  // A nonzero error ends here, with the server's text if it sent one. Of the remaining replies,
  // only error 0 with exist false, meaning the name is free, reaches finalCheck.
  auto error = integerField(reply, "error");
  if (error && *error != 0) {
    hideSpinner(*this);
    if (auto description = stringField(reply, "errorDescription")) makeToast(*view(), *description, HRToastConfig{});
    return;
  }
  auto exist = boolField(reply, "exist");
  if (!error || !exist) return;
  if (*exist) {
    hideSpinner(*this);
    return makeToast(*view(), localizedText("text.method.biometric.prompt.username_existed"), HRToastConfig{});
  }
  finalCheck(typed);
}

void InputConfirmViewController::finalCheck(const std::string& typed) {
  hideSpinner(*this);
  if (!isUserNameForm(typed) && !isEmailForm(typed))
    return makeToast(*view(), localizedText("text.username.invalid"), HRToastConfig{});
  // Needs a first row with at least one cell, as the default data has.
  data[0][0] = typed;
  handBack(/*username=*/true, typed);
}

void InputConfirmViewController::handBack(bool username, const std::string& name) {
  // Found before the dismissal, while the presenter is still known. If it is not a
  // ConfirmViewController the pointer is empty, and this screen closes without changing anything.
  auto form = std::weak_ptr<ConfirmViewController>(
      std::dynamic_pointer_cast<ConfirmViewController>(presentingViewController()));
  dismiss(/*animated=*/false, [form, username, name, edited = data] {
    DispatchQueue::main().async([form, username, name, edited] {
      auto screen = form.lock();
      if (!screen) return;
      if (username) {
        // The name was just reported free, so the form must no longer treat it as an existing
        // user. Only this one cell of the form's data is replaced.
        screen->isExistUser = false;
        screen->username = name;
        if (!screen->data.empty() && !screen->data[0].empty()) screen->data[0][0] = name;
        if (auto table = screen->tableView.lock()) table->reloadData();
        screen->enableButtonIfNeeded();
        return;
      }
      // The whole copy replaces the form's data, so changes made there in the meantime are
      // overwritten. The organization is also kept in a member of its own, which has to follow
      // cell 3 of row 0.
      screen->data = edited;
      if (edited.size() > 0 && edited[0].size() > 3) screen->organization = edited[0][3];
      if (auto table = screen->tableView.lock()) table->reloadData();
    });
  });
}

void InputConfirmViewController::backItemTap(UIBarButtonItem&) { dismiss(/*animated=*/false); }
