#pragma once

#include <functional>
#include <string>

class UIAlertAction;
class UIViewController;

// The application's dialogs: platform alerts with a "Roboto-Medium" 16 title and a
// "Roboto-Regular" 14 message in the enabled-text colour, always in the light style. Each is
// queued on the main queue (also when called there) and presented from `self`, animated; nothing
// when the screen is gone by then. Any thread.

/// OK and Cancel; the tapped one's handler is queued on the main queue once the dialog closes.
void showConfirmAlert(UIViewController& self, std::string title, std::string message, std::function<void()> okHandler,
                      std::function<void()> cancelHandler);
/// One OK, whose handler gets the tapped action directly.
void showMessageAlert(UIViewController& self, std::string title, std::string message,
                      std::function<void(UIAlertAction&)> handler);
