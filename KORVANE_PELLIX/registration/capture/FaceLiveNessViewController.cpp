/*
 * Routes the owner from the choice of proof to the next step, replacing this screen instead of
 * stacking on it. The code steps and the confirmation form are presented by the screen below once
 * this one has been dismissed, which is why the functions that present them are static and take a
 * presenter. Both the choices and the routes depend on the shared Navexv2 state: its lookup result
 * picks the face check session, and its e-mail and phone fill the steps. The face check of a new
 * identity continues here with an owner lookup before the form opens.
 */
#include "KORVANE_PELLIX/registration/capture/FaceLiveNessViewController.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/CheckInternet.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/registration/capture/ChipRoadLook.h"
#include "KORVANE_PELLIX/registration/capture/NFCStep1ViewController.h"
#include "KORVANE_PELLIX/registration/entry/ConfirmViewController.h"
#include "KORVANE_PELLIX/registration/entry/EmailOTPController.h"
#include "KORVANE_PELLIX/registration/entry/OwnerExistenceReply.h"
#include "KORVANE_PELLIX/registration/entry/PhoneOTPController.h"
#include "KORVANE_PELLIX/registration/service/IdentityCreate.h"
#include "KORVANE_PELLIX/registration/service/IdentityUpdate.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "KORVANE_PELLIX/registration/service/PhoneToMsisdn.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"

namespace {

/// The field a code step shows once it is on screen: `value`, not to be changed.
template <class Step>
void presentWithFixedField(const std::shared_ptr<UIViewController>& presenter, const std::shared_ptr<Step>& step,
                           const std::string& value) {
  // The field is an outlet, connected when the step's view loads, so it is filled in the
  // presentation's completion and not before. The weak capture keeps the closure from holding the
  // step; a step already gone is left alone.
  presentOverFullScreen(*presenter, step, [weak = std::weak_ptr<Step>(step), value] {
    auto shown = weak.lock();
    auto field = shown ? shown->inputTextField.lock() : nullptr;
    if (!field) return;
    field->setText(value);
    field->setEnabled(false);
  });
}

/// Dismisses `screen` unanimated, then runs `next` with the screen that had presented it.
void dismissThen(UIViewController& screen, std::function<void(const std::shared_ptr<UIViewController>&)> next) {
  // The presenter has to be taken before the dismissal, which clears the link to it. It is held
  // weakly, so when it has gone by the time the dismissal ends, `next` does not run.
  auto presenter = std::weak_ptr<UIViewController>(screen.presentingViewController());
  screen.dismiss(/*animated=*/false, [presenter, next = std::move(next)] {
    if (auto below = presenter.lock()) next(below);
  });
}

}  // namespace

void FaceLiveNessViewController::loadView() { loadInterfaceFile(*this, "FaceLiveNessViewController"); }

void FaceLiveNessViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto navex = Navexv2::shared();
  if (auto logo = logo_top.lock()) showTintedImage(*logo, "logo_top");
  if (auto container = navigationController()) container->setNavigationBarHidden(true, /*animated=*/true);
  if (auto bar = nav.lock()) styleRegistrationBar(*bar, navex->navigationTitle());
  // The number is the most lines a label may wrap to: two for the heading, three for the
  // explanation. Longer text is cut off.
  const std::pair<std::weak_ptr<UILabel>, long> labels[] = {{lbl1, 2}, {lbl2, 3}};
  for (const auto& [outlet, lines] : labels)
    if (auto label = outlet.lock()) {
      label->setTextColor(enableTextColor());
      label->setNumberOfLines(lines);
      label->setTextAlignment(NSTextAlignment::center);
      label->setLineBreakMode(NSLineBreakMode::byWordWrapping);
    }
  if (auto label = lbl1.lock()) {
    label->setFont(appFont(AppFontKind::medium, 16));
    label->setText(localizedText("text.method.biometric.verify_identity"));
  }
  if (auto label = lbl2.lock()) {
    label->setFont(appFont(AppFontKind::regular, 14));
    label->setText(localizedText("text.method.biometric.verify_identity_2"));
  }
  // The layout's titles of the two code choices; a known identity's are set again below.
  if (auto phone = btn_phone.lock()) phone->label->setText(localizedText("register.navex.v2.alert.button.phone"));
  if (auto email = btn_email.lock()) email->label->setText(localizedText("register.navex.v2.alert.button.email"));
  // The lookup result has three states: empty means not known yet and leaves the layout's choices
  // as they are, true goes to the choices of a known identity, false only reveals the face check.
  auto known = navex->isExistCard();
  if (!known) return;
  if (*known) return showExistingIdentityChoices();
  if (auto face = btn_face.lock()) {
    face->setHidden(false);
    face->label->setText(localizedText("button.title.continue"));
  }
}

// Whether the e-mail and phone buttons are visible is left to the layout; this sets titles and
// reveals the face check.
void FaceLiveNessViewController::showExistingIdentityChoices() {
  if (auto face = btn_face.lock()) {
    face->setHidden(false);
    face->label->setText(localizedText("button.title.continue"));
  }
  if (auto phone = btn_phone.lock()) phone->label->setText(localizedText("register.navex.v2.alert.button.phone"));
  if (auto email = btn_email.lock()) email->label->setText(localizedText("register.navex.v2.alert.button.email"));
}

// The static function is passed on without capturing this screen, which has been dismissed by the
// time it runs.
void FaceLiveNessViewController::tapEmail(UIButton&) { dismissThen(*this, presentEmailVerification); }

void FaceLiveNessViewController::tapPhone(UIButton&) { dismissThen(*this, presentPhoneVerification); }

void FaceLiveNessViewController::presentEmailVerification(const std::shared_ptr<UIViewController>& presenter) {
  auto step = UIViewController::make<EmailOTPController>();
  // Read once, so the step's two address fields and the locked text field show the same value even
  // if the shared one changes later.
  const std::string email = Navexv2::shared()->email();
  step->email = email;
  step->currentEmail = email;
  step->purpose = Purpose::AUTHORIZE;
  presentWithFixedField(presenter, step, email);
}

void FaceLiveNessViewController::presentPhoneVerification(const std::shared_ptr<UIViewController>& presenter) {
  auto step = UIViewController::make<PhoneOTPController>();
  const std::string phone = Navexv2::shared()->phone();
  step->phoneNumber = phone;
  step->currentPhone = phone;
  step->purpose = Purpose::AUTHORIZE;
  presentWithFixedField(presenter, step, phone);
}

void FaceLiveNessViewController::tapFace(UIButton&) { startFaceCheck(); }

void FaceLiveNessViewController::startFaceCheck() {
  // The connection is tested before the lookup result, so an offline tap gets the alert whatever
  // the identity. With a connection but no lookup result, the tap does nothing.
  if (!CheckInternet::isConnected()) return showNoInternet(*this);
  auto known = Navexv2::shared()->isExistCard();
  if (!known) return;
  if (*known)
    IdentityUpdate::shared()->presentFaceMatch();
  else
    IdentityCreate::shared()->presentFaceMatch();
}

void FaceLiveNessViewController::backItemTap(UIBarButtonItem&) { confirmLeave(); }

void FaceLiveNessViewController::confirmLeave() { confirmLeavingChipRoad(*this); }

void FaceLiveNessViewController::presentPhoneUpdate(const std::shared_ptr<UIViewController>& presenter) {
  if (!presenter) return;
  auto step = UIViewController::make<PhoneOTPController>();
  const std::string phone = Navexv2::shared()->phone();
  // An empty phone leaves the step's `currentPhone` at its default. Unlike the verification step
  // above, the input field is not filled or locked here, so a number can be typed.
  if (phone.empty()) {
    step->purpose = Purpose::AMEND;
  } else {
    step->currentPhone = phone;
    step->purpose = Purpose::ADJUST;
  }
  presentOverFullScreen(*presenter, step);
}

void FaceLiveNessViewController::nonExistCardFaceScanComletion() {
  // The owner lookup works by owner name, so the phone is first put into the form `phoneToMsisdn`
  // gives.
  const std::string owner = phoneToMsisdn(Navexv2::shared()->phone());
  showSpinner(*this);
  Navexv2::shared()->checkExist(
      selfController(), owner, std::nullopt,
      Completion<std::optional<Data>>(
          "FaceLiveNessViewController.checkExist",
          onMain(weakSelf(this), [](FaceLiveNessViewController& screen, std::optional<Data> body) {
            screen.handleCheckExistReply(std::move(body));
          })));
}

void FaceLiveNessViewController::handleCheckExistReply(std::optional<Data> body) {
  // Hidden before the reply is read, so a reply that gives no answer leaves this screen usable,
  // with no spinner over it.
  hideSpinner(*this);
  auto exist =
      readOwnerExistence(*this, body, "KORVANE_PELLIX/FaceLiveNessViewController nonExistCardFaceScanComletion()");
  if (!exist) return;
  // The answer is copied into the closure because this screen may no longer exist when the form is
  // presented.
  dismissThen(*this,
              [exist = *exist](const std::shared_ptr<UIViewController>& below) { presentConfirmation(exist, below); });
}

void FaceLiveNessViewController::presentConfirmation(bool isExistUser,
                                                     const std::shared_ptr<UIViewController>& presenter) {
  if (!presenter) return;
  auto form = UIViewController::make<ConfirmViewController>();
  auto session = IdentityCreate::shared();
  // Chip data and token are passed on when the session has them; otherwise the form keeps its own
  // defaults. The session is the creating one, as this road belongs to new identities.
  if (auto chip = session->nfcInfo()) form->result = chip;
  if (auto token = session->jwt()) form->jwt = token;
  form->isExistUser = isExistUser;
  presentOverFullScreen(*presenter, form);
}
