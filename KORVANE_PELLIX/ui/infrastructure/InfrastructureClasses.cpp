#include "KORVANE_PELLIX/core/ApplicationClasses.h"
#include "KORVANE_PELLIX/ui/infrastructure/SingleLeftLabelCell.h"
#include "KORVANE_PELLIX/ui/infrastructure/UILabelPadding_Right.h"
#include "KORVANE_PELLIX/ui/infrastructure/VerticalAlignLabel.h"
#include "platform/uikit/UIClassRegistry.h"

#include <string>

void registerInfrastructureClasses() {
  auto& r = UIClassRegistry::shared();
  r.registerClass<UILabelPadding_Right, UILabel>();
  r.registerClass<VerticalAlignLabel, UILabel>().attribute<VerticalAlignLabel>(
      "verticalAlignment", [](VerticalAlignLabel& label, const std::string& value) {
        using Alignment = VerticalAlignLabel::VerticalAlignment;
        if (value == "top") label.verticalAlignment = Alignment::top;
        if (value == "middle") label.verticalAlignment = Alignment::middle;
        if (value == "bottom") label.verticalAlignment = Alignment::bottom;
      });
  r.registerClass<SingleLeftLabelCell, UITableViewCell>().outlet("label", &SingleLeftLabelCell::label);
}
