// The QR request screen's detail rows: the relying party's details and the request's message,
// each in a two-column table.

#include "KORVANE_PELLIX/approval/QrScanInfomation.h"
#include "KORVANE_PELLIX/approval/RPTransObject.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/CustomTableView.h"
#include "KORVANE_PELLIX/ui/styled/DetailCells.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/uikit/UITextView.h"

namespace {

constexpr const char* kDualCell = "LabelDualCell2";
constexpr CGFloat kHeaderHeight = 35;

/// The QR road shows only texts: a number or a nested object gives no row.
std::optional<std::string> qrDetailValue(const JSON& value) {
  if (!value.is_string() || value.get_ref<const std::string&>().empty()) return std::nullopt;
  return value.get<std::string>();
}

struct Rows {
  const std::vector<std::string>* titles = nullptr;
  const std::vector<std::string>* values = nullptr;
  const char* headerKey = nullptr;
};

Rows rowsOf(const QrScanInfomation& screen, const UITableView& table) {
  auto is = [&](const auto& outlet) {
    auto shown = outlet.lock();
    return shown && static_cast<const UITableView*>(shown.get()) == &table;
  };
  if (is(screen.rpTable)) return {&screen.rpTitle, &screen.rpData, "prompt.requestinfo.sign.at"};
  if (is(screen.messageTable)) return {&screen.messageTitle, &screen.messageData, "transaction.message.title"};
  return {};
}

}  // namespace

void QrScanInfomation::fillDetailRows(const std::string& json, bool isMessage) {
  if (auto rows = parseDetailRows(json, isMessage, qrDetailValue)) {
    if (isMessage) {
      messageTitle = std::move(rows->titles);
      messageData = std::move(rows->values);
      showMessageTable();
    } else {
      rpTitle = std::move(rows->titles);
      rpData = std::move(rows->values);
      showRpTable();
    }
    return;
  }
  if (isMessage) {
    if (auto label = lbl_message.lock()) {
      label->setFont(appFont(AppFontKind::regular, 14));
      label->setText(json);
      label->setHidden(false);
      auto padding = label->padding();
      padding.top = padding.bottom = 10;
      label->setPadding(padding);
    }
    return;
  }
  if (auto label = lbl_performedAt.lock()) {
    label->setFont(appFont(AppFontKind::medium, 14));
    label->setText(localizedText("label.requestinfo.sign.at"));
    label->setHidden(false);
  }
  if (auto label = lbl_rpname.lock()) {
    label->setFont(appFont(AppFontKind::regular, 14));
    label->setText(json);
    label->setHidden(false);
  }
}

void QrScanInfomation::showMessageTable() { setupDetailTable(messageTable.lock()); }
void QrScanInfomation::showRpTable() { setupDetailTable(rpTable.lock()); }

void QrScanInfomation::setupDetailTable(const std::shared_ptr<CustomTableView>& table) {
  if (!table) return;
  table->registerNib(kDualCell, kDualCell);
  table->setTableDelegate(std::static_pointer_cast<UITableViewDelegate>(self()));
  table->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self()));
  table->setHidden(false);
  table->reloadData();
}

long QrScanInfomation::numberOfSections(UITableView&) { return 1; }

long QrScanInfomation::numberOfRows(UITableView& table, long) {
  auto rows = rowsOf(*this, table);
  return rows.values ? static_cast<long>(rows.values->size()) : 0;
}

std::shared_ptr<UITableViewCell> QrScanInfomation::cellForRow(UITableView& table, IndexPath indexPath) {
  auto rows = rowsOf(*this, table);
  const auto row = static_cast<size_t>(indexPath.row);
  if (!rows.values || indexPath.row < 0 || row >= rows.values->size() || row >= rows.titles->size())
    return UITableViewCell::make<UITableViewCell>(UITableViewCellStyle::default_, "");
  auto cell = table.dequeueReusableCell(kDualCell, indexPath);
  auto dual = std::dynamic_pointer_cast<LabelDualCell2>(cell);
  if (!dual) return cell;
  const auto& value = (*rows.values)[row];
  if (auto left = dual->leftLabel.lock()) left->setText(displayUppercased((*rows.titles)[row]));
  if (auto right = dual->rightLabel.lock()) right->setText(displayUppercased(value));
  dual->setUserInteractionEnabled(false);
  // The row keeps its place and height; only its content goes.
  dual->setHidden(value.empty());
  return cell;
}

std::optional<CGFloat> QrScanInfomation::heightForHeader(UITableView& table, long) {
  auto rows = rowsOf(*this, table);
  return rows.values && !rows.values->empty() ? kHeaderHeight : CGFloatLeastNonzeroMagnitude;
}

std::shared_ptr<UIView> QrScanInfomation::viewForHeader(UITableView& table, long) {
  auto rows = rowsOf(*this, table);
  if (!rows.values || rows.values->empty()) return nullptr;
  auto band = UIView::make<UILabelPadding_Main>();
  band->setText(localizedText(rows.headerKey));
  return band;
}

std::optional<CGFloat> QrScanInfomation::heightForFooter(UITableView&, long) { return 0; }

std::shared_ptr<UIView> QrScanInfomation::viewForFooter(UITableView&, long) { return nullptr; }

void QrScanInfomation::didSelectRow(UITableView&, IndexPath) {}
