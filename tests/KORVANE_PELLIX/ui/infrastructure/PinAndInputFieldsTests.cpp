/*
 * Checks the PIN box, the phone field, the report field and the PIN result label on a hosted
 * screen. Three of them are loaded as from an interface file, the phone field is made in code.
 * Sizes and colours are read after a layout pass, and the PIN box animation is sampled at chosen
 * moments.
 */
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/infrastructure/CircleTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/PhoneTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/ResultPinLabel.h"
#include "KORVANE_PELLIX/ui/infrastructure/customizeTextFieldReport.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include "platform/uikit/NSStringDrawing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Reads the presentation layer, which carries the value in mid-animation; the model layer would
// already hold the final one.
double scaleShown(const UIView& view) { return view.layer()->presentationNow()->transform().m11; }

// The box is loaded with secureTextEntry set to NO, yet the view dump must show a bullet instead
// of the digit. text() still returns the digit.
TEST(PinBoxTest, ADigitPulsesTheBoxFillsItAndIsNeverReadable) {
  HostedHarness host;
  auto box = fromInterfaceFile<CircleTextField>("CircleTextField", R"(secureTextEntry="NO")");
  ASSERT_TRUE(box);
  host.screen->host(box, {20, 100, 40, 40});
  host.harness.advance(1);
  EXPECT_EQ(box->backgroundColor(), mainBackgroundColor());
  // Half of the 40-point side, which makes the square box a circle.
  EXPECT_EQ(box->layer()->cornerRadius(), 20);
  EXPECT_EQ(box->layer()->borderColor(), enableTextColor().cgColor());

  auto& driver = host.harness.driver();
  box->setText("7");
  driver.step();  // the layout pass the change asks for
  // Sampled at 0.05 s the box is enlarged but not yet filled. The next samples fall just past the
  // two limits: 0.101 s for the fill and 0.201 s for the return to normal size.
  driver.advance(0.05);
  EXPECT_GT(scaleShown(*box), 1.05);
  EXPECT_LT(scaleShown(*box), 1.5);
  EXPECT_EQ(box->backgroundColor(), mainBackgroundColor());
  driver.advance(0.051);
  EXPECT_EQ(box->backgroundColor(), enableTextColor()) << "filled 0.1 s after the change";
  driver.advance(0.1);
  EXPECT_DOUBLE_EQ(scaleShown(*box), 1) << "back within 0.2 s";

  EXPECT_EQ(box->text(), "7") << "the PIN screen still reads the digit";
  EXPECT_FALSE(driver.findText("7"));
  EXPECT_EQ(driver.dumpViews().find("\"7\""), std::string::npos) << driver.dumpViews();
  EXPECT_EQ(UITestDriver::textOf(*box), "\u2022");

  // Clearing the box takes the fill away after the same 0.1 s, and its scale is already 1 at that
  // point.
  box->setText(std::string());
  driver.step();
  driver.advance(0.101);
  EXPECT_EQ(box->backgroundColor(), mainBackgroundColor());
  EXPECT_DOUBLE_EQ(scaleShown(*box), 1);
}

// The field filters input as its own delegate. A paste holding one character that is not an ASCII
// digit is refused whole: +84 does not leave 84 behind.
TEST(PhoneFieldTest, AsItsOwnDelegateItTakesDigitsOnly) {
  HostedHarness host;
  auto field = UIView::make<PhoneTextField>();
  field->setDelegate(field);
  field->setPlaceholder("Phone number");
  host.screen->host(field, {20, 100, 300, 40});
  host.layout();
  auto& driver = host.harness.driver();
  ASSERT_TRUE(driver.tap(field));
  driver.type("0912345678");
  EXPECT_EQ(field->text(), "0912345678");
  for (const char* refused : {"+", " ", "\u0661"}) {
    driver.type(refused);
    EXPECT_EQ(field->text(), "0912345678") << refused;
  }
  for (const char* refused : {"+84", "12 34", "12\u0663", "\u200b1"}) {
    driver.paste(refused);
    EXPECT_EQ(field->text(), "0912345678") << refused;
  }
  // Both zeros are accepted and one is deleted again, so a single 0 is left at the end.
  driver.paste("00");
  driver.backspace();
  EXPECT_EQ(field->text(), "09123456780");

  const CGFloat expected =
      sizeWithAttributes("+0000", {{NSAttributedStringKeys::font, appFont(AppFontKind::medium, 14)}}).width + 16;
  EXPECT_DOUBLE_EQ(field->btn_countryCode->frame().size.width, expected) << "also without a country code";
  EXPECT_EQ(field->btn_countryCode->frame().origin.x, 0);
  EXPECT_EQ(field->line->frame(), (CGRect{expected, 0, 1, 40}));
  ASSERT_TRUE(field->attributedPlaceholder());
  EXPECT_EQ(fontAttribute(field->attributedPlaceholder()->attributes(0)), appFont(AppFontKind::regular, 14));
}

// An inset of 5 on all sides turns 200 by 40 into 190 by 30, alike for shown text, placeholder and
// editing.
TEST(ReportFieldTest, TextSitsFivePointsInsideAndComesFromInterfaceFilesOnly) {
  HostedHarness host;
  auto field = fromInterfaceFile<customizeTextFieldReport>("customizeTextFieldReport");
  ASSERT_TRUE(field);
  field->setText("Crash on start");
  host.screen->host(field, {20, 100, 200, 40});
  host.layout();
  EXPECT_EQ(field->displayLabel()->frame(), (CGRect{5, 5, 190, 30}));
  EXPECT_EQ(field->placeholderRect(field->bounds()), (CGRect{5, 5, 190, 30}));
  EXPECT_EQ(field->editingRect(field->bounds()), (CGRect{5, 5, 190, 30}));
  auto* registered = NSClassFromString("customizeTextFieldReport");
  ASSERT_TRUE(registered);
  EXPECT_FALSE(registered->make) << "no initialiser for code";
}

TEST(ResultPinLabelTest, IsSmallRedAndCentred) {
  HostedHarness host;
  auto label = fromInterfaceFile<ResultPinLabel>("ResultPinLabel");
  ASSERT_TRUE(label);
  label->setText("Wrong PIN");
  host.screen->host(label, {20, 100, 300, 40});
  host.layout();
  // A second layout pass, so the style has to hold when layout is repeated.
  host.layout();
  EXPECT_EQ(label->font(), appFont(AppFontKind::regular, 10));
  EXPECT_EQ(label->textColor(), UIColor::red());
  EXPECT_EQ(label->textAlignment(), NSTextAlignment::center);
  EXPECT_EQ(label->numberOfLines(), 0);
}

}  // namespace
