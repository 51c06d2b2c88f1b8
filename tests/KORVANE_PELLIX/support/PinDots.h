#pragma once

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/ui/infrastructure/CircleTextField.h"

#include <string>

/// The six boxes of a PIN pad as a person sees them: "*" for a box shown filled, "o" for one
/// shown empty, "?" for one in neither colour or missing.
template <class Pad>
std::string shownPinDots(const Pad& pad) {
  std::string dots;
  for (const auto& weak : {pad.txt_1, pad.txt_2, pad.txt_3, pad.txt_4, pad.txt_5, pad.txt_6}) {
    auto box = weak.lock();
    if (!box || !box->backgroundColor()) {
      dots += '?';
      continue;
    }
    const UIColor& fill = *box->backgroundColor();
    dots += fill == enableTextColor() ? '*' : fill == mainBackgroundColor() ? 'o' : '?';
  }
  return dots;
}
