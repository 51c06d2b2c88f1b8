#include "KORVANE_PELLIX/ui/styled/PendingCountButton.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/ButtonLooks.h"
#include "platform/foundation/JSON.h"

namespace {

const PaddedLabelStyle kNumTrans{{0, 2, 0, 2},
                                 nullptr,
                                 [](PaddedLabel& l) {
                                   l.setFont(appFont(AppFontKind::medium, 13));
                                   l.setTextColor(mainBackgroundColor());
                                 },
                                 nullptr,
                                 true,
                                 true};

}  // namespace

numTrans::numTrans(UIFactoryKey key) : PaddedLabel(key, kNumTrans) {}

void numTrans::layoutSubviews() {
  applyBand(*this, countBadgeBandColors(), kBandStops30);
  setTextAlignment(NSTextAlignment::center);
  setNumberOfLines(1);
  layer()->setCornerRadius(5);
  layer()->setMasksToBounds(true);
  PaddedLabel::layoutSubviews();
}

std::optional<std::string> errorDescription(const std::optional<JSON>& reply) {
  if (!reply || !reply->is_object() || reply->empty()) return std::nullopt;
  return stringField(*reply, "errorDescription");
}
