// The order paths: the owner's certificate orders ("/orders/list", "/orders/info") and their
// checkout ("/orders/checkout"), with the payment providers of "/systems/getPaymentProviders".
// One chain ties a payment together: the information's "responseID" is the providers'
// "requestID", and the providers' "responseID" the checkout's.

#include "service/routes/Orders.h"

#include "service/Database.h"
#include "service/DeviceCrypto.h"
#include "service/StandInServer.h"
#include "service/routes/Approvals.h"
#include "service/routes/Owners.h"
#include "service/routes/Routes.h"

#include <mutex>

namespace standin {
namespace {

// Creates the three tables the order handlers share. "orders" keeps each order as JSON text in
// "body", with "uuid" and "owner" beside it for the lookups and "seq" giving the list its order.
// "order_chain" holds the issued "responseID" values, and "order_settings" the provider list once
// one is set. Tables that already exist keep their rows.
void prepareOrderTables(StandIn& standIn) {
  Database& db = standIn.database();
  db.execute(
      "CREATE TABLE IF NOT EXISTS orders (seq INTEGER PRIMARY KEY AUTOINCREMENT, uuid TEXT UNIQUE, owner TEXT,"
      " body TEXT)");
  db.execute(
      "CREATE TABLE IF NOT EXISTS order_chain (responseID TEXT PRIMARY KEY, uuid TEXT, stage TEXT, provider TEXT)");
  db.execute("CREATE TABLE IF NOT EXISTS order_settings (name TEXT PRIMARY KEY, value TEXT)");
}

// The list served until setPaymentProviders stores another. Order matters: providers() records the
// name of the first entry, here "DTPAY", as the one checkout accepts.
JSON defaultProviders() {
  return JSON::array({{{"code", "DTPAY"},
                       {"name", "DTPAY"},
                       {"image", "dtpay.png"},
                       {"imageUrl", ""},
                       {"returnUrl", "DorvTarnwell://payment"},
                       {"ipnUrl", ""}},
                      {{"code", "BANK"}, {"name", "Bank transfer"}}});
}

/// 9400 unless every member of the body is a text.
std::optional<Reply> nonTextRefusal(const Call& call) {
  // Runs first in each handler here, because the JSON library throws when a number or null is
  // converted to std::string, as the handlers do with "orderUUID" and "requestID". A body with
  // "lang": 5 is answered "lang must be a string"; a body without members passes.
  for (const auto& [name, value] : call.body.items())
    if (!value.is_string()) return failure(9400, name + " must be a string", {}, 400);
  return std::nullopt;
}

// Gives the order only when both uuid and owner match, so another owner's order looks the same to
// the caller as a missing one. A stored body that does not parse also counts as missing.
std::optional<JSON> ownersOrder(StandIn& standIn, const std::string& owner, const std::string& uuid) {
  auto rows = standIn.database().query("SELECT body FROM orders WHERE uuid = ? AND owner = ?", {uuid, owner});
  if (rows.empty()) return std::nullopt;
  JSON order = JSON::parse(textOf(rows[0][0]).value_or("{}"), nullptr, /*allow_exceptions=*/false);
  return order.is_discarded() ? std::nullopt : std::optional<JSON>(order);
}

/// A fresh "responseID" for `stage` of the order's chain, in place of the earlier one of it.
std::string chainStep(StandIn& standIn, const std::string& uuid, const std::string& stage,
                      const std::string& provider = "") {
  Database& db = standIn.database();
  // Holds the delete and the insert together against others that take this mutex, so that an order
  // keeps one row per stage.
  std::lock_guard lock(db.mutex());
  // Only the same stage is cleared. Asking for the information twice makes the first "info"
  // identifier useless, but a "providers" identifier issued earlier stays valid.
  db.execute("DELETE FROM order_chain WHERE uuid = ? AND stage = ?", {uuid, stage});
  const std::string id = newUUID();
  db.execute("INSERT INTO order_chain (responseID, uuid, stage, provider) VALUES (?, ?, ?, ?)",
             {id, uuid, stage, provider});
  return id;
}

// What an identifier of the chain stands for: the order, and the provider name recorded with it,
// which is empty for the "info" stage.
struct ChainStep {
  std::string uuid;
  std::string provider;
};
// The stage is part of the lookup, so an identifier from "/orders/info" is not found at checkout.
// The owner is not checked here; callers must pass the uuid to ownersOrder.
std::optional<ChainStep> findChainStep(StandIn& standIn, const std::string& responseID, const std::string& stage) {
  auto rows = standIn.database().query("SELECT uuid, provider FROM order_chain WHERE responseID = ? AND stage = ?",
                                       {responseID, stage});
  if (rows.empty()) return std::nullopt;
  return ChainStep{textOf(rows[0][0]).value_or(""), textOf(rows[0][1]).value_or("")};
}

// Without a stored row the defaults apply. A stored text that does not parse gives JSON null, not
// the defaults, so callers must not assume an array.
JSON paymentProviders(StandIn& standIn) {
  auto rows = standIn.database().query("SELECT value FROM order_settings WHERE name = 'providers'");
  if (rows.empty()) return defaultProviders();
  JSON providers = JSON::parse(textOf(rows[0][0]).value_or("null"), nullptr, /*allow_exceptions=*/false);
  return providers.is_discarded() ? JSON() : providers;
}

Reply listOrders(Call& call, StandIn& standIn) {
  if (auto refused = nonTextRefusal(call)) return *refused;
  if (auto refused = requestIDRefusal(call, RequestIDShape::plain)) return *refused;
  JSON orders = JSON::array();
  // Sorted by "seq", so orders come in the order they were last seeded. A row whose body does not
  // parse is skipped and the rest are still listed.
  for (auto& row :
       standIn.database().query("SELECT body FROM orders WHERE owner = ? ORDER BY seq", {call.token->owner})) {
    JSON order = JSON::parse(textOf(row[0]).value_or("{}"), nullptr, /*allow_exceptions=*/false);
    if (!order.is_discarded()) orders.push_back(std::move(order));
  }
  return success(JSON{{"orders", std::move(orders)}});
}

Reply orderInfo(Call& call, StandIn& standIn) {
  if (auto refused = nonTextRefusal(call)) return *refused;
  if (auto refused = requestIDRefusal(call, RequestIDShape::plain)) return *refused;
  const std::string uuid = call.body["orderUUID"];
  // The order is looked up before chainStep runs, so a refused request issues no identifier and
  // leaves the earlier one in force.
  auto order = ownersOrder(standIn, call.token->owner, uuid);
  if (!order) return failure(orderCode::notFound, "no such order");
  return success(JSON{{"responseID", chainStep(standIn, uuid, "info")}, {"order", *order}});
}

Reply providers(Call& call, StandIn& standIn) {
  if (auto refused = nonTextRefusal(call)) return *refused;
  auto step = findChainStep(standIn, call.body["requestID"], "info");
  // The chain row carries no owner, so the order behind it is checked against the token. An
  // identifier issued to another owner is refused just like an unknown one.
  if (!step || !ownersOrder(standIn, call.token->owner, step->uuid))
    return failure(orderCode::staleRequest, "requestID is no order information of the caller's");
  JSON list = paymentProviders(standIn);
  // The whole list goes to the caller, but only the first entry's name is recorded with the step.
  // It stays empty when the list is null, empty or does not start with an object.
  std::string first;
  if (list.is_array() && !list.empty() && list[0].is_object()) first = stringOr(list[0], "name");
  return success(JSON{{"responseID", chainStep(standIn, step->uuid, "providers", first)}, {"paymentProviders", list}});
}

Reply checkout(Call& call, StandIn& standIn) {
  if (auto refused = nonTextRefusal(call)) return *refused;
  const std::string uuid = call.body["orderUUID"];
  auto step = findChainStep(standIn, call.body["requestID"], "providers");
  // Ties the identifier to the order named in the body: a provider list fetched for one order
  // cannot open the checkout of another.
  if (!step || step->uuid != uuid)
    return failure(orderCode::staleRequest, "requestID is no provider list of this order");
  auto order = ownersOrder(standIn, call.token->owner, uuid);
  if (!order) return failure(orderCode::notFound, "no such order");
  // Only a "CONFIRMED" order can be paid, and only with the recorded provider name. With the
  // default list "DTPAY" passes and "Bank transfer" is refused; once markOrderPaid has set "PAID",
  // a further checkout is refused too.
  if (stringOr(*order, "status") != "CONFIRMED" || call.body["paymentProvider"] != step->provider)
    return failure(orderCode::notPayable, "the order cannot be paid so");
  // The gateway's page, and the page its pay link leads to, which tells the service the order
  // is paid as the gateway's notice would.
  const std::string page = "/pay/" + uuid;
  // The order's texts go through markupText because they are placed inside HTML. For an order "ab"
  // this page is "/pay/ab" and its link leads to "/pay/ab/paid".
  standIn.addPage(page, 200, "text/html",
                  "<html><head><title>Payment</title></head><body><p>Amount due for the order \"" +
                      markupText(stringOr(*order, "typeDesc")) +
                      "\": " + std::to_string(integerOr(*order, "amount", 0)) + " " +
                      markupText(stringOr(*order, "currencyCode")) + ".</p><p>Tap <a href=\"" + page +
                      "/paid\">Pay</a> to pay it.</p></body></html>");
  // The callback outlives this call, so it holds its own copy of uuid. It holds standIn by
  // reference, which must therefore live as long as the page.
  standIn.addPage(page + "/paid", 200, "text/html",
                  "<html><head><title>Paid</title></head><body><p>The order is paid.</p></body></html>",
                  [&standIn, uuid] { markOrderPaid(standIn, uuid); });
  // This "responseID" is not written to "order_chain", so no later step can refer to it.
  return success(JSON{{"responseID", newUUID()}, {"paymentUrl", standIn.origin() + page}});
}

Route orderRoute(std::vector<Field> schema, Handler handler) {
  return Route{TokenForm::bearer, "session", Presence::optional, std::move(schema), std::move(handler)};
}

}  // namespace

// Builds a sample order without storing it; seedOrder does that. The status decides "statusDesc",
// "paidAt" and "expiredAt": "PAID" fills "paidAt", "EXPIRED" fills "expiredAt", and any other
// value leaves both empty and reads "Waiting for payment". Pass "CONFIRMED" for an order that
// checkout accepts.
JSON defaultOrder(const std::string& status) {
  return JSON{{"orderUUID", newUUID()},
              {"type", "NEW"},
              {"typeDesc", "Personal signing certificate"},
              {"status", status},
              {"statusDesc", status == "PAID"      ? "Paid"
                             : status == "EXPIRED" ? "Expired"
                                                   : "Waiting for payment"},
              {"amount", 1500000},
              {"currencyCode", "VND"},
              {"credentialID", 7},
              {"certificate",
               {{"subjectDN", "CN=Order Owner,O=KORVANE_PELLIX stand-in,C=VN"},
                {"issuerDN", "CN=Stand-in Signing CA,O=KORVANE_PELLIX service stand-in,C=VN"}}},
              {"certificateProfile", {{"name", "Personal 1Y"}, {"description", "One year of signing"}}},
              {"signingProfile", {{"counter", 100}, {"description", "100 signatures"}}},
              {"createdAt",
               {{"COMPUTER NAME", "DESKTOP-1"},
                {"OS", "Windows 11"},
                {"IP ADDRESS", "192.0.2.9"},
                {"APPLICATION", "Signer"},
                {"RP NAME", "Portal"}}},
              {"paidAt", status == "PAID" ? "20261201100000" : ""},
              {"expiredAt", status == "EXPIRED" ? "20261101100000" : ""}};
}

// Stores an order for `owner` and returns the uuid it is filed under. A value that is not an
// object becomes an empty one.
std::string seedOrder(StandIn& standIn, const std::string& owner, JSON order) {
  if (!order.is_object()) order = JSON::object();
  auto uuid = order.find("orderUUID");
  const std::string id = uuid != order.end() && uuid->is_string() ? uuid->get<std::string>() : newUUID();
  // Keeps the body's "orderUUID" equal to the uuid column, since clients send back the value they
  // read in the body. A missing one, or one that is not a string such as 5, is replaced by the new
  // identifier.
  if (uuid == order.end() || !uuid->is_string()) order["orderUUID"] = id;
  // A uuid already present has its row replaced, which gives it a new "seq" and the owner passed
  // here, so the order moves to the end of the list.
  standIn.database().execute("INSERT OR REPLACE INTO orders (uuid, owner, body) VALUES (?, ?, ?)",
                             {id, owner, order.dump()});
  return id;
}

// Finds an order by uuid alone, whoever owns it. Handlers answering a caller use ownersOrder
// instead.
std::optional<JSON> storedOrder(StandIn& standIn, const std::string& orderUUID) {
  auto rows = standIn.database().query("SELECT body FROM orders WHERE uuid = ?", {orderUUID});
  if (rows.empty()) return std::nullopt;
  JSON order = JSON::parse(textOf(rows[0][0]).value_or("{}"), nullptr, /*allow_exceptions=*/false);
  return order.is_discarded() ? std::nullopt : std::optional<JSON>(order);
}

// Rewrites the stored body as paid and returns false when the order is missing, unreadable or not
// an object. The earlier status is not looked at, and a second call sets "paidAt" anew.
bool markOrderPaid(StandIn& standIn, const std::string& orderUUID) {
  auto order = storedOrder(standIn, orderUUID);
  if (!order || !order->is_object()) return false;
  (*order)["status"] = "PAID";
  (*order)["statusDesc"] = "Paid";
  (*order)["paidAt"] = serviceTimestamp(standIn.now());
  standIn.database().execute("UPDATE orders SET body = ? WHERE uuid = ?", {order->dump(), orderUUID});
  return true;
}

// Replaces the single "providers" row, its name being the primary key. From then on the defaults
// are no longer used, even when an empty array or null is stored.
void setPaymentProviders(StandIn& standIn, JSON providers) {
  standIn.database().execute("INSERT OR REPLACE INTO order_settings (name, value) VALUES ('providers', ?)",
                             {providers.dump()});
}

// Creates the tables before adding the routes, as the handlers query them without checking that
// they exist.
void addOrderRoutes(StandIn& standIn) {
  prepareApprovalTables(standIn);
  prepareOrderTables(standIn);
  const Field requestID{"requestID", JSONType::string};
  const Field lang{"lang", JSONType::string};
  standIn.addRoute("/orders/list", orderRoute({requestID, lang}, listOrders));
  standIn.addRoute("/orders/info", orderRoute({requestID, lang, {"orderUUID", JSONType::string}}, orderInfo));
  standIn.addRoute(
      "/orders/checkout",
      orderRoute({requestID, lang, {"orderUUID", JSONType::string}, {"paymentProvider", JSONType::string}}, checkout));
  standIn.addRoute("/systems/getPaymentProviders", orderRoute({requestID, lang}, providers));
}

}  // namespace standin
