#include "KORVANE_PELLIX/pkisim/SimCertList.h"

#include "KORVANE_PELLIX/core/Log.h"

void SimCertList::cert_in_sim() { log("KORVANE_PELLIX/SimCertList-cert_in_sim Did begin", LogLevel::info); }
