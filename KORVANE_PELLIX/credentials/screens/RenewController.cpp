/*
 * Drives the screen that renews a credential, from loading its choices to sending the request.
 * UpgradeCertHandler supplies the three lists, and each reply goes through onMain to a show method
 * that fills the arrays behind a drop-down, selects a first entry where one is due and opens the
 * button. Row taps then change ca_name, res_profile or res_signing_profile_name, and a new
 * authority starts another profile request. renewRequest sends the current choices with
 * credentialID and numValueSign. Two flags, profilesMissing_ and signingAsked_, carry what one
 * reply handler must know about the others.
 */
#include "KORVANE_PELLIX/credentials/screens/RenewController.h"

#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/RequestIdentifier.h"
#include "KORVANE_PELLIX/credentials/screens/CertificateInfo.h"
#include "KORVANE_PELLIX/credentials/screens/CustomDropDownView.h"
#include "KORVANE_PELLIX/credentials/screens/InfoCertAC.h"
#include "KORVANE_PELLIX/credentials/screens/SignCountField.h"
#include "KORVANE_PELLIX/credentials/screens/TableViewExtensions.h"
#include "KORVANE_PELLIX/credentials/service/CertificateAuthorities.h"
#include "KORVANE_PELLIX/credentials/service/CertificateProfiles.h"
#include "KORVANE_PELLIX/credentials/service/SigningProfile.h"
#include "KORVANE_PELLIX/credentials/service/UpgradeCertHandler.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/OpenerButtons.h"
#include "KORVANE_PELLIX/ui/styled/OrderRows.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "KORVANE_PELLIX/ui/widgets/MarqueeLabel.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITapGestureRecognizer.h"

#include <algorithm>

namespace {

constexpr char kCell[] = "CertProfileCell";

// Outlets are weak, so this and the helpers below do nothing when the view is gone, and callers
// need no check of their own.
template <class T>
void setHidden(const std::weak_ptr<T>& view, bool hidden) {
  if (auto shown = view.lock()) shown->setHidden(hidden);
}

void setEnabled(const std::weak_ptr<UIButtonOpenDropdown>& opener, bool enabled) {
  if (auto button = opener.lock()) button->setEnabled(enabled);
}

void setLabel(const std::weak_ptr<UIButtonOpenDropdown>& opener, const std::string& text) {
  if (auto button = opener.lock()) button->label->setText(text);
}

// Called after a list is filled, so that the panel's height follows the number of entries.
void setHeight(const std::weak_ptr<NSLayoutConstraint>& height, size_t entries) {
  if (auto constraint = height.lock()) constraint->setConstant(dropDownHeight(entries));
}

void reload(const std::weak_ptr<CustomDropDownView>& list) {
  if (auto table = list.lock()) table->reloadData();
}

bool contains(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// Needed whenever code has changed the text of the labels: once at the end of loading and after
// each handled row choice.
void postLabelNotifications(const std::shared_ptr<UIViewController>& screen) {
  MarqueeLabel::postControllerNotification(screen, MarqueeLabel::ControllerNotificationKind::animate);
  MarqueeLabel::postControllerNotification(screen, MarqueeLabel::ControllerNotificationKind::labelize);
}

}  // namespace

void RenewController::loadView() { loadInterfaceFileNamedAfterClass(*this); }

// Wires the outlets before any list is asked for. The lists are still empty here, so the tables
// have no rows until the reply handlers reload them.
void RenewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  showSpinner(*this);
  setupSignCountField();
  for (const auto& opener : {btn_get_ca.lock(), btn_get_profile.lock(), btn_get_signing.lock()})
    if (opener) setOpenerImages(*opener);
  // The weak capture lets the screen close during this second: the block then finds no screen and
  // sends nothing.
  DispatchQueue::main().asyncAfter(1.0, [weak = weakSelf(this)] {
    if (auto self = weak.lock()) self->loadRenewData();
  });
  auto self = std::static_pointer_cast<RenewController>(selfController());
  for (const auto& list :
       {dropDownListCertificateAuthority.lock(), dropDownListCertProfile.lock(), dropDownListSigningProfile.lock()}) {
    if (!list) continue;
    // The nib has to be registered under this identifier before the table asks for its first cell.
    list->registerNib(kCell, kCell);
    list->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    list->setTableDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    list->setBounces(false);
  }
  if (auto item = nav_item.lock()) item->setTitle(localizedText("button.title.certificate.renew"));
  if (auto proceed = btn_confirm.lock()) proceed->label->setText(localizedText("button.title.continue"));
  if (auto main = viewMain.lock()) {
    auto tap = UIGestureRecognizer::make<UITapGestureRecognizer>();
    tap->addTarget(self, &RenewController::tapToCloseAll);
    // Without this the recognizer would cancel touches in the views below it once it fires, and a
    // tap on a drop-down row would not select it.
    tap->setCancelsTouchesInView(false);
    // As the recognizer's delegate, this screen turns away touches on buttons in
    // gestureRecognizerShouldReceiveTouch.
    tap->setDelegate(std::static_pointer_cast<UIGestureRecognizerDelegate>(self));
    main->addGestureRecognizer(tap);
  }
  for (const auto& list :
       {dropDownListCertificateAuthority.lock(), dropDownListCertProfile.lock(), dropDownListSigningProfile.lock()})
    if (list) list->flashScrollIndicators();
  postLabelNotifications(selfController());
  hideKeyBoard(*this);
}

void RenewController::setupSignCountField() {
  auto field = txt_number_signing_profile_value.lock();
  if (!field) return;
  field->setKeyboardType(UIKeyboardType::decimalPad);
  auto self = std::static_pointer_cast<RenewController>(selfController());
  // Each edit by the user runs textChanged, which stores the count and switches Continue.
  field->addTarget(self, &RenewController::textChanged, UIControlEventEditingChanged);
  field->setDelegate(std::static_pointer_cast<UITextFieldDelegate>(self));
  applySignCountPlaceholder(*field);
}

// Layout can run many times. The rule reads only current state, so applying it again with nothing
// changed gives the same result.
void RenewController::viewWillLayoutSubviews() {
  UIViewController::viewWillLayoutSubviews();
  applyContinueRule();
}

void RenewController::setContinueEnabled(bool enabled) {
  if (auto proceed = btn_confirm.lock()) proceed->setEnabled(enabled);
}

// Has three outcomes: off when a choice is empty, unchanged when a choice is not in its loaded
// list, and otherwise decided by the count field.
void RenewController::applyContinueRule() {
  if (res_profile.empty() || res_signing_profile_name.empty()) return setContinueEnabled(false);
  if (!contains(cp_arr, res_profile) || !contains(sp_arr, res_signing_profile_name)) return;
  auto field = txt_number_signing_profile_value.lock();
  // A missing or hidden field asks for no count, so the two choices alone are enough. A visible
  // field must hold some text.
  setContinueEnabled(!field || field->isHidden() || !field->text().empty());
}

// MARK: The lists

void RenewController::loadRenewData() {
  // None of these waits for another. The handlers therefore accept the replies in any order and
  // look at what has already arrived.
  requestCertificateAuthorities();
  requestCertificateProfiles();
  loadSigningProfiles();
}

void RenewController::requestCertificateAuthorities() {
  ca_arr.clear();
  UpgradeCertHandler::shared()->getCertificateAuthorities(selfController(), certificateAuthoritiesCompletion());
}

void RenewController::requestCertificateProfiles() {
  // cp_arr holds the names that are sent and cp_arr_des the texts that are shown. Both are indexed
  // by the same row, so they are emptied and filled together.
  cp_arr.clear();
  cp_arr_des.clear();
  UpgradeCertHandler::shared()->getCertificateProfiles(selfController(), ca_name, certificateProfilesCompletion());
}

Completion<JSON> RenewController::certificateAuthoritiesCompletion() {
  // The completion holds the screen weakly, so a slow reply does not keep a closed screen alive.
  return Completion<JSON>("RenewController.certificateAuthoritiesCompletion", [weak = weakSelf(this)](JSON reply) {
    // On the session's queue: only the reply is read here.
    onMain(weak,
           [](RenewController& self, const JSON& json) { self.showCertificateAuthorities(json); })(std::move(reply));
  });
}

void RenewController::showCertificateAuthorities(const JSON& reply) {
  const CertificateAuthorities data(reply);
  // Only a refusal hides the spinner here. After an accepted reply that is left to the handlers of
  // the two profile lists.
  if (data.error_code != 0) return hideSpinner(*this);
  ca_arr = data.listItemName;
  // With no names there is nothing to select, and front() below needs at least one entry.
  if (ca_arr.empty()) return;
  // With an empty ca_des and the names A and B, the label and ca_name both become A. With ca_des
  // given, only the label is set and ca_name keeps the value it came with.
  if (ca_des.empty()) {
    setLabel(btn_get_ca, ca_arr.front());
    ca_name = ca_arr.front();
  } else {
    setLabel(btn_get_ca, ca_des);
  }
  setEnabled(btn_get_ca, true);
  // An authority without profiles of the type keeps its profile opener closed, whichever reply
  // came first.
  if (!cp_arr.empty() || !profilesMissing_) setEnabled(btn_get_profile, true);
  reload(dropDownListCertificateAuthority);
  setHeight(caHeightConstraint, ca_arr.size());
}

Completion<JSON> RenewController::certificateProfilesCompletion() {
  return Completion<JSON>("RenewController.certificateProfilesCompletion", [weak = weakSelf(this)](JSON reply) {
    onMain(weak, [](RenewController& self, const JSON& json) { self.showCertificateProfiles(json); })(std::move(reply));
  });
}

// Runs for the first load and again after each choice of an authority, so the selection starts
// over from the first entry both times.
void RenewController::showCertificateProfiles(const JSON& reply) {
  const CertificateProfiles data(reply, profileType);
  // Comes before the checks so that a refused or empty reply also ends the wait.
  hideSpinner(*this);
  if (data.error_code != 0) return;
  cp_arr = data.arr_name;
  cp_arr_des = data.arr_des;
  if (cp_arr.empty()) return showProfileNotExist();
  // Must be cleared before the signing profiles are handled, because showSigningProfiles selects
  // nothing while it is set.
  profilesMissing_ = false;
  // The name goes into the request while the opener shows the description from the same position.
  res_profile = cp_arr.front();
  setLabel(btn_get_profile, cp_arr_des.front());
  setEnabled(btn_get_profile, true);
  reload(dropDownListCertProfile);
  setHeight(cpHeightConstraint, cp_arr.size());
  setEnabled(btn_get_signing, true);
  // If the signing profiles came first, their first entry is selected now. If not, they are asked
  // for, and signingAsked_ stops a second request while one is under way.
  if (sp_arr_des.empty()) return loadSigningProfiles();
  selectFirstSigningProfile();
}

// Clearing res_profile makes applyContinueRule switch Continue off. The signing arrays are kept,
// so the next authority that has profiles can select from them without another request.
void RenewController::showProfileNotExist() {
  profilesMissing_ = true;
  res_profile.clear();
  if (auto root = view()) makeToast(*root, localizedText("result.certificate.profile.not.exist"), HRToastConfig{});
  setLabel(btn_get_profile, localizedText("text.certificate.renew.select.cp"));
  setLabel(btn_get_signing, localizedText("text.certificate.renew.select.sp"));
  setEnabled(btn_get_profile, false);
  setEnabled(btn_get_signing, false);
  // No signing choice is offered, so no count is asked for.
  setHidden(txt_number_signing_profile_value, true);
}

// Has two paths: an empty list is requested, while a list already held only needs the screen
// revealed. If the certificate profiles arrive while the first request is pending, the second call
// ends at the flag.
void RenewController::loadSigningProfiles() {
  if (sp_arr_des.empty()) {
    // The list asked for once: the certificate profiles coming first ask for it again otherwise.
    if (signingAsked_) return;
    signingAsked_ = true;
    showSpinner(*this);
    return UpgradeCertHandler::shared()->getSigningProfilesForRenew(selfController(), signingProfilesCompletion());
  }
  DispatchQueue::main().async([weak = weakSelf(this)] {
    auto self = weak.lock();
    if (!self) return;
    setHidden(self->viewMain, false);
    hideSpinner(*self);
  });
}

Completion<JSON> RenewController::signingProfilesCompletion() {
  return Completion<JSON>("RenewController.signingProfilesCompletion", [weak = weakSelf(this)](JSON reply) {
    onMain(weak, [](RenewController& self, const JSON& json) { self.showSigningProfiles(json); })(std::move(reply));
  });
}

// Stores the list even when the authority has no certificate profiles. showCertificateProfiles
// then makes the selection once an authority with profiles is chosen.
void RenewController::showSigningProfiles(const JSON& reply) {
  const SigningProfile data(reply);
  // A refusal closes the screen or goes to its gate, whose retry asks again itself.
  if (data.error_code != 0) return;
  // Cleared on an accepted reply, so if that list was empty the next certificate profile reply can
  // ask again.
  signingAsked_ = false;
  hideSpinner(*this);
  sp_arr = data.arr_name;
  sp_arr_des = data.arr_des;
  if (!sp_arr_des.empty() && !profilesMissing_) {
    selectFirstSigningProfile();
    setEnabled(btn_get_signing, true);
  }
  reload(dropDownListSigningProfile);
  setHeight(spHeightConstraint, sp_arr.size());
  // The content is revealed here even when the list is empty or nothing was selected.
  setHidden(viewMain, false);
}

// Both arrays are checked because the label is read from one and the value sent from the other.
void RenewController::selectFirstSigningProfile() {
  if (sp_arr.empty() || sp_arr_des.empty()) return;
  setLabel(btn_get_signing, sp_arr_des.front());
  res_signing_profile_name = sp_arr.front();
  // numValueSign is handed over along with the field, so the stored count and the field's
  // visibility follow the same profile.
  showSignCountFor(res_signing_profile_name, txt_number_signing_profile_value, numValueSign);
}

// MARK: The request

void RenewController::renewRequest() {
  // The spinner is queued on the main queue, and the request below goes out without waiting for
  // it.
  DispatchQueue::main().async([weak = weakSelf(this)] {
    if (auto self = weak.lock()) showSpinner(*self);
  });
  UpgradeCertHandler::shared()->renewRequest(credentialID, requestIdentifier(), res_profile, res_signing_profile_name,
                                             numValueSign, selfController(), renewRequestCompletion());
}

Completion<JSON> RenewController::renewRequestCompletion() {
  return Completion<JSON>("RenewController.renewRequestCompletion", [weak = weakSelf(this)](JSON reply) {
    // A reply without an integer "error" is refused by the client, which closes this screen: it
    // opens no confirmation either.
    const bool accepted = integerField(reply, "error") == 0;
    // accepted is worked out before the reply is moved and is captured by value. An empty optional
    // never equals 0, so a reply without the field counts as not accepted.
    onMain(weak, [accepted](RenewController& self, JSON json) {
      hideSpinner(self);
      if (accepted) self.openConfirmation(std::move(json));
    })(std::move(reply));
  });
}

void RenewController::openConfirmation(JSON reply) {
  replaceByUpgradeConfirmation(*this, std::move(reply), "renew", profileType);
}

// MARK: Actions

void RenewController::confirm_with_tap(UIButton&) { renewRequest(); }

void RenewController::back_clicked(UIBarButtonItem&) { closeBackToCertificateInfo(*this); }

// Each opener is paired with the panel it controls. tapToCloseAll uses the same pairs, so a new
// drop-down has to be added in both places.
void RenewController::openList(UIButton& sender) {
  const DropDown dropDowns[] = {{btn_get_ca, view_ca}, {btn_get_profile, view_cp}, {btn_get_signing, view_sp}};
  toggleDropDown(sender, dropDowns);
}

void RenewController::tapToCloseAll(UITapGestureRecognizer& tap) {
  auto main = viewMain.lock();
  if (!main) return;
  // The point is in viewMain's coordinates, which is what closeDropDownsAwayFrom is given to
  // compare with the panels.
  const CGPoint point = tap.location(main.get());
  if (auto root = view()) root->endEditing(/*force=*/true);
  const DropDown dropDowns[] = {{btn_get_ca, view_ca}, {btn_get_profile, view_cp}, {btn_get_signing, view_sp}};
  closeDropDownsAwayFrom(point, dropDowns);
}

void RenewController::textChanged(UITextField& textField) {
  std::string text = textField.text();
  if (text.empty()) return setContinueEnabled(false);
  if (text.front() == '0') {
    text.erase(std::remove(text.begin(), text.end(), '0'), text.end());
    return textField.setText(text);
  }
  // The count is kept without its commas, so 1,234 in the field is stored as 1234.
  numValueSign = withoutGrouping(text);
  setContinueEnabled(true);
}

// The table is recognised by address. A lost outlet gives a null pointer, which matches no table,
// and an unknown table has no rows.
long RenewController::numberOfRows(UITableView& table, long) {
  if (&table == dropDownListCertificateAuthority.lock().get()) return static_cast<long>(ca_arr.size());
  if (&table == dropDownListCertProfile.lock().get()) return static_cast<long>(cp_arr_des.size());
  if (&table == dropDownListSigningProfile.lock().get()) return static_cast<long>(sp_arr_des.size());
  return 0;
}

std::shared_ptr<UITableViewCell> RenewController::cellForRow(UITableView& table, IndexPath indexPath) {
  // The signing texts are the default, and the two tests below replace them for the other tables.
  const std::vector<std::string>* texts = &sp_arr_des;
  if (&table == dropDownListCertificateAuthority.lock().get()) texts = &ca_arr;
  if (&table == dropDownListCertProfile.lock().get()) texts = &cp_arr_des;
  const auto at = static_cast<size_t>(indexPath.row);
  // A row outside the list gets an empty text instead of reading past the end: with three texts,
  // row 3 shows nothing.
  return dropDownCell(table, indexPath, indexPath.row >= 0 && at < texts->size() ? (*texts)[at] : "");
}

std::optional<CGFloat> RenewController::heightForRow(UITableView&, IndexPath) { return kDropDownRowHeight; }

// Each branch checks the row against its arrays, stores the choice, updates the opener and closes
// the panel. Tables other than the three change nothing.
void RenewController::didSelectRow(UITableView& table, IndexPath indexPath) {
  if (indexPath.row < 0) return;
  const auto at = static_cast<size_t>(indexPath.row);
  if (&table == dropDownListCertificateAuthority.lock().get()) {
    if (at >= ca_arr.size()) return;
    // Stays up until showCertificateProfiles handles the reply to the request below.
    showSpinner(*this);
    ca_name = ca_arr[at];
    setLabel(btn_get_ca, ca_name);
    requestCertificateProfiles();
    setHidden(view_ca, true);
  } else if (&table == dropDownListCertProfile.lock().get()) {
    // The row must exist in both arrays, since the description is shown and the name at the same
    // index is sent.
    if (at >= cp_arr.size() || at >= cp_arr_des.size()) return;
    setLabel(btn_get_profile, cp_arr_des[at]);
    res_profile = cp_arr[at];
    setHidden(view_cp, true);
  } else if (&table == dropDownListSigningProfile.lock().get()) {
    if (at >= sp_arr.size() || at >= sp_arr_des.size()) return;
    setLabel(btn_get_signing, sp_arr_des[at]);
    res_signing_profile_name = sp_arr[at];
    // When showSignCountFor returns true, Continue goes off until textChanged sees a count.
    // Otherwise the choice is complete and Continue goes on.
    setContinueEnabled(!showSignCountFor(res_signing_profile_name, txt_number_signing_profile_value, numValueSign));
    setHidden(view_sp, true);
  } else {
    return;
  }
  postLabelNotifications(selfController());
  table.reloadData();
}

// Return closes the keyboard. False tells the field to skip its default handling of the key.
bool RenewController::textFieldShouldReturn(UITextField&) {
  if (auto root = view()) root->endEditing(/*force=*/true);
  return false;
}

bool RenewController::textFieldShouldChangeCharacters(UITextField& textField, NSRange range,
                                                      const std::string& replacement) {
  return acceptsSignCountChange(textField, range, replacement);
}

void RenewController::textFieldDidBeginEditing(UITextField& textField) { hideSignCountPlaceholder(textField); }

void RenewController::textFieldDidEndEditing(UITextField& textField) {
  restoreSignCountPlaceholder(textField);
  // Text set by code sends no editing-changed event, so the final text is read once more when
  // editing ends.
  numValueSign = withoutGrouping(textField.text());
}

// A tap on an opener is left to openList alone. Without this, tapToCloseAll would handle the same
// tap as well.
bool RenewController::gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, const UITouch& touch) {
  return !dynamic_cast<UIButton*>(touch.view.lock().get());
}
