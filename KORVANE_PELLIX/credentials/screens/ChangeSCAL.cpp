#include "KORVANE_PELLIX/credentials/screens/ChangeSCAL.h"

#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/StackViews.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIStackView.h"

#include <memory>
#include <vector>

void ChangeSCAL::setupStackSeparators() {
  auto stack = stackMain.lock();
  if (!stack) return;
  addSeparators(*stack, 0, /*noSpacing=*/false);
  for (const auto& band : {label_SCA.lock(), label_multisign.lock()})
    if (band) removeArrangedNeighbours(band, *stack);
}

void removeSeparators(UIStackView& self, ChangeSCAL& screen) {
  const std::vector<std::shared_ptr<UIView>> arranged = self.arrangedSubviews();
  for (const auto& view : arranged)
    if (view->tag() == kStackSeparatorTag) view->removeFromSuperview();
  screen.setupStackSeparators();
}
