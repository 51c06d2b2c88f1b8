/*
 * Draws a turning gradient arc from three layers. setupLayers nests them: the gradient lies in the
 * view's layer and is masked by the progress arc, while the view as a whole is masked by a full
 * ring. draw then sizes them and passes on progress and the colours, which is why the colour
 * setters only store and ask for a redraw.
 */
#include "KORVANE_PELLIX/ui/infrastructure/RotatingCircularGradientProgressBar.h"

#include "KORVANE_PELLIX/ui/infrastructure/SpinnerView.h"
#include "platform/quartzcore/CAAnimation.h"
#include "platform/quartzcore/CGPath.h"

void RotatingCircularGradientProgressBar::initWithFrame(CGRect frame) {
  UIView::initWithFrame(frame);
  setupLayers();
  startRotation();
}

void RotatingCircularGradientProgressBar::setColor(const UIColor& color) {
  color_ = color;
  setNeedsDisplay();
}

void RotatingCircularGradientProgressBar::setGradientColor(const UIColor& color) {
  gradientColor_ = color;
  setNeedsDisplay();
}

void RotatingCircularGradientProgressBar::setupLayers() {
  backgroundMask->setLineWidth(ringWidth);
  backgroundMask->setFillColor(std::nullopt);
  backgroundMask->setStrokeColor(UIColor::white().cgColor());
  layer()->setMask(backgroundMask);
  progressLayer->setLineWidth(ringWidth);
  progressLayer->setFillColor(std::nullopt);
  gradientLayer->setMask(progressLayer);
  gradientLayer->setLocations({0, 0.5f, 1});
  layer()->addSublayer(gradientLayer);
}

void RotatingCircularGradientProgressBar::startRotation() {
  gradientLayer->addAnimation(endlessTurnAnimation(), std::string("rotationAnimation"));
}

void RotatingCircularGradientProgressBar::draw(const CGRect& rect) {
  // A stroke is centred on its path, so half its width is taken off each side: with ringWidth 5
  // and a 100-point square, the path runs from 2.5 to 97.5 and the stroke reaches 0 and 100.
  auto ring = CGPath::ellipse(rect.insetBy(ringWidth / 2, ringWidth / 2));
  backgroundMask->setPath(ring);
  progressLayer->setPath(ring);
  progressLayer->setLineCap(CGLineCap::round);
  progressLayer->setStrokeStart(0);
  progressLayer->setStrokeEnd(progress);
  progressLayer->setStrokeColor(enableTextColor().cgColor());
  gradientLayer->setFrame(rect);
  // Pairs with the locations 0, 0.5 and 1: the first half is plain color_, and the blend to
  // gradientColor_ takes up the second.
  gradientLayer->setColors({color_.cgColor(), color_.cgColor(), gradientColor_.cgColor()});
}
