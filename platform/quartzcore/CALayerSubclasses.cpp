/*
 * Lets gradient, shape and replicator layers read and write their own properties by key path, so a
 * caller needs just a string and a CAValue. Each getter and setter compares the key with its own
 * names first and hands anything else to CALayer. A setter that knows the key returns even when
 * the value has the wrong kind, so CALayer doesn't see that key.
 */
#include "platform/quartzcore/CAGradientLayer.h"
#include "platform/quartzcore/CAReplicatorLayer.h"
#include "platform/quartzcore/CAShapeLayer.h"

CAValue CAGradientLayer::valueForKeyPath(const std::string& k) const {
  if (k == "colors") return colors_;
  // Built as a vector of doubles because that is the number list CAValue can hold.
  if (k == "locations") return std::vector<double>(locations_.begin(), locations_.end());
  if (k == "startPoint") return startPoint_;
  if (k == "endPoint") return endPoint_;
  return CALayer::valueForKeyPath(k);
}

void CAGradientLayer::setValueForKeyPath(const CAValue& v, const std::string& k) {
  if (k == "colors") {
    // A value of another kind, nil included, leaves the stored colours as they are; the three keys
    // below behave the same way.
    if (auto c = std::get_if<std::vector<CGColor>>(&v)) colors_ = *c;
    return;
  }
  if (k == "locations") {
    if (auto l = std::get_if<std::vector<double>>(&v)) locations_.assign(l->begin(), l->end());
    return;
  }
  if (k == "startPoint") {
    if (auto p = std::get_if<CGPoint>(&v)) startPoint_ = *p;
    return;
  }
  if (k == "endPoint") {
    if (auto p = std::get_if<CGPoint>(&v)) endPoint_ = *p;
    return;
  }
  CALayer::setValueForKeyPath(v, k);
}

CAValue CAShapeLayer::valueForKeyPath(const std::string& k) const {
  // An unset path or colour is reported as std::monostate, the nil of CAValue.
  if (k == "path") return path_ ? CAValue(*path_) : CAValue(std::monostate{});
  if (k == "fillColor") return fillColor_ ? CAValue(*fillColor_) : CAValue(std::monostate{});
  if (k == "strokeColor") return strokeColor_ ? CAValue(*strokeColor_) : CAValue(std::monostate{});
  if (k == "lineWidth") return lineWidth_;
  if (k == "strokeStart") return strokeStart_;
  if (k == "strokeEnd") return strokeEnd_;
  return CALayer::valueForKeyPath(k);
}

void CAShapeLayer::setValueForKeyPath(const CAValue& v, const std::string& k) {
  // Yields nullopt for anything but a CGColor, so writing nil to fillColor or strokeColor removes
  // that colour. The path key resets in the same way.
  auto color = [&]() -> std::optional<CGColor> {
    if (auto c = std::get_if<CGColor>(&v)) return *c;
    return std::nullopt;
  };
  if (k == "path") {
    if (auto p = std::get_if<CGPath>(&v))
      path_ = *p;
    else
      path_.reset();
    return;
  }
  if (k == "fillColor") {
    fillColor_ = color();
    return;
  }
  if (k == "strokeColor") {
    strokeColor_ = color();
    return;
  }
  if (k == "lineWidth") {
    // The present width is the fallback, so a value that isn't a double changes nothing;
    // strokeStart and strokeEnd follow the same rule.
    lineWidth_ = asDouble(v, lineWidth_);
    return;
  }
  if (k == "strokeStart") {
    strokeStart_ = asDouble(v, strokeStart_);
    return;
  }
  if (k == "strokeEnd") {
    strokeEnd_ = asDouble(v, strokeEnd_);
    return;
  }
  CALayer::setValueForKeyPath(v, k);
}

CAValue CAReplicatorLayer::valueForKeyPath(const std::string& k) const {
  if (k == "instanceTransform") return instanceTransform_;
  return CALayer::valueForKeyPath(k);
}

void CAReplicatorLayer::setValueForKeyPath(const CAValue& v, const std::string& k) {
  if (k == "instanceTransform") {
    if (auto t = std::get_if<CATransform3D>(&v)) instanceTransform_ = *t;
    return;
  }
  CALayer::setValueForKeyPath(v, k);
}
