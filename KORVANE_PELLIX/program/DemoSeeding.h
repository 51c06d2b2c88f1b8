#pragma once

#include "KORVANE_PELLIX/activation/ActivatedDeviceSeed.h"

#include <optional>
#include <string>

/// The device of this data folder activated for the demo owner, through the demo service's
/// control port at `controlURL` ("http://127.0.0.1:PORT"): the application's first-run
/// configuration (so that the next start deletes no key), its push registration, the owner
/// and the device at the service, and what an activation stores (`seedActivatedDevice`, the app
/// PIN included). Main thread of a live Environment. False with the reason printed; then no
/// activation is left behind and the application starts unactivated.
bool seedDemoDevice(const std::string& controlURL, const ActivatedDeviceSeed& seed, const std::string& password);

/// Sends `method` to `url`, with `body` as JSON when there is one, and gives the JSON of a 200
/// answer, waiting on the main run loop for at most `seconds` of real time; nothing otherwise,
/// `why` saying so.
std::optional<JSON> askControl(const std::string& method, const std::string& url, const std::optional<JSON>& body,
                               std::string* why, double seconds = 20);

/// POSTs `body` as JSON to `url` and gives the JSON object of a 200 answer, waiting on the main
/// run loop for at most `seconds` of real time; nothing otherwise, `why` saying so.
std::optional<JSON> postControl(const std::string& url, const JSON& body, std::string* why, double seconds = 20);
