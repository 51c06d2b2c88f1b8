/*
 * Checks the ways values get into a label: copied from another label, set by key as std::any, or
 * carried by attributed text. The labels are in no window, and results are read straight back
 * through the getters, so no run loop turn is needed.
 */
#include "platform/uikit/UILabel.h"

#include "platform/foundation/Environment.h"
#include "platform/uikit/NSAttributedString.h"

#include <gtest/gtest.h>

namespace {

TEST(UILabelTest, CopiesTheTwelveDisplaySettingsByKey) {
  auto env = Environment::make();
  auto from = UIView::make<UILabel>();
  auto to = UIView::make<UILabel>();
  from->setBaselineAdjustment(UIBaselineAdjustment::alignCenters);
  from->setEnabled(false);
  from->setHighlighted(true);
  from->setMinimumFontSize(9);
  from->setShadowOffset({2, 3});
  from->setTextAlignment(NSTextAlignment::center);
  from->setUserInteractionEnabled(true);
  from->setAdjustsFontSizeToFitWidth(true);
  from->setLineBreakMode(NSLineBreakMode::byClipping);
  from->setNumberOfLines(0);
  from->setContentMode(UIViewContentMode::left);
  // An absent colour is copied as absent.
  to->setHighlightedTextColor(UIColor::red());
  to->setText("kept");

  UILabel::copyDisplaySettings(*from, *to);
  EXPECT_EQ(UILabel::displaySettingKeys().size(), 12u);
  EXPECT_EQ(to->baselineAdjustment(), UIBaselineAdjustment::alignCenters);
  EXPECT_FALSE(to->isEnabled());
  EXPECT_TRUE(to->isHighlighted());
  EXPECT_EQ(to->highlightedTextColor(), std::nullopt);
  EXPECT_EQ(to->minimumFontSize(), 9);
  EXPECT_EQ(to->shadowOffset(), CGSize(2, 3));
  EXPECT_EQ(to->textAlignment(), NSTextAlignment::center);
  EXPECT_TRUE(to->isUserInteractionEnabled());
  EXPECT_TRUE(to->adjustsFontSizeToFitWidth());
  EXPECT_EQ(to->lineBreakMode(), NSLineBreakMode::byClipping);
  EXPECT_EQ(to->numberOfLines(), 0);
  EXPECT_EQ(to->contentMode(), UIViewContentMode::left);
  EXPECT_EQ(to->text(), "kept") << "text is not among the twelve";
}

TEST(UILabelTest, KeyValueAccessGoesThroughTheAccessorsAndRefusesWrongKinds) {
  auto env = Environment::make();
  // A subclass whose accessor the key path reaches.
  struct Shouting : UILabel {
    using UILabel::UILabel;
    // Marks only a text that is present and passes nullopt on unchanged. The added mark shows that
    // access by key goes through this override.
    void setText(std::optional<std::string> t) override { UILabel::setText(t ? std::optional(*t + "!") : t); }
  };
  auto label = UIView::make<Shouting>();
  EXPECT_TRUE(label->setValueForKey("text", std::string("hi")));
  EXPECT_EQ(label->text(), "hi!");
  // The value is held as the optional itself, so the cast has to name that exact type; a cast to
  // std::string would throw.
  EXPECT_EQ(std::any_cast<std::optional<std::string>>(label->valueForKey("text")), "hi!");
  // A string for a count, an int for a flag and a double for a colour are all refused, so 1 is not
  // taken for true. The last key does not exist.
  const std::pair<const char*, std::any> refused[] = {
      {"numberOfLines", std::string("2")}, {"enabled", 1}, {"textColor", 3.0}, {"noSuchKey", true}};
  for (auto& [key, value] : refused) EXPECT_FALSE(label->setValueForKey(key, value)) << key;
  // A refused value leaves the old one in place, here the starting count of 1.
  EXPECT_EQ(label->numberOfLines(), 1);
  EXPECT_FALSE(label->valueForKey("noSuchKey").has_value());
  EXPECT_TRUE(label->setValueForKey("textColor", UIColor::blue()));
  EXPECT_EQ(label->textColor(), UIColor::blue());
}

TEST(UILabelTest, AnUnderlineGivenAsAnEmptyListIsKeptComparedAndDrawsNoLine) {
  auto env = Environment::make();
  // One key may hold a list, an int or the enum itself. Lists compare by content: an empty one
  // equals another empty one, but neither a list with an element nor an int.
  NSAttributes listed{{NSAttributedStringKeys::underlineStyle, NSAttributeList{}}};
  NSAttributes single{{NSAttributedStringKeys::underlineStyle, int(NSUnderlineStyle::single)}};
  NSAttributedString title("Hủy", listed);
  EXPECT_EQ(title, NSAttributedString("Hủy", listed));
  EXPECT_FALSE(title == NSAttributedString("Hủy", single));
  EXPECT_FALSE(title ==
               NSAttributedString("Hủy", {{NSAttributedStringKeys::underlineStyle, NSAttributeList{std::any(1)}}}));
  // An empty list reads as none, an int or enum as its style, and a missing key as nullopt. None
  // and nullopt are different answers.
  EXPECT_EQ(underlineAttribute(title.attributes(0)), NSUnderlineStyle::none);
  EXPECT_EQ(underlineAttribute(single), NSUnderlineStyle::single);
  EXPECT_EQ(underlineAttribute({{NSAttributedStringKeys::underlineStyle, NSUnderlineStyle::thick}}),
            NSUnderlineStyle::thick);
  EXPECT_EQ(underlineAttribute({}), std::nullopt);
  // A label shows and measures it like any other attributed title.
  auto label = UIView::make<UILabel>();
  label->setAttributedText(title);
  EXPECT_EQ(label->text(), "Hủy");
  EXPECT_GT(label->intrinsicContentSize().width, 0);
}

}  // namespace
