/*
 * Obtains the holder's portrait and passes on to the final registration form. The image view
 * itself holds the state: each layout pass checks whether it has a picture, and from that shows
 * the portrait or the empty frame and enables or disables the continue button. The picker button
 * opens the review when there is a picture and starts the face check when there is none. Meanwhile
 * the stored phone number becomes the proposed user name and the service is asked whether it is
 * taken; both values go to the final form.
 */
#include "KORVANE_PELLIX/registration/capture/VisionController.h"

#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/registration/capture/ChipRoadLook.h"
#include "KORVANE_PELLIX/registration/capture/ConfirmCaptureImage.h"
#include "KORVANE_PELLIX/registration/capture/FinalRegistrationController.h"
#include "KORVANE_PELLIX/registration/capture/VEXAFaceMatchController.h"
#include "KORVANE_PELLIX/registration/service/RegistrationHelper.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/BorderedViews.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "KORVANE_PELLIX/ui/styled/SceneHelpers.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/vendor/veriko/VerikoConfiguration.h"
#include "platform/vendor/veriko/VerikoICAO.h"

// Both settings are put back on each layout pass, so a background or autoresizing choice made
// elsewhere lasts only until the next one.
void VisionCustomImageView::layoutSubviews() {
  UIImageView::layoutSubviews();
  setBackgroundColor(UIColor::clear());
  setTranslatesAutoresizingMaskIntoConstraints(false);
}

void VisionController::loadView() { loadInterfaceFile(*this, "VisionController"); }

void VisionController::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto self = std::static_pointer_cast<VisionController>(selfController());
  if (auto portrait = imageResult.lock()) {
    // Image views ignore touches by default; without this the tap recogniser would never fire.
    portrait->setUserInteractionEnabled(true);
    auto tap = UIGestureRecognizer::make<UITapGestureRecognizer>();
    tap->addTarget(self, &VisionController::openCameraWithTap);
    portrait->addGestureRecognizer(tap);
  }
  if (auto button = btn_continue.lock()) {
    button->addTarget(self, &VisionController::tapContinueWithSender, UIControlEventTouchUpInside);
    button->label->setText(localizedText("button.title.continue"));
    // Disabled until a layout pass finds a picture. `setupView` comes after the enabled state is
    // set, both here and in `viewDidLayoutSubviews`; keep that order when changing either.
    button->setEnabled(false);
    button->setupView();
  }
  if (auto picker = btn_open_picker.lock())
    picker->setBackgroundImage(editionImage("camera-plus"), UIControlStateNormal);
  const std::string title = RegistrationHelper::shared()->navigationTitle();
  if (auto bar = navBar.lock()) styleRegistrationBar(*bar, title);
  if (auto item = navItem.lock()) item->setTitle(title);
  if (auto tip = lbl_tip.lock()) tip->setText(localizedText("text.register.prompt.vision.label.tip"));
  if (auto phone = UserDefaults::standard().typedString("rsspPhone")) {
    // `onMain` only builds the callable; the empty parentheses at its end run it. The reply goes
    // through a second one, with its own weak reference to the screen.
    onMain(weakSelf(this), [phone = *phone](VisionController& screen) {
      screen.username = phone;
      RegistrationHelper::shared()->checkExist(
          phone, std::nullopt,
          Completion<JSON>("VisionController checkExist",
                           onMain(weakSelf(&screen), [](VisionController& shown, JSON reply) {
                             auto exist = boolField(reply, "exist");
                             // The flag changes only on a reply with error 0 and an `exist` field.
                             // Error 0 with `exist` false gives false; error 1 with `exist` false,
                             // or a reply lacking the field, leaves the cautious default of true.
                             if (integerField(reply, "error") == 0 && exist) shown.userIsExisted = *exist;
                           })));
    })();
  }
  if (auto item = navItem.lock()) addCancelToRootButton(item);
}

void VisionController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  auto portrait = imageResult.lock();
  auto picture = portrait ? portrait->image() : nullptr;
  if (portrait) portrait->setHidden(!picture);
  // The button is touched only when its state differs from what the picture calls for, so a
  // restyle that itself asks for layout cannot repeat without end.
  if (auto button = btn_continue.lock(); button && button->isEnabled() != bool(picture)) {
    button->setEnabled(bool(picture));
    button->setupView();
  }
  // The frame is hidden exactly while a picture is shown; `openCameraWithTap` relies on this as
  // its sign that there is something to review.
  if (auto frame = borderUIView.lock()) frame->setHidden(bool(picture));
  if (picture) showPortrait(picture);
}

void VisionController::showPortrait(const std::shared_ptr<UIImage>& picture) {
  auto portrait = imageResult.lock();
  auto container = viewMain.lock();
  if (portrait && container) fitPhoto(*portrait, *container, picture);
}

void VisionController::openPickerWithSender(UIButton&) {
  auto portrait = imageResult.lock();
  if (portrait && portrait->image()) return openReview();
  startFaceCheck();
}

void VisionController::openCameraWithTap(UITapGestureRecognizer&) {
  auto frame = borderUIView.lock();
  // A visible frame means no portrait yet, so the tap is ignored; the face check starts from the
  // picker button alone.
  if (!frame || !frame->isHidden()) return;
  openReview();
}

void VisionController::openReview() {
  auto portrait = imageResult.lock();
  if (!portrait || !portrait->image()) return;
  auto review = UIViewController::make<ConfirmCaptureImage>();
  review->isSelfie = true;
  review->isEditingImage = true;
  review->image = portrait->image();
  presentOverFullScreen(*this, review);
}

// Three steps, each waiting for the one before: the framework's version is set, a subject is
// created, then the face check is presented with that subject. If the version is refused or the
// subject fails, no check opens and the screen stays as it was. Both callbacks hold the screen
// weakly, so leaving it in between also ends the chain.
void VisionController::startFaceCheck() {
  VerikoCommons::setVersion(2, [weak = weakSelf(this)](VERIKOResult<bool> version) {
    if (!version.isSuccess() || !version.value()) return;
    onMain(weak, [](VisionController& screen) {
      VerikoICAO::createSubjectId(
          "", "", onMain(weakSelf(&screen), [](VisionController& shown, VERIKOResult<SubjectCreate> subject) {
            if (!subject.isSuccess()) {
              log("KORVANE_PELLIX/registration/capture/VisionController createSubjectId: " +
                      errorDescription(subject.error()),
                  LogLevel::error);
              return;
            }
            auto check = UIViewController::make<VEXAFaceMatchController>();
            check->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
            check->setModalTransitionStyle(UIModalTransitionStyle::crossDissolve);
            // Method and subject must be in place before presenting. `KYC_NON_CHIP` makes the
            // check give its picture to `RegistrationHelper` instead of writing a token into a
            // chip session.
            check->methodType = FaceMethod::KYC_NON_CHIP;
            check->subjectCreate = subject.value();
            shown.present(check, /*animated=*/false);
          }));
    })();
  });
}

void VisionController::tapContinueWithSender(UIButton&) {
  auto next = UIViewController::make<FinalRegistrationController>();
  // The values are those at the moment of the tap: while the lookup is still unanswered, the form
  // is told that the user exists.
  next->alreadyExistUser = userIsExisted;
  next->username = username;
  presentOverFullScreen(*this, next);
}

void VisionController::tapBack(UIBarButtonItem&) { dismiss(/*animated=*/false); }
