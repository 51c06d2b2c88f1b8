#pragma once

#include "KORVANE_PELLIX/ui/styled/AnimatedLabels.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabel.h"

#include <memory>

class NSLayoutConstraint;

/// The one-line caption of a SIM card's ICCID, placed from interface files: always as wide as
/// " ICCID " in "Roboto-Medium" 14 plus its side insets, whatever it shows.
class UILabel_ICCID : public PaddedLabel {
 public:
  explicit UILabel_ICCID(UIFactoryKey key);

 protected:
  void applyInterfaceFileLook() override;
  void applyLayoutLook() override;

 private:
  // Kept and updated, so passes do not pile up width constraints.
  std::shared_ptr<NSLayoutConstraint> widthConstraint_;
};

/// A SIM card's ICCID value: long values scroll at 35 points per second, and every layout pass
/// restores its scrolling settings whatever a host set.
class UILabel_ICCID_Result : public PaddedMarqueeLabel {
 public:
  explicit UILabel_ICCID_Result(UIFactoryKey key, SpeedLimit speed = SpeedLimit::duration(7.0), CGFloat fadeLength = 0);
  void layoutSubviews() override;
};
