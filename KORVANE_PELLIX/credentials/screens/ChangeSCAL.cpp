#include "KORVANE_PELLIX/credentials/screens/ChangeSCAL.h"

#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/StackViews.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIStackView.h"

void ChangeSCAL::setupStackSeparators() {
  auto stack = stackMain.lock();
  if (!stack) return;
  addSeparators(*stack, 0, /*noSpacing=*/false);
  for (const auto& band : {label_SCA.lock(), label_multisign.lock()})
    if (band) removeArrangedNeighbours(band, *stack);
}
