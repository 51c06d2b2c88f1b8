#pragma once

#include "KORVANE_PELLIX/activation/ActivatedDeviceSeed.h"

#include <optional>
#include <string>

/// The device of this data folder activated for the demo owner, through the demo service's
/// control port at `controlURL` ("http://127.0.0.1:PORT"): the application's first-run
/// configuration (so that the next start deletes no key), its push registration, the owner
/// and the device at the service, what an activation stores (`seedActivatedDevice`, the app
/// PIN included), what the owner holds (two credentials, one of them waiting for its
/// activation on this phone, a SIM bound to them and an inbox message) and `language` ("en" or "vi") as the phone's
/// language, as the start screen's list would have stored it. Main thread of a live Environment. False with the reason
/// printed; then no activation is left behind and the application starts unactivated.
bool seedDemoDevice(const std::string& controlURL, const ActivatedDeviceSeed& seed, const std::string& password,
                    const std::string& language = "en");

/// Sends `method` to `url`, with `body` as JSON when there is one, and gives the JSON of a 200
/// answer, waiting on the main run loop for at most `seconds` of real time; nothing otherwise,
/// `why` saying so.
std::optional<JSON> askControl(const std::string& method, const std::string& url, const std::optional<JSON>& body,
                               std::string* why, double seconds = 20);

/// POSTs `body` as JSON to `url` and gives the JSON object of a 200 answer, waiting on the main
/// run loop for at most `seconds` of real time; nothing otherwise, `why` saying so.
std::optional<JSON> postControl(const std::string& url, const JSON& body, std::string* why, double seconds = 20);

/// The demo's identity service is the eKYC stand-in of this process, which starts empty: it
/// learns again the owner this phone was activated for, by the number the activation kept
/// ("owner_cccd"), so the owner's face checks match; and the face-support flag is looked up as an
/// activation looks it up. Nothing on a phone without that number. Main thread.
void introduceDemoOwnerToIdentityService();
