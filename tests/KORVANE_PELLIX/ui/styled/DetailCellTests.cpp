/*
 * Loads table cells from their interface files and checks their outlets, styling, sizes and
 * behaviour on reuse. A helper hosts a table of one kind of cell, and a configure callback plays
 * the part of the screen that fills each row. The reuse tests record in that callback what a cell
 * looked like when it was handed over, then change it and scroll, so that a change left over from
 * an earlier row shows up in the record. A few cells and certificate views are made directly,
 * without a table.
 */
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/BadgeLabels.h"
#include "KORVANE_PELLIX/ui/styled/CertificateCells.h"
#include "KORVANE_PELLIX/ui/styled/DetailCells.h"
#include "KORVANE_PELLIX/ui/styled/LanguageRows.h"
#include "KORVANE_PELLIX/ui/styled/OrderRows.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/SettingButtons.h"
#include "KORVANE_PELLIX/ui/styled/separator_full_witdh.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UITextView.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace {

/// A shown table of `rows` cells of `nib` under `reuseIdentifier` (the file's name when empty).
std::shared_ptr<CellTable> showTable(HostedHarness& host, const std::string& nib, long rows,
                                     std::optional<CGFloat> heights = std::nullopt, std::string reuseIdentifier = {}) {
  auto table = CellTable::make(nib, reuseIdentifier.empty() ? nib : reuseIdentifier, rows);
  // With no value here the row heights are left to the cells' own constraints, which the tests of
  // row heights below depend on.
  table->heights = heights;
  host.screen->host(table->table, {0, 80, 375, 440});
  return table;
}

TEST(DetailCellTest, EveryCellLoadsFromItsFileWithItsOutletsConnected) {
  HostedHarness host;
  // The nib name serves as the expected class name too. The reuse identifier is kept apart because
  // it can differ, as it does for LoadingCell. The check casts by reference, so a cell of the
  // wrong class throws std::bad_cast instead of passing unnoticed.
  struct Case {
    const char* nib;
    const char* reuseIdentifier;
    std::function<bool(UITableViewCell&)> connected;
  };
  // Outlets are weak pointers, so one that was never connected counts as expired, just like one
  // whose view is gone. The fold gives true only if none of those passed in is expired.
  auto all = [](auto&&... outlets) { return (!outlets.expired() && ...); };
  const Case cases[] = {
      {"SubjectDNCell", "SubjectDNCell",
       [&](UITableViewCell& c) {
         auto& cell = dynamic_cast<SubjectDNCell&>(c);
         return all(cell.img_left, cell.label_subject, cell.img_right);
       }},
      {"ButtonInfoCell", "ButtonInfoCell",
       [&](UITableViewCell& c) {
         auto& cell = dynamic_cast<ButtonInfoCell&>(c);
         return all(cell.btn_continue_manage, cell.separatorLine);
       }},
      {"ButtonCertInfo", "ButtonCertInfo",
       [&](UITableViewCell& c) {
         auto& cell = dynamic_cast<ButtonCertInfo&>(c);
         return all(cell.label, cell.forwardImage, cell.separator);
       }},
      {"InfoCertACCell", "InfoCertACCell",
       [&](UITableViewCell& c) {
         auto& cell = dynamic_cast<InfoCertACCell&>(c);
         return all(cell.label_left, cell.label_right);
       }},
      {"LabelDualCell2", "LabelDualCell2",
       [&](UITableViewCell& c) {
         auto& cell = dynamic_cast<LabelDualCell2&>(c);
         return all(cell.leftLabel, cell.rightLabel, cell.forward, cell.separator, cell.forwardView);
       }},
      {"LabelInfoCell", "LabelInfoCell",
       [&](UITableViewCell& c) {
         auto& cell = dynamic_cast<LabelInfoCell&>(c);
         return all(cell.label_left, cell.label_right, cell.separator);
       }},
      {"SingleLabelCell", "SingleLabelCell",
       [&](UITableViewCell& c) { return all(dynamic_cast<SingleLabelCell&>(c).label); }},
      {"LoadingCell", "loadingcellid",
       [&](UITableViewCell& c) { return all(dynamic_cast<LoadingCell&>(c).activityIndicator); }},
      {"Confirm1TableViewCell", "Confirm1TableViewCell",
       [&](UITableViewCell& c) {
         auto& cell = dynamic_cast<Confirm1TableViewCell&>(c);
         return all(cell.forwardView, cell.lblheader, cell.lblInfo, cell.separator, cell.fowardImg);
       }},
      {"CertStatusCell", "CertStatusCell",
       [&](UITableViewCell& c) { return all(dynamic_cast<CertStatusCell&>(c).lbl_status); }},
      {"PortrailCell", "PortrailCell",
       [&](UITableViewCell& c) { return all(dynamic_cast<PortrailCell&>(c).portrailImage); }},
      {"TableViewCell", "TableViewCell",
       [&](UITableViewCell& c) {
         auto& cell = dynamic_cast<TableViewCell&>(c);
         return all(cell.separator, cell.lblheader, cell.lblInfo);
       }},
      {"ConfirmtermTableViewCell", "ConfirmtermTableViewCell",
       [&](UITableViewCell& c) { return all(dynamic_cast<ConfirmtermTableViewCell&>(c).lblTerm); }},
      {"MoredetailCell", "MoredetailCell",
       [&](UITableViewCell& c) { return all(dynamic_cast<MoredetailCell&>(c).btn_continue); }},
      {"UpgradeCell", "UpgradeCell",
       [&](UITableViewCell& c) { return all(dynamic_cast<UpgradeCell&>(c).btn_upgrade); }},
      {"NewLangCell", "NewLangCell",
       [&](UITableViewCell& c) {
         auto& cell = dynamic_cast<NewLangCell&>(c);
         return all(cell.imgFlag, cell.label, cell.imgCheck);
       }},
      {"LangCell", "LangCell",
       [&](UITableViewCell& c) {
         auto& cell = dynamic_cast<LangCell&>(c);
         return all(cell.imgFlag, cell.lang);
       }},
      {"DualInfomationCell", "DualInfomationCell",
       [&](UITableViewCell& c) {
         auto& cell = dynamic_cast<DualInfomationCell&>(c);
         return all(cell.leftLabel, cell.rightLabel, cell.separator);
       }},
      {"PhoneCodeCell", "PhoneCodeCell",
       [&](UITableViewCell& c) {
         auto& cell = dynamic_cast<PhoneCodeCell&>(c);
         return all(cell.left_label, cell.right_label);
       }},
      {"OrdersStatusCell", "OrdersStatusCell",
       [&](UITableViewCell& c) { return all(dynamic_cast<OrdersStatusCell&>(c).status_label); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nib);
    // Three rows are requested but only the first is inspected, which is enough to prove that the
    // file loads under this identifier.
    auto table = showTable(host, c.nib, 3, /*heights=*/std::nullopt, c.reuseIdentifier);
    host.layout();
    auto cell = table->table->cellForRow({0, 0});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->className(), c.nib);
    EXPECT_EQ(cell->reuseIdentifier(), c.reuseIdentifier);
    EXPECT_TRUE(c.connected(*cell));
    EXPECT_GT(table->table->rectForRow({0, 0}).size.height, 0) << "sized by its constraints";
    // The host is shared by the cases, so each table is taken off the screen before the next one
    // is put in the same place.
    table->table->removeFromSuperview();
  }
}

TEST(DetailCellTest, TheSubjectRowShowsTheKeyHolderOnceAssigned) {
  HostedHarness host;
  auto table = showTable(host, "SubjectDNCell", 3);
  table->configure = [](UITableViewCell& c, long row) {
    auto& cell = dynamic_cast<SubjectDNCell&>(c);
    // Row 0 is left alone on purpose: it shows the look of a cell whose key holder was never
    // assigned, which differs from one explicitly set to false.
    if (row == 1) cell.setEsignCert(true);
    if (row == 2) cell.setEsignCert(false);
  };
  host.layout();
  // Indexed by row: unassigned gives the blue certificate, true the blue RSSP image and false the
  // SIM image. The left image does not depend on the assignment.
  const std::shared_ptr<UIImage> expected[] = {certificateBlueImage(), certRsspBlueImage(), certificateSimImage()};
  for (long row = 0; row < 3; ++row) {
    auto cell = table->cell<SubjectDNCell>(row);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->img_right.lock()->image(), expected[row]) << row;
    EXPECT_EQ(cell->img_left.lock()->image(), certificateBlueImage());
    EXPECT_EQ(cell->img_left.lock()->tintColor(), enableTextColor());
  }
}

TEST(DetailCellTest, AReusedTwoColumnRowGetsItsSeparatorColourBack) {
  HostedHarness host;
  auto table = showTable(host, "LabelDualCell2", 40);
  // The map is shared because the table keeps the callback and calls it during later layout
  // passes, while the test reads the same entries afterwards.
  auto handedOut = std::make_shared<std::map<long, std::optional<UIColor>>>();
  table->configure = [handedOut](UITableViewCell& c, long row) {
    // The colour has to be recorded before the separator is painted red below; the other way
    // round, each row would report red and the test could not tell whether the cell had been
    // restored.
    auto& cell = dynamic_cast<LabelDualCell2&>(c);
    (*handedOut)[row] = cell.separator.lock()->backgroundColor();
    cell.separator.lock()->setBackgroundColor(UIColor::red());  // a screen's own mark
    cell.leftLabel.lock()->setText("Subject");
    cell.rightLabel.lock()->setText("Row " + std::to_string(row));
  };
  host.layout();
  // The scroll goes far enough for row 30 to be configured, which by then can be served by a cell
  // that an earlier row painted red. The layout pass after it makes the table hand out the new
  // rows.
  host.harness.driver().scroll(table->table, {0, 1200});
  host.layout();
  // Checked first because operator[] on the map inserts an empty entry for a missing row, and the
  // comparison below would then fail for a misleading reason.
  ASSERT_GT(handedOut->count(30), 0u) << "the table scrolled";
  EXPECT_EQ((*handedOut)[30], enableTextColor()) << "a reused cell";
  EXPECT_EQ((*handedOut)[0], enableTextColor()) << "a new one";
  auto cell = table->cell<LabelDualCell2>(30);
  ASSERT_TRUE(cell);
  auto left = cell->leftLabel.lock();
  EXPECT_EQ(left->font(), appFont(AppFontKind::medium, 14));
  // Required compression resistance keeps the left text at its full width when the two columns
  // compete for room, so the right one has to give way.
  EXPECT_EQ(left->contentCompressionResistancePriority(NSLayoutConstraintAxis::horizontal), UILayoutPriorityRequired);
  EXPECT_EQ(cell->rightLabel.lock()->font(), appFont(AppFontKind::regular, 14));
  EXPECT_EQ(cell->rightLabel.lock()->backgroundColor(), mainBackgroundColor());
  EXPECT_EQ(cell->forward.lock()->image(), editionImage("right-chevron-enable"));
}

TEST(DetailCellTest, AReusedConfirmationRowStartsWithItsForwardViewHidden) {
  HostedHarness host;
  auto table = showTable(host, "Confirm1TableViewCell", 30);
  auto hiddenWhenHandedOut = std::make_shared<std::map<long, bool>>();
  table->configure = [hiddenWhenHandedOut](UITableViewCell& c, long row) {
    // As with the separator colour, the state is read before this callback changes it. Each row
    // shows its forward view, so a reused cell that was not reset would arrive with it visible.
    auto& cell = dynamic_cast<Confirm1TableViewCell&>(c);
    (*hiddenWhenHandedOut)[row] = cell.forwardView.lock()->isHidden();
    cell.forwardView.lock()->setHidden(false);  // every row leads on
  };
  host.layout();
  host.harness.driver().scroll(table->table, {0, 1200});
  host.layout();
  ASSERT_GT(hiddenWhenHandedOut->count(20), 0u);
  // Row 20 lies beyond the first screenful, and the rows before it had their forward view shown,
  // so true here means that the cell was hidden again before it was handed over.
  EXPECT_TRUE((*hiddenWhenHandedOut)[20]);
  auto cell = table->cell<Confirm1TableViewCell>(20);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->fowardImg.lock()->image(UIControlStateNormal), editionImage("right-chevron-enable"));
  EXPECT_EQ(cell->lblheader.lock()->font(), appFont(AppFontKind::medium, 14));
  EXPECT_EQ(cell->lblInfo.lock()->font(), appFont(AppFontKind::regular, 14));
}

TEST(DetailCellTest, AReusedLanguageRowShowsNoCheckUntilItsHostSaysSo) {
  HostedHarness host;
  auto table = showTable(host, "NewLangCell", 30);
  auto checkWhenHandedOut = std::make_shared<std::map<long, bool>>();
  table->configure = [checkWhenHandedOut](UITableViewCell& c, long row) {
    auto& cell = dynamic_cast<NewLangCell&>(c);
    (*checkWhenHandedOut)[row] = cell.imgCheck.lock()->image() != nullptr;
    cell.label.lock()->setText("Language " + std::to_string(row));
    // Just the first twelve rows are checked. Row 20 is not, so a mark seen there could only be
    // left over from one of them.
    if (row < 12) cell.setChecked(true);
  };
  host.layout();
  auto first = table->cell<NewLangCell>(0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->imgCheck.lock()->image(), editionImage("checked-enable"));
  EXPECT_EQ(first->label.lock()->font(), appFont(AppFontKind::medium, 14));
  host.harness.driver().scroll(table->table, {0, 900});
  host.layout();
  // This guard is essential: for a row that was never configured, operator[] would insert false
  // and the expectation below would pass without testing anything.
  ASSERT_GT(checkWhenHandedOut->count(20), 0u);
  EXPECT_FALSE((*checkWhenHandedOut)[20]);
  auto reused = table->cell<NewLangCell>(20);
  EXPECT_FALSE(reused->isChecked());
  // Assigning false to a cell that is already unchecked must leave the image empty and not bring
  // back a mark.
  reused->setChecked(false);
  EXPECT_EQ(reused->imgCheck.lock()->image(), nullptr);
}

TEST(DetailCellTest, ColoursFollowInteractionAndRowsStyleTheirTexts) {
  HostedHarness host;
  auto table = showTable(host, "ButtonCertInfo", 2);
  table->configure = [](UITableViewCell& cell, long row) {
    dynamic_cast<ButtonCertInfo&>(cell).label.lock()->setText("Certificate information");
    // Row 0 stays interactive and row 1 does not. The expected colour below follows from this
    // alone, as both rows get the same text.
    cell.setUserInteractionEnabled(row == 0);
  };
  host.layout();
  for (long row = 0; row < 2; ++row) {
    auto cell = table->cell<ButtonCertInfo>(row);
    ASSERT_TRUE(cell);
    const UIColor& expected = row == 0 ? enableTextColor() : disableTextColor();
    EXPECT_EQ(cell->label.lock()->textColor(), expected);
    EXPECT_EQ(cell->forwardImage.lock()->tintColor(), expected);
    // The chevron image is the same in both rows, the enabled one; a row without interaction
    // differs only in its tint and text colour.
    EXPECT_EQ(cell->forwardImage.lock()->image(), editionImage("right-chevron-enable"));
    EXPECT_EQ(cell->label.lock()->font(), appFont(AppFontKind::medium, 14));
  }

  // The cell is taken straight from its file as the first top-level object, with no table to
  // configure it, so the colours below are the ones it has right after loading.
  auto nib = UINib::make("LoadingCell");
  ASSERT_TRUE(nib);
  auto made = std::dynamic_pointer_cast<LoadingCell>(nib->instantiate(nullptr).front());
  ASSERT_TRUE(made);
  EXPECT_EQ(made->backgroundColor(), UIColor::clear());
  EXPECT_EQ(made->activityIndicator.lock()->color(), UIColor::white());

  auto phone = std::dynamic_pointer_cast<PhoneCodeCell>(UINib::make("PhoneCodeCell")->instantiate(nullptr).front());
  ASSERT_TRUE(phone);
  // One label gets a foreign colour and the other a foreign font before the first layout. Both
  // must come out with the standard look, so the cell styles its labels again when it is laid out
  // and overrides what was set earlier.
  phone->left_label.lock()->setTextColor(UIColor::red());
  phone->right_label.lock()->setFont(appFont(AppFontKind::regular, 20));
  host.screen->host(phone, {0, 600, 375, 44});
  host.layout();
  for (const auto& label : {phone->left_label.lock(), phone->right_label.lock()}) {
    EXPECT_EQ(label->textColor(), enableTextColor());
    EXPECT_EQ(label->font(), appFont(AppFontKind::medium, 14));
  }
}

TEST(DetailCellTest, ThePortraitStaysTwoHundredHighAndTheSeparatorOnePoint) {
  HostedHarness host;
  auto table = showTable(host, "PortrailCell", 1, std::nullopt);
  table->configure = [](UITableViewCell& cell, long) {
    dynamic_cast<PortrailCell&>(cell).portrailImage.lock()->setImage(UIImage::named("logo_top"));
  };
  host.layout();
  auto portrait = table->cell<PortrailCell>(0);
  ASSERT_TRUE(portrait);
  EXPECT_EQ(portrait->portrailImage.lock()->frame().size.height, 200);
  // The 200 point portrait leaves 20 points of the row height for the space around it, and the
  // table must get that total from the constraints.
  EXPECT_EQ(table->table->rectForRow({0, 0}).size.height, 220) << "the row sized around it";

  auto rows = showTable(host, "TableViewCell", 1, std::nullopt);
  rows->configure = [](UITableViewCell& cell, long) {
    auto& row = dynamic_cast<TableViewCell&>(cell);
    row.lblheader.lock()->setText("Issuer");
    row.lblInfo.lock()->setText("KORVANE CA");
  };
  // The separator is measured after a second pass, when the row has been laid out again with the
  // texts that the first pass put in.
  host.layout();
  host.layout();
  auto row = rows->cell<TableViewCell>(0);
  ASSERT_TRUE(row);
  auto separator = row->separator.lock();
  // The tag is part of what is expected of the separator, so changing it in the interface file or
  // in the cell breaks this test.
  EXPECT_EQ(separator->tag(), 998);
  EXPECT_EQ(separator->frame().size.height, 1);
  EXPECT_EQ(separator->backgroundColor(), enableTextColor());
}

TEST(CertificateImageTest, TheButtonAndTheImageViewShowTheCertificate) {
  HostedHarness host;
  auto button = UIView::make<btn_open_cert_info>();
  auto image = UIView::make<open_cert_detail>();
  host.screen->host(button, {20, 100, 60, 60});
  host.screen->host(image, {100, 100, 60, 60});
  host.layout();
  host.layout();
  // The button shows the certificate in an image view of its own, added as a subview, whereas the
  // second view is itself the image view. That is why the image is read from fullSizeImage in one
  // case and directly in the other.
  EXPECT_EQ(button->fullSizeImage->superview(), button);
  EXPECT_EQ(button->fullSizeImage->frame(), (CGRect{0, 0, 60, 60})) << "pinned to the button's edges";
  EXPECT_EQ(button->fullSizeImage->image(), certificateImage());
  EXPECT_EQ(button->fullSizeImage->tintColor(), enableTextColor());
  EXPECT_EQ(image->image(), certificateImage());
  EXPECT_EQ(image->tintColor(), enableTextColor());
}

}  // namespace
