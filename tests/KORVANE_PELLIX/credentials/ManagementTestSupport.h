#pragma once

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/credentials/screens/CertificateInfo.h"
#include "KORVANE_PELLIX/ui/styled/CheckButtons.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UITextField.h"
#include "service/Database.h"
#include "tests/KORVANE_PELLIX/approval/ApprovalTestSupport.h"

#include <functional>
#include <memory>
#include <string>

/// The management screens as the owner reaches them: from the detail screen of a credential of
/// the seeded owner, against the stand-in.
class ManagementTest : public ApprovalTest {
 protected:
  int64_t credential(standin::CredentialSeed spec = {}) {
    spec.owner = seed.username;
    return standin::seedCredential(harness.service(), spec);
  }
  std::optional<standin::JournalEntry> last(const std::string& path) { return harness.service().last(path); }
  size_t renewals() { return sent("/login"); }
  void always(const std::string& path, standin::FaultAction action) {
    harness.service().addFault(standin::FaultRule{path, std::nullopt, {}, 0, std::move(action), ""});
  }

  /// Waits for `condition` while the clock moves on in quarter seconds: for what follows a reply
  /// after a delay, whenever the reply comes.
  bool advancingUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 60; ++i) {
      if (harness.runUntil(condition, 0.3)) {
        harness.driver().runUntilIdle();
        return true;
      }
      harness.advance(0.25);
    }
    return false;
  }
  /// The detail screen of `id`, shown over the caller once its information came.
  std::shared_ptr<CertificateInfo> detail(int64_t id) {
    auto shown = UIViewController::make<CertificateInfo>();
    shown->credentialID = id;
    shown->kakChanged = true;
    shown->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
    screen->present(shown, /*animated=*/false);
    EXPECT_TRUE(waitUntil([&] { return !shown->dataSource[0].empty(); })) << "no rendering";
    return shown;
  }
  /// The management row `key` of the detail screen of `id`, tapped as the owner does.
  template <class T>
  std::shared_ptr<T> openFromDetail(int64_t id, const std::string& key) {
    detailShown = detail(id);
    EXPECT_TRUE(harness.driver().tapText(localizedText(key))) << key;
    harness.driver().runUntilIdle();
    harness.driver().layout();
    return top<T>();
  }
  void tap(const std::shared_ptr<UIView>& view) {
    ASSERT_TRUE(view);
    ASSERT_TRUE(harness.driver().tap(view)) << harness.driver().dumpViews();
    harness.driver().runUntilIdle();
  }
  /// Taps `field` and types `text` into it, key by key.
  void typeInto(const std::shared_ptr<UITextField>& field, const std::string& text) {
    tap(field);
    ASSERT_TRUE(harness.driver().type(text));
    harness.driver().runUntilIdle();
  }
  JSON usage(int64_t id) {
    auto rows = harness.service().database().query("SELECT scal, multisign FROM credentials WHERE cid = ?", {id});
    return JSON{{"SCAL", standin::integerOf(rows.at(0)[0]).value_or(-1)},
                {"multisign", standin::integerOf(rows.at(0)[1]).value_or(-1)}};
  }
  /// The back button of `shown`'s navigation bar, tapped.
  void tapBackOn(UIViewController& shown) {
    for (const auto& view : shown.view()->subviews())
      if (auto bar = std::dynamic_pointer_cast<UINavigationBar>(view))
        for (const auto& item : bar->subviews())
          if (auto button = std::dynamic_pointer_cast<UIButton>(item)) return tap(button);
    ADD_FAILURE() << "no back button";
  }
  /// Every screen over the caller closed.
  void closeAll() {
    screen->dismiss(/*animated=*/false);
    harness.driver().runUntilIdle();
  }
  static bool chosen(const std::weak_ptr<button_checked>& row) { return !row.lock()->imageCheck->isHidden(); }

  std::shared_ptr<CertificateInfo> detailShown;
};
