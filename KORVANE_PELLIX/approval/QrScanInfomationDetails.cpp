// The QR request screen's detail rows: the relying party's details and the request's message,
// each in a two-column table.

#include "KORVANE_PELLIX/approval/DetailTables.h"
#include "KORVANE_PELLIX/approval/QrScanInfomation.h"
#include "KORVANE_PELLIX/approval/RPTransObject.h"
#include "KORVANE_PELLIX/ui/styled/CustomTableView.h"

namespace {

/// The QR road shows only texts: a number or a nested object gives no row.
std::optional<std::string> qrDetailValue(const JSON& value) {
  // The type is tested first because `get_ref` may only be used on a value that is a string. An
  // empty text counts as absent, so it leaves no title without a value.
  if (!value.is_string() || value.get_ref<const std::string&>().empty()) return std::nullopt;
  return value.get<std::string>();
}

// Finds which outlet `table` is by comparing addresses and points at that table's titles and
// values. The result holds pointers into `screen`, so it must not outlive it; the callbacks below
// build a new one on every call and so read the current rows. A table that is neither outlet gets
// an empty description.
DetailTable detailTableOf(const QrScanInfomation& screen, const UITableView& table) {
  auto is = [&](const auto& outlet) {
    auto shown = outlet.lock();
    return shown && static_cast<const UITableView*>(shown.get()) == &table;
  };
  if (is(screen.rpTable)) return {&screen.rpTitle, &screen.rpData, "prompt.requestinfo.sign.at", true};
  if (is(screen.messageTable)) return {&screen.messageTitle, &screen.messageData, "transaction.message.title", true};
  return {};
}

}  // namespace

void QrScanInfomation::fillDetailRows(const std::string& json, bool isMessage) {
  if (auto rows = parseDetailRows(json, isMessage, qrDetailValue)) {
    if (isMessage) {
      // The rows are stored before the table is set up, because its callbacks read them from these
      // members. Titles and values come from the same parse and must be replaced together, so that
      // row 2 of one still belongs to row 2 of the other.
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
  // Reached when the text gives no parsed rows; the stored rows and both tables are left
  // untouched.
  showPlainDetailText(json, isMessage, lbl_message.lock(), lbl_performedAt.lock(), lbl_rpname.lock());
}

void QrScanInfomation::showMessageTable() { setupDetailTable(messageTable.lock()); }
void QrScanInfomation::showRpTable() { setupDetailTable(rpTable.lock()); }

void QrScanInfomation::setupDetailTable(const std::shared_ptr<CustomTableView>& table) {
  showDetailTable(table, self());
}

long QrScanInfomation::numberOfSections(UITableView&) { return 1; }

long QrScanInfomation::numberOfRows(UITableView& table, long) { return detailTableOf(*this, table).rowCount(); }

std::shared_ptr<UITableViewCell> QrScanInfomation::cellForRow(UITableView& table, IndexPath indexPath) {
  return detailCell(table, indexPath, detailTableOf(*this, table));
}

std::optional<CGFloat> QrScanInfomation::heightForHeader(UITableView& table, long) {
  return detailHeaderHeight(detailTableOf(*this, table));
}

std::shared_ptr<UIView> QrScanInfomation::viewForHeader(UITableView& table, long) {
  return detailHeader(detailTableOf(*this, table));
}

// Zero height and no view: neither table has a footer.
std::optional<CGFloat> QrScanInfomation::heightForFooter(UITableView&, long) { return 0; }

std::shared_ptr<UIView> QrScanInfomation::viewForFooter(UITableView&, long) { return nullptr; }

// The rows are only for reading, so a tap does nothing.
void QrScanInfomation::didSelectRow(UITableView&, IndexPath) {}
