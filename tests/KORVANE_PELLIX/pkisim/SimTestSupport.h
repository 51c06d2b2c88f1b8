#pragma once

#include "KORVANE_PELLIX/applock/SetupAuthenticator.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/pkisim/DatabaseHelper.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIViewController.h"
#include "service/routes/Approvals.h"
#include "service/routes/PkiSimState.h"
#include "tests/KORVANE_PELLIX/session/SessionTestSupport.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>

inline constexpr char kInitializePath[] = "/pki-sims/activate/initialize";
inline constexpr char kRequestPath[] = "/pki-sims/activate/request";
inline constexpr char kResponsePath[] = "/pki-sims/activate/response";
inline constexpr char kReloadRequestPath[] = "/pki-sims/reload/request";
inline constexpr char kReloadResponsePath[] = "/pki-sims/reload/response";
/// The number the owner types, as the service receives it.
inline constexpr char kMsisdn[] = "84912345678";

/// An activated device whose owner the stand-in knows, the lock type "NOLOCK", and a plain
/// screen in the window standing for the settings screen that opens the SIM screens.
class SimTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    UserDefaults::standard().set("NOLOCK", "checkLocked");
    // A tap confirms unless a case asks for an authenticated sign-off.
    SetupAuthenticator::shared()->setDeviceFlag(SetupAuthenticator::requireAuth, false);
  }

  /// Presents `screen` from `from` (the caller's screen when none) as the SIM screens are
  /// opened, and lets it appear.
  template <class T>
  std::shared_ptr<T> open(std::shared_ptr<T> screen, std::shared_ptr<UIViewController> from = nullptr) {
    screen->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
    screen->setModalTransitionStyle(UIModalTransitionStyle::crossDissolve);
    (from ? from : this->screen)->present(screen, /*animated=*/false);
    harness.driver().runUntilIdle();
    return screen;
  }

  void typeInto(const std::string& identifier, const std::string& text) {
    auto field = harness.driver().findIdentifier(identifier);
    ASSERT_TRUE(field) << identifier << "\n" << harness.driver().dumpViews();
    ASSERT_TRUE(harness.driver().tap(field)) << identifier << " cannot be tapped\n" << harness.driver().dumpViews();
    ASSERT_TRUE(harness.driver().type(text));
  }

  bool tapIdentifier(const std::string& identifier) {
    return harness.driver().tap(harness.driver().findIdentifier(identifier));
  }

  size_t sent(const std::string& path) { return harness.service().requests(path).size(); }

  /// Waits until `condition` holds, then lets the main queue settle.
  bool waitUntil(const std::function<bool()>& condition) {
    bool held = harness.runUntil(condition);
    harness.driver().runUntilIdle();
    return held;
  }

  template <class T>
  static std::shared_ptr<T> presentedBy(const UIViewController& screen) {
    return std::dynamic_pointer_cast<T>(screen.presentedViewController());
  }

  void fault(const std::string& path, standin::FaultAction action, int count = 1) {
    standin::FaultRule rule;
    rule.path = path;
    rule.action = std::move(action);
    rule.count = count;
    harness.service().addFault(std::move(rule));
  }

  static size_t logLinesWith(const std::string& text) {
    const std::string contents = logFileContents();
    size_t count = 0;
    for (size_t at = contents.find(text); at != std::string::npos; at = contents.find(text, at + text.size())) ++count;
    return count;
  }

  /// Runs `action` and waits until the screen's handler `where` ("SimCertList
  /// handleReloadResponse" ...) has read one more reply, then lets the main queue settle.
  bool handled(const std::string& where, const std::function<void()>& action) {
    const std::string line = "KORVANE_PELLIX/" + where + " ";
    const size_t before = logLinesWith(line);
    action();
    return waitUntil([&] { return logLinesWith(line) > before; });
  }

  /// The SIM code the stand-in sent to `msisdn`, digits only, as a person types what they read.
  std::string receivedDigits(const std::string& msisdn = kMsisdn) {
    auto outbox = harness.service().outbox(msisdn);
    if (outbox.empty()) return {};
    std::string digits = outbox.back().code;
    std::erase_if(digits, [](char c) { return c < '0' || c > '9'; });
    return digits;
  }

  /// A SIM of `msisdn` bound to the owner with `pin`, at the stand-in and in the device's store,
  /// as an earlier binding leaves them, with two certificates that do not read among its four.
  standin::PkiSim boundSim(const std::string& msisdn = kMsisdn, const std::string& pin = "11112222") {
    standin::PkiSim sim = standin::makePkiSim(harness.service(), msisdn, standin::SimCertificates::withUnreadable);
    sim.owner = seed.username;
    standin::bindPkiSim(harness.service(), sim, pin);
    DatabaseHelper::shared()->updateData(sim.iccid, sim.certificates);
    return sim;
  }

  /// The SIM PIN the device keeps, and whether the stand-in takes it for `iccid`.
  std::optional<std::string> storedPin() { return VexaKeystore::shared()->load("pkiSimPin"); }
  bool serviceTakes(const std::string& iccid, const std::string& pin) {
    return standin::simPinMatches(harness.service(), iccid, pin);
  }
};
