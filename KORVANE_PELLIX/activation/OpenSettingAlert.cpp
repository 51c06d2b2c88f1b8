/*
 * Shows a card with one button to the system's general settings and one to put the card away. The
 * interface file is loaded first, then viewDidLoad fills in texts, fonts and colours, so the
 * outlets exist by the time setupView reads them. A tap goes through its action to openSettings or
 * close, which tell the weakly held delegate, if it is still there, before acting. The free
 * functions convert the authentication kind to and from its text and open the settings.
 */
#include "KORVANE_PELLIX/activation/OpenSettingAlert.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/infrastructure/AlertActionButton.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/uikit/UILabel.h"
#include "platform/urlloading/URLOpener.h"

// The match is exact and case-sensitive: "Passcode" gives passcode, "passcode" gives none. The two
// texts must stay the same as those in rawValue, or a value written by one is no longer read by
// the other.
std::optional<AuthenticationMode> authenticationMode(std::string_view rawValue) {
  if (rawValue == "Passcode") return AuthenticationMode::passcode;
  if (rawValue == "Biometrics ID") return AuthenticationMode::biometrics;
  return std::nullopt;
}

std::string_view rawValue(AuthenticationMode mode) {
  // Whatever is not passcode comes out as "Biometrics ID", so a third mode would need its own case
  // here.
  return mode == AuthenticationMode::passcode ? "Passcode" : "Biometrics ID";
}

void OpenSettingAlert::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void OpenSettingAlert::viewDidLoad() {
  UIViewController::viewDidLoad();
  setupView();
}

void OpenSettingAlert::setupView() {
  if (auto caption = lbl_caption.lock()) {
    caption->fontStyle = appFont(AppFontKind::medium, 15);
    caption->setFont(*caption->fontStyle);
    caption->setPadding(UIEdgeInsets{0, 0, 5, 0});
    caption->setText(localizedText("text.authentication.alert.label.caption"));
  }
  if (auto message = lbl_message.lock()) {
    message->fontStyle = appFont(AppFontKind::regular, 11);
    message->setFont(*message->fontStyle);
    // The 5 points above the message add to the 5 below the caption, which sets the two texts 10
    // points apart inside their labels.
    message->setPadding(UIEdgeInsets{5, 0, 0, 0});
    message->setText(localizedText("text.authentication.alert.label.message"));
  }
  // Text and font go to the label inside the button. That label is checked apart from the button,
  // since either may be absent.
  auto title = [](const std::weak_ptr<AlertActionButton>& weak, const char* key) {
    auto button = weak.lock();
    if (!button || !button->label) return;
    button->label->setText(localizedText(key));
    button->label->setFont(appFont(AppFontKind::medium, 14));
  };
  title(btn_open, "text.authentication.alert.button.open");
  title(btn_close, "text.authentication.alert.button.close");
  if (auto card = alertView.lock()) {
    card->layer()->setCornerRadius(15);
    card->layer()->setMasksToBounds(true);
  }
  for (const auto& weak : {separator_vertical, separator_horizontal})
    if (auto line = weak.lock()) line->setBackgroundColor(enableTextColor());
}

void OpenSettingAlert::clicked_agree(UIButton&) { openSettings(); }
void OpenSettingAlert::clicked_cancel(UIButton&) { close(); }

void OpenSettingAlert::openSettings() {
  if (auto listener = delegate.lock()) listener->settingAlertDidOpenSettings();
  openGeneralSettings();
}

void OpenSettingAlert::close() {
  // The card is still presented while the delegate runs; the dismissal starts only after it
  // returns.
  if (auto listener = delegate.lock()) listener->settingAlertDidClose();
  dismiss(/*animated=*/false);
}

void openGeneralSettings() {
  auto url = URL::make("App-prefs:General");
  auto opener = URLOpener::shared();
  // A URL that cannot be formed or opened ends here silently, after openSettings has already told
  // the delegate.
  if (!url || !opener->canOpenURL(*url)) return;
  opener->open(*url, {}, {});
}
