#include "KORVANE_PELLIX/applock/ResumeTable.h"

#include "KORVANE_PELLIX/applock/OperationKeys.h"
#include "KORVANE_PELLIX/core/HomeController.h"
#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/uikit/UIViewController.h"

namespace {

/// A row that needs no screen of its own.
ResumeRow resumeAnywhere(std::string key, bool back, std::function<void()> action) {
  return ResumeRow{
      std::move(key), {}, back, [action = std::move(action)](const std::shared_ptr<UIViewController>&) { action(); }};
}

}  // namespace

const std::vector<ResumeRow>& resumeTable() {
  // FIXME: the rows of the operations whose screens have not landed yet (credentials, orders,
  // SIM, approval, settings); until then their keys land on a new home screen.
  static const std::vector<ResumeRow> table = {
      resumeAnywhere(OperationKey::go_home, /*back=*/true, refreshHomeOnTop),
      resumeAnywhere(OperationKey::GenerateAcccessToken, /*back=*/true, refreshHomeOnTop),
  };
  return table;
}

const ResumeRow* findResumeRow(std::string_view key, const std::vector<ResumeRow>& table) {
  for (const auto& row : table)
    if (row.key == key) return &row;
  return nullptr;
}

void resumeParkedOperation(UIViewController& lockScreen, const std::string& key, const std::vector<ResumeRow>& table) {
  const ResumeRow* row = findResumeRow(key, table);
  if (!row) return presentNewHome(lockScreen, /*pushFromRight=*/true);
  std::shared_ptr<UIViewController> screen;
  if (row->expects) {
    screen = lockScreen.presentingViewController();
    if (screen && !row->expects(*screen)) screen.reset();
  }
  if (row->back) animateTransitionFromLeft(lockScreen);
  lockScreen.dismiss(/*animated=*/false, [screen, resume = row->resume] { resume(screen); });
}

void presentNewHome(UIViewController& from, bool pushFromRight) {
  if (pushFromRight) animateTransitionFromRight(from);
  presentOverFullScreen(from, UIViewController::make<HomeController>());
}

void refreshHomeOnTop() {
  // FIXME: a bearer check on top starts its check again once it has landed.
  if (auto home = std::dynamic_pointer_cast<HomeController>(topmostViewController(keyWindowRootViewController())))
    home->refreshHomeOnMain();
}
