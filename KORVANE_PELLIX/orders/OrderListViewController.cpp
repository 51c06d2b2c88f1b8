/*
 * Fetches the owner's orders, keeps the raw reply in one array and derives the visible rows from
 * it under the chosen status. A reply goes from requestOrders through handleOrdersReply to
 * applyStatusFilter, which queues filterNow on the main queue to rebuild five parallel lists and
 * reload the table. Picking another status re-enters at applyStatusFilter, with no new request.
 * Both tables share this object as data source and delegate, so the table methods tell them apart
 * by address.
 */
#include "KORVANE_PELLIX/orders/OrderListViewController.h"

#include "KORVANE_PELLIX/applock/ReauthenticationGate.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/CheckInternet.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/credentials/service/OrderInfoData.h"
#include "KORVANE_PELLIX/orders/OrderInformation.h"
#include "KORVANE_PELLIX/orders/OrdersCell.h"
#include "KORVANE_PELLIX/orders/Payment.h"
#include "KORVANE_PELLIX/session/LoginHelper.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/AnimatedLabels.h"
#include "KORVANE_PELLIX/ui/styled/OrderRows.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "KORVANE_PELLIX/ui/styled/StatusButtons.h"
#include "KORVANE_PELLIX/ui/widgets/MarqueeLabel.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITapGestureRecognizer.h"

#include <array>
#include <utility>

namespace {

constexpr const char* kOrderCell = "OrdersCell";
constexpr const char* kStatusCell = "OrdersStatusCell";

// The drop-down rows follow this order, since makeStatusLabels walks it front to back. Each code
// is compared with an order's "status" as is, except "ALL", which filterNow takes as no filter.
constexpr std::array<std::pair<const char*, const char*>, 4> kFilters{{
    {"label.order.status.paid", "PAID"},
    {"label.order.status.confirmed", "CONFIRMED"},
    {"label.order.status.expired", "EXPIRED"},
    {"label.order.status.all", "ALL"},
}};

// The range includes both ends: 3208, 3209 and 3210 lead to reauthentication, as does 3000, while
// 3207 and 3211 do not.
bool refusesTheToken(int64_t code) { return code == 3000 || (code >= 3208 && code <= 3210); }

// Gives an empty string for a negative row or one past the end, so a cell or tap that arrives
// after the lists shrank stays in bounds.
std::string textAt(const std::vector<std::string>& list, long row) {
  return row >= 0 && static_cast<size_t>(row) < list.size() ? list[static_cast<size_t>(row)] : std::string();
}

}  // namespace

std::vector<std::string> OrderListViewController::makeStatusLabels() {
  std::vector<std::string> labels;
  for (const auto& [key, code] : kFilters) labels.push_back(localizedText(key));
  return labels;
}

// The label is matched against text localised at this call, not against array_status. Under the ""
// of an unmatched label, filterNow keeps only orders whose status is empty or missing.
std::string OrderListViewController::statusCode(const std::string& label) {
  for (const auto& [key, code] : kFilters)
    if (label == localizedText(key)) return code;
  return "";
}

// Each matching piece overwrites name, which is why the last one wins. Spaces are kept: "O=Org,
// CN=Bob" gives " Bob", with its leading space.
std::string OrderListViewController::commonName(const std::string& subjectDN) {
  std::string name;
  size_t start = 0;
  // With no comma left, start ends at size + 1 and stops the loop. A trailing comma gives one last
  // empty piece, for which substr at the size is still valid.
  while (start <= subjectDN.size()) {
    size_t comma = subjectDN.find(',', start);
    if (comma == std::string::npos) comma = subjectDN.size();
    std::string piece = subjectDN.substr(start, comma - start);
    if (piece.find("CN=") != std::string::npos) {
      std::string bare;
      for (size_t at = 0; at < piece.size();) {
        if (piece.compare(at, 3, "CN=") == 0) {
          at += 3;
        } else {
          bare += piece[at++];
        }
      }
      name = std::move(bare);
    }
    start = comma + 1;
  }
  return name;
}

void OrderListViewController::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void OrderListViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto self = std::static_pointer_cast<OrderListViewController>(selfController());
  // The nib name doubles as the reuse identifier, so makeCell must dequeue under the same
  // constants.
  for (const auto& [weak, nib] : {std::pair{table_order, kOrderCell}, std::pair{tableStatusCert, kStatusCell}}) {
    auto table = weak.lock();
    if (!table) continue;
    table->registerNib(nib, nib);
    table->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    table->setTableDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    table->setBounces(false);
  }
  if (auto item = navItem.lock()) item->setTitle(localizedText("nav.order.list"));
  // The text is set before the request because filterNow takes the status from this label.
  if (auto filter = btn_show_status.lock()) {
    filter->label->setText(localizedText("label.order.status.confirmed"));
    filter->label->setTextAlignment(NSTextAlignment::left);
    filter->isContinue = false;
    filter->isNoneLeftImg = true;
    if (auto sort = editionImage("sort")) {
      filter->right_image_enable = sort;
      filter->setupLayout();
    }
  }
  if (CheckInternet::isConnected()) {
    requestOrders();
    for (const auto& weak : {table_order, tableStatusCert})
      if (auto table = weak.lock()) table->reloadData();
  } else {
    hideSpinner(*this);
  }
  // The tap sits on the background view, so it serves the empty area around the rows; a tap on a
  // row goes to selectRow, which closes an open status list itself.
  if (auto table = table_order.lock()) {
    auto tap = UIGestureRecognizer::make<UITapGestureRecognizer>();
    tap->setCancelsTouchesInView(false);
    tap->addTarget(self, &OrderListViewController::tapCloseStatus);
    auto background = UIView::make();
    background->addGestureRecognizer(tap);
    table->setBackgroundView(background);
  }
}

// The completion and the hop to main both hold the screen weakly, so a reply that comes after it
// is gone is dropped. The inner lambda is mutable so that the captured JSON can be moved into the
// handler.
void OrderListViewController::requestOrders() {
  Payment::shared()->getOrders(
      selfController(), Completion<int64_t, JSON>("OrderListViewController.handleOrdersReply",
                                                  [weak = weakSelf(this)](int64_t error, JSON orders) {
                                                    onMain(weak,
                                                           [error, orders](OrderListViewController& self) mutable {
                                                             self.handleOrdersReply(error, std::move(orders));
                                                           })();
                                                  }));
}

// The spinner comes down for every outcome. An error that is not a token refusal leaves
// ordersArray and the rows as they were.
void OrderListViewController::handleOrdersReply(int64_t error, JSON orders) {
  hideSpinner(*this);
  if (error == 0) {
    ordersArray = std::move(orders);
    if (auto filter = btn_show_status.lock()) applyStatusFilter(*filter);
    return;
  }
  if (refusesTheToken(error))
    reauthOrdersList(*this, Completion<>("OrderListViewController.retryOrdersList", [weak = weakSelf(this)] {
      if (auto self = weak.lock()) self->retryOrdersList();
    }));
}

void OrderListViewController::retryOrdersList() { requestOrders(); }

// Renews the session with the refresh token and then asks for the orders again; when that token is
// no longer valid, the login screen is opened with the same "orders_list" tag.
void OrderListViewController::afterReauthOrdersList(bool authorised) {
  if (!authorised) return;
  auto helper = LoginHelper::shared();
  if (!helper->isRefreshTokenValid()) return goToLogin(*this, "orders_list");
  helper->reloginWithRefreshToken(
      selfController(), "orders_list",
      Completion<>("OrderListViewController.afterReauthOrdersList", [weak = weakSelf(this)] {
        if (auto self = weak.lock()) self->retryOrdersList();
      }));
}

// The table is emptied without waiting for the reply, so the closed order's old status does not
// stay on screen meanwhile. Offline, the return comes before the clearing and the old rows remain.
void OrderListViewController::refreshAfterOrderClosed() {
  if (!CheckInternet::isConnected()) return showNoInternet(*this);
  clearRows();
  ordersArray = JSON::array();
  requestOrders();
  if (auto table = table_order.lock()) table->reloadData();
}

// The five lists are emptied together because they must keep equal lengths. ordersArray is left
// alone, so that filterNow can rebuild from it.
void OrderListViewController::clearRows() {
  arrayTypeDes.clear();
  arrayUUID.clear();
  arrayStatus.clear();
  arraySubDN.clear();
  arrayAmount.clear();
}

// The argument is not used: filterNow reads the label from the outlet when the queued block runs,
// so the new text must be set beforehand, as selectRow does.
void OrderListViewController::applyStatusFilter(ButtonShowStatus&) {
  DispatchQueue::main().async([weak = weakSelf(this)] {
    if (auto self = weak.lock()) self->filterNow();
  });
}

void OrderListViewController::filterNow() {
  hideSpinner(*this);
  clearRows();
  auto filter = btn_show_status.lock();
  const auto label = filter ? filter->label->text() : std::nullopt;
  if (label && ordersArray.is_array()) {
    const std::string code = statusCode(*label);
    for (const auto& order : ordersArray) {
      if (!order.is_object()) continue;
      // Missing fields become 0 or an empty string here, so that the two tests below alone decide
      // whether an order gets a row.
      const int64_t amount = integerField(order, "amount").value_or(0);
      const std::string currency = stringField(order, "currencyCode").value_or("");
      const std::string uuid = stringField(order, "orderUUID").value_or("");
      const std::string status = stringField(order, "status").value_or("");
      const std::string typeDesc = stringField(order, "typeDesc").value_or("");
      if (code != "ALL" && status != code) continue;
      // An order without a type description gets no row, even under "ALL".
      if (typeDesc.empty()) continue;
      // Nothing skips from here on, so each list gains exactly one element; a missing certificate
      // adds an empty subject to keep the rows aligned.
      arrayUUID.push_back(uuid);
      arrayTypeDes.push_back(typeDesc);
      arrayStatus.push_back(status);
      std::string subject;
      if (auto certificate = objectField(order, "certificate"))
        if (auto dn = stringField(*certificate, "subjectDN")) subject = commonName(*dn);
      arraySubDN.push_back(subject);
      // The text is symbol, space, number. A currency without a symbol leaves the leading space,
      // and an amount that cannot be formatted gives an empty text.
      auto formatted = OrderInfoData::formatAmount(static_cast<double>(amount));
      arrayAmount.push_back(formatted ? OrderInfoData::currencySymbol(currency).value_or("") + " " + *formatted
                                      : std::string());
    }
  }
  auto table = table_order.lock();
  if (table) table->reloadData();
  // Emptiness is judged from the cells on screen, so this must follow the reload; a missing table
  // counts as empty.
  if (auto empty = result_label.lock()) {
    const bool none = !table || table->visibleCells().empty();
    empty->setHidden(!none);
    if (none) empty->setText(localizedText("label.order.empty"));
  }
}

void OrderListViewController::back_clicked(UIBarButtonItem&) { dismissFromLeft(*this); }

void OrderListViewController::show_table(UIButton&) { toggleStatusList(); }

void OrderListViewController::toggleStatusList() {
  auto list = tableStatusCert.lock();
  if (!list) return;
  list->reloadData();
  if (list->isHidden()) return setStatusListHidden(false);
  list->reloadData();
  setStatusListHidden(true);
}

void OrderListViewController::tapCloseStatus(UITapGestureRecognizer&) {
  if (auto panel = view_status.lock(); panel && !panel->isHidden()) setStatusListHidden(true);
}

// List and panel must change together: toggleStatusList and selectRow test the list, while
// tapCloseStatus tests the panel.
void OrderListViewController::setStatusListHidden(bool hidden) {
  if (auto list = tableStatusCert.lock()) list->setHidden(hidden);
  if (auto panel = view_status.lock()) panel->setHidden(hidden);
}

long OrderListViewController::numberOfRows(UITableView& table, long) {
  if (&table == tableStatusCert.lock().get()) return static_cast<long>(array_status.size());
  return static_cast<long>(arrayTypeDes.size());
}

std::shared_ptr<UITableViewCell> OrderListViewController::cellForRow(UITableView& table, IndexPath indexPath) {
  return makeCell(table, indexPath);
}

std::shared_ptr<UITableViewCell> OrderListViewController::makeCell(UITableView& table, IndexPath indexPath) {
  // Each cell needs a background of its own, since a view can have only one superview.
  auto selected = [] {
    auto background = UIView::make();
    background->setBackgroundColor(highlightColor());
    return background;
  };
  if (&table == tableStatusCert.lock().get()) {
    auto cell = table.dequeueReusableCell(kStatusCell, indexPath);
    if (auto status = std::dynamic_pointer_cast<OrdersStatusCell>(cell)) {
      if (auto label = status->status_label.lock()) {
        label->setTextColor(enableTextColor());
        label->setFont(UIFont::named("Roboto-Medium", 12).value_or(UIFont::systemFont(12, UIFontWeight::medium)));
        label->setText(textAt(array_status, indexPath.row));
      }
      status->setSelectedBackgroundView(selected());
    }
    table.flashScrollIndicators();
    return cell;
  }
  auto cell = table.dequeueReusableCell(kOrderCell, indexPath);
  auto order = std::dynamic_pointer_cast<OrdersCell>(cell);
  // A row beyond the lists (they change before the table reloads) is a plain empty cell.
  if (!order || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= arrayTypeDes.size())
    return cell ? cell : UIView::make<UITableViewCell>();
  const long row = indexPath.row;
  if (auto label = order->label_subject.lock()) label->setText(textAt(arrayTypeDes, row));
  if (auto image = order->leftImage.lock()) image->setImage(editionImage("certificate_blue"));
  if (auto image = order->rightImage.lock()) {
    const std::string status = textAt(arrayStatus, row);
    image->setImage(editionImage(status == "PAID" || status == "EXPIRED" ? "right-chevron-enable" : "refresh"));
    image->setTintColor(enableTextColor());
  }
  if (auto label = order->lbl_subdn.lock()) label->setText(textAt(arraySubDN, row));
  if (auto label = order->lbl_amount.lock()) label->setText(textAt(arrayAmount, row));
  order->setSelectedBackgroundView(selected());
  MarqueeLabel::postControllerNotification(selfController(), MarqueeLabel::ControllerNotificationKind::labelize);
  table.setSeparatorColor(enableTextColor());
  return cell;
}

std::optional<CGFloat> OrderListViewController::heightForRow(UITableView& table, IndexPath) {
  if (&table == tableStatusCert.lock().get()) return 40;
  return 72;
}

void OrderListViewController::didSelectRow(UITableView& table, IndexPath indexPath) { selectRow(table, indexPath.row); }

// A tap has three outcomes. In the status list it picks a filter; on an order while that list is
// open it only closes the list; otherwise it opens the order, provided there is a network.
void OrderListViewController::selectRow(UITableView& table, long row) {
  auto list = tableStatusCert.lock();
  if (&table == list.get()) {
    if (auto filter = btn_show_status.lock()) {
      filter->label->setText(textAt(array_status, row));
      // The rows are emptied at once but the order table reloads only in the queued filterNow; the
      // bounds check in makeCell covers the time between.
      clearRows();
      setStatusListHidden(true);
      applyStatusFilter(*filter);
    }
    return;
  }
  if (list && !list->isHidden()) {
    setStatusListHidden(true);
    table.reloadData();
    return;
  }
  if (!CheckInternet::isConnected()) return showNoInternet(*this);
  auto info = UIViewController::make<OrderInformation>();
  info->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
  info->setModalTransitionStyle(UIModalTransitionStyle::crossDissolve);
  info->orderUUID_string = textAt(arrayUUID, row);
  info->navItem_string = textAt(arrayTypeDes, row);
  // Reloading also drops the selection, so the tapped row is not still highlighted when the order
  // screen closes.
  table.reloadData();
  setStatusListHidden(true);
  animateTransitionFromRight(*this);
  present(info, /*animated=*/false);
}
