/*
 * Ties the class, outlet and action names used by the orders and payment interface files to C++
 * types and members. The single function fills the shared class registry, so it has to run before
 * one of these screens or cells is loaded from its file. The strings are the contract with those
 * files: renaming a C++ member is harmless as long as its string stays the same.
 */
#include "KORVANE_PELLIX/core/ApplicationClasses.h"
#include "KORVANE_PELLIX/orders/OrderInformation.h"
#include "KORVANE_PELLIX/orders/OrderListViewController.h"
#include "KORVANE_PELLIX/orders/OrdersCell.h"
#include "KORVANE_PELLIX/orders/PaymentController.h"
#include "KORVANE_PELLIX/orders/ResultCell.h"
#include "KORVANE_PELLIX/orders/WebPaymentController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/styled/AnimatedLabels.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "KORVANE_PELLIX/ui/styled/StatusButtons.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/webkit/WKWebView.h"

void registerOrdersClasses() {
  // The payment page is the application's first interface file with a web view.
  registerWebKitClasses();
  // Held by reference, so the registrations below go into the shared registry and not into a copy.
  auto& r = UIClassRegistry::shared();
  // navItem and nav_item are separate outlets, and viewDidLoad sets the title through navItem
  // only. The action "show_tableWithSender:" differs from its method's name, show_table, so a
  // search for one will not find the other.
  r.registerClass<OrderListViewController, UIViewController>()
      .outlet("safeView", &OrderListViewController::safeView)
      .outlet("mainView", &OrderListViewController::mainView)
      .outlet("navBar", &OrderListViewController::navBar)
      .outlet("navItem", &OrderListViewController::navItem)
      .outlet("table_order", &OrderListViewController::table_order)
      .outlet("nav_item", &OrderListViewController::nav_item)
      .outlet("tableStatusCert", &OrderListViewController::tableStatusCert)
      .outlet("view_status", &OrderListViewController::view_status)
      .outlet("btn_show_status", &OrderListViewController::btn_show_status)
      .outlet("result_label", &OrderListViewController::result_label)
      .outlet("back_click", &OrderListViewController::back_click)
      .action("back_clicked:", &OrderListViewController::back_clicked)
      .action("show_tableWithSender:", &OrderListViewController::show_table)
      .action("tapCloseStatus:", &OrderListViewController::tapCloseStatus);
  // The outlets are weak pointers, so the cell's view tree has to keep these subviews alive; code
  // that fills a row locks each one and skips those that are gone.
  r.registerClass<OrdersCell, UITableViewCell>()
      .outlet("leftImage", &OrdersCell::leftImage)
      .outlet("label_subject", &OrdersCell::label_subject)
      .outlet("rightImage", &OrdersCell::rightImage)
      .outlet("lbl_subdn", &OrdersCell::lbl_subdn)
      .outlet("lbl_amount", &OrdersCell::lbl_amount);
  // "back_clicked" has no trailing colon here, unlike the same action of the other two screens,
  // although its method takes a sender too. The string has to match the interface file exactly.
  r.registerClass<OrderInformation, UIViewController>()
      .outlet("bottomView", &OrderInformation::bottomView)
      .outlet("btn_continue", &OrderInformation::btn_continue)
      .outlet("viewMain", &OrderInformation::viewMain)
      .outlet("infoTable", &OrderInformation::infoTable)
      .outlet("navBar", &OrderInformation::navBar)
      .outlet("navItem", &OrderInformation::navItem)
      .outlet("img_result", &OrderInformation::img_result)
      .outlet("lbl_result", &OrderInformation::lbl_result)
      .action("confirm_click:", &OrderInformation::confirm_click)
      .action("back_clicked", &OrderInformation::back_clicked);
  r.registerClass<ResultCell, UITableViewCell>()
      .outlet("result_label", &ResultCell::result_label)
      .outlet("time_stamp", &ResultCell::time_stamp);
  r.registerClass<WebPaymentController, UIViewController>()
      .outlet("safeView", &WebPaymentController::safeView)
      .outlet("mainView", &WebPaymentController::mainView)
      .outlet("webView", &WebPaymentController::webView)
      .action("back_clicked:", &WebPaymentController::back_clicked);
  // Registered by name and base class alone: with no outlets or actions, an interface file cannot
  // connect anything to it through this entry.
  r.registerClass<PaymentController, UIViewController>();
}
