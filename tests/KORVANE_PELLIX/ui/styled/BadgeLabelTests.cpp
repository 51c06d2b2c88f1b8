/*
 * Checks how count badges, step labels and the certificate button label look after loading, layout
 * and drawing. The badge tests change the text and read visibility, or compare the gradient on the
 * label's own layer; the step labels are loaded from interface files with conflicting attributes.
 * The certificate label is judged by its drawing record, which tells plain label drawing from its
 * own. Drawing and layout results are read after the host has laid out.
 */
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/BadgeLabels.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(CountBadgeTest, HiddenExactlyWhileTheTextIsAbsentOrEmpty) {
  HostedHarness host;
  auto badge = fromInterfaceFile<NumberTransactionLabel>("NumberTransactionLabel", R"(text="3" textColor="#FFFFFF")");
  ASSERT_TRUE(badge);
  host.screen->host(badge, {20, 100, 40, 24});
  host.layout();
  EXPECT_FALSE(badge->isHidden());
  EXPECT_EQ(badge->textAlignment(), NSTextAlignment::center);
  EXPECT_EQ(badge->layer()->cornerRadius(), 5);
  EXPECT_EQ(badge->backgroundColor(), enableTextColor());
  EXPECT_EQ(badge->textColor(), UIColor::white()) << "the file's text colour";

  // Hidden and shown values alternate at first, so the badge has to switch both ways. An absent
  // text counts like an empty one, while a single space is text and keeps the badge visible.
  const std::pair<std::optional<std::string>, bool> texts[] = {
      {"", true}, {"12", false}, {std::nullopt, true}, {" ", false}, {"3", false}};
  for (const auto& [text, hidden] : texts) {
    badge->setText(text);
    host.layout();
    EXPECT_EQ(badge->isHidden(), hidden) << "\"" << text.value_or("<none>") << "\"";
  }
}

TEST(CountBadgeTest, TheInboxCountDrawsItsFiveTintGradientAroundAPaddedText) {
  HostedHarness host;
  // With every text measured as 14 by 15, the expected 20 by 21 means the badge adds 6 points on
  // each axis.
  measureEveryTextAs({14, 15});
  auto count = UIView::make<number_transaction_label>();
  count->setText("4");
  EXPECT_EQ(count->intrinsicContentSize(), (CGSize{20, 21}));
  host.screen->host(count, {20, 100, 20, 21});
  host.layout();
  // The gradient is the label's own backing layer, not a sublayer, so it follows the label's size
  // without separate resizing.
  auto gradient = std::dynamic_pointer_cast<CAGradientLayer>(count->layer());
  ASSERT_TRUE(gradient);
  const auto tint = enableTextColor().cgColor();
  // The tint is faintest in the middle and mirrored around it: alpha 0.8 at 0.5, 0.9 at 0.3 and
  // 0.7, and 1.0 at both ends. The start and end points share y = 0.5, so it runs from left to
  // right.
  EXPECT_EQ(gradient->colors(),
            (std::vector<CGColor>{tint.copyWithAlpha(1.0), tint.copyWithAlpha(0.9), tint.copyWithAlpha(0.8),
                                  tint.copyWithAlpha(0.9), tint.copyWithAlpha(1.0)}));
  EXPECT_EQ(gradient->locations(), (std::vector<float>{0, 0.3f, 0.5f, 0.7f, 1}));
  EXPECT_EQ(gradient->startPoint(), (CGPoint{0, 0.5}));
  EXPECT_EQ(gradient->endPoint(), (CGPoint{1, 0.5}));
  EXPECT_EQ(count->textColor(), mainBackgroundColor()) << "a light digit on the pill of the enable colour";
  EXPECT_EQ(count->font(), appFont(AppFontKind::medium, 12));
}

TEST(StepLabelTest, TheInterfaceFilePassSetsTheLookWhateverTheFileSaid) {
  HostedHarness host;
  // Font, colour and alignment all differ from the expected look, so a value that survived from
  // the file would show.
  auto number = fromInterfaceFile<UILabel>(
      "LabelFirstBaseLine_Left", R"(text="1" font="Roboto-Regular 40" textColor="#FF0000" textAlignment="right")");
  auto step = fromInterfaceFile<UILabel>("LabelFirstBaseLine_Right", R"(text="Photograph the card" numberOfLines="1")");
  ASSERT_TRUE(number && step);
  EXPECT_EQ(number->font(), appFont(AppFontKind::medium, 23));
  EXPECT_EQ(number->textAlignment(), NSTextAlignment::center);
  EXPECT_EQ(number->textColor(), enableTextColor());
  EXPECT_EQ(step->font(), appFont(AppFontKind::medium, 14));
  EXPECT_EQ(step->textAlignment(), NSTextAlignment::left);
  // Zero means no limit on lines, so the file's "1" has been replaced and long instructions can
  // wrap.
  EXPECT_EQ(step->numberOfLines(), 0);
}

TEST(CertificateButtonLabelTest, OnlyADisabledLabelWithADisabledColourDrawsInIt) {
  HostedHarness host;
  auto label = UIView::make<LabelCertInfoInButton>();
  label->setText("Certificate information");
  label->setEnabled(false);
  host.screen->host(label);
  host.layout();
  // A recorded text rectangle means the ordinary label drawing ran; its absence means the label
  // took over.
  EXPECT_TRUE(label->lastDrawTextRect()) << "without a disabled colour it draws as a plain label";

  auto colored = UIView::make<LabelCertInfoInButton>();
  colored->setText("Certificate information");
  colored->disabledTextColor = UIColor::red();
  colored->setEnabled(false);
  host.screen->host(colored, {20, 200, 300, 60});
  host.layout();
  EXPECT_FALSE(colored->lastDrawTextRect()) << "it drew the text itself";
  // Other drawing operations may be recorded as well, so the loop looks for a text operation in
  // the disabled colour.
  bool drewRed = false;
  for (const auto& op : colored->lastDrawOperations())
    if (op.kind == CGContextOperation::Kind::drawText && op.color == UIColor::red().cgColor()) drewRed = true;
  EXPECT_TRUE(drewRed);

  // The disabled colour is still set, so this shows that enabling alone brings the plain drawing
  // back.
  colored->setEnabled(true);
  host.layout();
  EXPECT_TRUE(colored->lastDrawTextRect()) << "an enabled label draws as a plain one";
}

}  // namespace
