/*
 * Fills the settings-and-help menu and routes its taps. Loading reads captions from localisation,
 * bundle details and the stored support identifier, then hangs the labels made in the constructor
 * below the rows that come from the interface file. Interface-file views are held weakly and
 * locked before use, so a missing one is skipped. Taps on settings, help, terms and privacy pass
 * through overridable open methods, which check the stored lock type or the connection first; the
 * language and support rows present their screens directly. Going back lets the home screen
 * refresh once the menu is gone.
 */
#include "KORVANE_PELLIX/account/SettingAndHelp.h"

#include "KORVANE_PELLIX/account/HelpWeb.h"
#include "KORVANE_PELLIX/account/SendSupportController.h"
#include "KORVANE_PELLIX/account/SettingsViewController.h"
#include "KORVANE_PELLIX/applock/IdentityLock.h"
#include "KORVANE_PELLIX/applock/LockScreenOpeners.h"
#include "KORVANE_PELLIX/applock/OperationKeys.h"
#include "KORVANE_PELLIX/core/CheckInternet.h"
#include "KORVANE_PELLIX/core/DateHelpers.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "KORVANE_PELLIX/registration/capture/TermsWeb.h"
#include "KORVANE_PELLIX/registration/entry/PrivacyWeb.h"
#include "KORVANE_PELLIX/shell/ChooseLang.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/UILabelPadding_Right.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/LogoImageViews.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "KORVANE_PELLIX/ui/styled/SettingButtons.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIStackView.h"

namespace {

// A missing key and a value that is not text both come back as an empty string, so callers can
// join the results without checking.
std::string infoText(std::string_view key) {
  auto value = Bundle::main().objectForInfoDictionaryKey(key);
  return value ? value->string().value_or("") : "";
}

}  // namespace

// These views are owned by the screen because nothing else holds them until layoutInformation adds
// them to a parent; viewDidLoad can therefore set their texts before they are in the view tree.
SettingAndHelp::SettingAndHelp(UIFactoryKey key)
    : UIViewController(key),
      label_lang_selected(UIView::make<UILabelPadding_Right>()),
      lbl_appname(UIView::make<UILabel_support_info_top>()),
      lbl_version(UIView::make<UILabel_support_info_top>()),
      lbl_supportID(UIView::make<UILabel_support_info_bot>()),
      lbl_support_line(UIView::make<UILabel_support_info_bot>()),
      lbl_id(UIView::make<UILabel_support_info_bot>()),
      fullViewBottom(UIView::make<SupportView>()),
      stackLabel(UIView::make<UIStackView>()) {}

void SettingAndHelp::loadView() { loadInterfaceFileNamedAfterClass(*this); }

std::string SettingAndHelp::buildDate(const std::string& displayName) {
  Date built;
  // The name comes from CFBundleName, so an empty one falls back to Info.plist. `built` is
  // replaced only if the path is found, its attributes can be read and they hold a creation date.
  if (auto file = Bundle::main().path(displayName.empty() ? "Info.plist" : displayName))
    if (auto attributes = FileManager::defaultManager().attributesOfItem(*file); attributes && attributes->creationDate)
      built = *attributes->creationDate;
  // UTC makes the date the same in whatever time zone the device is: a file created at 01:30 on 5
  // March in UTC+7 counts as 18:30 on 4 March and shows day 04.
  return utcString(built, "dd/MM/yyyy");
}

void SettingAndHelp::viewDidLoad() {
  UIViewController::viewDidLoad();
  const std::string shortVersion = infoText("CFBundleShortVersionString");
  const std::string displayName = infoText("CFBundleName");
  const std::string build = infoText("CFBundleVersion");
  lbl_appname->setText(displayName);
  hideKeyBoard(*this);
  const std::string date = buildDate(displayName);
  // The weak pointers are copied as the array is built, so the outlets must be connected by then;
  // loadView has done that before this method runs.
  const std::pair<std::weak_ptr<UIButtonContinue_Setting>, const char*> captions[] = {
      {btn_setting, "button.title.settings"}, {btn_help, "button.title.help"},
      {btn_terms, "button.title.terms"},      {btn_privacy, "button.title.privacy"},
      {btn_change_lang, "prompt.language"},   {btn_sendSupport, "button.title.send.support"}};
  for (const auto& [weak, key] : captions)
    if (auto row = weak.lock()) row->label->setText(localizedText(key));
  lbl_version->setText(localizedText("label.settings.and.help.support.version") + " " + shortVersion + build + " " +
                       localizedText("label.settings.and.help.support.build") + " " + build + ", " + date);
  lbl_id->setText(localizedText("label.settings.and.help.support.id"));
  // Only the application's name is put in capitals; the localised words after it keep their own
  // case.
  lbl_support_line->setText(uppercased(displayName) + " " + localizedText("prompt.settings.reason"));
  if (auto item = navItem.lock()) item->setTitle(localizedText("nav.settings.and.help"));
  label_lang_selected->setText(localizedText("label.language.select.default"));
  lbl_supportID->setText(UserDefaults::standard().string("supportID").value_or(""));
  // This must come before the layout pass below, which would otherwise run without the information
  // panel and its constraints.
  layoutInformation();
  // The rows put their captions in at their first layout pass: the menu reads complete at once.
  view()->layoutIfNeeded();
}

// Constraints are collected in one list and activated together at the end, once the views are in
// place: activating a constraint between views with no common ancestor raises an exception.
void SettingAndHelp::layoutInformation() {
  std::vector<std::shared_ptr<NSLayoutConstraint>> constraints;
  // The rows fill the column's width: the stack lays them out itself.
  if (auto rows = stackView.lock()) {
    rows->setAxis(NSLayoutConstraintAxis::vertical);
    rows->setAlignment(UIStackViewAlignment::fill);
    rows->setSpacing(0);
    rows->setDistribution(UIStackViewDistribution::equalSpacing);
  }
  stackLabel->setAxis(NSLayoutConstraintAxis::vertical);
  stackLabel->setAlignment(UIStackViewAlignment::center);
  stackLabel->setDistribution(UIStackViewDistribution::fillEqually);
  stackLabel->setSpacing(0);
  // Without this, the system would turn the view's frame into constraints of its own, which
  // conflict with those added here.
  stackLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
  fullViewBottom->setTranslatesAutoresizingMaskIntoConstraints(false);
  fullViewBottom->addSubview(stackLabel);
  // The panel gets no height of its own: the stack, pinned 5 points inside its top and bottom,
  // sets it through the labels it holds.
  constraints.push_back(stackLabel->topAnchor().constraintEqualTo(fullViewBottom->topAnchor(), 5));
  constraints.push_back(stackLabel->bottomAnchor().constraintEqualTo(fullViewBottom->bottomAnchor(), -5));
  constraints.push_back(stackLabel->leadingAnchor().constraintEqualTo(fullViewBottom->leadingAnchor()));
  constraints.push_back(stackLabel->trailingAnchor().constraintEqualTo(fullViewBottom->trailingAnchor()));
  // The order here is the order on screen, from the name down to the support identifier under its
  // caption. The casts give the labels one common type, which the braced list needs. The support
  // line is left out because it goes below the panel.
  for (const auto& label :
       {std::static_pointer_cast<UIView>(lbl_appname), std::static_pointer_cast<UIView>(lbl_version),
        std::static_pointer_cast<UIView>(lbl_id), std::static_pointer_cast<UIView>(lbl_supportID)}) {
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    stackLabel->addArrangedSubview(label);
    constraints.push_back(label->leadingAnchor().constraintEqualTo(fullViewBottom->leadingAnchor(), 10));
    constraints.push_back(label->trailingAnchor().constraintEqualTo(fullViewBottom->trailingAnchor(), -10));
    constraints.push_back(label->centerXAnchor().constraintEqualTo(fullViewBottom->centerXAnchor()));
  }
  // The chosen language lies on top of its row as a subview, 40 points in from the right edge, and
  // is no part of the stack.
  if (auto language = btn_change_lang.lock()) {
    label_lang_selected->setTranslatesAutoresizingMaskIntoConstraints(false);
    language->addSubview(label_lang_selected);
    constraints.push_back(label_lang_selected->trailingAnchor().constraintEqualTo(language->trailingAnchor(), -40));
    constraints.push_back(label_lang_selected->centerYAnchor().constraintEqualTo(language->centerYAnchor()));
  }
  auto area = viewArea.lock();
  auto rows = stackView.lock();
  // Both views are needed, since the panel sits in the area and hangs from the bottom of the rows.
  // If either is missing, the panel and the support line stay off the screen, and the constraints
  // gathered so far still hold within their own views.
  if (area && rows) {
    area->addSubview(fullViewBottom);
    // Centre and leading edge together fix the width: in an area 375 points wide, a left inset of
    // 20 forces the same on the right, which leaves 335.
    constraints.push_back(fullViewBottom->centerXAnchor().constraintEqualTo(area->centerXAnchor()));
    // Centred with the support line's insets, so the panel's width never depends on its texts.
    constraints.push_back(fullViewBottom->leadingAnchor().constraintEqualTo(area->leadingAnchor(), 20));
    constraints.push_back(fullViewBottom->topAnchor().constraintEqualTo(rows->bottomAnchor(), 30));
    lbl_support_line->setTranslatesAutoresizingMaskIntoConstraints(false);
    area->addSubview(lbl_support_line);
    constraints.push_back(lbl_support_line->topAnchor().constraintEqualTo(fullViewBottom->bottomAnchor(), 30));
    constraints.push_back(lbl_support_line->leadingAnchor().constraintEqualTo(area->leadingAnchor(), 20));
    constraints.push_back(lbl_support_line->trailingAnchor().constraintEqualTo(area->trailingAnchor(), -20));
  }
  NSLayoutConstraint::activate(constraints);
  if (auto logo = img_logo.lock()) logo->setBackgroundColor(UIColor::clear());
}

void SettingAndHelp::openFromMenu(const std::shared_ptr<UIViewController>& screen) {
  animateTransitionFromRight(*this);
  presentOverFullScreen(*this, screen);
}

void SettingAndHelp::setting_clicked(UIButton&) { openSettings(); }
void SettingAndHelp::help_clicked(UIButton&) { openHelp(); }
void SettingAndHelp::terms_clicked(UIButton&) { openTerms(); }
void SettingAndHelp::privacy_click(UIButton&) { openPrivacy(); }

// The lock type is read anew at each tap, so a change made on the settings screen counts the next
// time. The texts must match those that SettingsViewController stores.
void SettingAndHelp::openSettings() {
  const std::string lock = UserDefaults::standard().string("checkLocked").value_or("");
  if (lock == "NOLOCK") return openFromMenu(UIViewController::make<SettingsViewController>());
  if (lock == "PIN" || lock == "TOUCHID") {
    presentSignOffScreen(*this, lock == "PIN" ? SignOffScreenType::SecurityNoneAPI : SignOffScreenType::TouchConfirm,
                         OperationKey::setting);
    return;
  }
  if (lock == "IDENTITY") presentIdentityLock(*this, OperationKey::setting, /*withToken=*/false);
}

// The connection is checked before the page is made, so an offline tap shows the notice and
// presents nothing else. Terms and privacy follow the same pattern.
void SettingAndHelp::openHelp() {
  if (!CheckInternet::isConnected()) return showNoInternet(*this);
  openFromMenu(UIViewController::make<HelpWeb>());
}

void SettingAndHelp::openTerms() {
  if (!CheckInternet::isConnected()) return showNoInternet(*this);
  openFromMenu(UIViewController::make<TermsWeb>());
}

void SettingAndHelp::openPrivacy() {
  if (!CheckInternet::isConnected()) return showNoInternet(*this);
  openFromMenu(UIViewController::make<PrivacyWeb>());
}

void SettingAndHelp::change_lang_clicked(UIButton&) { openFromMenu(UIViewController::make<ChooseLang>()); }

void SettingAndHelp::sendSuportRequest(UIButton&) { openFromMenu(UIViewController::make<SendSupportController>()); }

void SettingAndHelp::click_back(UIBarButtonItem&) {
  // The topmost screen is looked up inside the callback, not before the dismissal, when this menu
  // would still be on top. If another kind of screen is there, the cast gives null and nothing is
  // refreshed.
  dismissFromLeft(*this, [] {
    if (auto home = std::dynamic_pointer_cast<HomeController>(topmostViewController(keyWindowRootViewController())))
      home->fetchRequestsOrOpenTransaction();
  });
}
