#pragma once

#include "platform/uikit/UITableView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class UILabel_padding_push_vc;

// The two-column detail tables of the approval and QR request screens. Each screen says which of
// its lists a table shows; the rows, cells and header bands are drawn alike here.

/// The height of a header band over rows.
inline constexpr CGFloat kDetailHeaderHeight = 35;

/// What one detail table shows: its rows, its header's text, whether an empty value hides its
/// row (the row keeps its height) and whether the texts show upper-cased or as they are.
struct DetailTable {
  const std::vector<std::string>* titles = nullptr;
  const std::vector<std::string>* values = nullptr;
  const char* headerKey = nullptr;
  bool hidesEmptyValues = false;
  bool upperCased = true;

  long rowCount() const { return values ? static_cast<long>(values->size()) : 0; }
};

/// Registers the two-column cell, makes `screen` the table's delegate and data source, shows the
/// table and reloads it. Nothing without a table.
void showDetailTable(const std::shared_ptr<UITableView>& table, const std::shared_ptr<UITableViewDelegate>& delegate,
                     const std::shared_ptr<UITableViewDataSource>& dataSource);

template <class Screen>
void showDetailTable(const std::shared_ptr<UITableView>& table, const std::shared_ptr<Screen>& screen) {
  showDetailTable(table, std::static_pointer_cast<UITableViewDelegate>(screen),
                  std::static_pointer_cast<UITableViewDataSource>(screen));
}

/// The row's cell, untouchable; a row beyond either list is a plain empty cell.
std::shared_ptr<UITableViewCell> detailCell(UITableView& table, IndexPath indexPath, const DetailTable& rows);

/// `kDetailHeaderHeight` over a table with rows, else the least height a header may have.
CGFloat detailHeaderHeight(const DetailTable& rows);

/// The header band with its localised text; none over a table without rows.
std::shared_ptr<UIView> detailHeader(const DetailTable& rows);

/// A requester or message text that is no JSON object, shown as it is: the message in its label
/// (10 points above and below), the requester beside the "submitted from" title.
void showPlainDetailText(const std::string& text, bool isMessage,
                         const std::shared_ptr<UILabel_padding_push_vc>& message,
                         const std::shared_ptr<UILabel_padding_push_vc>& performedAt,
                         const std::shared_ptr<UILabel_padding_push_vc>& rpName);
