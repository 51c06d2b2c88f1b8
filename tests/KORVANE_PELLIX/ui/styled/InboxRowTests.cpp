/*
 * Checks inbox and history rows: a column as wide as its longer text, an image view that takes its
 * image's aspect, and the fonts and line limits of the labels. Texts are measured at a fixed width
 * per character so that column widths follow from string lengths. The rows read their texts from a
 * shared list while the table configures them, so the list can be changed before a scroll brings a
 * row in. Sizes that depend on content are read after two layout passes.
 */
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/InboxRows.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIStackView.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

/// Every text is 7 points per character and 15 high.
void measureByCharacters() {
  // An absent or empty text measures zero in both directions, so a label without text adds nothing
  // to the width of its column.
  TextMeasurer::setCurrent(std::make_shared<FixedTextMeasurer>([](const TextMeasurer::Request& request) {
    const auto length = request.text ? request.text->length() : 0;
    return length ? CGSize{7.0 * CGFloat(length), 15} : CGSize{0, 0};
  }));
}

// The fields are optional so that a row can have no type at all, which is not the same as an empty
// one; row 3 uses this.
struct Texts {
  std::optional<std::string> type, date;
};

TEST(InboxCellTest, TheRightColumnFitsTheWiderTextOfItsCurrentRow) {
  HostedHarness host;
  measureByCharacters();
  // Forty rows start with the same short texts, and single rows are then replaced. The callback
  // shares the list, so the change to row 20 further down takes effect once that row is
  // configured.
  auto texts = std::make_shared<std::vector<Texts>>(std::vector<Texts>(40, Texts{"Sign", "12/05/25"}));
  (*texts)[1] = {"Authentication", "12/05/25"};
  (*texts)[2] = {"Sign-in", "12:00:0"};
  (*texts)[3] = {std::nullopt, "12/05/25"};
  auto table = CellTable::make("InboxCell", "InboxCell", long(texts->size()));
  table->heights = 80;
  table->configure = [texts](UITableViewCell& c, long row) {
    auto& cell = dynamic_cast<InboxCell&>(c);
    cell.lbl_type.lock()->setText((*texts)[size_t(row)].type);
    cell.lbl_expired_date.lock()->setText((*texts)[size_t(row)].date);
    cell.lbl_expired_time.lock()->setText("10:00");
    cell.lbl_trans.lock()->setText("Contract " + std::to_string(row));
  };
  host.screen->host(table->table, {0, 80, 375, 440});
  host.layout();
  host.layout();
  auto width = [&](long row) { return table->cell<InboxCell>(row)->right_view.lock()->frame().size.width; };
  // The column is 7 points per character of the longer text plus 20: 8 characters give 56 + 20 =
  // 76, 14 give 118, and 7 on both sides give 69.
  EXPECT_EQ(width(0), 8 * 7 + 20) << "type 4 and date 8 characters: the date";
  EXPECT_EQ(width(1), 14 * 7 + 20) << "type 14 and date 8: the type";
  EXPECT_EQ(width(2), 7 * 7 + 20) << "equal lengths";
  auto unset = table->cell<InboxCell>(3);
  EXPECT_EQ(unset->lbl_type.lock()->font(), appFont(AppFontKind::medium, 12)) << "styled all the same";

  // Reused for the wide row's texts, then for short ones: the column follows.
  (*texts)[20] = {"Authentication", "12/05/25"};
  // Row 20 gets the wide texts and its neighbour 21 the short ones, so both directions are tested
  // after the scroll: a column that must widen, and one that must not keep 118 points from an
  // earlier use.
  host.harness.driver().scroll(table->table, {0, 1400});
  host.layout();
  host.layout();
  ASSERT_TRUE(table->cell<InboxCell>(20));
  EXPECT_EQ(width(20), 14 * 7 + 20);
  EXPECT_EQ(width(21), 8 * 7 + 20) << "a reused row narrows again";
  auto cell = table->cell<InboxCell>(21);
  EXPECT_EQ(cell->lbl_expired_date.lock()->textColor(), enableTextColor());
  // Counts the fixed widths held by the column itself. Reuse has to change the one constraint;
  // adding another for each row would leave contradictory widths behind.
  size_t widths = 0;
  for (const auto& constraint : cell->right_view.lock()->constraints())
    if (constraint->firstAttribute() == NSLayoutAttribute::width && !constraint->secondItem()) ++widths;
  EXPECT_EQ(widths, 1u);
}

TEST(InboxImageTest, TheLogoByDefaultAndTheImagesAspect) {
  HostedHarness host;
  auto logo = UIView::make<InboxImage>();
  host.screen->host(logo, {20, 100, 40, 40}, /*sized=*/false);
  logo->setFrame({20, 100, 40, 40});
  host.layout();
  EXPECT_EQ(logo->image(), logoMidImage());

  // The blank image is drawn at scale 1, so its size is 200 by 100 points whatever the screen, a
  // ratio of 2 to 1.
  auto wide = UIGraphicsImageRenderer(CGSize{200, 100}, {/*scale=*/1, /*opaque=*/true}).image([](CGContext&) {});
  auto view = UIView::make<InboxImage>(CGRect{0, 0, 40, 40});
  view->imageInput = wide;
  // Without this the frame given at creation would be turned into constraints of its own, which
  // would fix the width at 40 and conflict with the one taken from the image.
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  host.screen->view()->addSubview(view);
  // 40 points high, as its row's interface file makes it.
  NSLayoutConstraint::activate({view->topAnchor().constraintEqualTo(host.screen->view()->topAnchor(), 200),
                                view->leadingAnchor().constraintEqualTo(host.screen->view()->leadingAnchor(), 20),
                                view->heightAnchor().constraintEqualToConstant(40)});
  host.layout();
  host.layout();
  EXPECT_EQ(view->image(), wide);
  // The constraints give no width, so the view has to supply it: 40 points high times 200 / 100
  // makes 80.
  EXPECT_EQ(view->frame().size, (CGSize{80, 40}));
  EXPECT_EQ(view->contentMode(), UIViewContentMode::scaleAspectFit);
}

TEST(HistoryRowTest, OneLineOfEachTextButTwoOfTheMessage) {
  HostedHarness host;
  // The reuse identifier is not the name of the interface file here, so both have to be passed as
  // they are.
  auto table = CellTable::make("TableViewItemCell", "tableviewitemcellid", 3);
  table->configure = [](UITableViewCell& c, long) {
    auto& cell = dynamic_cast<TableViewItemCell&>(c);
    cell.relyingParty.lock()->setText("KORVANE Bank");
    cell.message.lock()->setText("Approved");
    cell.responseCode = 0;
  };
  host.screen->host(table->table, {0, 80, 375, 440});
  host.layout();
  auto cell = table->cell<TableViewItemCell>(0);
  ASSERT_TRUE(cell);
  // Gathers the expected style of one label, so that the five labels can be checked by the same
  // loop. The pointer is a strong one, taken from the weak outlet, and is tested before use.
  struct Look {
    std::shared_ptr<UILabel> label;
    UIFont font;
    NSTextAlignment alignment;
    int lines;
  };
  const Look looks[] = {
      {cell->relyingParty.lock(), appFont(AppFontKind::medium, 16), NSTextAlignment::left, 1},
      {cell->actionDesc.lock(), appFont(AppFontKind::regular, 14), NSTextAlignment::left, 1},
      {cell->requestIP.lock(), appFont(AppFontKind::regular, 14), NSTextAlignment::left, 1},
      {cell->createDt.lock(), appFont(AppFontKind::regular, 14), NSTextAlignment::right, 1},
      {cell->message.lock(), appFont(AppFontKind::medium, 15), NSTextAlignment::right, 2},
  };
  for (const auto& look : looks) {
    ASSERT_TRUE(look.label);
    EXPECT_EQ(look.label->font(), look.font);
    EXPECT_EQ(look.label->textAlignment(), look.alignment);
    EXPECT_EQ(look.label->numberOfLines(), look.lines);
    EXPECT_EQ(look.label->textColor(), enableTextColor());
  }
  EXPECT_TRUE(cell->rightStack.lock()->clipsToBounds());

  // The interface file asks for red, but after layout the brand background is expected, so the
  // view's own styling wins over the file.
  auto scroll = fromInterfaceFile<Custom_ScrollView>("Custom_ScrollView", R"(backgroundColor="#FF0000")");
  ASSERT_TRUE(scroll);
  host.screen->host(scroll, {0, 600, 100, 100});
  host.layout();
  EXPECT_EQ(scroll->backgroundColor(), brandBackgroundColor());
}

}  // namespace
