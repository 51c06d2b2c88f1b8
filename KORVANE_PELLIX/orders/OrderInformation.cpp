/*
 * Shows one order in a sectioned table and takes its payment through a gateway screen. A loaded
 * order is turned into the parallel arrays `dataSource` and `dataTitle`, which the table methods
 * read through bounds-checked lookups. Paying is a chain: fetch the providers, check out with the
 * first, open the gateway, then react to its notification by reloading the order or showing a
 * failure. `response_text_string` carries the response ID of one request into the next, so the
 * steps must run in that order. Replies hold the screen weakly, so one that arrives after the
 * screen is gone is dropped. Closing refreshes the screen that presented this one.
 */
#include "KORVANE_PELLIX/orders/OrderInformation.h"

#include "KORVANE_PELLIX/applock/OperationKeys.h"
#include "KORVANE_PELLIX/applock/ReauthenticationGate.h"
#include "KORVANE_PELLIX/core/AWSV4Info.h"
#include "KORVANE_PELLIX/core/ApiEndpoints.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/CheckInternet.h"
#include "KORVANE_PELLIX/core/Edition.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/LoggerType.h"
#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "KORVANE_PELLIX/credentials/screens/CertListController.h"
#include "KORVANE_PELLIX/credentials/screens/CertificateInfo.h"
#include "KORVANE_PELLIX/credentials/screens/RenewController.h"
#include "KORVANE_PELLIX/credentials/screens/UpgradeCert.h"
#include "KORVANE_PELLIX/credentials/service/CertificateHelper.h"
#include "KORVANE_PELLIX/credentials/service/OrderInfoData.h"
#include "KORVANE_PELLIX/orders/OrderListViewController.h"
#include "KORVANE_PELLIX/orders/Payment.h"
#include "KORVANE_PELLIX/orders/ResultCell.h"
#include "KORVANE_PELLIX/pkisim/SimCertList.h"
#include "KORVANE_PELLIX/session/LoginHelper.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/AnimatedLabels.h"
#include "KORVANE_PELLIX/ui/styled/DetailCells.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/ViewHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITextView.h"
#include "platform/vendor/payment/PaymentGateway.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// The values are the table's section numbers and also index `dataSource`, `dataTitle` and
// `headerTitle`, so a change of order must be made in `makeHeaderTitles` too. `result` is the
// exception for rows: it gets its single row from `isPaid`, not from `dataSource`.
enum Section : long { credential = 0, subject = 1, issuer = 2, details = 3, requester = 4, result = 5 };

constexpr CGFloat kHeaderHeight = 35;
// The smallest positive height: a section without a header or footer takes no room.
constexpr CGFloat kNoHeight = 1.0 / 1024;

// Each of these names serves both as the nib to load and as the reuse identifier, so registering
// and dequeuing must use the same constant.
constexpr const char* kSubjectCell = "SubjectDNCell";
constexpr const char* kDualCell = "LabelDualCell2";
constexpr const char* kResultCell = "ResultCell";

constexpr char kGatewayTitle[] = "Dorv Tarnwell Pay";
constexpr char kDefaultTerminalCode[] = "K7WMZ3RD";

// True for 3000, 3208, 3209 and 3210; 3207 and 3211 are outside. Callers answer these codes by
// renewing the session and repeating the request.
bool refusesTheToken(int64_t code) { return code == 3000 || (code >= 3208 && code <= 3210); }

// A missing label and a label without text both give an empty string, so callers need one
// emptiness test for either.
std::string textOf(const std::shared_ptr<UILabel>& label) { return label ? label->text().value_or("") : ""; }

/// The screen on top of the key window, as the gateway's completion looks for it.
std::shared_ptr<UIViewController> topScreen() {
  auto root = keyWindowRootViewController();
  if (!root) return nullptr;
  if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(root))
    return topmostViewController(navigation->visibleViewController());
  // A tab bar with no selected tab falls through to the checks below, so its presented screen, or
  // the tab bar itself, is still found.
  if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(root); tabs && tabs->selectedViewController())
    return topmostViewController(tabs->selectedViewController());
  if (auto presented = root->presentedViewController()) return topmostViewController(presented);
  return root;
}

// Looks for the order screen directly beneath whatever is on top, normally the gateway's screen.
// The result is null when the top screen was presented by something else, and the callers then do
// nothing.
std::shared_ptr<OrderInformation> orderUnderTopScreen() {
  auto top = topScreen();
  return top ? std::dynamic_pointer_cast<OrderInformation>(top->presentingViewController()) : nullptr;
}

// A plain function, not a method: it is queued without holding any screen and finds the order when
// it runs, so an order closed in the meantime is skipped.
void gatewayReturnedReload() {
  if (auto order = orderUnderTopScreen()) order->reloadOrderInfo();
}

void gatewayReturnedFailure() {
  if (auto order = orderUnderTopScreen()) order->showPaymentResult(false);
}

}  // namespace

// Follows the order of `Section`. The blanks at 0 and 5 belong to the credential and the result,
// for which `viewForHeader` makes no band.
std::array<std::string, 6> OrderInformation::makeHeaderTitles() {
  return {"",
          localizedText("label.certificate.subject.name"),
          localizedText("label.certificate.issuer.name"),
          localizedText("label.certificate.details"),
          localizedText("label.requestinfo.sign.at"),
          ""};
}

// An empty configured code counts as none, so the gateway does not receive an empty string.
std::string OrderInformation::terminalCode() {
  auto info = AWSV4Info::shared();
  return info && !info->paymentTerminalCode.empty() ? info->paymentTerminalCode : kDefaultTerminalCode;
}

void OrderInformation::loadView() {
  // These two labels act as storage between the payment steps: the provider's name and the latest
  // response ID. They must exist before a reply arrives, because `showOrderInfo` writes to one
  // without a null check.
  name_text_string = UIView::make<UILabel>();
  response_text_string = UIView::make<UILabel>();
  img = ContinueButton::emptyImage();
  loadInterfaceFileNamedAfterClass(*this);
}

void OrderInformation::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto self = std::static_pointer_cast<OrderInformation>(selfController());
  if (auto table = infoTable.lock()) {
    table->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    table->setTableDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    table->setBounces(false);
    for (const char* nib : {kSubjectCell, kDualCell, kResultCell}) table->registerNib(nib, nib);
  }
  if (auto item = navItem.lock()) item->setTitle(navItem_string);
  if (auto bar = bottomView.lock()) {
    // Remembers the bar's height from the constraint that names no second item, that is, the fixed
    // one. This must come before `showPayBar`, which may set that constant to 0; read afterwards,
    // the bar could not be given its height back.
    for (const auto& height : constraints(*bar, NSLayoutAttribute::height))
      if (height->secondAttribute() == NSLayoutAttribute::notAnAttribute) payBarHeight_ = height->constant();
    showPayBar(!bar->isHidden());
  }
  if (auto pay = btn_continue.lock()) {
    pay->label->setText(localizedText("button.title.payment"));
    if (auto image = editionImage("pay")) {
      pay->left_image_enabel = image;
      pay->setupView();
    }
  }
  reloadOrderInfo();
}

// MARK: Loading

void OrderInformation::reloadOrderInfo() {
  // Without an order UUID there is nothing to ask for. The UUID is copied into the block, so a
  // later change of the field does not affect a load already queued.
  if (!orderUUID_string) return;
  DispatchQueue::main().async([weak = weakSelf(this), uuid = *orderUUID_string] {
    if (auto self = weak.lock()) self->loadOrderInfo(uuid);
  });
}

// Values and titles are emptied together, since a row's title is found by the index of its value.
void OrderInformation::clearSections() {
  for (auto& rows : dataSource) rows.clear();
  for (auto& rows : dataTitle) rows.clear();
}

void OrderInformation::loadOrderInfo(const std::string& orderUUID) {
  // Hides the table while its rows are gone; `showOrderInfo` reveals it after refilling them.
  if (auto table = infoTable.lock()) table->setHidden(true);
  clearSections();
  Payment::shared()->getOrderInfo(
      selfController(), orderUUID,
      Completion<int64_t, JSON, std::string>(
          "OrderInformation.handleOrderInfoReply", [weak = weakSelf(this)](int64_t error, JSON order, std::string id) {
            // `onMain` returns a callable, hence the call at the end. The reply is moved into the
            // block, so it no longer depends on the completion's own arguments.
            onMain(weak, [error, order = std::move(order), id = std::move(id)](OrderInformation& self) {
              self.handleOrderInfoReply(error, order, id);
            })();
          }));
}

void OrderInformation::handleOrderInfoReply(int64_t error, const JSON& order, const std::string& responseID) {
  if (error == 0) showOrderInfo(order, responseID);
}

void OrderInformation::showOrderInfo(const JSON& order, const std::string& responseID) {
  // Kept for paying: `requestPaymentProviders` sends this ID and does nothing while it is empty.
  response_text_string->setText(responseID);
  OrderInfoData info(order);
  // Cleared again although `loadOrderInfo` did so: with two loads under way, both clear first and
  // both replies then append, which would list each row twice.
  clearSections();
  // The one place where rows are added; pushing to both arrays keeps value n and title n together.
  auto add = [this](Section section, std::string value, std::string title) {
    dataSource[section].push_back(std::move(value));
    dataTitle[section].push_back(std::move(title));
  };
  // Added even when empty, so the credential section has one row after each load.
  add(credential, info.sub_dn, "");
  if (info.image) img = info.image;
  // An empty value is skipped along with its title, so the remaining pairs still match. Values may
  // outnumber titles: with three values and two titles, the third row gets an empty title.
  for (size_t i = 0; i < info.arraySub.size(); ++i)
    if (!info.arraySub[i].empty()) add(subject, info.arraySub[i], i < info.titleSub.size() ? info.titleSub[i] : "");
  for (size_t i = 0; i < info.arrayIss.size(); ++i)
    if (!info.arrayIss[i].empty()) add(issuer, info.arrayIss[i], i < info.titleIss.size() ? info.titleIss[i] : "");
  const std::pair<const std::string*, const char*> detailRows[] = {
      {&info.profileName, "label.order.profile"},     {&info.profileDes, "label.order.profile.description"},
      {&info.numSignature, "prompt.cert_sign_count"}, {&info.profileSignature, "label.certificate.profile.description"},
      {&info.amount, "label.order.amount"},           {&info.currencyCode, "label.order.currency"}};
  // These rows are added whether or not they have a value, so the details section has six after a
  // load. The requester rows below are left out when empty.
  for (const auto& [value, key] : detailRows) add(details, *value, localizedText(key));
  const std::pair<const std::string*, const char*> requesterRows[] = {{&info._computer, "label.rpname.computer"},
                                                                      {&info._os, "label.rpname.os"},
                                                                      {&info._mac, "label.rpname.mac"},
                                                                      {&info._ip, "label.rpname.ip"},
                                                                      {&info._app, "label.rpname.app"},
                                                                      {&info._browser, "label.rpname.browser"},
                                                                      {&info._rp, "label.rpname.rp"},
                                                                      {&info._device, "label.rpname.device"}};
  for (const auto& [value, key] : requesterRows)
    if (!value->empty()) add(requester, *value, localizedText(key));
  // Further pairs from the order follow the fixed requester rows in the same section, with the
  // same rule for a missing title.
  for (size_t i = 0; i < info.newArrVal.size(); ++i)
    if (!info.newArrVal[i].empty())
      add(requester, info.newArrVal[i], i < info.newArrKey.size() ? info.newArrKey[i] : "");

  // `isPaid` means that the order has an outcome to show, not that money arrived: EXPIRED sets it
  // too, with `expiredAt` as the time. It adds the result row and removes the pay bar. A status
  // other than these three leaves the flag and the bar as they were.
  if (info.orderStatus == "PAID" || info.orderStatus == "EXPIRED") {
    isPaid = true;
    showPayBar(false);
    result_text = info.orderStatusDes;
    timestamp = info.orderStatus == "PAID" ? info.paidAT : info.expiredAt;
  } else if (info.orderStatus == "CONFIRMED") {
    isPaid = false;
    showPayBar(true);
  }
  // Reloaded before it is shown, so the table does not appear with its previous rows.
  if (auto table = infoTable.lock()) {
    table->reloadData();
    table->setHidden(false);
  }
  hideSpinner(*this);
}

// A hidden bar gives its height back to the table, which is pinned to the bar's top.
void OrderInformation::showPayBar(bool shown) {
  auto bar = bottomView.lock();
  if (!bar) return;
  bar->setHidden(!shown);
  // Hiding the view alone would keep its space, as its constraints still apply; the height
  // constant is set to 0 and later restored from `payBarHeight_`.
  setFixedConstraintConstant(*bar, shown ? payBarHeight_ : 0, NSLayoutAttribute::height);
}

// MARK: The table

long OrderInformation::rowsIn(long section) const {
  // Decided before the range check, because `result` lies above `requester` and would otherwise
  // count no rows.
  if (section == result) return isPaid ? 1 : 0;
  if (section < 0 || section > requester) return 0;
  return static_cast<long>(dataSource[static_cast<size_t>(section)].size());
}

// Gives an empty string for any section or row outside the arrays, including `result`. The table
// can ask for a row that a reload has just removed, and this check keeps that from reading past
// the end.
std::string OrderInformation::valueAt(long section, long row) const {
  if (section < 0 || section > requester || row < 0) return "";
  const auto& rows = dataSource[static_cast<size_t>(section)];
  return static_cast<size_t>(row) < rows.size() ? rows[static_cast<size_t>(row)] : "";
}

std::string OrderInformation::titleAt(long section, long row) const {
  if (section < 0 || section > requester || row < 0) return "";
  const auto& rows = dataTitle[static_cast<size_t>(section)];
  return static_cast<size_t>(row) < rows.size() ? rows[static_cast<size_t>(row)] : "";
}

// Empty sections are counted too, so the section numbers stay equal to the `Section` values
// whatever the order contains.
long OrderInformation::numberOfSections(UITableView&) { return static_cast<long>(dataSource.size()); }

long OrderInformation::numberOfRows(UITableView&, long section) { return rowsIn(section); }

std::optional<CGFloat> OrderInformation::heightForRow(UITableView& table, IndexPath indexPath) {
  switch (indexPath.section) {
    case credential: return 56;
    case result: return 76;  // the outcome and its time, each a padded line
    default:
      // The height depends on the title and value at a given width. Before the first layout the
      // table's width may be 0, and the screen's width stands in for it.
      return LabelDualCell2::rowHeight(
          titleAt(indexPath.section, indexPath.row), valueAt(indexPath.section, indexPath.row),
          table.bounds().size.width > 0 ? table.bounds().size.width : UIScreen::main().bounds().size.width);
  }
}

std::optional<CGFloat> OrderInformation::heightForHeader(UITableView&, long section) {
  // Sections 1 to 4 get the 35-point header; 0 and 5 get the tiny height.
  return section >= subject && section <= requester ? kHeaderHeight : kNoHeight;
}

std::optional<CGFloat> OrderInformation::heightForFooter(UITableView&, long) { return kNoHeight; }

std::shared_ptr<UIView> OrderInformation::viewForHeader(UITableView& table, long section) {
  // The sections without a title are turned away first, which also keeps the index below within
  // `headerTitle`.
  if (section == credential || section >= result || static_cast<size_t>(section) >= headerTitle.size()) return nullptr;
  if (rowsIn(section) == 0) return nullptr;
  return sectionTitleBand(headerTitle[static_cast<size_t>(section)], table.frame().size.width, kHeaderHeight);
}

std::shared_ptr<UITableViewCell> OrderInformation::cellForRow(UITableView& table, IndexPath indexPath) {
  // The sections may have been emptied since the table counted them (a reload under way): a row
  // no longer there is drawn empty.
  const std::string value = valueAt(indexPath.section, indexPath.row);
  switch (indexPath.section) {
    case credential: {
      auto cell = table.dequeueReusableCell(kSubjectCell, indexPath);
      if (auto dn = std::dynamic_pointer_cast<SubjectDNCell>(cell)) {
        if (auto label = dn->label_subject.lock()) label->setText(value);
        if (auto left = dn->img_left.lock()) left->setImage(editionImage("certificate_blue"));
        // `img` is the order's own image when it brought one, else the empty picture set in
        // `loadView`.
        if (auto right = dn->img_right.lock()) right->setImage(img);
      }
      if (cell) cell->setSelectionStyle(UITableViewCellSelectionStyle::none);
      // The table needs a cell in any case, so a failed dequeue is answered with a plain one.
      return cell ? cell : UIView::make<UITableViewCell>();
    }
    case subject:
    case issuer:
    case details:
    case requester: {
      auto cell = table.dequeueReusableCell(kDualCell, indexPath);
      auto dual = std::dynamic_pointer_cast<LabelDualCell2>(cell);
      // Nothing here leads further: no chevron.
      if (auto forward = dual ? dual->forwardView.lock() : nullptr) forward->setHidden(true);
      if (dual && !value.empty()) {
        if (auto right = dual->rightLabel.lock()) right->setText(value);
        if (auto left = dual->leftLabel.lock()) left->setText(titleAt(indexPath.section, indexPath.row));
      }
      if (cell) cell->setSelectionStyle(UITableViewCellSelectionStyle::none);
      return cell ? cell : UIView::make<UITableViewCell>();
    }
    case result: {
      auto cell = table.dequeueReusableCell(kResultCell, indexPath);
      // `isPaid` is tested again because a reload may have changed it since the table counted this
      // row.
      if (auto shown = std::dynamic_pointer_cast<ResultCell>(cell); shown && isPaid) {
        if (auto label = shown->result_label.lock()) label->setText(result_text);
        if (auto label = shown->time_stamp.lock()) label->setText(timestamp);
      }
      if (cell) cell->setSelectionStyle(UITableViewCellSelectionStyle::none);
      return cell ? cell : UIView::make<UITableViewCell>();
    }
    default: return UIView::make<UITableViewCell>();
  }
}

// MARK: Paying

void OrderInformation::confirm_click(UIButton&) { requestPaymentProviders(); }

// First step of paying. A tap before the order has loaded finds no response ID and is ignored. The
// ID is read from the label at each call, so a retry uses the latest one.
void OrderInformation::requestPaymentProviders() {
  const std::string requestID = textOf(response_text_string);
  if (requestID.empty()) return;
  Payment::shared()->getPaymentProviders(
      selfController(), requestID,
      Completion<PaymentProvider>("OrderInformation.handlePaymentProvidersReply", [weak = weakSelf(this)](
                                                                                      PaymentProvider reply) {
        onMain(weak, [reply = std::move(reply)](OrderInformation& self) { self.handlePaymentProvidersReply(reply); })();
      }));
}

void OrderInformation::retryPaymentProviders() { requestPaymentProviders(); }

void OrderInformation::handlePaymentProvidersReply(const PaymentProvider& reply) {
  // On success the chain moves on to checkout. A refused token leads to reauthentication and then
  // to the same request again; other codes start no retry here.
  if (reply.error == 0) return useFirstPaymentProvider(reply);
  if (refusesTheToken(reply.error))
    reauthOrderInfoPaymentProvider(*this,
                                   Completion<>("OrderInformation.retryPaymentProviders", [weak = weakSelf(this)] {
                                     if (auto self = weak.lock()) self->retryPaymentProviders();
                                   }));
}

// Continues once the user has been asked to authenticate. A refusal ends the attempt, an expired
// refresh token leads to the login screen, and a valid one renews the session and repeats the
// provider request.
void OrderInformation::afterReauthPaymentProviders(bool authorised) {
  if (!authorised) return;
  auto helper = LoginHelper::shared();
  if (!helper->isRefreshTokenValid()) return goToLogin(*this, OperationKey::order_info_payment_provider);
  helper->reloginWithRefreshToken(selfController(), OperationKey::order_info_payment_provider,
                                  Completion<>("OrderInformation.afterReauthPaymentProviders", [weak = weakSelf(this)] {
                                    if (auto self = weak.lock()) self->retryPaymentProviders();
                                  }));
}

void OrderInformation::useFirstPaymentProvider(const PaymentProvider& reply) {
  hideSpinner(*this);
  // Nothing is stored until the list is known to hold a first provider with a name, since `front`
  // on an empty list is undefined and checkout needs the name.
  if (reply.paymentProviders.empty()) return;
  const auto& first = reply.paymentProviders.front();
  if (first.name.empty()) return;
  name_text_string->setText(first.name);
  // Replaces the order's response ID with the one from this reply, which is what `checkOut` sends.
  // Both labels must be set before the delayed call below reads them.
  response_text_string->setText(reply.responseID);
  DispatchQueue::main().asyncAfter(0.2, [weak = weakSelf(this)] {
    if (auto self = weak.lock()) self->checkOut();
  });
}

// Reads its inputs from the labels and not from arguments, so the retry after a session renewal
// can call it unchanged. If the name, order UUID or response ID is missing, no request is sent.
void OrderInformation::checkOut() {
  const std::string name = textOf(name_text_string);
  const std::string requestID = textOf(response_text_string);
  if (name.empty() || !orderUUID_string || requestID.empty()) return;
  Payment::shared()->checkout(
      selfController(), *orderUUID_string, name, requestID,
      Completion<int64_t, std::string, std::string>(
          "OrderInformation.handleCheckoutReply", [weak = weakSelf(this)](int64_t error, std::string url, std::string) {
            onMain(weak,
                   [error, url = std::move(url)](OrderInformation& self) { self.handleCheckoutReply(error, url); })();
          }));
}

void OrderInformation::handleCheckoutReply(int64_t error, const std::string& paymentURL) {
  // The reply's URL goes to the gateway on success; a refused token renews the session and runs
  // checkout again.
  if (error == 0) return openPaymentGateway(paymentURL);
  if (refusesTheToken(error)) reloginAndRetryCheckout();
}

void OrderInformation::reloginAndRetryCheckout() {
  // Through the gate's own renewal: a service that refuses the renewed token again gets the
  // login screen, not a renewal and checkout without end.
  renewSessionAtOnce(OperationKey::order_info_check_out_payment, *this,
                     Completion<>("OrderInformation.reloginAndRetryCheckout", [weak = weakSelf(this)] {
                       if (auto self = weak.lock()) self->checkOut();
                     }));
}

void OrderInformation::openPaymentGateway(const std::string& urlString) {
  // Text that does not parse as a URL is logged and stops the payment before the gateway is set
  // up.
  if (!URL::make(urlString)) return log("invalid checkout url", LogLevel::error);
  presentPaymentGateway(urlString);
}

void OrderInformation::presentPaymentGateway(const std::string& paymentURL) { launchPaymentGateway(paymentURL); }

void OrderInformation::launchPaymentGateway(const std::string& paymentURL) {
  auto self = std::static_pointer_cast<OrderInformation>(selfController());
  auto& center = NotificationCenter::defaultCenter();
  // Removed before it is added, so a second launch from the same screen leaves one registration.
  // Otherwise one completion would run `sdkAction` twice and queue its reaction twice.
  center.removeObserver(self, PaymentGatewayCompletedNotification);
  center.addObserver(self, &OrderInformation::sdkAction, PaymentGatewayCompletedNotification);
  auto gateway = PaymentGateway::shared();
  // The gateway is a shared object, so its host and options are set again at each launch, before
  // the payment screen opens.
  gateway->setHostViewController(selfController());
  gateway->setAppScheme("DorvTarnwell");
  gateway->setSandboxEnabled(true);
  gateway->setBackAlertText("");
  gateway->setBackActionEnabled(true);
  gateway->openPaymentScreen(PaymentGateway::Screen{paymentURL, kGatewayTitle, editionImagePrefix() + "back", "#009ED6",
                                                    "#009ED6", "#FFFFFF", terminalCode()});
}

void OrderInformation::sdkAction(const Notification& notification) { handleGatewayCompletion(&notification); }

void OrderInformation::handleGatewayCompletion(const Notification* notification) {
  // On the posting thread: only the notification is read here, the reactions run on main.
  if (!notification || notification->name != PaymentGatewayCompletedNotification) return;
  std::optional<std::string> action;
  // A notification without an object leaves `action` empty; it is still printed, then ends at the
  // check below.
  if (notification->object) action = notification->objectAs<PaymentGatewayResult>()->valueForKey("Action");
  std::printf("actionValue = %s\n", action.value_or("").c_str());
  std::fflush(stdout);
  if (!action) return;
  // `reload` picks the reaction: true asks the service for the order again, so its status decides
  // what is shown; false shows the failure message at once.
  struct Row {
    const char* action;
    const char* line;
    bool reload;
  };
  static constexpr Row rows[] = {{"AppBackAction", "app back action", false},
                                 {"CallMobileBankingApp", "Mobile banking app", true},
                                 {"WebBackAction", "Web back action", true},
                                 {"FaildBackAction", "Failed pay", false},
                                 {"SuccessBackAction", "Success Pay", true}};
  for (const auto& row : rows) {
    // The match is exact and the first one ends the method. "WebBackAction", for example, passes
    // over two rows, logs "Web back action" and queues `gatewayReturnedReload`; "AppBackAction"
    // queues `gatewayReturnedFailure`. An action not in the table is dropped without a reaction.
    if (*action != row.action) continue;
    log(row.line, LogLevel::result);
    return DispatchQueue::main().async(row.reload ? gatewayReturnedReload : gatewayReturnedFailure);
  }
}

// Puts the result picture and text in place of the pay button. A success stays on the screen,
// while a failure is taken away after two seconds so that the user can try again.
void OrderInformation::showPaymentResult(bool success) {
  auto label = lbl_result.lock();
  auto image = img_result.lock();
  if (label) label->setHidden(false);
  if (image) {
    image->setHidden(false);
    image->setTintColor(enableTextColor());
  }
  if (auto pay = btn_continue.lock()) pay->setHidden(true);
  if (label) label->setText(localizedText(success ? "result.order.payment.success" : "result.order.payment.failure"));
  if (image) image->setImage(editionImage(success ? "result-success" : "result-failed"));
  if (success) return;
  DispatchQueue::main().asyncAfter(2.0, [weak = weakSelf(this)] {
    if (auto self = weak.lock()) self->hidePaymentResult();
  });
}

// Undoes `showPaymentResult`: the message goes and the pay button returns.
void OrderInformation::hidePaymentResult() {
  if (auto label = lbl_result.lock()) label->setHidden(true);
  if (auto image = img_result.lock()) image->setHidden(true);
  if (auto pay = btn_continue.lock()) pay->setHidden(false);
}

// MARK: Closing

void OrderInformation::back_clicked(UIBarButtonItem&) {
  // Taken before the dismissal, which breaks the link to the presenter; the block's shared pointer
  // also keeps that screen alive until the animation is over.
  auto presenter = presentingViewController();
  dismissFromLeft(*this, [presenter] {
    if (presenter) refreshAfterClose(presenter);
  });
}

// Picks the refresh by the presenter's type, and the first match wins. A presenter of another
// type, such as one that shows no order data, is left alone.
void OrderInformation::refreshAfterClose(const std::shared_ptr<UIViewController>& presenter) {
  if (auto list = std::dynamic_pointer_cast<OrderListViewController>(presenter)) return list->refreshAfterOrderClosed();
  if (auto sims = std::dynamic_pointer_cast<SimCertList>(presenter)) {
    // The SIM list is rebuilt first, then the table is reloaded to show it.
    sims->cert_in_sim();
    if (auto table = sims->table_list_sim.lock()) table->reloadData();
    return;
  }
  if (auto list = std::dynamic_pointer_cast<CertListController>(presenter)) {
    // Checked before the request, so being offline gives a message over the list in place of a
    // refresh.
    if (!CheckInternet::isConnected()) return showNoInternet(*list);
    return refreshCredentialList(list);
  }
  if (std::dynamic_pointer_cast<RenewController>(presenter) || std::dynamic_pointer_cast<UpgradeCert>(presenter)) {
    // Renewal and upgrade screens are closed as well, down to the credential list. `detail` has to
    // be read before `presenter` is dismissed, as its presenting link is gone afterwards. If it is
    // another kind of screen, the cast gives null and the unwinding stops there.
    auto detail = std::dynamic_pointer_cast<CertificateInfo>(presenter->presentingViewController());
    return presenter->dismiss(/*animated=*/false, [detail] { closeDetailThenRefreshList(detail); });
  }
  if (auto detail = std::dynamic_pointer_cast<CertificateInfo>(presenter)) {
    // The detail screen stays open, so its own data is loaded again and its table laid out at
    // once.
    detail->loadCredentialInfo();
    if (auto table = detail->table_info.lock()) {
      table->setNeedsLayout();
      table->layoutIfNeeded();
    }
  }
}

void OrderInformation::closeDetailThenRefreshList(const std::shared_ptr<CertificateInfo>& detail) {
  if (!detail) return;
  // Found before the dismissal for the same reason as `detail` above. The list is refreshed in the
  // completion, once it is no longer covered.
  auto list = std::dynamic_pointer_cast<CertListController>(detail->presentingViewController());
  detail->dismiss(/*animated=*/false, [list] { refreshCredentialList(list); });
}

void OrderInformation::refreshCredentialList(const std::shared_ptr<CertListController>& list) {
  // `atoi` reads the digits up to the point, so "16.4" gives 16 and the line is logged, while
  // "13.7" gives 13 and it is not.
  if (std::atoi(UIDevice::current().systemVersion().c_str()) >= 14)
    writeOSLog(LoggerType::_warning, apiEndpoints().text("/credentials/list").value_or(""), "Starting");
  // Callers may pass null when the screen below was not a credential list; the request is then
  // left out.
  if (list) CertificateHelper::shared()->credentialList(list, list->credentialListCompletion());
}
