#pragma once

// The stand-in's own state, shared by StandInServer.cpp (the servers) and Exchange.cpp (one
// request through its stages); nothing else includes it.

#include "service/CodeLedger.h"
#include "service/Config.h"
#include "service/Database.h"
#include "service/DeviceLedger.h"
#include "service/FaultRules.h"
#include "service/Journal.h"
#include "service/OwnerLedger.h"
#include "service/RequestLedger.h"
#include "service/Route.h"
#include "service/ServedChains.h"
#include "service/StandInServer.h"
#include "service/TokenLedger.h"

#include <httplib.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace standin {

struct StandIn::Impl {
  /// Makes the ledgers' tables in `db`.
  Impl(Config configuration, std::unique_ptr<Database> database);

  Config config;
  std::unique_ptr<Database> db;
  TokenLedger tokens;
  OwnerLedger owners;
  DeviceLedger devices;
  CodeLedger codes;
  RequestLedger requests;
  Journal journal;
  FaultRules faults;
  std::unique_ptr<ServedChains> chains;

  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  int port = 0;
  // The same pages over plain HTTP, so a client that would follow an http: address can be caught.
  std::unique_ptr<httplib::Server> plainServer;
  std::thread plainThread;
  int plainPort = 0;

  std::mutex routesMutex;  // guards routes and pages
  std::map<std::string, Route> routes;
  struct Page {
    int status;
    std::string contentType, body;
    std::function<void()> served;  // runs each time the page is served
  };
  std::map<std::string, Page> pages;

  double now() const { return config.now ? config.now() : systemNow(); }
  Clock clock() const {
    return [this] { return now(); };
  }

  /// 3213 for an owner deleted or blocked, 3211 for a device deactivated, 3212 for one
  /// replaced; nothing while both stand (or are unknown: the handler answers those).
  std::optional<Reply> standing(const std::string& owner, const std::string& device);

  /// One request through the stages, in order: `journalIn` records it and picks its fault,
  /// `authenticate` checks who signed it, `authorise` what the path lets the caller do, `dispatch`
  /// runs the path's handler, `applyFault` shapes the answer and `answer` journals and sends it.
  /// A stage that refuses leaves the reply for the later ones; faults apply whatever it said.
  struct Exchange;
  Exchange journalIn(const httplib::Request& request);
  bool authenticate(Exchange& exchange);
  bool authorise(Exchange& exchange);
  void dispatch(Exchange& exchange, StandIn& self);
  void applyFault(Exchange& exchange);
  void answer(Exchange& exchange, httplib::Response& response);
  void handle(const httplib::Request& request, httplib::Response& response, StandIn& self);
};

}  // namespace standin
