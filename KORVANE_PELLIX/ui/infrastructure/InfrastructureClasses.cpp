#include "KORVANE_PELLIX/core/ApplicationClasses.h"
#include "KORVANE_PELLIX/ui/infrastructure/SingleLeftLabelCell.h"
#include "KORVANE_PELLIX/ui/infrastructure/UILabelPadding_Right.h"
#include "KORVANE_PELLIX/ui/infrastructure/VerticalAlignLabel.h"
#include "platform/uikit/UIClassRegistry.h"

void registerInfrastructureClasses() {
  auto& r = UIClassRegistry::shared();
  r.registerClass<UILabelPadding_Right, UILabel>();
  using Alignment = VerticalAlignLabel::VerticalAlignment;
  r.registerClass<VerticalAlignLabel, UILabel>().property<VerticalAlignLabel, Alignment>(
      "verticalAlignment", [](VerticalAlignLabel& label, Alignment alignment) { label.verticalAlignment = alignment; },
      UINibCases<Alignment>({{"top", Alignment::top}, {"middle", Alignment::middle}, {"bottom", Alignment::bottom}}));
  r.registerClass<SingleLeftLabelCell, UITableViewCell>().outlet("label", &SingleLeftLabelCell::label);
}
