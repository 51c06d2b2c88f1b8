#pragma once

#include "KORVANE_PELLIX/registration/capture/AuthenticationTermViewController.h"
#include "KORVANE_PELLIX/registration/capture/ConsentViewController.h"
#include "KORVANE_PELLIX/registration/capture/RegisterViewController.h"
#include "KORVANE_PELLIX/registration/capture/ScanMRZ.h"
#include "KORVANE_PELLIX/registration/capture/TermViewController.h"
#include "KORVANE_PELLIX/registration/capture/VEXAMrzScannerController.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "platform/avfoundation/CameraStandIn.h"
#include "platform/foundation/FileManager.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UITextView.h"
#include "platform/vendor/specimens/DemoDocuments.h"
#include "platform/vendor/specimens/MRZImage.h"
#include "platform/vendor/specimens/ZoneFields.h"
#include "platform/vendor/veriko/MRZ.h"
#include "platform/vendor/veriko/VerikoBackend.h"
#include "tests/KORVANE_PELLIX/registration/RegistrationTestSupport.h"
#include "tests/KORVANE_PELLIX/registration/capture/CaptureTestSupport.h"

#include <memory>
#include <string>
#include <vector>

/// The demo holder's documents (`demoDocument`): a citizen card and a passport.
inline constexpr char kCardNumber[] = "079090001234";
inline constexpr char kPassportNumber[] = "C1234567";
inline const std::vector<std::string> kCardZone = demoDocument(false).zone;
inline const std::vector<std::string> kPassportZone = demoDocument(true).zone;

/// The screens presented above the window's root, bottom first.
inline std::vector<std::string> presentedChain(UITestDriver& driver) {
  std::vector<std::string> names;
  auto screen = driver.window()->rootViewController();
  while (screen && (screen = screen->presentedViewController())) names.push_back(UIClassNameOf(typeid(*screen)));
  return names;
}

/// The chip the document holds: what it answers once its key matches.
inline ScriptedChip chipOf(bool passport) { return demoDocument(passport).chip; }

/// From the start screen of a phone never activated along the chip road, as a person goes.
class ChipRoadTest : public RegistrationTest {
 protected:
  void SetUp() override {
    backend->placeChip(chipOf(false));
    start = UIViewController::make<NewMainController>();
    harness.show(start);
  }

  bool tapButton(const std::weak_ptr<ContinueButton>& button) {
    auto shown = button.lock();
    return shown && shown->isEnabled() && driver().tap(shown);
  }
  /// The registration from the start screen to the document choice, agreeing twice.
  std::shared_ptr<RegisterViewController> toDocumentChoice() {
    driver().tap(start->btn_createAcc.lock());
    for (int screen = 0; screen < 2; ++screen) {
      auto reading = screen == 0 ? std::static_pointer_cast<AgreementScreen>(waitFor<ConsentViewController>())
                                 : std::static_pointer_cast<AgreementScreen>(waitFor<TermViewController>());
      if (!reading) return nullptr;
      tapButton(reading->btn_agree);
    }
    return waitFor<RegisterViewController>();
  }
  /// The choice of a chip document, its guide and the scan guide, up to the scanner.
  std::shared_ptr<VEXAMrzScannerController> toScanner(bool passport) {
    auto choice = toDocumentChoice();
    if (!choice) return nullptr;
    tapButton(passport ? choice->btn_passport_chip : choice->btn_cccd_chip);
    auto guide = waitFor<AuthenticationTermViewController>();
    if (!guide) return nullptr;
    tapButton(guide->btn_continue);
    auto scan = waitFor<ScanMRZ>();
    if (!scan) return nullptr;
    tapButton(scan->btnCon);
    auto scanner = waitFor<VEXAMrzScannerController>();
    if (scanner) harness.runUntil([&] { return scanner->mrzView->isScanning(); });
    return scanner;
  }

  /// Continue on the chip instructions; the chip answers a second later, once the existence check
  /// answered (`answered` of them in the journal by then).
  template <class Review>
  std::shared_ptr<Review> readChipAfterExistenceCheck(const std::weak_ptr<ContinueButton>& proceed,
                                                      size_t answered = 1) {
    backend->setLatency(1.0);
    if (!tapButton(proceed)) return nullptr;
    harness.runUntil([&] { return harness.service().requests("/owners/checkExist").size() >= answered; });
    harness.driver().runUntilIdle();
    harness.advance(1.0);
    backend->setLatency(0);
    return waitFor<Review>();
  }

  CameraFrame pictureOf(const std::vector<std::string>& zone) {
    auto path = harness.env().containerPath() / ("zone-" + std::to_string(++pictures_) + ".png");
    writeData(renderZone(zone), path);
    return *CameraFrame::fromPNG(path);
  }
  /// The camera sees `zone` picture after picture, a quarter second apart, until `done` holds (or
  /// a minute of its clock); no picture is left to come after.
  bool showToCamera(const std::vector<std::string>& zone, const std::function<bool()>& done) {
    auto camera = CameraStandIn::shared();
    const auto picture = pictureOf(zone);
    for (int tick = 0; tick < 240 && !done(); ++tick) {
      camera->playFrames({picture}, 0.25, 1);
      harness.advance(0.25);
      harness.runUntil(done, 0.1);
    }
    letTransitionsEnd();
    return done();
  }

  std::shared_ptr<VerikoBackend> backend = VerikoBackend::shared();
  std::shared_ptr<NewMainController> start;

 private:
  int pictures_ = 0;
};
