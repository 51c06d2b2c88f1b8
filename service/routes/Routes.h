#pragma once

namespace standin {

class StandIn;

/// Adds the service's own paths to a stand-in that has just started. Each area of the service
/// keeps its paths, schemas and handlers in routes/<area>.cpp and is called from here.
void addServiceRoutes(StandIn& standIn);

/// "/login", "/preLogin", "/loginSSO", "/revoke" (routes/session.cpp).
void addSessionRoutes(StandIn& standIn);
/// "/activate/login" (routes/activation.cpp).
void addActivationRoutes(StandIn& standIn);
/// "/requests/list" and "/messages/list" (routes/requests.cpp).
void addRequestRoutes(StandIn& standIn);
/// "/reports/sendLogFile" (routes/reports.cpp).
void addReportRoutes(StandIn& standIn);

}  // namespace standin
