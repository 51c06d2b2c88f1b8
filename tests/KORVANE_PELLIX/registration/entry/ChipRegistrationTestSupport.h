#pragma once

#include "KORVANE_PELLIX/activation/ActivationViewController.h"
#include "KORVANE_PELLIX/activation/CheckLoginController.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/registration/capture/FaceLiveNessViewController.h"
#include "KORVANE_PELLIX/registration/capture/NFCStep1ViewController.h"
#include "KORVANE_PELLIX/registration/capture/VEXAFaceMatchController.h"
#include "KORVANE_PELLIX/registration/entry/CitizenDetailViewController.h"
#include "KORVANE_PELLIX/registration/entry/ConfirmViewController.h"
#include "KORVANE_PELLIX/registration/entry/EmailOTPController.h"
#include "KORVANE_PELLIX/registration/entry/InputConfirmViewController.h"
#include "KORVANE_PELLIX/registration/entry/PhoneOTPController.h"
#include "KORVANE_PELLIX/registration/entry/SignatureCell.h"
#include "KORVANE_PELLIX/registration/service/IdentityCreate.h"
#include "KORVANE_PELLIX/registration/service/IdentityUpdate.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/ResultAlertView.h"
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/CheckButtons.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/vendor/veriko/EvidenceToken.h"
#include "tests/KORVANE_PELLIX/registration/capture/ChipRoadTestSupport.h"
#include "tests/KORVANE_PELLIX/support/ToastText.h"

inline constexpr char kNewPhone[] = "0912345678";
inline constexpr char kMsisdn[] = "84912345678";
inline constexpr char kNewEmail[] = "an.nguyen@example.com";

/// The chip road's verification and registration, from the start screen of a phone never
/// activated, as a person goes.
class ChipRegistrationTest : public ChipRoadTest {
 protected:
  /// Taps `field`, types `text` and presses return, as a person fills one field.
  bool fill(const std::weak_ptr<CustomTextField>& field, const std::string& text) {
    auto shown = field.lock();
    if (!shown || !shown->isEnabled() || !driver().tap(shown)) return false;
    driver().type(text);
    driver().pressReturn();
    driver().runUntilIdle();
    return true;
  }
  bool tapSend(const std::weak_ptr<UIReloadButton>& button) {
    auto shown = button.lock();
    return shown && shown->isEnabled() && driver().tap(shown);
  }
  /// The code the framework sent to `target` last, once it came.
  std::string codeSentTo(const std::string& target, const std::optional<std::string>& before = std::nullopt) {
    harness.runUntil([&] {
      auto code = backend->lastCode(target);
      return code && code != before;
    });
    driver().runUntilIdle();
    return backend->lastCode(target).value_or("");
  }
  /// On the phone step: the number, send, the code as the phone receives it, continue.
  std::shared_ptr<EmailOTPController> passPhoneStep(const std::shared_ptr<PhoneOTPController>& step) {
    if (!step || !fill(step->inputTextField, kNewPhone) || !tapSend(step->buttonSendOTP)) return nullptr;
    const std::string code = codeSentTo(kMsisdn);
    if (!fill(step->otpTextField, code) || !tapButton(step->buttonContinue)) return nullptr;
    return waitFor<EmailOTPController>();
  }
  /// On the e-mail step: the address, send, the code, continue; what comes next is `Next`.
  template <class Next>
  std::shared_ptr<Next> passEmailStep(const std::shared_ptr<EmailOTPController>& step,
                                      const std::string& address = kNewEmail) {
    const auto before = backend->lastCode(address);
    if (!step || !fill(step->inputTextField, address) || !tapSend(step->buttonSendOTP)) return nullptr;
    const std::string code = codeSentTo(address, before);
    if (!fill(step->otpTextField, code) || !tapButton(step->buttonContinue)) return nullptr;
    return waitFor<Next>();
  }
  /// Chooses the face check on the method screen and passes it as the scripted person does.
  void passFaceCheck(const std::shared_ptr<FaceLiveNessViewController>& method) {
    ASSERT_TRUE(method);
    ASSERT_TRUE(tapButton(method->btn_face)) << driver().dumpControls();
    auto face = waitFor<VEXAFaceMatchController>();
    ASSERT_TRUE(face) << driver().dumpControllers() << shownToastText(*method).value_or("no toast")
                      << (IdentityCreate::shared()->subjectCreate() ? " subject" : " none") << driver().dumpLog();
    harness.advance(2.0);
    ASSERT_TRUE(harness.runUntil([&] {
      auto banner = face->ResultAlertView.lock();
      return banner && !banner->isHidden();
    }));
    harness.advance(2.0);
    harness.advance(2.0);
    driver().runUntilIdle();
  }
  /// A new card holder from the start screen to the method choice: phone and e-mail verified, the
  /// chip read and reviewed.
  std::shared_ptr<FaceLiveNessViewController> newCardHolderToMethodChoice() {
    auto scanner = toScanner(/*passport=*/false);
    if (!scanner || !showToCamera(kCardZone, [&] { return top<PhoneOTPController>() != nullptr; })) return nullptr;
    auto phone = top<PhoneOTPController>();
    EXPECT_EQ(phone->purpose, Purpose::AMEND);
    auto email = passPhoneStep(phone);
    if (!email) return nullptr;
    EXPECT_EQ(email->purpose, Purpose::AMEND) << "no address on record";
    auto instructions = passEmailStep<NFCStep1ViewController>(email);
    if (!instructions) return nullptr;
    auto review = readChipAfterExistenceCheck<CitizenDetailViewController>(instructions->btnCon);
    if (!review || !harness.runUntil([&] { return review->btnCon.lock()->isEnabled(); }) || !tapButton(review->btnCon))
      return nullptr;
    auto method = waitFor<FaceLiveNessViewController>();
    harness.advance(0.5);  // the review hands over with an animated presentation
    return method;
  }
  /// The form's signature row, scrolled down to until its pad shows whole.
  std::shared_ptr<SignatureCell> signatureRow(ConfirmViewController& form) {
    auto table = form.tableView.lock();
    auto windowBottom = [&](const UIView& view) {
      return view.convertPointTo({0, view.bounds().origin.y + view.bounds().size.height}, nullptr).y;
    };
    driver().runUntilIdle();
    std::shared_ptr<SignatureCell> row;
    for (int page = 0; page < 40; ++page) {
      for (const auto& cell : table->visibleCells())
        if (auto found = std::dynamic_pointer_cast<SignatureCell>(cell)) row = found;
      if (row && windowBottom(*row->signaturePad.lock()) <= windowBottom(*table)) return row;
      driver().scroll(table, {0, 200});
      driver().runUntilIdle();
    }
    ADD_FAILURE() << "no signature row: " << table->numberOfSections() << " sections, offset "
                  << table->contentOffset().y << " of " << table->contentSize().height << ", row "
                  << (row ? windowBottom(*row->signaturePad.lock()) : -1) << " table " << windowBottom(*table);
    return nullptr;
  }
  /// Draws one stroke across the form's signature pad, as a finger does.
  void sign(ConfirmViewController& form, CGFloat y = 60) {
    auto row = signatureRow(form);
    ASSERT_TRUE(row);
    auto pad = row->signaturePad.lock();
    const CGFloat width = pad->bounds().size.width;
    driver().touchDown(pad->convertPointTo({width / 4, y}, nullptr));
    for (CGFloat x = width / 4; x <= 3 * width / 4; x += 12)
      driver().touchMove(pad->convertPointTo({x, y + (static_cast<int>(x) % 24) - 12}, nullptr));
    driver().touchUp(pad->convertPointTo({3 * width / 4, y}, nullptr));
    driver().runUntilIdle();
  }
  /// Presents `screen` over the start screen, as the step before it would, once it shows.
  template <class T>
  std::shared_ptr<T> present(const std::shared_ptr<T>& screen) {
    presentOverFullScreen(*start, screen);
    return waitFor<T>();
  }
  /// The row values of section `s` as the form holds them.
  static std::vector<std::string> rows(const ConfirmViewController& form, size_t s) {
    return s < form.data.size() ? form.data[s] : std::vector<std::string>{};
  }
};
