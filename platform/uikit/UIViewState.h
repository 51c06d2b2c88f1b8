#pragma once

#include "platform/quartzcore/CAMediaTimingFunction.h"
#include "platform/quartzcore/CGContext.h"
#include "platform/uikit/LayoutEngine.h"
#include "platform/uikit/UIGeometry.h"

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

class UIResponder;
class UIView;
class UIWindow;

/// The view layer's share of the process state, kept in the Environment. Internal.
struct UIViewState {
  static UIViewState& current();

  // Layout passes.
  bool posted = false;
  int passDepth = 0;
  int internalPasses = 0;
  bool loopReported = false;
  uint64_t engineGeneration = 1;
  uint64_t constraintSerial = 0;
  struct CachedEngine {
    std::weak_ptr<UIView> root;
    std::unique_ptr<LayoutEngine> engine;
    uint64_t generation = 0;
  };
  std::map<const UIView*, CachedEngine> engines;
  void schedulePass();
  void runPass();
  const LayoutEngine::Result& engineFor(UIView& root);
  /// Marks the superviews of views whose solved frame differs from their frame now.
  void markChangedFrames(UIView& root);

  // Windows, responders, traits.
  std::vector<std::weak_ptr<UIWindow>> windows;
  std::weak_ptr<UIWindow> keyWindow;
  std::weak_ptr<UIResponder> firstResponder;
  /// While any token lives, new touches are ignored (a navigation, presentation or dismissal under way).
  std::shared_ptr<void> ignoreTouches();
  bool isIgnoringTouches() const { return *touchBlocks > 0; }
  std::shared_ptr<int> touchBlocks = std::make_shared<int>(0);
  UIUserInterfaceStyle style = UIUserInterfaceStyle::light;
  UIUserInterfaceLayoutDirection direction = UIUserInterfaceLayoutDirection::leftToRight;
  UIContentSizeCategory contentSize() const;
  /// Owners that come before the superview in the responder chain (a view's controller).
  std::map<const UIView*, std::weak_ptr<UIResponder>> viewOwners;
  std::shared_ptr<UIResponder> nextResponderFor(const UIView* view) const;
  std::map<std::type_index, std::map<std::string, std::any>> classBags;
  struct Appearance {
    std::type_index type;
    std::function<bool(UIView&)> matches;
    std::string key;
    std::function<void(UIView&)> apply;
  };
  std::vector<Appearance> appearances;

  // Drawing.
  std::vector<std::shared_ptr<CGContext>> contextStack;
  std::map<const UIView*, std::vector<CGContextOperation>> lastDrawOperations;

  // Animation blocks.
  struct AnimationBlock {
    double duration = 0;
    double delay = 0;
    unsigned options = 0;
    std::shared_ptr<CAMediaTimingFunction> timing;
    struct UIViewAnimationGroup* group = nullptr;
  };
  std::vector<AnimationBlock> animationBlocks;
  int animationsDisabled = 0;
};
