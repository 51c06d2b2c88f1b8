#pragma once

#include "platform/quartzcore/CAAnimation.h"

#include <memory>

/// A basic animation of its own class, for the spinner's strokes; nothing else of its own.
class StrokeAnimation : public CABasicAnimation {
 public:
  static std::shared_ptr<StrokeAnimation> make() { return std::make_shared<StrokeAnimation>(); }
  std::shared_ptr<CAAnimation> copy() const override { return std::make_shared<StrokeAnimation>(*this); }
};
