#pragma once

#include "platform/render/ScriptPlayer.h"

#include <map>
#include <optional>
#include <string>

/// The titles of the biometric prompt's three answers.
inline constexpr const char* kBiometricMatch = "Match";
inline constexpr const char* kBiometricNoMatch = "No match";
inline constexpr const char* kBiometricCancel = "Cancel";

/// Biometric prompts that no outcome was queued for ask the person: an alert over the screen on
/// top with "Match", "No match" and "Cancel", the first a successful match, the second a
/// failed one, the third the person's cancel.
void installBiometricPrompt();

/// The program's own script steps:
///   push <transactionID> [<cluster>] [tap]   a push of that request, as the device meets it
///                                            (tapped: from the background the tap brings the
///                                            application back first)
///   biometrics match|fail|cancel             answers the prompt showing, else the next one
///   camera <PNG file>                        what the camera sees from now on (`CameraPicture`)
///   document card|passport [known]           the demo document held to the camera (its zone) and to
///                                            the reader (its chip); known: the identity service
///                                            knows its holder
///   code <owner>                             types the digits of the code the service last sent
///                                            the owner, as they read it off their messages (the
///                                            outbox at `control`, the demo service's control port)
///   password <address or phone number>       types, as it is, the initial password the service
///                                            last mailed there at a registration (the outbox as
///                                            above), for the new owner's activation
///   message <phone number or address>       types the code the identity service last sent there, as
///                                            the person reads it off the message banner
///   unhide <text>|<identifier>               shows what a screen hides that shows <text> (exactly), else
///                                            has that accessibility identifier, and the hidden views
///                                            around it, so a row the screen keeps hidden can be tapped
///                                            (the SIM list's, the password change's, forgot-password)
/// The demo document `kind` ("card" or "passport") shown to the camera and its chip placed on the
/// reader, its holder known to the identity service when `known`; the reason when it cannot.
std::optional<std::string> showDemoDocument(const std::string& kind, bool known);

std::map<std::string, ScriptPlayer::Step> programSteps(std::optional<std::string> control = std::nullopt);
