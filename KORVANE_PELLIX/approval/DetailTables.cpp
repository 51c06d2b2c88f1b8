/*
 * Shows request details either as a table of title and value rows or as plain text in labels.
 * `showDetailTable` prepares the table and reloads it; the functions for cells and headers then
 * build each part from a `DetailTable` passed in, so nothing is kept here between calls.
 */
#include "KORVANE_PELLIX/approval/DetailTables.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/DetailCells.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/uikit/UITextView.h"

namespace {

// Serves as both nib name and reuse identifier, so `detailCell` can dequeue only from a table that
// registered it, as `showDetailTable` does before reloading.
constexpr const char* kDualCell = "LabelDualCell2";

}  // namespace

void showDetailTable(const std::shared_ptr<UITableView>& table, const std::shared_ptr<UITableViewDelegate>& delegate,
                     const std::shared_ptr<UITableViewDataSource>& dataSource) {
  if (!table) return;
  table->registerNib(kDualCell, kDualCell);
  table->setTableDelegate(delegate);
  table->setDataSource(dataSource);
  table->setHidden(false);
  table->reloadData();
}

// With three titles and two values, row 2 gets the plain cell. The negative check is needed
// because the cast turns -1 into a huge index.
std::shared_ptr<UITableViewCell> detailCell(UITableView& table, IndexPath indexPath, const DetailTable& rows) {
  const auto row = static_cast<size_t>(indexPath.row);
  // Either list may be the shorter one: a row beyond it is a plain empty cell.
  if (!rows.values || !rows.titles || indexPath.row < 0 || row >= rows.values->size() || row >= rows.titles->size())
    return UITableViewCell::make<UITableViewCell>(UITableViewCellStyle::default_, "");
  auto cell = table.dequeueReusableCell(kDualCell, indexPath);
  auto dual = std::dynamic_pointer_cast<LabelDualCell2>(cell);
  if (!dual) return cell;
  const auto& value = (*rows.values)[row];
  auto shown = [&](const std::string& text) { return rows.upperCased ? displayUppercased(text) : text; };
  if (auto left = dual->leftLabel.lock()) left->setText(shown((*rows.titles)[row]));
  if (auto right = dual->rightLabel.lock()) right->setText(shown(value));
  dual->setUserInteractionEnabled(false);
  // Set both ways on each call, because a reused cell may still be hidden from an earlier row. The
  // test uses the value as given.
  dual->setHidden(rows.hidesEmptyValues && value.empty());
  return cell;
}

CGFloat detailHeaderHeight(const DetailTable& rows) {
  // Not 0, which UIKit can take as a request for its default header height.
  return rows.rowCount() > 0 ? kDetailHeaderHeight : CGFloatLeastNonzeroMagnitude;
}

std::shared_ptr<UIView> detailHeader(const DetailTable& rows) {
  if (rows.rowCount() == 0 || !rows.headerKey) return nullptr;
  auto band = UIView::make<UILabelPadding_Main>();
  band->setText(localizedText(rows.headerKey));
  return band;
}

// A message fills only its own label; otherwise the time caption and the name are set
// independently, so either label may be null.
void showPlainDetailText(const std::string& text, bool isMessage,
                         const std::shared_ptr<UILabel_padding_push_vc>& message,
                         const std::shared_ptr<UILabel_padding_push_vc>& performedAt,
                         const std::shared_ptr<UILabel_padding_push_vc>& rpName) {
  if (isMessage) {
    if (!message) return;
    message->setFont(appFont(AppFontKind::regular, 14));
    message->setText(text);
    message->setHidden(false);
    auto padding = message->padding();
    // Only top and bottom change; the side padding stays as it was.
    padding.top = padding.bottom = 10;
    message->setPadding(padding);
    return;
  }
  if (performedAt) {
    performedAt->setFont(appFont(AppFontKind::medium, 14));
    performedAt->setText(localizedText("label.requestinfo.sign.at"));
    performedAt->setHidden(false);
  }
  if (rpName) {
    rpName->setFont(appFont(AppFontKind::regular, 14));
    rpName->setText(text);
    rpName->setHidden(false);
  }
}
