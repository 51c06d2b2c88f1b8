// The approval screen's detail rows: who asked (requester), what was asked (message) and the
// subject of the certificate concerned, in the two-column tables the screen stacks.

#include "KORVANE_PELLIX/approval/DetailTables.h"
#include "KORVANE_PELLIX/approval/RPTransObject.h"
#include "KORVANE_PELLIX/approval/TransactionView.h"
#include "KORVANE_PELLIX/credentials/service/UpgradeRequestData.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"

#include <tuple>

namespace {

// Finds which detail table is asking by comparing object identity with the live outlets, so one
// set of data source and delegate methods can serve three tables. The result points into the
// screen's own title and value members: use it within the callback and don't keep it. A table that
// matches none gets a default DetailTable. A further detail table needs a branch here, or its rows
// and header come from that default.
DetailTable detailTableOf(const TransactionView& screen, const UITableView& table) {
  auto is = [&](const auto& outlet) {
    auto shown = outlet.lock();
    return shown && shown.get() == &table;
  };
  if (is(screen.rpTable)) return {&screen.rpTitle, &screen.rpData, "prompt.requestinfo.sign.at", true};
  if (is(screen.messageTable)) return {&screen.messageTitle, &screen.messageData, "transaction.message.title", true};
  if (is(screen.subjectTable)) return {&screen.titleLeft, &screen.dataRight, "label.certificate.subject.name", false};
  return {};
}

}  // namespace

// Tries the text as structured rows first. On success the titles and values are both replaced
// before the reload, so the table does not pair new titles with old values.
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
  // Reached when parseDetailRows yields no rows: the raw text then goes to the plain labels and
  // the tables keep what they had.
  showPlainDetailText(json, isMessage, lbl_message.lock(), lbl_performedAt.lock(), lbl_rpName.lock());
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

// The JSON is copied into the block because the caller's object may be gone when the main queue
// runs it. The weak reference lets the screen close in the meantime, in which case nothing is
// filled.
void TransactionView::showSubjectInfoOnMain(const JSON& json) {
  DispatchQueue::main().async([weak = weakSelf(this), json] {
    auto shown = weak.lock();
    if (!shown) return;
    // One call yields both columns, and tie assigns them together so that titleLeft and dataRight
    // stay matched by index.
    std::tie(shown->titleLeft, shown->dataRight) = UpgradeRequestData::subjectRows(json);
    shown->reloadSubjectTable();
  });
}

void TransactionView::reloadRelyingPartyTable() { showDetailTable(rpTable.lock(), self()); }
void TransactionView::reloadMessageTable() { showDetailTable(messageTable.lock(), self()); }
void TransactionView::reloadSubjectTable() { showDetailTable(subjectTable.lock(), self()); }

// The consent table has no sections until showAttributesToReturn has run and two afterwards,
// mandatory then optional, even when one is empty. The detail tables have a single section.
long TransactionView::numberOfSections(UITableView& table) {
  return isConsentTable(table) ? static_cast<long>(attributeForSend.size()) : 1;
}

long TransactionView::numberOfRows(UITableView& table, long section) {
  if (isConsentTable(table)) return consentRows(section);
  return detailTableOf(*this, table).rowCount();
}

std::shared_ptr<UITableViewCell> TransactionView::cellForRow(UITableView& table, IndexPath indexPath) {
  if (isConsentTable(table)) return consentCell(table, indexPath);
  return detailCell(table, indexPath, detailTableOf(*this, table));
}

std::optional<CGFloat> TransactionView::heightForHeader(UITableView& table, long) {
  // Every consent section keeps its band, so an empty one leaves a gap.
  if (isConsentTable(table)) return attributeForSend.empty() ? CGFloatLeastNonzeroMagnitude : kDetailHeaderHeight;
  return detailHeaderHeight(detailTableOf(*this, table));
}

std::shared_ptr<UIView> TransactionView::viewForHeader(UITableView& table, long section) {
  if (isConsentTable(table)) return consentHeader(section);
  return detailHeader(detailTableOf(*this, table));
}

std::optional<CGFloat> TransactionView::heightForFooter(UITableView&, long) { return 0; }

std::shared_ptr<UIView> TransactionView::viewForFooter(UITableView&, long) { return nullptr; }

// Taps on detail rows do nothing; a tap on the consent table goes on to toggleConsentRow, which
// ignores the mandatory section.
void TransactionView::didSelectRow(UITableView& table, IndexPath indexPath) {
  if (isConsentTable(table)) toggleConsentRow(table, indexPath);
}
