#include "KORVANE_PELLIX/core/ApplicationClasses.h"
#include "KORVANE_PELLIX/ui/widgets/MarqueeLabel.h"
#include "platform/uikit/UIClassRegistry.h"

void registerWidgetsClasses() {
  auto& registry = UIClassRegistry::shared();
  registry.registerClass<MarqueeLabel, UILabel>();
}
