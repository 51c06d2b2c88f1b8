#pragma once

// The whole stand-in as a test or the demo meets it, in one include: the server (StandInServer.h)
// with its configuration, routes, journal, fault rules, TLS profiles and ledgers. Code under
// service/ includes only the pieces it uses.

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
#include "service/TokenInfo.h"
#include "service/TokenLedger.h"
#include "service/Values.h"
