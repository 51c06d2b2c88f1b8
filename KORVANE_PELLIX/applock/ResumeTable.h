#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class UIViewController;

/// How an operation parked under a key runs again once the owner has unlocked and the session
/// is renewed: on the screen the lock screen was presented over, when that screen is of the class
/// the operation expects.
struct ResumeRow {
  std::string key;
  /// Whether the presenting screen is one the operation runs on (subclasses count); empty: the
  /// row needs no screen.
  std::function<bool(const UIViewController&)> expects;
  /// Whether the window plays the push from the left (the look of going back) before the close.
  bool back = true;
  /// Runs once the lock screen has gone, with the presenting screen when the row expects one
  /// and it is of that class, else nothing.
  std::function<void(const std::shared_ptr<UIViewController>& screen)> resume;
};

/// A row for an operation that runs on a `Screen`; `action` runs only when there is one.
template <class Screen>
ResumeRow resumeOn(std::string key, bool back, std::function<void(Screen&)> action) {
  return ResumeRow{std::move(key), [](const UIViewController& screen) { return dynamic_cast<const Screen*>(&screen); },
                   back,
                   [action = std::move(action)](const std::shared_ptr<UIViewController>& screen) {
                     if (auto* shown = dynamic_cast<Screen*>(screen.get())) action(*shown);
                   }};
}

/// The rows of every operation that parks under a key, in their order of comparison. A key that
/// is not here lands the owner on a new home screen, and the operation is not repeated.
const std::vector<ResumeRow>& resumeTable();
/// `table` with each row of `replacing` in the place of the row of its key, and the rows of
/// `dropping` left out: the lock screens that resume by the table with their own differences.
std::vector<ResumeRow> adaptedResumeTable(std::vector<ResumeRow> replacing, const std::vector<std::string>& dropping,
                                          const std::vector<ResumeRow>& table = resumeTable());
/// The row of "check_access_token" that fetches the bearer check's pending list again, rather
/// than starting the whole check: the login and biometric lock screens' row.
ResumeRow checkPendingRequestsRow();

/// The first row of `key` in `table` (exact, case-sensitive); nothing for a key not there.
const ResumeRow* findResumeRow(std::string_view key, const std::vector<ResumeRow>& table = resumeTable());

/// Closes `lockScreen` without animation (after the back push where the row says) and, once it
/// has gone, runs `key`'s row with the screen it was presented over, read and held before the
/// close. A key not in `table` leaves the lock screen and presents a new home screen from it
/// after the push from the right. Main thread.
void resumeParkedOperation(UIViewController& lockScreen, const std::string& key,
                           const std::vector<ResumeRow>& table = resumeTable());

/// A new `HomeController` presented from `from` over full screen with cross-dissolve, unanimated;
/// after the push from the right when `pushFromRight`. Main thread.
void presentNewHome(UIViewController& from, bool pushFromRight);
/// The screen on top of the key window: a `HomeController` refreshes its data, a bearer check
/// starts again (true). Main thread.
bool refreshHomeOnTop();
