/*
 * Keeps one ProgressView in a slot held by the current Environment and hands it to each caller.
 */
#include "KORVANE_PELLIX/ui/infrastructure/SharedLoadingIndicator.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/ui/widgets/ProgressView.h"
#include "platform/foundation/Environment.h"

namespace {
struct LoadingIndicatorSlot {
  std::shared_ptr<ProgressView> view;
};
}  // namespace

std::shared_ptr<ProgressView> sharedLoadingIndicator() {
  auto slot = Environment::current().shared<LoadingIndicatorSlot>([] {
    auto made = std::make_shared<LoadingIndicatorSlot>();
    made->view = UIView::make<ProgressView>(CGRect{}, std::vector<UIColor>{enableTextColor()}, CGFloat(3));
    // Lets constraints place the view; otherwise its zero frame would be turned into constraints
    // that conflict with them.
    made->view->setTranslatesAutoresizingMaskIntoConstraints(false);
    return made;
  });
  return slot->view;
}
