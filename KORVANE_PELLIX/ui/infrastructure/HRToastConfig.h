#pragma once

#include "platform/quartzcore/CGGeometry.h"

#include <string>

/// How a toast looks and behaves. Screens pass a fresh default record, so the defaults are the
/// application's look; several fields are read by no operation and kept for callers.
struct HRToastConfig {
  double HRToastDefaultDuration = 3.0;  // seconds, for the operations that take no duration
  double HRToastFadeDuration = 0.2;     // fade-in, and fade-out of a replaced or hidden toast
  CGFloat HRToastHorizontalMargin = 0;
  CGFloat HRToastVerticalMargin = 0;           // also the distance of an edge activity toast
  CGFloat HRToastPositionVerticalOffset = 70;  // a "top" or "bottom" toast's distance from that edge
  std::string HRToastPosition = "bottom";
  CGFloat HRToastzPosition = 2;
  CGFloat HRToastActivityWidth = 100;
  CGFloat HRToastActivityHeight = 100;
  std::string HRToastActivityPositionDefault = "center";
  CGFloat HRToastImageViewWidth = 80;   // not read: an image shows at its own size
  CGFloat HRToastImageViewHeight = 80;  // not read
  CGFloat HRToastMaxWidth = 0.8;        // fraction of the host's width
  CGFloat HRToastMaxHeight = 0.8;       // not read: the height follows the content
  CGFloat HRToastFontSize = 16;
  int HRToastMaxTitleLines = 0;    // not read: a title wraps without limit
  int HRToastMaxMessageLines = 0;  // 0: no limit
  CGFloat HRToastShadowOpacity = 0.8;
  CGFloat HRToastShadowRadius = 6;
  CGSize HRToastShadowOffset{4, 4};
  CGFloat HRToastOpacity = 0.9;  // alpha of the background colour
  CGFloat HRToastCornerRadius = 10;
  bool HRToastHidesOnTap = true;
  bool HRToastDisplayShadow = true;
};
