#include "platform/render/LayerRenderer.h"

#include "platform/foundation/Environment.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIStackView.h"

#include <benchmark/benchmark.h>

#include <chrono>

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

// A list screen of five cards, each with a title and a detail line, with or without the cards'
// shadows: what the window host redraws every frame while nothing moves.
std::shared_ptr<UIWindow> fiveCards(bool shadowed) {
  auto window = UIView::make<UIWindow>();
  window->setBackgroundColor(UIColor{0.95, 0.95, 0.97, 1});
  window->makeKeyAndVisible();
  for (int i = 0; i < 5; ++i) {
    auto card = UIView::make({16, 100 + 150.0 * i, 358, 130});
    card->setBackgroundColor(UIColor::white());
    card->layer()->setCornerRadius(12);
    if (shadowed) {
      card->layer()->setShadowOpacity(0.2f);
      card->layer()->setShadowRadius(8);
      card->layer()->setShadowOffset({0, 4});
    }
    window->addSubview(card);
    auto title = UIView::make<UILabel>({16, 16, 326, 24});
    title->setText("Yêu cầu ký số " + std::to_string(i + 1));
    card->addSubview(title);
    auto detail = UIView::make<UILabel>({16, 48, 326, 60});
    detail->setNumberOfLines(0);
    detail->setText("Hợp đồng dịch vụ, gửi lúc 09:4" + std::to_string(i) + " từ ngân hàng");
    card->addSubview(detail);
  }
  return window;
}

double redrawSeconds(UIWindow& window) {
  auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(LayerRenderer::snapshot(window, 2));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The same screen drawn again without changes, with shadows (Arg 1) and without (Arg 0).
void BM_FiveCardsRedrawn(benchmark::State& state) {
  auto env = Environment::make();
  auto window = fiveCards(state.range(0) != 0);
  LayerRenderer::snapshot(*window, 2);  // first layout, text and shadows drawn
  for (auto _ : state) benchmark::DoNotOptimize(LayerRenderer::snapshot(*window, 2));
}
BENCHMARK(BM_FiveCardsRedrawn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The pair in one run, frame by frame in turn: "ratio" is shadowed over plain; the goal is at
// most 1.3 once a layer's blurred shadow is kept between frames.
void BM_FiveShadowedCardsRatio(benchmark::State& state) {
  auto env = Environment::make();
  auto plain = fiveCards(false);
  auto shadowed = fiveCards(true);
  LayerRenderer::snapshot(*plain, 2);
  LayerRenderer::snapshot(*shadowed, 2);
  double plainSeconds = 0, shadowedSeconds = 0;
  for (auto _ : state) {
    plainSeconds += redrawSeconds(*plain);
    double seconds = redrawSeconds(*shadowed);
    shadowedSeconds += seconds;
    state.SetIterationTime(seconds);
  }
  if (plainSeconds > 0) state.counters["ratio"] = shadowedSeconds / plainSeconds;
}
BENCHMARK(BM_FiveShadowedCardsRatio)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
