#pragma once

#include "service/Values.h"

#include <optional>
#include <string>

namespace standin {

class StandIn;

// The owner's certificate orders and their payment, as "/orders/*" and
// "/systems/getPaymentProviders" show them, and the test API that seeds them.

/// The stand-in's own codes for an order call it cannot answer as sent.
namespace orderCode {
inline constexpr int notFound = 3931;      // unknown, or another owner's order
inline constexpr int staleRequest = 3932;  // "requestID" is not the latest reply of the chain
inline constexpr int notPayable = 3933;    // the order is not "CONFIRMED", or another provider
}  // namespace orderCode

/// An order as "/orders/info" gives it (the list gives the same object): a certificate subject
/// and issuer, profiles, price, status and where it was placed from. `orderUUID` fresh.
JSON defaultOrder(const std::string& status = "CONFIRMED");
/// Keeps `order` for `owner`, after the owner's earlier ones; its "orderUUID" (a fresh one
/// added when it has no text one) is returned.
std::string seedOrder(StandIn& standIn, const std::string& owner, JSON order);
/// The order as stored; nothing for an unknown one.
std::optional<JSON> storedOrder(StandIn& standIn, const std::string& orderUUID);
/// What the gateway's notice to the service does: the order "PAID", paid now.
bool markOrderPaid(StandIn& standIn, const std::string& orderUUID);
/// The providers "/systems/getPaymentProviders" answers (an array of objects, or anything a
/// test sends); two named ones until set.
void setPaymentProviders(StandIn& standIn, JSON providers);

}  // namespace standin
