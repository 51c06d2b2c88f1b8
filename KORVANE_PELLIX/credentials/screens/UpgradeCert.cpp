/*
 * Lets the user pick a certificate profile and a signing profile, with a count for the custom one,
 * and sends them as an upgrade request. Loading is a chain: upgradeInitialize fetches the
 * certificate profiles, showUpgradeProfiles then asks for the signing profiles, and
 * showSigningProfiles reveals the main view; an error at either step ends the chain. The choices
 * live in res_cert_profile_name, res_signing_profile_name and signNumValue, which upgradeRequest
 * reads when continue is tapped. Completions hold the screen weakly and act on it through onMain,
 * so a pending reply does not keep it alive.
 */
#include "KORVANE_PELLIX/credentials/screens/UpgradeCert.h"

#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/credentials/screens/CertificateInfo.h"
#include "KORVANE_PELLIX/credentials/screens/InfoCertAC.h"
#include "KORVANE_PELLIX/credentials/screens/SignCountField.h"
#include "KORVANE_PELLIX/credentials/screens/TableViewExtensions.h"
#include "KORVANE_PELLIX/credentials/service/SigningProfile.h"
#include "KORVANE_PELLIX/credentials/service/UpgradeCertHandler.h"
#include "KORVANE_PELLIX/credentials/service/UpgradeInitData.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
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

// showSignCountFor compares against the same literal, so the two must change together or the count
// field and the continue button would follow different rules.
constexpr char kCustomProfile[] = "CUSTOM_PROFILE";
constexpr char kCell[] = "CertProfileCell";

void postLabelNotifications(const std::shared_ptr<UIViewController>& screen) {
  MarqueeLabel::postControllerNotification(screen, MarqueeLabel::ControllerNotificationKind::animate);
  MarqueeLabel::postControllerNotification(screen, MarqueeLabel::ControllerNotificationKind::labelize);
}

template <class T>
void setHidden(const std::weak_ptr<T>& view, bool hidden) {
  if (auto shown = view.lock()) shown->setHidden(hidden);
}

}  // namespace

void UpgradeCert::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void UpgradeCert::viewDidLoad() {
  UIViewController::viewDidLoad();
  hideKeyBoard(*this);
  setHidden(viewMain, true);
  // Only queues its work on the main queue, so the delegates, cells and titles below are in place
  // before the request starts or a list reloads.
  upgradeInitialize();
  auto self = std::static_pointer_cast<UpgradeCert>(selfController());
  for (const auto& list : {dropDown_cert_profile.lock(), dropDown_signnign_profile.lock()}) {
    if (!list) continue;
    list->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    list->setTableDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    list->registerNib(kCell, kCell);
  }
  showCountField(false);
  if (auto item = nav_item.lock()) item->setTitle(localizedText("button.title.certificate.upgrade"));
  if (auto proceed = btn_confirm.lock()) proceed->label->setText(localizedText("button.title.continue"));
  auto field = txt_number_signing_profile_value.lock();
  if (field) {
    field->setDelegate(std::static_pointer_cast<UITextFieldDelegate>(self));
    applySignCountPlaceholder(*field);
  }
  for (const auto& opener : {btn_cert_profile.lock(), btn_signing_profile.lock()})
    if (opener) setOpenerImages(*opener);
  postLabelNotifications(selfController());
  if (auto main = viewMain.lock()) {
    auto tap = UIGestureRecognizer::make<UITapGestureRecognizer>();
    tap->addTarget(self, &UpgradeCert::tapToCloseAll);
    // Without this the tap would cancel the touches under it, and rows of an open list could no
    // longer be selected.
    tap->setCancelsTouchesInView(false);
    tap->setDelegate(std::static_pointer_cast<UIGestureRecognizerDelegate>(self));
    main->addGestureRecognizer(tap);
  }
  if (field) field->addTarget(self, &UpgradeCert::textdidChange, UIControlEventEditingChanged);
}

void UpgradeCert::setContinueEnabled(bool enabled) {
  if (auto proceed = btn_confirm.lock()) proceed->setEnabled(enabled);
}

void UpgradeCert::showCountField(bool shown) { setHidden(txt_number_signing_profile_value, !shown); }

// MARK: The profiles

void UpgradeCert::upgradeInitialize() {
  // credentialID is read when the block runs, not when it is queued, so it may still be set in
  // between. Without one no request goes out and the main view stays hidden.
  DispatchQueue::main().async([weak = weakSelf(this)] {
    auto self = weak.lock();
    if (!self || !self->credentialID) return;
    showSpinner(*self);
    UpgradeCertHandler::shared()->upgradeInitialize(*self->credentialID, self, self->upgradeInitCompletion());
  });
}

Completion<JSON> UpgradeCert::upgradeInitCompletion() {
  return Completion<JSON>("UpgradeCert.upgradeInitCompletion", [weak = weakSelf(this)](JSON reply) {
    onMain(weak, [](UpgradeCert& self, const JSON& json) { self.showUpgradeProfiles(json); })(std::move(reply));
  });
}

void UpgradeCert::showUpgradeProfiles(const JSON& reply) {
  const UpgradeInitData data(reply);
  // The chain ends here, and the signing profiles are not asked for. On success the spinner stays
  // up until their reply.
  if (data.error_code != 0) return hideSpinner(*this);
  if (!data.arr_name.empty()) {
    // Both lists share an index: the name is what the request passes on, the description what the
    // row shows. The first entry is preselected, so confirming without opening the list uses it.
    request_cert_profile_arr = data.arr_name;
    request_cert_profile_des_arr = data.arr_description;
    res_cert_profile_name = data.arr_name.front();
    if (auto opener = btn_cert_profile.lock()) opener->label->setText(data.arr_description.front());
    if (auto list = dropDown_cert_profile.lock()) list->reloadData();
    if (auto height = cpHeightConstraint.lock()) height->setConstant(dropDownHeight(data.arr_name.size()));
  }
  DispatchQueue::main().asyncAfter(0.2, [weak = weakSelf(this)] {
    if (auto self = weak.lock())
      UpgradeCertHandler::shared()->getSigningProfiles(self, self->signingProfilesCompletion());
  });
}

UpgradeCert::SigningProfiles UpgradeCert::signingProfilesCompletion() {
  return SigningProfiles("UpgradeCert.signingProfilesCompletion",
                         [weak = weakSelf(this)](int64_t error, std::string, std::vector<JSON> profiles) {
                           // The spinner shown by upgradeInitialize goes on success and failure
                           // alike; a nonzero error leaves the lists and the main view as they
                           // were.
                           onMain(weak, [error](UpgradeCert& self, const std::vector<JSON>& list) {
                             hideSpinner(self);
                             if (error == 0) self.showSigningProfiles(list);
                           })(std::move(profiles));
                         });
}

void UpgradeCert::showSigningProfiles(const std::vector<JSON>& profiles) {
  // Replaced, not appended: the list asked again after a renewal shows once.
  const SigningProfile data(JSON{{"profiles", JSON(profiles)}});
  request_signing_profile_arr = data.arr_name;
  request_signing_profile_des_arr = data.arr_des;
  if (!data.arr_name.empty()) {
    res_signing_profile_name = data.arr_name.front();
    if (auto opener = btn_signing_profile.lock()) opener->label->setText(data.arr_des.front());
    showCountField(res_signing_profile_name == kCustomProfile);
    // The custom profile starts with continue disabled unless the field already holds a count,
    // since upgradeRequest itself does not check for one.
    if (res_signing_profile_name == kCustomProfile) {
      auto field = txt_number_signing_profile_value.lock();
      setContinueEnabled(field && !field->text().empty());
    }
    if (auto list = dropDown_signnign_profile.lock()) list->reloadData();
  }
  // Outside the test above, so an empty list gets a height of 0 and the screen is still revealed;
  // five profiles give 120 points.
  if (auto height = spHeightConstraint.lock()) height->setConstant(dropDownHeight(data.arr_name.size()));
  setHidden(viewMain, false);
}

// MARK: The request

void UpgradeCert::upgradeRequest() {
  // Queued before the request is sent, so the spinner is shown before the completion's work on the
  // main queue hides it.
  DispatchQueue::main().async([weak = weakSelf(this)] {
    if (auto self = weak.lock()) showSpinner(*self);
  });
  UpgradeCertHandler::shared()->upgradeRequest(selfController(), credentialID, res_cert_profile_name,
                                               res_signing_profile_name, signNumValue, upgradeRequestCompletion());
}

Completion<JSON> UpgradeCert::upgradeRequestCompletion() {
  return Completion<JSON>("UpgradeCert.upgradeRequestCompletion", [weak = weakSelf(this)](JSON reply) {
    onMain(weak, [](UpgradeCert& self, JSON json) {
      hideSpinner(self);
      // A missing "error" does not compare equal to 0, so only an explicit 0 opens the
      // confirmation. Otherwise the screen stays with its choices and the user can try again.
      if (!json.empty() && integerField(json, "error") == 0) self.openConfirmation(std::move(json));
    })(std::move(reply));
  });
}

void UpgradeCert::openConfirmation(JSON reply) { replaceByUpgradeConfirmation(*this, std::move(reply), "upgrade"); }

// MARK: Actions

void UpgradeCert::confirm_event(UIButton&) { upgradeRequest(); }

void UpgradeCert::back_event(UIBarButtonItem&) { closeBackToCertificateInfo(*this); }

void UpgradeCert::openProfileList(UIButton& sender) {
  // Both openers are paired here with the card each one governs; tapToCloseAll must list the same
  // pairs.
  const DropDown dropDowns[] = {{btn_cert_profile, cp_view}, {btn_signing_profile, sp_view}};
  toggleDropDown(sender, dropDowns);
}

void UpgradeCert::tapToCloseAll(UITapGestureRecognizer& tap) {
  auto main = viewMain.lock();
  if (!main) return;
  // Taken in viewMain's coordinates because closeDropDownsAwayFrom compares it with the frames of
  // the cards and openers, which must be measured in the same space.
  const CGPoint point = tap.location(main.get());
  if (auto root = view()) root->endEditing(/*force=*/true);
  const DropDown dropDowns[] = {{btn_cert_profile, cp_view}, {btn_signing_profile, sp_view}};
  closeDropDownsAwayFrom(point, dropDowns);
}

void UpgradeCert::textdidChange(UITextField& textField) {
  std::string text = textField.text();
  if (!text.empty() && text.front() == '0') {
    text.erase(std::remove(text.begin(), text.end(), '0'), text.end());
    textField.setText(text);
  }
  // Kept while typing too: continue may be tapped before editing has ended.
  if (!textField.text().empty()) signNumValue = textField.text();
  // An emptied field leaves the last number in signNumValue, so disabling continue is what keeps
  // that earlier count from being sent.
  setContinueEnabled(!textField.text().empty());
}

// MARK: The lists

long UpgradeCert::numberOfRows(UITableView& table, long) {
  if (&table == dropDown_cert_profile.lock().get()) return static_cast<long>(request_cert_profile_des_arr.size());
  if (&table == dropDown_signnign_profile.lock().get())
    return static_cast<long>(request_signing_profile_des_arr.size());
  return 0;
}

std::shared_ptr<UITableViewCell> UpgradeCert::cellForRow(UITableView& table, IndexPath indexPath) {
  // A table other than the certificate one is answered from the signing list. A row beyond the
  // list gets an empty text instead of a read past the end.
  const auto& texts =
      &table == dropDown_cert_profile.lock().get() ? request_cert_profile_des_arr : request_signing_profile_des_arr;
  const auto at = static_cast<size_t>(indexPath.row);
  return dropDownCell(table, indexPath, indexPath.row >= 0 && at < texts.size() ? texts[at] : "");
}

std::optional<CGFloat> UpgradeCert::heightForRow(UITableView&, IndexPath) { return kDropDownRowHeight; }

void UpgradeCert::didSelectRow(UITableView& table, IndexPath indexPath) {
  const auto at = static_cast<size_t>(indexPath.row);
  if (&table == dropDown_cert_profile.lock().get()) {
    // Names and descriptions are both checked because the name is stored for the request and the
    // description is read for the opener.
    if (indexPath.row < 0 || at >= request_cert_profile_arr.size() || at >= request_cert_profile_des_arr.size()) return;
    res_cert_profile_name = request_cert_profile_arr[at];
    if (auto opener = btn_cert_profile.lock()) opener->label->setText(request_cert_profile_des_arr[at]);
    // Reloading clears the row's selection, so the list opens without a highlighted row next time.
    table.reloadData();
    setHidden(cp_view, true);
  } else if (&table == dropDown_signnign_profile.lock().get()) {
    if (indexPath.row < 0 || at >= request_signing_profile_arr.size() || at >= request_signing_profile_des_arr.size())
      return;
    res_signing_profile_name = request_signing_profile_arr[at];
    if (auto opener = btn_signing_profile.lock()) opener->label->setText(request_signing_profile_des_arr[at]);
    table.reloadData();
    setHidden(sp_view, true);
    // A profile without a count enables continue at once, while the custom one disables it until
    // the count field is used: textFieldDidBeginEditing and textdidChange enable it when there is
    // text.
    setContinueEnabled(!showSignCountFor(res_signing_profile_name, txt_number_signing_profile_value, signNumValue));
  }
  postLabelNotifications(selfController());
}

// MARK: The count field

bool UpgradeCert::textFieldShouldReturn(UITextField&) {
  if (auto root = view()) root->endEditing(/*force=*/true);
  return false;
}

bool UpgradeCert::textFieldShouldChangeCharacters(UITextField& textField, NSRange range,
                                                  const std::string& replacement) {
  return acceptsSignCountChange(textField, range, replacement);
}

void UpgradeCert::textFieldDidBeginEditing(UITextField& textField) {
  hideSignCountPlaceholder(textField);
  setContinueEnabled(!textField.text().empty());
}

void UpgradeCert::textFieldDidEndEditing(UITextField& textField) {
  restoreSignCountPlaceholder(textField);
  if (!textField.text().empty()) signNumValue = textField.text();
}

bool UpgradeCert::gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, const UITouch& touch) {
  // A touch on a button is left to that button, so this tap neither closes lists nor ends editing
  // for it. Only the touched view itself is tested, not its ancestors, and a touch whose view is
  // gone is accepted.
  return !dynamic_cast<UIButton*>(touch.view.lock().get());
}
