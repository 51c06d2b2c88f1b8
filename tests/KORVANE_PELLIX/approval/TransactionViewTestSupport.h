#pragma once

#include "KORVANE_PELLIX/approval/TransactionView.h"
#include "KORVANE_PELLIX/core/Counters.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/shell/SceneDelegate.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/infrastructure/image_result.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/VerificationCodeButtons.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UILabel.h"
#include "service/DeviceCrypto.h"
#include "tests/KORVANE_PELLIX/approval/ApprovalTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

/// An activated device at home, its scene's delegate the application's, and the stand-in as the
/// relying party. Requests open on the approval screen as the shell opens them.
class TransactionViewTest : public ApprovalTest {
 protected:
  void SetUp() override {
    issued = harness.seedActivatedDevice(seed);
    ASSERT_TRUE(issued);
    scene = std::make_shared<SceneDelegate>();
    // The scene's delegate without its start-up: the device is as its activation left it.
    UIApplication::shared()->launch(nullptr, nullptr);
    UIApplication::shared()->connectedScenes().front()->setDelegate(scene);
    screen = firstScreen();
    harness.show(screen);
  }

  /// The screen shown once the device is ready: home, unless a case shows it later itself.
  virtual std::shared_ptr<UIViewController> firstScreen() {
    home = UIViewController::make<HomeController>();
    return home;
  }

  /// Two document digests and the code the relying party shows beside them.
  struct Digests {
    JSON hashes = JSON::array();
    std::string code;
  };
  static Digests twoDigests() {
    Digests digests;
    std::vector<standin::Bytes> bytes{standin::Bytes(32, 0x11), standin::Bytes(32, 0x22)};
    for (auto& hash : bytes) digests.hashes.push_back(standin::base64(hash));
    digests.code = standin::verificationCode(bytes);
    return digests;
  }

  /// A "SIGN" request with a verification code over `digests` and `policy`.
  std::string signRequest(const std::string& policy, const Digests& digests, double lifetime = 300) {
    standin::RequestSpec spec;
    spec.lifetime = lifetime;
    spec.details = {{"vcEnabled", true},
                    {"documentDigests", {{"hashes", digests.hashes}}},
                    {"confirmationPolicy", policy},
                    {"scaIdentity", "Relying party portal"}};
    return createRequest(spec);
  }

  /// The approval screen for `id`, presented from home as the shell does, once its request is
  /// laid out (or its reply handled otherwise).
  std::shared_ptr<TransactionView> open(const std::string& id, const std::string& cluster = "",
                                        bool waitForLayout = true) {
    auto approval = UIViewController::make<TransactionView>();
    approval->transactionID = id;
    approval->clusterName = cluster;
    approval->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
    approval->setModalTransitionStyle(UIModalTransitionStyle::crossDissolve);
    top()->present(approval, /*animated=*/false);
    const size_t before = harness.service().requests("/requests/info").size();
    EXPECT_TRUE(harness.runUntil([&] {
      return harness.service().requests("/requests/info").size() > before &&
             (!waitForLayout || approval->timer.isValid());
    })) << harness.driver().dumpControllers();
    harness.driver().runUntilIdle();
    // The content shows from the countdown's first tick on.
    if (waitForLayout) harness.advance(1.0);
    return approval;
  }

  std::shared_ptr<UIViewController> top() {
    std::shared_ptr<UIViewController> shown = home;
    while (shown->presentedViewController()) shown = shown->presentedViewController();
    return shown;
  }

  std::shared_ptr<UIView> find(const std::string& identifier) { return harness.driver().findIdentifier(identifier); }
  bool tap(const std::string& identifier) {
    auto view = find(identifier);
    return view && harness.driver().tap(view);
  }
  /// The code button showing `code`, if one does.
  std::string buttonShowing(const TransactionView& approval, const std::string& code) {
    const std::pair<std::weak_ptr<buttonVerifyCode>, const char*> buttons[] = {
        {approval.btn_vc1, "btn_vc1"}, {approval.btn_vc2, "btn_vc2"}, {approval.btn_vc3, "btn_vc3"}};
    for (auto& [button, name] : buttons)
      if (auto shown = button.lock(); shown && !shown->isHidden() && shown->label->text() == code) return name;
    return "";
  }
  std::string codeOn(const std::weak_ptr<buttonVerifyCode>& button) {
    auto shown = button.lock();
    return shown ? shown->label->text().value_or("") : "";
  }
  static bool shown(const std::weak_ptr<UIView>& view) {
    auto v = view.lock();
    return v && UITestDriver::isVisible(*v);
  }
  template <class T>
  static bool shown(const std::weak_ptr<T>& view) {
    return shown(std::weak_ptr<UIView>(view));
  }
  template <class T>
  static bool enabled(const std::weak_ptr<T>& control) {
    auto c = control.lock();
    return c && c->isEnabled();
  }
  std::string resultText(const TransactionView& approval) {
    auto label = approval.lbl_result.lock();
    return label && !label->isHidden() ? label->text().value_or("") : "";
  }
  /// The outcome's mark and text are centred across the screen as a person sees them.
  template <class Mark, class Text>
  void expectOutcomeCentred(const std::weak_ptr<Mark>& mark, const std::weak_ptr<Text>& text) {
    harness.driver().layout();
    auto middle = [](const std::shared_ptr<UIView>& view) {
      const CGRect shown = view->convertRectTo(view->bounds(), nullptr);
      return shown.origin.x + shown.size.width / 2;
    };
    const CGFloat across = harness.window()->bounds().size.width / 2;
    auto image = mark.lock();
    auto label = text.lock();
    ASSERT_TRUE(image && label && !image->isHidden());
    EXPECT_NEAR(middle(image), across, 1) << "the mark";
    EXPECT_NEAR(middle(label), across, 1) << "the text";
  }
  std::string errorText(const TransactionView& approval) {
    auto label = approval.lbl_error_VC.lock();
    return label && !label->isHidden() ? label->text().value_or("") : "";
  }

  std::string state(const std::string& id) {
    auto request = harness.service().pendingRequest(id);
    return request ? request->state : "";
  }
  /// Waits for a call on `path` beyond `count`, then until `handled`.
  bool waitForCall(const std::string& path, size_t count, const std::function<bool()>& handled) {
    bool done = harness.runUntil([&] { return sent(path) > count; }) && harness.runUntil(handled);
    harness.driver().runUntilIdle();
    return done;
  }
  /// Whether the approval screen is still presented.
  bool isPresented(const std::shared_ptr<TransactionView>& approval) {
    return approval->presentingViewController() != nullptr;
  }

  std::shared_ptr<SceneDelegate> scene;
  std::shared_ptr<HomeController> home;
};
