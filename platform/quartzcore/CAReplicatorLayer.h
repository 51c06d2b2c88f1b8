/*
 * Holds the settings for repeating a layer's content: a count, a step transform and a delay. The
 * setters only store what they get, with no range check on the count or delay. Of the three, only
 * the transform is also handled by this class's key path methods.
 */
#pragma once

#include "platform/quartzcore/CALayer.h"

/// Draws its sublayers `instanceCount` times, each copy moved by one more `instanceTransform`.
class CAReplicatorLayer : public CALayer {
 public:
  static std::shared_ptr<CAReplicatorLayer> make() { return std::make_shared<CAReplicatorLayer>(); }
  const char* className() const override { return "CAReplicatorLayer"; }

  int instanceCount() const { return instanceCount_; }
  void setInstanceCount(int n) { instanceCount_ = n; }
  CATransform3D instanceTransform() const { return instanceTransform_; }
  void setInstanceTransform(const CATransform3D& t) { instanceTransform_ = t; }
  double instanceDelay() const { return instanceDelay_; }
  void setInstanceDelay(double d) { instanceDelay_ = d; }

  CAValue valueForKeyPath(const std::string& keyPath) const override;
  void setValueForKeyPath(const CAValue& value, const std::string& keyPath) override;

 protected:
  // Copies through the concrete type, so the replicator settings travel along with the CALayer
  // part.
  std::shared_ptr<CALayer> clone() const override { return std::make_shared<CAReplicatorLayer>(*this); }

 private:
  int instanceCount_ = 1;
  // Starts as the identity, so copies lie on top of each other until a step is set.
  CATransform3D instanceTransform_;
  double instanceDelay_ = 0;
};
