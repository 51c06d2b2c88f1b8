/*
 * Adds a colour gradient's settings (colours, stops, start and end points, type) to a plain layer.
 * The key-path overrides are virtual, so code that holds a CALayer reaches this class's versions,
 * and clone() carries the settings into presentation copies.
 */
#pragma once

#include "platform/quartzcore/CALayer.h"

enum class CAGradientLayerType { axial, radial, conic };

class CAGradientLayer : public CALayer {
 public:
  static std::shared_ptr<CAGradientLayer> make() { return std::make_shared<CAGradientLayer>(); }
  const char* className() const override { return "CAGradientLayer"; }

  const std::vector<CGColor>& colors() const { return colors_; }
  void setColors(std::vector<CGColor> c) { colors_ = std::move(c); }
  /// Float stops, as the platform stores them; empty spreads the colours evenly.
  const std::vector<float>& locations() const { return locations_; }
  void setLocations(std::vector<float> l) { locations_ = std::move(l); }
  CGPoint startPoint() const { return startPoint_; }
  void setStartPoint(CGPoint p) { startPoint_ = p; }
  CGPoint endPoint() const { return endPoint_; }
  void setEndPoint(CGPoint p) { endPoint_ = p; }
  CAGradientLayerType type() const { return type_; }
  void setType(CAGradientLayerType t) { type_ = t; }

  CAValue valueForKeyPath(const std::string& keyPath) const override;
  void setValueForKeyPath(const CAValue& value, const std::string& keyPath) override;

 protected:
  // Copies as CAGradientLayer; the base version would build a plain CALayer and drop the gradient
  // fields from the presentation.
  std::shared_ptr<CALayer> clone() const override { return std::make_shared<CAGradientLayer>(*this); }

 private:
  std::vector<CGColor> colors_;
  std::vector<float> locations_;
  // Unit coordinates of the layer: by default the gradient runs straight down, from mid-top to
  // mid-bottom.
  CGPoint startPoint_{0.5, 0};
  CGPoint endPoint_{0.5, 1};
  CAGradientLayerType type_ = CAGradientLayerType::axial;
};
