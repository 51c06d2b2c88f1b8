/*
 * Exercises the helper functions for text fields, text views and button heights on real controls,
 * mostly hosted on a screen and driven by taps, typing and pasting. The length limit works through
 * an editing-changed action on the field, so it shows only when text is entered as a user would,
 * after the field has been tapped. Other tests cover the limit's lifetime, the email check, the
 * height per device and giving up the keyboard.
 */
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"

#include "tests/KORVANE_PELLIX/ui/infrastructure/InfrastructureTestSupport.h"

#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<UITextField> addField(SendScreen& host) {
  auto field = UIView::make<UITextField>(CGRect{20, 200, 350, 40});
  host.view()->addSubview(field);
  return field;
}

TEST(ControlExtensionsTest, AMaximumLengthCutsEditsByCharacterOnlyOnceSet) {
  AppHarness harness(offlineHarness());
  auto host = showHost(harness);
  auto& driver = harness.driver();
  auto field = addField(*host);
  driver.layout();
  ASSERT_TRUE(driver.tap(field));
  const std::string longText(200, '7');
  ASSERT_TRUE(driver.paste(longText));
  // The getter reports 150 even though 200 characters were just accepted: this default is not
  // enforced until a limit has been set.
  EXPECT_EQ(maxLength(*field), 150);
  EXPECT_EQ(field->text(), longText) << "never set: nothing is cut";

  field->setText("");
  setMaxLength(*field, 6);
  setMaxLength(*field, 6);
  EXPECT_EQ(field->actions(field.get(), UIControlEventEditingChanged).size(), 1u) << "the action is added once";
  ASSERT_TRUE(driver.paste("1234567"));
  EXPECT_EQ(field->text(), "123456");
  // The field is already full at six, so the seventh character is cut off again.
  ASSERT_TRUE(driver.type("8"));
  EXPECT_EQ(field->text(), "123456");

  field->setText("");
  setMaxLength(*field, 3);
  // Each thumb with its skin tone is two code points but one character, and the e with its
  // combining accent is one more. Those three take 8 + 8 + 3 = 19 bytes and stay; the x is the
  // fourth and is cut.
  ASSERT_TRUE(driver.paste("👍🏽👍🏽e\u0301x"));
  EXPECT_EQ(field->text(), "👍🏽👍🏽e\u0301") << "three characters, however many bytes";
}

TEST(ControlExtensionsTest, TheLimitLivesWithTheFieldSoADismissedScreenFreesIt) {
  AppHarness harness(offlineHarness());
  auto host = showHost(harness);
  std::weak_ptr<UITextField> field;
  std::weak_ptr<UIViewController> screen;
  {
    // The strong pointers live only in this block, so after the dismissal anything that still held
    // the field or screen, such as a cycle through the limit's action, would keep the weak ones
    // alive.
    auto form = UIViewController::make<SendScreen>();
    form->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
    host->present(form, /*animated=*/false);
    harness.driver().runUntilIdle();
    auto made = addField(*form);
    setMaxLength(*made, 9);
    field = made;
    screen = form;
  }
  host->dismiss(/*animated=*/false);
  // Lets the dismissal finish, so that references held while it runs are gone before the check.
  harness.driver().runUntilIdle();
  EXPECT_TRUE(screen.expired());
  EXPECT_TRUE(field.expired());
}

TEST(ControlExtensionsTest, AnEmailIsTheWholeTextOfOneAddress) {
  AppHarness harness(offlineHarness());
  // The refused texts include a one-letter ending, a missing dot, and a space inside or after the
  // address. The one with a word in front shows that finding an address within the text is not
  // enough.
  const std::pair<const char*, bool> cases[] = {
      {"owner@example.vn", true},    {"first.last+tag@mail.example.com", true},
      {"owner@example.c", false},    {"owner@example", false},
      {"own er@example.vn", false},  {"owner@example.vn ", false},
      {"x owner@example.vn", false}, {"", false},
  };
  auto field = UIView::make<UITextField>();
  for (auto [text, valid] : cases) {
    field->setText(std::string(text));
    EXPECT_EQ(isValidEmail(*field), valid) << text;
  }
}

TEST(ControlExtensionsTest, TheStandardHeightFollowsTheDevice) {
  struct Case {
    UIUserInterfaceIdiom idiom;
    // Empty means that no height is set for the device and no constraint may be added.
    std::optional<CGFloat> height;
  };
  for (auto [idiom, height] : {Case{UIUserInterfaceIdiom::phone, 35}, Case{UIUserInterfaceIdiom::pad, 40},
                               Case{UIUserInterfaceIdiom::other, std::nullopt}}) {
    DeviceFacts device = AppHarness::defaultDevice();
    device.idiom = idiom;
    AppHarness harness(offlineHarness(device));
    auto host = showHost(harness);
    auto reference = UIView::make(CGRect{0, 0, 800, 100});
    // Starts 20 high, unlike either expected height, so a helper that did nothing would fail on
    // phone and pad.
    auto button = UIView::make(CGRect{0, 0, 100, 20});
    host->view()->addSubview(reference);
    reference->addSubview(button);
    applyStandardHeight(*button, *reference);
    harness.driver().layout();
    // Expected on every device, including the one that gets no height.
    EXPECT_FALSE(button->translatesAutoresizingMaskIntoConstraints());
    if (height)
      EXPECT_EQ(button->frame().size.height, *height);
    else
      EXPECT_TRUE(button->constraints().empty() && reference->constraints().empty());
  }
}

TEST(ControlExtensionsTest, ATextViewsDoneActionGivesUpTheKeyboard) {
  AppHarness harness(offlineHarness());
  auto host = showHost(harness);
  auto text = UIView::make<UITextView>(CGRect{20, 100, 350, 200});
  host->view()->addSubview(text);
  harness.driver().layout();
  ASSERT_TRUE(harness.driver().tap(text));
  // Confirms that the tap gave the view the keyboard; otherwise the final check would pass without
  // the action doing anything.
  ASSERT_TRUE(text->isFirstResponder());
  doneButtonAction(*text);
  EXPECT_FALSE(text->isFirstResponder());
}

}  // namespace
