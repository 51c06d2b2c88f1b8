/*
 * Checks the banner that shows an identity code on the window: its text, its five-second life, its
 * replacement by a newer one and its opaque background. Each test starts the harness without the
 * service, turns the messages on, then creates a process on the shared VerikoBackend, which issues
 * the code. Time moves only through the harness, so the order of the advances decides which banner
 * is still up.
 */
#include "KORVANE_PELLIX/program/CodeMessages.h"

#include "KORVANE_PELLIX/program/ProgramSteps.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITestDriver.h"
#include "platform/uikit/UITextField.h"
#include "platform/vendor/veriko/VerikoBackend.h"
#include "tests/KORVANE_PELLIX/support/AppHarness.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

/// The text of a label anywhere in `view` that holds `part`, or nothing.
std::optional<std::string> labelHolding(const UIView& view, const std::string& part) {
  if (auto* label = dynamic_cast<const UILabel*>(&view))
    if (auto text = label->text(); text && text->find(part) != std::string::npos) return text;
  // Depth first: the view itself is tried before its children, and the first match returns the
  // label's whole text, not just `part`.
  for (const auto& sub : view.subviews())
    if (auto found = labelHolding(*sub, part)) return found;
  return std::nullopt;
}

TEST(CodeMessagesTest, AnIdentityCodeShowsAsABannerForFiveSecondsAndAScriptTypesIt) {
  AppHarness harness(AppHarness::Options{AppHarness::defaultDevice(), /*startService=*/false});
  auto screen = UIViewController::make<UIViewController>();
  harness.show(screen);
  auto field = UIView::make<UITextField>(CGRect{20, 300, 300, 44});
  screen->view()->addSubview(field);
  showIdentityCodeMessages();
  auto backend = VerikoBackend::shared();
  auto subject = backend->createSubject("84912345678", "").value();
  ASSERT_TRUE(
      backend->createProcess(subject, ProcessType::MOBILE_AUTHENTICATION, Purpose::CREATE, "", "84912345678", "")
          .isSuccess());
  // A missing code becomes an empty string, which the length check then stops before it could
  // match every label.
  const std::string code = backend->lastCode("84912345678").value_or("");
  ASSERT_EQ(code.size(), 6u);
  harness.driver().runUntilIdle();
  auto banner = labelHolding(*harness.window(), code);
  ASSERT_TRUE(banner) << harness.driver().dumpViews();
  EXPECT_NE(banner->find("84912345678"), std::string::npos) << *banner;

  // The field is tapped first so that it has the focus when the script types.
  ASSERT_TRUE(harness.driver().tap(field));
  std::istringstream script("message 84912345678\nmessage nobody@example.com\n");
  auto result = ScriptPlayer::play(script, harness.env().containerPath() / "shots", nullptr, 1, programSteps());
  EXPECT_EQ(field->text(), code) << "the person types what the banner says";
  // The first `message` step types the code into the field; the second names an address that was
  // sent none, so it alone fails.
  ASSERT_EQ(result.errors.size(), 1u) << "no code went to that address";

  harness.advance(5.5);
  EXPECT_FALSE(labelHolding(*harness.window(), "is your identity verification code"))
      << "the banner goes after five seconds";
  // The backend is shared across tests, so the observer is cleared rather than left to outlive
  // this harness.
  backend->setCodeObserver(nullptr);
}

/// The banners shown on `window`, each with the one label it holds.
std::vector<std::shared_ptr<UIView>> bannersOn(const UIView& window) {
  std::vector<std::shared_ptr<UIView>> banners;
  // Only the window's direct subviews are counted, so a banner counts once however deep its label
  // sits.
  for (const auto& view : window.subviews())
    if (labelHolding(*view, "is your identity verification code")) banners.push_back(view);
  return banners;
}

TEST(CodeMessagesTest, ASecondCodeTakesTheFirstBannersPlaceOnAnOpaqueBackground) {
  AppHarness harness(AppHarness::Options{AppHarness::defaultDevice(), /*startService=*/false});
  harness.show(UIViewController::make<UIViewController>());
  showIdentityCodeMessages();
  auto backend = VerikoBackend::shared();
  for (const std::string phone : {"84912345678", "84987654321"}) {
    auto subject = backend->createSubject(phone, "").value();
    ASSERT_TRUE(backend->createProcess(subject, ProcessType::MOBILE_AUTHENTICATION, Purpose::CREATE, "", phone, "")
                    .isSuccess());
    harness.driver().runUntilIdle();
    // Two seconds follow each code: the second banner appears at 2 s, and the loop ends at 4 s.
    harness.advance(2);
  }
  auto banners = bannersOn(*harness.window());
  ASSERT_EQ(banners.size(), 1u) << harness.driver().dumpViews();
  EXPECT_TRUE(labelHolding(*banners[0], "84987654321")) << "the newest message is shown";
  CGFloat red = 0, green = 0, blue = 0, alpha = 0;
  // Both the colour's alpha and the view's own alpha are checked, as either below 1 would let the
  // screen show through.
  ASSERT_TRUE(banners[0]->backgroundColor() && banners[0]->backgroundColor()->getRed(&red, &green, &blue, &alpha));
  EXPECT_EQ(alpha, 1) << "nothing under the banner shows through";
  EXPECT_EQ(banners[0]->alpha(), 1);

  // Now 5.5 s: the first banner's five seconds are over, but the second is only 3.5 s old and must
  // stay.
  harness.advance(1.5);
  EXPECT_EQ(bannersOn(*harness.window()).size(), 1u) << "the first banner's time does not end the second";
  // At 7.5 s the second banner is 5.5 s old, past its own five seconds.
  harness.advance(2);
  EXPECT_TRUE(bannersOn(*harness.window()).empty());
  backend->setCodeObserver(nullptr);
}

}  // namespace
