#include "platform/render/LayerRenderer.h"

#include "platform/foundation/Environment.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIStackView.h"

#include <benchmark/benchmark.h>

namespace {

// A phone-sized screen: a gradient band, a card with a shadow and a column of twenty labels.
std::shared_ptr<UIWindow> phoneScreen() {
  auto window = UIView::make<UIWindow>();
  window->setBackgroundColor(UIColor::white());
  window->makeKeyAndVisible();
  auto band = CAGradientLayer::make();
  band->setFrame({0, 0, 390, 120});
  band->setColors({{0.1, 0.3, 0.7, 1}, {0.2, 0.6, 0.9, 1}});
  window->layer()->addSublayer(band);
  auto card = UIView::make({16, 140, 358, 660});
  card->setBackgroundColor(UIColor::white());
  card->layer()->setCornerRadius(12);
  card->layer()->setShadowOpacity(0.3f);
  window->addSubview(card);
  auto stack = UIView::make<UIStackView>();
  stack->setAxis(NSLayoutConstraintAxis::vertical);
  stack->setSpacing(8);
  stack->setTranslatesAutoresizingMaskIntoConstraints(false);
  card->addSubview(stack);
  NSLayoutConstraint::activate({stack->leadingAnchor().constraintEqualTo(card->leadingAnchor(), 12),
                                stack->trailingAnchor().constraintEqualTo(card->trailingAnchor(), -12),
                                stack->topAnchor().constraintEqualTo(card->topAnchor(), 12)});
  for (int i = 0; i < 20; ++i) {
    auto label = UIView::make<UILabel>();
    label->setText("Yêu cầu ký số " + std::to_string(i));
    stack->addArrangedSubview(label);
  }
  return window;
}

void BM_PhoneScreenshot(benchmark::State& state) {
  auto env = Environment::make();
  auto window = phoneScreen();
  LayerRenderer::snapshot(*window);  // first layout and text drawing
  for (auto _ : state) benchmark::DoNotOptimize(LayerRenderer::snapshot(*window, 2));
}
BENCHMARK(BM_PhoneScreenshot)->Unit(benchmark::kMillisecond);

void BM_PhoneLayoutAndFirstDraw(benchmark::State& state) {
  auto env = Environment::make();
  for (auto _ : state) {
    auto window = phoneScreen();
    benchmark::DoNotOptimize(LayerRenderer::snapshot(*window, 2));
  }
}
BENCHMARK(BM_PhoneLayoutAndFirstDraw)->Unit(benchmark::kMillisecond);

}  // namespace
