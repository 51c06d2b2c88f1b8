#pragma once

class ContinueButton;

// The sign-off buttons of a protected operation. Each style, on the main queue (called from any
// thread), sets the button's left image for the enabled and the disabled state, each only when
// its edition image exists (a missing one keeps the image before), lays the button out again,
// and always sets the title:
//
//   confirm      "confirm-enable"  "confirm-disable"  "prompt.confirm"
//   PIN          "pin-enable"      "pin-disable"      "button.title.confirm.pin"
//   biometrics   "bio-enable"      "bio-disable"      "button.title.confirm.biometrics"
//   identity     "eid-enable"      "eid-disable"      "button.title.confirm.identity"

void setupConfirmStyle(ContinueButton& self);
void setupPinStyle(ContinueButton& self);
void setupBiometricsStyle(ContinueButton& self);
void setupIdentityStyle(ContinueButton& self);

/// Styles the four buttons and then, on the main queue after the styles, shows the ones the owner
/// may use. "requireAuth" is read on the calling thread, before anything is queued. Without it a
/// single tap confirms: only the confirm button. With it: biometrics when the device can evaluate
/// them, the face check when the owner's document supports it, and, when neither is there, the
/// PIN, so that an authenticated sign-off is always offered (every activated device has a PIN).
/// Any thread; a button released by then is left out.
void setupSignOffButtons(ContinueButton& confirm, ContinueButton& biometrics, ContinueButton& identity,
                         ContinueButton& pin);
