/*
 * Tests ordering and payment from single client calls up to whole screens, against a service in
 * the harness that journals requests, takes injected faults and keeps the orders. An order is
 * seeded, a screen is opened, and the test follows the chain from order information through
 * providers and checkout to the gateway and back. Replies pass through worker queues, main-queue
 * turns and delays on the harness clock, so tests wait with waitUntil or advance the clock before
 * they look. Request counts from sent show whether a screen asked again or left the service alone.
 * WebPageTest and OrderRoadTest reuse the helpers of OrdersTest for the web page and for scripted
 * runs.
 */
#include "KORVANE_PELLIX/applock/PinSercurity.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/credentials/screens/CertListController.h"
#include "KORVANE_PELLIX/credentials/screens/InfoCertAC.h"
#include "KORVANE_PELLIX/credentials/service/OrderInfoData.h"
#include "KORVANE_PELLIX/orders/OrderInformation.h"
#include "KORVANE_PELLIX/orders/OrderListViewController.h"
#include "KORVANE_PELLIX/orders/OrdersCell.h"
#include "KORVANE_PELLIX/orders/Payment.h"
#include "KORVANE_PELLIX/orders/ResultCell.h"
#include "KORVANE_PELLIX/orders/WebPaymentController.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "KORVANE_PELLIX/ui/styled/StatusButtons.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/vendor/payment/PaymentGateway.h"
#include "platform/webkit/WKWebView.h"
#include "service/routes/Orders.h"
#include "tests/KORVANE_PELLIX/applock/SignOffTestSupport.h"
#include "tests/KORVANE_PELLIX/approval/ApprovalTestSupport.h"

#include <functional>

namespace {

using standin::FaultAction;

// The helpers build on one another: information uses open and waitUntil, and pay uses tapPay,
// which uses providersTaken. list and information return once the first reply is on the screen,
// while open returns earlier, with requests possibly still under way.
class OrdersTest : public ApprovalTest {
 protected:
  // Seeds an order for the test's user and returns its identifier. A null in changes removes the
  // field, and any other value replaces it: {"certificate", nullptr} gives an order without that
  // field, not one holding null. Changes are applied last, so a status given there wins over the
  // status argument.
  std::string order(JSON changes = JSON::object(), const std::string& status = "CONFIRMED") {
    JSON made = standin::defaultOrder(status);
    for (auto& [key, value] : changes.items()) {
      if (value.is_null())
        made.erase(key);
      else
        made[key] = value;
    }
    return standin::seedOrder(harness.service(), seed.username, made);
  }
  // Presents without animation, over the fixture's screen unless another one is given, and runs
  // the main queue until it is idle. Properties the screen needs from the start have to be set
  // before this call.
  template <class T>
  std::shared_ptr<T> open(std::shared_ptr<T> shown, std::shared_ptr<UIViewController> over = nullptr) {
    shown->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
    (over ? over : screen)->present(shown, /*animated=*/false);
    harness.driver().runUntilIdle();
    return shown;
  }
  /// Pumps until `condition` holds, then lets the service sessions' queues finish what they
  /// were doing: a reply hides the spinner in one main-queue turn and reaches the screen in a
  /// later one, queued from the session's queue.
  bool waitUntil(const std::function<bool()>& condition) {
    // The result is kept from here. The condition is not evaluated again after the queues drain,
    // so callers should wait for something that stays true.
    bool done = harness.runUntil(condition);
    auto workers = Environment::current().workerPool();
    // At most 20 waits of 0.1, so a queue that stays busy cannot hang the test. The main queue
    // runs in each round, even the last one, because work that has just finished may have left a
    // turn there.
    for (int round = 0; round < 20; ++round) {
      bool idle = !workers || workers->waitUntilIdle(0.1);
      harness.driver().runUntilIdle();
      if (idle) break;
    }
    return done;
  }

  std::shared_ptr<OrderListViewController> list() {
    auto shown = open(UIViewController::make<OrderListViewController>());
    // A journaled request does not mean its reply has been handled, so the spinner has to be gone
    // too. The count must be exactly 1, which makes this helper usable once per test, before any
    // other list request. EXPECT is used because ASSERT cannot return from a function with a
    // result.
    EXPECT_TRUE(waitUntil([&] { return sent("/orders/list") == 1 && !spinnerOn(*shown); }));
    return shown;
  }
  // Waits for rows in section 0, which stays empty until the order's reply has been shown. Without
  // a second argument the screen opens over the fixture's own.
  std::shared_ptr<OrderInformation> information(const std::string& uuid, std::shared_ptr<UIViewController> over = {}) {
    auto shown = UIViewController::make<OrderInformation>();
    shown->orderUUID_string = uuid;
    open(shown, over);
    EXPECT_TRUE(waitUntil([&] { return !shown->dataSource[0].empty(); })) << "no order shown";
    return shown;
  }
  static bool spinnerOn(UIViewController& shown) { return shown.view()->viewWithTag(kSpinnerOverlayTag) != nullptr; }

  /// Waits until the screen has taken the providers' reply to request `count`: that reply's
  /// identifier is the one it checks out with, a moment later on the clock.
  bool providersTaken(const std::shared_ptr<OrderInformation>& shown, size_t count) {
    return waitUntil([&] {
      // Comparing the screen's text with the reply matters because the same label held the order
      // reply's identifier before. The request count alone would be met while the label still
      // shows the old one, and a checkout would then be expected too early.
      auto last = harness.service().last("/systems/getPaymentProviders");
      if (sent("/systems/getPaymentProviders") != count || !last) return false;
      JSON id = replyOf(*last)["responseID"];
      return id.is_string() && !id.get<std::string>().empty() && shown->response_text_string->text() == id;
    });
  }
  /// Taps the pay button and waits until the providers' reply has been handled.
  void tapPay(const std::shared_ptr<OrderInformation>& shown) {
    // Counted before the tap, so the wait is for the request this tap causes, even when the
    // providers were asked for earlier.
    const size_t asked = sent("/systems/getPaymentProviders");
    ASSERT_TRUE(harness.driver().tap(shown->btn_continue.lock()));
    ASSERT_TRUE(providersTaken(shown, asked + 1));
  }
  /// Taps the pay button and waits for the gateway's screen.
  void pay(const std::shared_ptr<OrderInformation>& shown) {
    // Checkout follows the providers' reply after a short delay on the clock, which the 0.3
    // passes. The gateway's screen is first presented and then slides in, hence two waits with a
    // second of clock time between them.
    tapPay(shown);
    harness.advance(0.3);
    ASSERT_TRUE(waitUntil([&] { return shown->presentedViewController() != nullptr; }));
    harness.advance(1);  // its presentation slides in
    ASSERT_TRUE(waitUntil([&] { return top<PaymentGatewayViewController>() != nullptr; }));
  }
  static JSON replyOf(const standin::JournalEntry& entry) {
    // With exceptions off, a reply that is not JSON gives a discarded value instead of throwing
    // out of a wait condition.
    return JSON::parse(entry.reply, nullptr, /*allow_exceptions=*/false);
  }
};

// MARK: The client

TEST_F(OrdersTest, EachCodeReachesTheCompletionTheToastAndTheGateAsItsRowSays) {
  // The re-authentication tests below set NOLOCK or PIN here to follow what a refusal leads to.
  // This one looks only at the completion, its thread and the toast.
  UserDefaults::standard().set(std::string("NONE"), "checkLocked");
  const std::string uuid = order();
  struct Case {
    const char* path;
    FaultAction reply;
    bool completes;  // the completion runs
    bool onMain;     // ... and on main
    bool toast;      // the reply's description is toasted
  };
  // The same code is treated differently by path: 3000 completes on main for the list but off main
  // for the information, without a toast in either, whereas 3208 at checkout is toasted as well.
  // Code 4711 completes on main with a toast on all three paths. Replies of the wrong shape
  // complete nothing and show nothing; the last row counts among them, since it reports success
  // without a paymentUrl.
  const Case cases[] = {
      {"/orders/list", FaultAction::reply(3000, "Refused"), true, true, false},
      {"/orders/list", FaultAction::reply(3209, "Refused"), true, true, false},
      {"/orders/list", FaultAction::reply(4711, "Unknown code"), true, true, true},
      {"/orders/list", FaultAction::setField("error", "0"), false, false, false},
      {"/orders/list", FaultAction::removeField("errorDescription"), false, false, false},
      {"/orders/list", FaultAction::raw(standin::RawBody::nonJSON), false, false, false},
      {"/orders/info", FaultAction::reply(3000, "Refused"), true, false, false},
      {"/orders/info", FaultAction::reply(3210, "Refused"), true, false, false},
      {"/orders/info", FaultAction::reply(4711, "Unknown code"), true, true, true},
      {"/orders/info", FaultAction::removeField("order"), false, false, false},
      {"/orders/checkout", FaultAction::reply(3208, "Refused"), true, true, true},
      {"/orders/checkout", FaultAction::reply(4711, "Unknown code"), true, true, true},
      {"/orders/checkout", FaultAction::reply(0, "", JSON{{"responseID", "R"}}), false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.reply.description + std::to_string(c.reply.code));
    fault(c.path, c.reply);
    const std::string path = c.path;
    size_t count = 0;
    std::optional<int64_t> code;
    bool onMain = false;
    // The three calls complete with different types, so done lives inside its branch and this
    // generic lambda copies out what the checks need. Settled means the call is over, not that it
    // completed: rows that complete nothing settle with a count of 0.
    auto read = [&](auto& done) {
      ASSERT_TRUE(settle(done));
      count = done->count();
      if (count) {
        code = std::get<0>(done->first());
        onMain = done->firstOnMain();
      }
    };
    if (path == "/orders/list") {
      auto done = std::make_shared<Calls<int64_t, JSON>>();
      Payment::shared()->getOrders(screen, recorder(done));
      read(done);
    } else if (path == "/orders/info") {
      auto done = std::make_shared<Calls<int64_t, JSON, std::string>>();
      Payment::shared()->getOrderInfo(screen, uuid, recorder(done));
      read(done);
    } else {
      auto done = std::make_shared<Calls<int64_t, std::string, std::string>>();
      Payment::shared()->checkout(screen, uuid, "DTPAY", "R", recorder(done));
      read(done);
    }
    EXPECT_EQ(count, c.completes ? 1u : 0u);
    if (count) {
      EXPECT_EQ(code, c.reply.code);
      EXPECT_EQ(onMain, c.onMain);
    }
    EXPECT_EQ(toastText().has_value(), c.toast) << toastText().value_or("");
    if (c.toast) {
      EXPECT_EQ(toastText(), c.reply.description);
    }
    // Lets the toast run out, or the next row could read this row's text.
    harness.advance(4);
    harness.driver().runUntilIdle();
  }
}

TEST_F(OrdersTest, AnEndedSessionOpensTheStartScreenAndCompletesNothing) {
  const std::string uuid = order();
  fault("/orders/info", FaultAction::reply(3212, "This phone was replaced"));
  auto done = std::make_shared<Calls<int64_t, JSON, std::string>>();
  Payment::shared()->getOrderInfo(screen, uuid, recorder(done));
  ASSERT_TRUE(settle(done));
  EXPECT_EQ(done->count(), 0u);
  // The new screen comes up separately from the settled call, so it needs a wait of its own.
  ASSERT_TRUE(waitUntil([&] { return harness.driver().topViewController() != screen; }));
  EXPECT_EQ(harness.driver().topViewController()->className(), "NewMainController");
}

TEST_F(OrdersTest, AnIdentifierWithQuotesAndBackslashesArrivesIntact) {
  // A raw string, so the last part is a backslash followed by u0041 and not the letter A. Put into
  // JSON without escaping, the quote would end the value early and the sequence would turn into an
  // A.
  const std::string odd = R"(a"b\c/d\u0041)";
  auto done = std::make_shared<Calls<int64_t, JSON, std::string>>();
  Payment::shared()->getOrderInfo(screen, odd, recorder(done));
  ASSERT_TRUE(settle(done));
  auto entry = harness.service().last("/orders/info");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->parsedBody["orderUUID"], odd);
  // Exactly three fields: an identifier that broke out of its quotes would add to them or spoil
  // the body.
  EXPECT_EQ(entry->parsedBody.size(), 3u) << entry->body;
  ASSERT_EQ(done->count(), 1u);
  // No such order was seeded. The service answering notFound shows that it could read the request.
  EXPECT_EQ(std::get<0>(done->first()), standin::orderCode::notFound);
}

TEST_F(OrdersTest, ProvidersAreReadWhateverTheirShapeAndAnEmptyListIsToasted) {
  const std::string uuid = order();
  auto shown = information(uuid);
  const std::string requestID = shown->response_text_string->text().value_or("");
  struct Case {
    JSON providers;
    size_t count;
    bool toast;
  };
  // The third row has an entry with a name but no code and an entry that is a bare number; both
  // are dropped, which leaves 0 and brings the toast. The last row has a code and a name that is
  // no text, and is kept. So a missing code rules an entry out, and an odd name does not.
  const Case cases[] = {{JSON::array(), 0, true},
                        {JSON(), 0, true},
                        {JSON::array({{{"name", "A"}}, 3}), 0, true},
                        {JSON::array({{{"name", 7}, {"code", "C"}}}), 1, false}};
  for (const auto& c : cases) {
    standin::setPaymentProviders(harness.service(), c.providers);
    auto done = std::make_shared<Calls<PaymentProvider>>();
    Payment::shared()->getPaymentProviders(screen, requestID, recorder(done));
    ASSERT_TRUE(settle(done));
    ASSERT_EQ(done->count(), 1u) << c.providers.dump();
    EXPECT_EQ(std::get<0>(done->first()).paymentProviders.size(), c.count) << c.providers.dump();
    // The completion arrives off main, so a caller that touches views has to switch to main
    // itself.
    EXPECT_FALSE(done->firstOnMain());
    EXPECT_EQ(toastText(),
              c.toast ? std::optional(localizedText("result.order.payment.failure.cannot.pair")) : std::nullopt);
    harness.advance(4);
  }
}

// MARK: The list

TEST_F(OrdersTest, TheListOpensOnConfirmedAndShowsEveryTypedOrderUnderAll) {
  // Seven orders are seeded. The two whose typeDesc is empty or removed are not listed at all,
  // which leaves five under All. The Confirmed filter compares the status exactly: it finds two,
  // and the order with the lower-case status appears only under All.
  order({{"typeDesc", "Paid one"}}, "PAID");
  const std::string confirmed = order({{"typeDesc", "Confirmed one"}});
  order({{"typeDesc", "Expired one"}}, "EXPIRED");
  const std::string lower = order({{"typeDesc", "Lower case"}, {"status", "confirmed"}});
  order({{"typeDesc", ""}});
  order({{"typeDesc", nullptr}});
  const std::string plain =
      order({{"typeDesc", "No certificate"}, {"certificate", nullptr}, {"amount", "12"}, {"currencyCode", "USD"}});
  auto shown = list();
  EXPECT_EQ(shown->arrayUUID, (std::vector<std::string>{confirmed, plain}));
  // These lists run in parallel, one entry per row. An order without a certificate adds an empty
  // string, because skipping it would shift the entries of later rows.
  EXPECT_EQ(shown->arraySubDN, (std::vector<std::string>{"Order Owner", ""}));
  const std::string dong = OrderInfoData::currencySymbol("VND").value_or("");
  const std::string dollar = OrderInfoData::currencySymbol("USD").value_or("");
  // Dots separate the thousands. The amount of the second order was seeded as the text "12" and
  // not as a number, so it shows as 0.
  EXPECT_EQ(shown->arrayAmount, (std::vector<std::string>{dong + " 1.500.000", dollar + " 0"}));
  EXPECT_TRUE(shown->result_label.lock()->isHidden());
  auto table = shown->table_order.lock();
  ASSERT_EQ(table->visibleCells().size(), 2u);
  EXPECT_EQ(cellText(*table->visibleCells()[0]), "Confirmed one");

  shown->toggleStatusList();
  harness.driver().runUntilIdle();
  ASSERT_TRUE(harness.driver().tapText(localizedText("label.order.status.all")));
  ASSERT_TRUE(waitUntil([&] { return shown->arrayUUID.size() == 5; }));
  EXPECT_EQ(shown->arrayTypeDes,
            (std::vector<std::string>{"Paid one", "Confirmed one", "Expired one", "Lower case", "No certificate"}));
  EXPECT_EQ(shown->arrayUUID[3], lower);
  auto cells = table->visibleCells();
  ASSERT_EQ(cells.size(), 5u);
  auto icon = [&](size_t row) { return std::dynamic_pointer_cast<OrdersCell>(cells[row])->rightImage.lock()->image(); };
  EXPECT_EQ(icon(0), icon(2)) << "paid and expired share the chevron";
  // Row 3 was missing from the Confirmed list above and still has the icon of row 1, so the icon
  // does not follow the filter's exact comparison.
  EXPECT_EQ(icon(3), icon(1)) << "a lower-case status gets the refresh icon";
  EXPECT_NE(icon(0), icon(1));
  EXPECT_TRUE(shown->tableStatusCert.lock()->isHidden());
  EXPECT_EQ(sent("/orders/list"), 1u) << "filtering asks nothing";
}

TEST_F(OrdersTest, NoMatchShowsTheEmptyTextAndNullOrdersListNothing) {
  // The list opens on Confirmed, so a single paid order is enough to leave it empty.
  order({}, "PAID");
  auto shown = list();
  EXPECT_TRUE(shown->arrayUUID.empty());
  auto empty = shown->result_label.lock();
  EXPECT_FALSE(empty->isHidden());
  EXPECT_EQ(UITestDriver::textOf(*empty), localizedText("label.order.empty"));
  // Not being hidden is not enough; this also looks for the text among what is showing.
  EXPECT_TRUE(harness.driver().findShowing(localizedText("label.order.empty")));

  // A null in place of the orders is read as no orders and not as a malformed reply: the spinner
  // still goes away.
  fault("/orders/list", FaultAction::setField("orders", JSON()));
  shown->retryOrdersList();
  ASSERT_TRUE(waitUntil([&] { return sent("/orders/list") == 2 && !spinnerOn(*shown); }));
  EXPECT_TRUE(shown->ordersArray.empty());
}

TEST_F(OrdersTest, ARowTapWithTheDropDownOpenOnlyClosesItAndLayoutBetweenReadsNoRowPastTheLists) {
  order();
  order();
  auto shown = list();
  ASSERT_EQ(shown->arrayUUID.size(), 2u);
  ASSERT_TRUE(harness.driver().tap(shown->btn_show_status.lock()));
  ASSERT_FALSE(shown->view_status.lock()->isHidden());
  auto table = shown->table_order.lock();
  // Called directly and not tapped, so the table's handler runs whatever lies over the row while
  // the drop-down is open.
  shown->didSelectRow(*table, IndexPath::make(0, 0));
  harness.driver().runUntilIdle();
  EXPECT_EQ(top<OrderListViewController>(), shown) << "no order opened";
  EXPECT_TRUE(shown->view_status.lock()->isHidden());

  // A choice empties the lists now and filters a main-queue turn later: a layout pass between
  // them meets the old row count.
  shown->toggleStatusList();
  // Row 2 of the status table is the expired choice, as the button's label confirms at the end.
  shown->didSelectRow(*shown->tableStatusCert.lock(), IndexPath::make(2, 0));
  // Forces the layout before the queue runs. The table still counts two rows while the lists are
  // already empty, so building a cell must check its index against the lists.
  table->setNeedsLayout();
  table->layoutIfNeeded();
  harness.driver().runUntilIdle();
  EXPECT_TRUE(shown->arrayUUID.empty());
  EXPECT_EQ(UITestDriver::textOf(*shown->btn_show_status.lock()->label), localizedText("label.order.status.expired"));
}

// MARK: Paying

TEST_F(OrdersTest, APersonOpensAConfirmedOrderPaysAndSeesItPaid) {
  const std::string uuid = order();
  auto shown = list();
  auto cell = shown->table_order.lock()->visibleCells().at(0);
  ASSERT_TRUE(harness.driver().tap(cell));
  ASSERT_TRUE(waitUntil([&] { return top<OrderInformation>() && !top<OrderInformation>()->dataSource[0].empty(); }));
  auto info = top<OrderInformation>();
  EXPECT_EQ(info->navItem_string, "Personal signing certificate");
  EXPECT_EQ(info->dataSource[0], (std::vector<std::string>{"Order Owner"}));
  EXPECT_EQ(info->dataSource[3].size(), 6u);
  EXPECT_EQ(info->dataTitle[4][0], localizedText("label.rpname.computer"));
  EXPECT_FALSE(info->bottomView.lock()->isHidden());
  EXPECT_FALSE(info->isPaid);
  auto table = info->infoTable.lock();
  // Section 5 holds the payment result. It has no row until the order is paid, and one row
  // afterwards.
  EXPECT_EQ(table->numberOfRows(5), 0);
  for (long section : {1, 2, 3, 4}) EXPECT_EQ(info->heightForHeader(*table, section), 35);
  auto main = info->viewMain.lock();
  // Frames are only current after a layout pass, so one is forced before they are compared.
  main->layoutIfNeeded();
  EXPECT_EQ(table->frame().maxY(), main->bounds().size.height - 100) << "the pay bar under the table";

  pay(info);
  // The identifiers travel along the chain.
  auto infoReply = replyOf(*harness.service().last("/orders/info"));
  auto providers = harness.service().last("/systems/getPaymentProviders");
  auto checkout = harness.service().last("/orders/checkout");
  ASSERT_TRUE(providers && checkout);
  // Each step sends the responseID of the reply before it as its requestID: information to
  // providers, then providers to checkout. An identifier left over from an earlier reply would
  // fail here.
  EXPECT_EQ(providers->parsedBody["requestID"], infoReply["responseID"]);
  EXPECT_EQ(checkout->parsedBody["requestID"], replyOf(*providers)["responseID"]);
  EXPECT_EQ(checkout->parsedBody["paymentProvider"], "DTPAY");
  EXPECT_EQ(checkout->parsedBody["orderUUID"], uuid);
  const std::string url = replyOf(*checkout)["paymentUrl"];
  // The whole sequence is compared, so order counts: host, scheme, sandbox and the back settings
  // come first, and open comes last with the address from the checkout reply.
  EXPECT_EQ(PaymentGateway::shared()->calls(),
            (std::vector<std::string>{"host=OrderInformation", "scheme=DorvTarnwell", "sandbox=on",
                                      "backAlert=", "backAction=on",
                                      "open=" + url + " Dorv Tarnwell Pay back #009ED6 #009ED6 #FFFFFF K7WMZ3RD"}));

  // The service has to know of the payment before the gateway reports it, so that an order read
  // after the report already says it is paid.
  ASSERT_TRUE(standin::markOrderPaid(harness.service(), uuid));
  // This time the result comes from a worker, so the screen must still end up updated properly
  // when the gateway does not report on main.
  PaymentGateway::shared()->finish("SuccessBackAction", /*fromWorker=*/true);
  ASSERT_TRUE(waitUntil([&] { return info->isPaid; }));
  harness.advance(1);
  EXPECT_TRUE(waitUntil([&] { return top<OrderInformation>() == info; })) << "the gateway's screen closed";
  EXPECT_TRUE(info->bottomView.lock()->isHidden());
  main->layoutIfNeeded();
  EXPECT_EQ(table->frame().maxY(), main->bounds().size.height) << "no blank band where the bar was";
  EXPECT_EQ(table->numberOfRows(5), 1);
  EXPECT_EQ(info->result_text, "Paid");
  EXPECT_FALSE(info->timestamp.empty());
  // Scrolls far past the end to bring the last section into view; a table returns no cell for a
  // row that is not visible.
  harness.driver().scroll(table, CGPoint{0, 2000});
  harness.driver().runUntilIdle();
  EXPECT_TRUE(harness.driver().findShowing("Paid"));
  auto closing = std::dynamic_pointer_cast<ResultCell>(table->cellForRow(IndexPath::make(0, 5)));
  ASSERT_TRUE(closing);
  for (const auto& line : {closing->result_label.lock(), closing->time_stamp.lock()}) {
    SCOPED_TRACE(line->text().value_or(""));
    // The label must be at least as tall as its text needs, and the next check keeps its lower
    // edge inside the cell. Together they rule out a line that is cut off.
    EXPECT_GE(line->frame().size.height, line->intrinsicContentSize().height) << "the line shows whole";
    EXPECT_LE(line->frame().maxY(), closing->bounds().size.height);
  }

  // Closing over the list empties its rows and asks once more.
  fault("/orders/list", FaultAction::hold());
  info->back_clicked(*info->navItem.lock()->leftBarButtonItem());
  // The reply is held back to freeze the moment between clearing and refilling. Otherwise the
  // empty lists could not be told from a reply that has already arrived.
  ASSERT_TRUE(waitUntil([&] { return harness.service().heldCount() == 1; }));
  EXPECT_EQ(top<OrderListViewController>(), shown);
  EXPECT_TRUE(shown->arrayUUID.empty() && shown->arrayTypeDes.empty() && shown->ordersArray.empty());
  harness.service().releaseHeld();
  ASSERT_TRUE(waitUntil([&] { return sent("/orders/list") == 2 && !spinnerOn(*shown); }));
  EXPECT_TRUE(shown->arrayUUID.empty()) << "the paid order is no longer confirmed";
}

TEST_F(OrdersTest, AFailedPaymentShowsTheFailureForTwoSecondsAndAForeignNoticePrintsNothing) {
  auto info = information(order());
  pay(info);
  // This spelling is the one the screen reacts to, so keep it as it stands.
  PaymentGateway::shared()->finish("FaildBackAction");
  harness.driver().runUntilIdle();
  ASSERT_TRUE(waitUntil([&] { return !info->lbl_result.lock()->isHidden(); }));
  EXPECT_EQ(UITestDriver::textOf(*info->lbl_result.lock()), localizedText("result.order.payment.failure"));
  EXPECT_TRUE(info->btn_continue.lock()->isHidden());
  // 1.9 and then 0.2 bracket the two seconds: the button is still hidden just before them and back
  // just after, at 2.1.
  harness.advance(1.9);
  EXPECT_TRUE(info->btn_continue.lock()->isHidden());
  harness.advance(0.2);
  EXPECT_FALSE(info->btn_continue.lock()->isHidden());
  EXPECT_TRUE(info->lbl_result.lock()->isHidden());

  testing::internal::CaptureStdout();
  // The result inside says success, but the notice has another name and must be ignored. The
  // direct call below does the same with no notice at all. One information request in total shows
  // that neither made the screen load again.
  NotificationCenter::defaultCenter().post("SDK_OTHER", std::make_shared<PaymentGatewayResult>("SuccessBackAction"));
  info->handleGatewayCompletion(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(sent("/orders/info"), 1u);
}

TEST_F(OrdersTest, AnOrderOpenedOverTheCredentialListIsPaidAndClosingRefreshesTheList) {
  auto credentials = open(UIViewController::make<CertListController>());
  // The list's own first request has to be out of the way, so that the second one can only come
  // from closing the order.
  ASSERT_TRUE(waitUntil([&] { return sent("/credentials/list") == 1; }));
  // As the upgrade answered with an order to pay opens it: only the identifier.
  auto info = information(order(), credentials);
  EXPECT_EQ(info->navItem_string, "");
  pay(info);
  standin::markOrderPaid(harness.service(), *info->orderUUID_string);
  PaymentGateway::shared()->finish("SuccessBackAction");
  ASSERT_TRUE(waitUntil([&] { return info->isPaid; }));
  harness.advance(1);
  ASSERT_TRUE(waitUntil([&] { return top<OrderInformation>() == info; }));
  info->back_clicked(*info->navItem.lock()->leftBarButtonItem());
  // Closing makes the screen underneath load again, here the credential list and not the order
  // list.
  ASSERT_TRUE(waitUntil([&] { return sent("/credentials/list") == 2; }));
  EXPECT_TRUE(waitUntil([&] { return top<CertListController>() == credentials; }));
}

// MARK: Re-authentication

TEST_F(OrdersTest, ARefusedInformationCompletesFirstThenRenewsAndLoadsAgain) {
  UserDefaults::standard().set(std::string("NOLOCK"), "checkLocked");
  const std::string uuid = order();
  fault("/orders/info", FaultAction::reply(3208, "Expired"));
  auto shown = UIViewController::make<OrderInformation>();
  shown->orderUUID_string = uuid;
  open(shown);
  ASSERT_TRUE(waitUntil([&] { return !shown->dataSource[0].empty(); }));
  // One refused request and one repeated after the renewal. The order screen is still on top, so
  // no login came between them.
  EXPECT_EQ(sent("/orders/info"), 2u);
  EXPECT_EQ(top<OrderInformation>(), shown);
}

TEST_F(OrdersTest, RefusedProvidersUnderThePinLockAskAgainAfterUnlocking) {
  UserDefaults::standard().set(std::string("PIN"), "checkLocked");
  auto info = information(order());
  fault("/systems/getPaymentProviders", FaultAction::reply(3208, "Expired"));
  // Tapped directly because tapPay would wait for the first reply to be taken, and here that reply
  // is refused and the PIN screen opens.
  ASSERT_TRUE(harness.driver().tap(info->btn_continue.lock()));
  ASSERT_TRUE(waitUntil([&] { return top<PinSercurity>() != nullptr; }));
  // Records which step was interrupted. Once the PIN is entered, that step's request goes out a
  // second time, hence the count of 2 below.
  EXPECT_EQ(top<PinSercurity>()->typeSercurity, "order_info_payment_provider");
  enterDigits(harness, seed.pin);
  ASSERT_TRUE(providersTaken(info, 2));
  harness.advance(0.3);
  ASSERT_TRUE(waitUntil([] { return PaymentGateway::shared()->presentedScreen() != nullptr; }));
}

TEST_F(OrdersTest, ACheckoutRefusedTwiceRenewsOnceThenOpensTheLogin) {
  UserDefaults::standard().set(std::string("NOLOCK"), "checkLocked");
  auto info = information(order());
  // The refusal has to outlast the renewal: the first checkout is refused, the session is renewed,
  // the second checkout is refused as well, and only then does the login open.
  harness.service().addFault(
      standin::FaultRule{"/orders/checkout", std::nullopt, {}, 2, FaultAction::reply(3000, "Refused"), ""});
  tapPay(info);
  harness.advance(0.3);
  ASSERT_TRUE(waitUntil([&] { return top<userLoginViewController>() != nullptr; }));
  EXPECT_EQ(sent("/orders/checkout"), 2u);
  EXPECT_EQ(top<userLoginViewController>()->loginFrom, "order_info_check_out_payment");
  // Leaves time for a further attempt. The count staying at 2 shows that the renewal does not go
  // round in a loop.
  harness.advance(5);
  EXPECT_EQ(sent("/orders/checkout"), 2u);
  EXPECT_FALSE(PaymentGateway::shared()->presentedScreen());
}

// MARK: The web page

class WebPageTest : public OrdersTest {
 protected:
  // The address is set before the screen opens, since nothing here tells it to load one later.
  std::shared_ptr<WebPaymentController> page(const std::string& address) {
    auto shown = UIViewController::make<WebPaymentController>();
    shown->urlString = address;
    return open(shown);
  }
  // Registers a page under its address, so it must run before that address is opened. The title
  // lets a test see which page has loaded. The text in the body is not what preText returns: that
  // comes from setScriptResult, as the test without one shows.
  static void script(const std::string& address, const std::string& title) {
    WebKitStandIn::shared()->scriptPage(
        address, WebKitStandIn::Page{
                     "<html><head><title>" + title + "</title></head><body><pre>" + title + "</pre></body></html>", 200,
                     0, std::nullopt, false});
  }
};

TEST_F(WebPageTest, AnEmptyAddressStaysBlankAndBackCloses) {
  auto shown = page("");
  // Checked before and after the queue runs, so a load that is merely delayed would be noticed
  // too.
  EXPECT_FALSE(shown->webView.lock()->url());
  harness.driver().runUntilIdle();
  EXPECT_FALSE(shown->webView.lock()->url()) << "nothing loaded";
  shown->goBackOrClose();
  harness.driver().runUntilIdle();
  EXPECT_EQ(harness.driver().topViewController(), screen);
}

TEST_F(WebPageTest, ClosedOverTheConfirmationTheConfirmationEndsNotDone) {
  auto confirmation = open(UIViewController::make<InfoCertAC>());
  auto shown = UIViewController::make<WebPaymentController>();
  open(shown, confirmation);
  // There is no history to step back through, so this closes the page. The confirmation underneath
  // then has to show its result and take its button away, instead of waiting on.
  shown->goBackOrClose();
  ASSERT_TRUE(waitUntil([&] { return !confirmation->lbl_result.lock()->isHidden(); }));
  EXPECT_EQ(top<InfoCertAC>(), confirmation);
  EXPECT_TRUE(confirmation->btn_confirm.lock()->isHidden());
}

TEST_F(WebPageTest, BackStepsThroughTheHistoryThenCloses) {
  for (const char* name : {"one", "two", "three"}) script(std::string("https://pay.example/") + name, name);
  // Results are looked up by the script's text, so this has to match what the screen evaluates
  // character for character.
  WebKitStandIn::shared()->setScriptResult("document.getElementsByTagName('pre')[0].innerHTML", "receipt");
  auto shown = page("https://pay.example/one");
  auto web = shown->webView.lock();
  ASSERT_TRUE(waitUntil([&] { return web->title() == "one"; }));
  EXPECT_EQ(shown->preText(), "receipt");
  // Each step waits for the new title before going on, so the history really holds one, two and
  // three. Two steps back then reach the first page, and the third one finds no history and
  // closes.
  web->followLink("https://pay.example/two");
  ASSERT_TRUE(waitUntil([&] { return web->title() == "two"; }));
  web->followLink("https://pay.example/three");
  ASSERT_TRUE(waitUntil([&] { return web->title() == "three"; }));
  shown->goBackOrClose();
  ASSERT_TRUE(waitUntil([&] { return web->title() == "two"; }));
  shown->goBackOrClose();
  ASSERT_TRUE(waitUntil([&] { return web->title() == "one"; }));
  EXPECT_EQ(top<WebPaymentController>(), shown);
  shown->goBackOrClose();
  harness.driver().runUntilIdle();
  EXPECT_EQ(harness.driver().topViewController(), screen);
}

TEST_F(WebPageTest, WithoutAScriptResultThePageKeepsNothing) {
  script("https://pay.example/one", "one");
  auto shown = page("https://pay.example/one");
  ASSERT_TRUE(waitUntil([&] { return shown->webView.lock()->title() == "one"; }));
  // The page does contain a pre element, so the missing value comes from the script having no
  // result.
  EXPECT_FALSE(shown->preText());
}

TEST_F(WebPageTest, APageOfTheDemoServiceLoadsWithSystemTrust) {
  // Unlike the scripted pages, this one is served by the harness service at its own origin, so the
  // web view loads it over a connection.
  harness.service().addPage("/pay/demo", 200, "text/html", "<html><head><title>Demo pay</title></head></html>");
  auto shown = page(harness.service().origin() + "/pay/demo");
  ASSERT_TRUE(waitUntil([&] { return shown->webView.lock()->title() == "Demo pay"; }));
}

}  // namespace

// MARK: The roads as a script plays them

// A screenshot per step: where the screens are looked at (KP_ORDERS_SHOTS names a folder that
// keeps them).
class OrderRoadTest : public OrdersTest {
 protected:
  ScriptPlayer::Result play(const std::string& name, const std::string& script) {
    // The name goes into the choice of folder for the pictures, so two runs within one test need
    // different names.
    return harness.playRoad(script, harness.roadFolder("KP_ORDERS_SHOTS", name));
  }
};

TEST_F(OrderRoadTest, ThePaymentRoad) {
  order({{"typeDesc", "Renewal of a signing certificate with a long name"}}, "PAID");
  const std::string uuid = order();
  order({{"typeDesc", "Upgrade to a company certificate"}, {"amount", 250}, {"currencyCode", "USD"}});
  open(UIViewController::make<OrderListViewController>());
  // One command per line, with texts taken from the localisation so that the script follows the
  // labels. The waits after a filter choice give the list time to refill before the next tap.
  auto first = play(
      "pay-1", "expect Order Owner\nshot\ntapid btn_show_status\nshot\ntap " + localizedText("label.order.status.all") +
                   "\nwait 1\nshot\ntapid btn_show_status\ntap " + localizedText("label.order.status.confirmed") +
                   "\nwait 1\ntap Personal signing certificate\n"
                   "expect Personal 1Y\nshot\nscroll down\nshot\ntapid btn_continue\nwait 1\n"
                   "expect Dorv Tarnwell Pay\nwait 1\nshot\ntapid gateway_pay\nexpect Portal\nshot\n"
                   "scroll Portal down\nexpect Paid\nshot\n");
  // Comparing with an empty list, and not just its size, prints the failed steps when there are
  // any.
  EXPECT_EQ(first.errors, std::vector<std::string>{});
  // The service's own record is checked as well as the screen. A missing order falls back to an
  // empty object, so it fails the comparison instead of throwing.
  EXPECT_EQ(standin::storedOrder(harness.service(), uuid).value_or(JSON::object())["status"], "PAID");
}

TEST_F(OrderRoadTest, AFailedPaymentAndAnEmptyList) {
  auto info = information(order());
  pay(info);
  PaymentGateway::shared()->finish("FaildBackAction");
  // The first picture falls inside the two seconds for which the failure shows, and the second
  // after them, at about 2.5.
  auto failed =
      play("failed", "wait 0.5\nexpect " + localizedText("result.order.payment.failure") + "\nshot\nwait 2\nshot\n");
  EXPECT_EQ(failed.errors, std::vector<std::string>{});
  // The order screen goes first, so that the list opens over the fixture's screen and not on top
  // of the order.
  info->dismiss(false);
  harness.driver().runUntilIdle();
  open(UIViewController::make<OrderListViewController>());
  // Waits for the confirmed order to appear before filtering. Otherwise the empty text could come
  // from a list that has not loaded yet.
  auto empty = play("empty", "expect Personal signing certificate\ntapid btn_show_status\ntap " +
                                 localizedText("label.order.status.expired") + "\nexpect " +
                                 localizedText("label.order.empty") + "\nshot\n");
  EXPECT_EQ(empty.errors, std::vector<std::string>{});
}
