#include "KORVANE_PELLIX/credentials/screens/TableViewExtensions.h"

#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UITableView.h"

void scrollToTop(UITableView& self) {
  onMain(weakSelf(&self), [](UITableView& table) {
    if (table.numberOfSections() < 1 || table.numberOfRows(0) < 1) return;
    table.scrollToRow(IndexPath{0, 0}, UITableViewScrollPosition::top, /*animated=*/true);
  })();
}
