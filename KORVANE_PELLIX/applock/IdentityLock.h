#pragma once

#include <string>

class UIViewController;

/// Queued on the main queue, also when called there: an `IdentityToken` (`withToken`, the face
/// lock that renews the session) or an `IdentityNonToken` (the face sign-off) with `typeSercurity`,
/// presented from `self` over full screen with cross-dissolve, unanimated, after the window push
/// from the top. Nothing when `self` is gone by then. Any thread.
void presentIdentityLock(UIViewController& self, std::string typeSercurity, bool withToken);

/// Starts a face check of the owner from `self`, all on the main queue (called from any thread):
/// without network the no-internet toast and nothing else; otherwise the framework is set to
/// version 2 (a failure is logged at ERROR only), a fresh verification subject is made (a
/// failure toasts the text looked up by the error's name), and the face screen is presented from
/// `self` with the subject, the method VERIFY and `isGenerateToken`, which it hands back with its
/// result. Nothing when `self` is gone by the time a step would touch it.
void authenticateByIdentity(UIViewController& self, bool isGenerateToken);
