// The approval screen's detail rows: who asked (requester), what was asked (message) and the
// subject of the certificate concerned, in the two-column tables the screen stacks.

#include "KORVANE_PELLIX/approval/RPTransObject.h"
#include "KORVANE_PELLIX/approval/TransactionView.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/credentials/service/UpgradeRequestData.h"
#include "KORVANE_PELLIX/ui/styled/DetailCells.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UITextView.h"

#include <tuple>

namespace {

constexpr const char* kDualCell = "LabelDualCell2";
constexpr CGFloat kHeaderHeight = 35;

/// What one detail table shows: its rows, its header's text and whether an empty value hides
/// its row.
struct DetailTable {
  const std::vector<std::string>* titles = nullptr;
  const std::vector<std::string>* values = nullptr;
  const char* headerKey = nullptr;
  bool hidesEmptyValues = false;
};

DetailTable detailTable(const TransactionView& screen, const UITableView& table) {
  auto is = [&](const auto& outlet) {
    auto shown = outlet.lock();
    return shown && shown.get() == &table;
  };
  if (is(screen.rpTable)) return {&screen.rpTitle, &screen.rpData, "prompt.requestinfo.sign.at", true};
  if (is(screen.messageTable)) return {&screen.messageTitle, &screen.messageData, "transaction.message.title", true};
  if (is(screen.subjectTable)) return {&screen.titleLeft, &screen.dataRight, "label.certificate.subject.name", false};
  return {};
}

void reloadDualTable(const std::shared_ptr<UITableView>& table, const std::shared_ptr<TransactionView>& self) {
  if (!table) return;
  table->registerNib(kDualCell, kDualCell);
  table->setTableDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
  table->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
  table->setHidden(false);
  table->reloadData();
}

}  // namespace

void TransactionView::fillDetailRows(const std::string& json, bool isMessage) {
  if (auto rows = parseDetailRows(json, isMessage, approvalDetailValue)) {
    if (isMessage) {
      messageTitle = std::move(rows->titles);
      messageData = std::move(rows->values);
      reloadMessageTable();
    } else {
      rpTitle = std::move(rows->titles);
      rpData = std::move(rows->values);
      reloadRelyingPartyTable();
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
  if (auto label = lbl_rpName.lock()) {
    label->setFont(appFont(AppFontKind::regular, 14));
    label->setText(json);
    label->setHidden(false);
  }
}

void TransactionView::showRelyingPartyInfoOnMain(const std::string& rpName) {
  DispatchQueue::main().async([weak = weakSelf(this), rpName] {
    if (auto shown = weak.lock()) shown->fillDetailRows(rpName, /*isMessage=*/false);
  });
}

void TransactionView::showClientInfoOnMain(const std::string& message) {
  DispatchQueue::main().async([weak = weakSelf(this), message] {
    if (auto shown = weak.lock()) shown->fillDetailRows(message, /*isMessage=*/true);
  });
}

void TransactionView::showSubjectInfoOnMain(const JSON& json) {
  DispatchQueue::main().async([weak = weakSelf(this), json] {
    auto shown = weak.lock();
    if (!shown) return;
    std::tie(shown->titleLeft, shown->dataRight) = UpgradeRequestData::subjectRows(json);
    shown->reloadSubjectTable();
  });
}

void TransactionView::reloadRelyingPartyTable() { reloadDualTable(rpTable.lock(), self()); }
void TransactionView::reloadMessageTable() { reloadDualTable(messageTable.lock(), self()); }
void TransactionView::reloadSubjectTable() { reloadDualTable(subjectTable.lock(), self()); }

long TransactionView::numberOfSections(UITableView& table) {
  return isConsentTable(table) ? static_cast<long>(attributeForSend.size()) : 1;
}

long TransactionView::numberOfRows(UITableView& table, long section) {
  if (isConsentTable(table)) return consentRows(section);
  auto rows = detailTable(*this, table);
  return rows.values ? static_cast<long>(rows.values->size()) : 0;
}

std::shared_ptr<UITableViewCell> TransactionView::cellForRow(UITableView& table, IndexPath indexPath) {
  if (isConsentTable(table)) return consentCell(table, indexPath);
  auto rows = detailTable(*this, table);
  const auto row = static_cast<size_t>(indexPath.row);
  // Either list may be the shorter one: a row beyond it is a plain empty cell.
  if (!rows.values || indexPath.row < 0 || row >= rows.values->size() || row >= rows.titles->size())
    return UITableViewCell::make<UITableViewCell>(UITableViewCellStyle::default_, "");
  auto cell = table.dequeueReusableCell(kDualCell, indexPath);
  auto dual = std::dynamic_pointer_cast<LabelDualCell2>(cell);
  if (!dual) return cell;
  const auto& value = (*rows.values)[row];
  if (auto left = dual->leftLabel.lock()) left->setText(displayUppercased((*rows.titles)[row]));
  if (auto right = dual->rightLabel.lock()) right->setText(displayUppercased(value));
  dual->setUserInteractionEnabled(false);
  dual->setHidden(rows.hidesEmptyValues && value.empty());
  return cell;
}

std::optional<CGFloat> TransactionView::heightForHeader(UITableView& table, long) {
  // Every consent section keeps its band, so an empty one leaves a gap.
  if (isConsentTable(table)) return attributeForSend.empty() ? CGFloatLeastNonzeroMagnitude : kHeaderHeight;
  auto rows = detailTable(*this, table);
  return rows.values && !rows.values->empty() ? kHeaderHeight : CGFloatLeastNonzeroMagnitude;
}

std::shared_ptr<UIView> TransactionView::viewForHeader(UITableView& table, long section) {
  if (isConsentTable(table)) return consentHeader(section);
  auto rows = detailTable(*this, table);
  if (!rows.values || rows.values->empty()) return nullptr;
  auto band = UIView::make<UILabelPadding_Main>();
  band->setText(localizedText(rows.headerKey));
  return band;
}

std::optional<CGFloat> TransactionView::heightForFooter(UITableView&, long) { return 0; }

std::shared_ptr<UIView> TransactionView::viewForFooter(UITableView&, long) { return nullptr; }

void TransactionView::didSelectRow(UITableView& table, IndexPath indexPath) {
  if (isConsentTable(table)) toggleConsentRow(table, indexPath);
}
