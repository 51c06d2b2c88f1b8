#include "KORVANE_PELLIX/core/ApplicationClasses.h"

#include "platform/uikit/UIClassRegistry.h"

void registerWidgetsClasses() { [[maybe_unused]] auto& registry = UIClassRegistry::shared(); }
