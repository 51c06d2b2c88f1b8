/*
 * Checks the padded label classes and the shared font helper against a table of expected insets,
 * width rule and font. The table-driven tests create each class by its registered name, host it on
 * a screen, run a layout pass and compare what the label measures, draws and shows. The other
 * label tests settle which value lasts when code, an interface file, a host and the layout pass
 * all set the same property, so the point at which each check runs matters. Every test makes a
 * HostedHarness before it makes any view.
 */
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/VEXAUIConfig.h"
#include "platform/uikit/UIFont.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct FontRule {
  AppFontKind kind;
  CGFloat size;
};

// Every padded label class: its insets, whether its preferred width follows its bounds, and the
// font it shows made in code after a layout pass (nothing: the platform's default).
struct PaddedCase {
  const char* name;
  // Values run top, left, bottom, right, so {10, 0, 0, 0} pads the top alone. The bottom inset can
  // be negative, as in the two table list rows.
  UIEdgeInsets padding;
  bool boundsRule;
  // Rows with no font are skipped by the font test but still take part in the size and drawing
  // test.
  std::optional<FontRule> font;
};

constexpr FontRule M(CGFloat size) { return {AppFontKind::medium, size}; }
constexpr FontRule R(CGFloat size) { return {AppFontKind::regular, size}; }

// The list is built on the first call and then shared, so references to its rows stay valid for
// the whole run. A label class without a row here is not covered by the tests that loop over the
// table.
const std::vector<PaddedCase>& paddedCases() {
  static const std::vector<PaddedCase> cases = {
      {"UILabelPadding", {8, 10, 8, 10}, true, M(14)},
      {"UILabel_InPlace_Button", {8, 10, 8, 10}, true, M(14)},
      {"UILabelPadding_Setting", {8, 10, 8, 10}, true, M(14)},
      {"UILabelPadding_Not_Trans", {8, 10, 8, 10}, true, M(12)},
      {"UILabelPadding_Center", {8, 5, 8, 5}, true, M(14)},
      {"UILabelPadding_Center_NoBold", {8, 5, 8, 5}, true, R(14)},
      {"UsernameLabel", {10, 0, 0, 0}, true, M(14)},
      {"UILabelPadding_Center_Result", {10, 0, 10, 0}, true, M(15)},
      {"UILabel_message_otp", {10, 0, 0, 0}, true, M(12)},
      {"UILabelCell", {5, 0, 5, 0}, true, M(14)},
      {"UILabel_title_form", {8, 10, 8, 10}, true, M(15)},
      {"UILabel_Result", {0, 10, 10, 10}, true, M(12)},
      {"UILabel_Errors", {0, 10, 10, 10}, true, R(10)},
      {"UILabel_Pin_Result", {0, 10, 10, 10}, true, M(9)},
      {"UILabel_Button_Home", {8, 10, 8, 10}, true, M(14)},
      {"UILabel_email_alignmentRight", {10, 0, 10, 10}, true, R(14)},
      {"UILabel_left_padding_right_on_stackView", {5, 0, 0, 0}, true, R(14)},
      {"UILabel_right_padding_left_on_stackView", {5, 0, 0, 0}, true, R(14)},
      {"UILabelPadding_Left", {8, 10, 8, 10}, true, R(13)},
      {"UILabelPadding_Left_2", {8, 10, 8, 10}, true, M(15)},
      {"UILabel_padding_push_vc", {0, 10, 0, 10}, true, std::nullopt},
      {"inbox_left_label", {5, 10, 5, 10}, true, R(12)},
      {"orderlist_left_label", {5, 10, 5, 10}, true, R(12)},
      {"inbox_right_label", {0, 10, 0, 10}, true, std::nullopt},
      {"orderlist_right_label", {0, 10, 3, 0}, true, R(12)},
      {"UILabel_support_info_top", {2, 5, 2, 5}, true, M(14)},
      {"UILabel_support_info_bot", {2, 5, 2, 5}, true, R(12)},
      {"InsetLabel", {3, 5, 3, 5}, true, M(11)},
      {"numberTransactionPadding", {2, 2, 2, 2}, false, R(10)},
      {"ToastMessage", {10, 10, 10, 10}, true, std::nullopt},
      {"UILabelPadding_Main", {8, 10, 8, 10}, false, M(14)},
      {"UILabelBottomLineTitleMain", {8, 10, 8, 10}, false, std::nullopt},
      {"UILabelPadding_inVertical_top", {8, 10, 8, 10}, false, M(14)},
      {"UILabelPadding_inVertical_bot", {0, 10, 10, 10}, false, R(14)},
      {"UILabel_table_list_left", {7, 10, -7, 10}, true, M(14)},
      {"UILabel_table_list_right", {7, 10, -7, 10}, true, M(12)},
      {"LeftCellLabel", {10, 10, 10, 10}, true, M(14)},
      {"RightCellLabel", {10, 10, 10, 10}, true, R(14)},
      {"MessageCustomLabel", {10, 8, 10, 8}, true, std::nullopt},
      {"label_checked", {8, 10, 8, 10}, true, M(14)},
      {"UILabel_Cancel", {8, 10, 8, 10}, true, M(14)},
      {"NumberTransactionLabel", {3, 5, 3, 5}, true, M(14)},
      {"number_transaction_label", {3, 3, 3, 3}, true, M(12)},
  };
  return cases;
}

TEST(PaddedLabelTest, EveryClassSizesAndDrawsInsideItsOwnInsets) {
  HostedHarness host;
  // With a fixed text size the expected sizes depend on the insets alone. For UILabelPadding that
  // is 100 + 10 + 10 by 17 + 8 + 8, or 120 by 33.
  measureEveryTextAs({100, 17});
  for (const auto& c : paddedCases()) {
    // All rows share the same check lines, so the trace is what tells which class failed.
    SCOPED_TRACE(c.name);
    auto label = makeRegistered<PaddedLabel>(c.name);
    // A failed ASSERT leaves the whole test, so the rows after this one are not checked either.
    ASSERT_TRUE(label);
    const auto& p = c.padding;
    // An empty label still reports its insets: 20 by 16 for UILabelPadding, and a height of 0 for
    // the table list labels because 7 and -7 cancel out.
    EXPECT_EQ(label->intrinsicContentSize(), (CGSize{p.left + p.right, p.top + p.bottom})) << "empty";
    label->setText("Pending");
    EXPECT_EQ(label->intrinsicContentSize(), (CGSize{100 + p.left + p.right, 17 + p.top + p.bottom}));

    // The drawing rectangle is in the label's own coordinates, so the 20 and 100 of this frame do
    // not appear in it. UILabel_Result, with {0, 10, 10, 10}, draws in {10, 0, 180, 50}.
    host.screen->host(label, {20, 100, 200, 60});
    host.layout();
    ASSERT_TRUE(label->lastDrawTextRect()) << "the label was not drawn";
    EXPECT_EQ(*label->lastDrawTextRect(), (CGRect{p.left, p.top, 200 - p.left - p.right, 60 - p.top - p.bottom}));
    // Takes the label off the shared screen before the next row hosts its own.
    label->removeFromSuperview();

    // Read after hosting, because rows without the bounds rule must keep exactly this value when
    // the bounds change.
    const CGFloat before = label->preferredMaxLayoutWidth();
    // No layout pass follows, so the preferred width has to change as part of setting the bounds.
    // UILabelPadding ends at 100 - 10 - 10 = 80.
    label->setBounds({0, 0, 100, 40});
    EXPECT_EQ(label->preferredMaxLayoutWidth(), c.boundsRule ? 100 - p.left - p.right : before);
  }
}

// The insets of 7 and -7 cancel in every height: 17 + 7 - 7 is still the plain label's 17, and 40
// - 7 + 7 is still 40. Only the origin moves, so the text rectangle runs from 7 to 47 in a label
// 40 high.
TEST(PaddedLabelTest, TableListLabelsDrawSevenPointsLowerAtTheFullHeight) {
  HostedHarness host;
  measureEveryTextAs({100, 17});
  auto plain = UIView::make<UILabel>();
  plain->setText("Certificate");
  for (const char* name : {"UILabel_table_list_left", "UILabel_table_list_right"}) {
    SCOPED_TRACE(name);
    auto label = makeRegistered<PaddedLabel>(name);
    label->setText("Certificate");
    EXPECT_EQ(label->intrinsicContentSize().height, plain->intrinsicContentSize().height);
    host.screen->host(label, {0, 200, 300, 40});
    host.layout();
    EXPECT_EQ(label->lastDrawTextRect()->origin.y, 7);
    EXPECT_EQ(label->lastDrawTextRect()->size.height, 40);
  }
}

TEST(PaddedLabelTest, WithoutTheBundledFontsEveryClassFallsBackToTheSystemFontOfItsSizeAndWeight) {
  for (bool installed : {true, false}) {
    SCOPED_TRACE(installed ? "fonts installed" : "fonts uninstalled");
    HostedHarness host;
    // Both fonts are switched before any label of this round is made, so every font in the round
    // is looked up in the same state.
    UIFont::setFontInstalled("Roboto-Medium", installed);
    UIFont::setFontInstalled("Roboto-Regular", installed);
    for (const auto& c : paddedCases()) {
      if (!c.font) continue;
      SCOPED_TRACE(c.name);
      auto label = makeRegistered<PaddedLabel>(c.name);
      label->setText("7");
      host.screen->host(label);
      host.layout();
      const UIFont& font = label->font();
      // The size is checked in both rounds because the fallback must keep it.
      EXPECT_EQ(font.pointSize(), c.font->size);
      const bool medium = c.font->kind == AppFontKind::medium;
      if (installed) {
        EXPECT_EQ(font.fontName(), medium ? "Roboto-Medium" : "Roboto-Regular");
      } else {
        // The bundled font names are gone in this round, so medium and regular are told apart by
        // weight instead.
        EXPECT_TRUE(font.isSystemFont()) << font.fontName();
        EXPECT_EQ(font.weight(), medium ? UIFontWeight::medium : UIFontWeight::regular);
      }
    }
    // The placeholder font is medium when it falls back, even when not bold was asked.
    UIFont placeholder = VEXAUIConfig::shared().font(/*isBold=*/false, 14);
    EXPECT_EQ(placeholder.pointSize(), 14);
    if (installed)
      EXPECT_EQ(placeholder.fontName(), "Roboto-Regular");
    else
      EXPECT_EQ(placeholder.weight(), UIFontWeight::medium);
  }
}

// The file asks for 20 points, yet neither expected font has that size. UILabel_support_info_top
// shows 14 when made in code and 12 when loaded from a file, so loading from a file has a last
// word of its own. No layout pass runs here, so these are the fonts right after creation.
TEST(PaddedLabelTest, AFileLabelTakesTheSetUpOverTheFileAndTheFilePassOverTheSetUp) {
  HostedHarness host;
  // Set before any font or label is made, because a scaled font gets its size from the setting in
  // force when it is created.
  setPreferredContentSizeCategory(UIContentSizeCategory::extraExtraExtraLarge);
  auto scaled13 = UIFontMetrics(UIFontTextStyle::body).scaledFont(appFont(AppFontKind::regular, 13));
  // Guards the UILabelPadding_Left case: if scaling left the font at 13, its two expected fonts
  // would be equal and the case would show nothing.
  ASSERT_NE(scaled13.pointSize(), 13) << "the text size setting should scale the font";

  struct Case {
    const char* name;
    UIFont inCode, fromFile;
  };
  const Case cases[] = {
      {"UILabel_support_info_top", appFont(AppFontKind::medium, 14), appFont(AppFontKind::medium, 12)},
      {"UILabelPadding_Left", scaled13, appFont(AppFontKind::regular, 13)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto coded = makeRegistered<UILabel>(c.name);
    auto filed = fromInterfaceFile<UILabel>(c.name, R"(text="Support" font="Roboto-Regular 20" frame="0 0 200 40")");
    ASSERT_TRUE(coded && filed);
    EXPECT_EQ(coded->font(), c.inCode);
    EXPECT_EQ(filed->font(), c.fromFile);
    EXPECT_EQ(filed->text(), "Support");
  }
}

// Covers three moments: right after creation, after the first layout pass, and after a host has
// changed a label that was already laid out. The alignment checks before host.layout() cannot move
// below it, since the pass turns left into centre for inbox and centre into left for message.
TEST(PaddedLabelTest, TheLayoutPassPutsBackWhatAHostChanged) {
  HostedHarness host;
  auto band = makeRegistered<UILabel>("UILabelPadding_Main");
  auto inbox = makeRegistered<UILabel>("inbox_left_label");
  auto message = fromInterfaceFile<UILabel>("MessageCustomLabel", R"(text="Hello" textColor="#FF0000")");
  EXPECT_EQ(inbox->textAlignment(), NSTextAlignment::left) << "left aligned right after creation";
  EXPECT_EQ(message->textAlignment(), NSTextAlignment::center) << "centred by the interface-file pass";
  EXPECT_EQ(message->textColor(), UIColor::red()) << "its colour is the file's";
  for (auto& label : {band, inbox, message}) host.screen->host(label);
  host.layout();
  EXPECT_EQ(inbox->textAlignment(), NSTextAlignment::center);
  EXPECT_EQ(message->textAlignment(), NSTextAlignment::left);

  band->setTextColor(UIColor::red());
  band->setBackgroundColor(UIColor::white());
  // Marks the label so that the next host.layout() runs its pass again. That pass is what restores
  // the colours.
  band->setNeedsLayout();
  host.layout();
  // The band is inverted: its text has the app's background colour and its background has the text
  // colour.
  EXPECT_EQ(band->textColor(), mainBackgroundColor());
  EXPECT_EQ(band->backgroundColor(), enableTextColor());
}

// A host's choice lasts only when it goes through the properties the layout pass reads. A font
// given with setFont is overwritten by the next pass, while one stored in fontStyle is applied
// again each time.
TEST(PaddedLabelTest, TheCentredLabelsKeepTheFontStyleAndTextColourAHostGives) {
  HostedHarness host;
  auto center = makeRegistered<UILabelPadding_Center>("UILabelPadding_Center");
  auto noBold = makeRegistered<UILabelPadding_Center_NoBold>("UILabelPadding_Center_NoBold");
  host.screen->host(center);
  host.screen->host(noBold, {20, 200, 300, 60});

  center->setFont(UIFont::systemFont(30));
  host.layout();
  EXPECT_EQ(center->font(), appFont(AppFontKind::medium, 14)) << "a font given directly does not last";

  center->fontStyle = appFont(AppFontKind::regular, 20);
  // This is the setter of a property that is itself called setTextColor, not the label's ordinary
  // setTextColor.
  center->setSetTextColor(UIColor::blue());
  noBold->setSetTextColor(UIColor::red());
  // Checked before any layout pass, so the setter itself must have changed the colour.
  EXPECT_EQ(noBold->textColor(), UIColor::red()) << "at once";
  // Repeated passes show that the given style and colours are kept and not used up by the first
  // one.
  for (int pass = 0; pass < 3; ++pass) {
    center->setNeedsLayout();
    noBold->setNeedsLayout();
    host.layout();
  }
  EXPECT_EQ(center->font(), appFont(AppFontKind::regular, 20));
  EXPECT_EQ(center->textColor(), UIColor::blue());
  EXPECT_EQ(noBold->textColor(), UIColor::red());
  EXPECT_EQ(noBold->font(), appFont(AppFontKind::regular, 14));
}

TEST(PaddedLabelTest, ASectionTitleBandIsFilledByItsTitleAndFollowsTheTablesWidth) {
  HostedHarness host;
  auto band = sectionTitleBand("DETAILS", 320, 36);
  // Exactly one subview is required before index 0 is read below.
  ASSERT_EQ(band->subviews().size(), 1u);
  auto label = std::dynamic_pointer_cast<UILabelPadding_Main>(band->subviews()[0]);
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), "DETAILS");
  EXPECT_EQ(label->frame(), (CGRect{0, 0, 320, 36})) << "not the size of its text";
  band->setFrame(CGRect{0, 0, 400, 36});
  // The band is never put on the screen, so it is laid out directly. The label must then go from
  // 320 to 400 wide with it.
  band->layoutIfNeeded();
  EXPECT_EQ(label->frame().size.width, 400);
}

// The two colours are easy to mix up, so the resolved colour values are compared as well as the
// colour objects.
TEST(PaddedLabelTest, TheTwoRedsDiffer) {
  HostedHarness host;
  auto pin = makeRegistered<UILabel>("UILabel_Pin_Result");
  auto errors = makeRegistered<UILabel>("UILabel_Errors");
  EXPECT_EQ(pin->textColor(), UIColor::red());
  EXPECT_EQ(errors->textColor(), UIColor::systemRed());
  EXPECT_NE(pin->textColor().cgColor(), errors->textColor().cgColor());
}

TEST(VEXAUIConfigTest, AttributedTextCarriesExactlyFourAttributesOverTheWholeText) {
  HostedHarness host;
  const auto& config = VEXAUIConfig::shared();
  // Equal addresses show that shared() hands out one instance.
  EXPECT_EQ(&config, &VEXAUIConfig::shared());
  EXPECT_EQ(config.attributedText("", false, enableTextColor(), 14).length(), 0u);

  auto text = config.attributedText("Mã xác thực", /*isBold=*/true, enableTextColor(), 14);
  EXPECT_EQ(text.string(), "Mã xác thực");
  auto runs = text.runs();
  // A single run as long as the text means no attribute stops short. The count of four together
  // with the four lookups below rules out any extra attribute.
  ASSERT_EQ(runs.size(), 1u);
  // Both lengths come from the attributed text, so the accented letters, which take several bytes
  // each, do not upset the comparison.
  EXPECT_EQ(runs[0].range.length, text.length());
  const auto& attributes = runs[0].attributes;
  EXPECT_EQ(attributes.size(), 4u);
  EXPECT_EQ(fontAttribute(attributes), config.font(true, 14));
  EXPECT_EQ(colorAttribute(attributes, NSAttributedStringKeys::foregroundColor), enableTextColor());
  EXPECT_EQ(colorAttribute(attributes, NSAttributedStringKeys::backgroundColor), UIColor::clear());
  EXPECT_EQ(underlineAttribute(attributes), NSUnderlineStyle::none);
}

}  // namespace
