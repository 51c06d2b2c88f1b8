#include "platform/foundation/Environment.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

#include <benchmark/benchmark.h>

namespace {

// A dense screen: 125 labels in rows of five, four constraints each (500 in all).
struct DenseScreen {
  std::shared_ptr<UIWindow> window = UIView::make<UIWindow>(CGRect{0, 0, 390, 844});
  std::shared_ptr<UIView> content = UIView::make(CGRect{0, 0, 390, 844});
  std::shared_ptr<NSLayoutConstraint> firstLeading;

  DenseScreen() {
    window->makeKeyAndVisible();
    window->addSubview(content);
    std::vector<std::shared_ptr<UILabel>> labels;
    std::vector<std::shared_ptr<NSLayoutConstraint>> constraints;
    for (int i = 0; i < 125; ++i) {
      auto label = UIView::make<UILabel>();
      label->setText("Chứng thư " + std::to_string(i));
      label->setTranslatesAutoresizingMaskIntoConstraints(false);
      content->addSubview(label);
      int row = i / 5, column = i % 5;
      auto leading = column == 0 ? label->leadingAnchor().constraintEqualTo(content->leadingAnchor(), 8)
                                 : label->leadingAnchor().constraintEqualTo(labels.back()->trailingAnchor(), 4);
      if (i == 0) firstLeading = leading;
      constraints.push_back(leading);
      constraints.push_back(row == 0 ? label->topAnchor().constraintEqualTo(content->topAnchor(), 8)
                                     : label->topAnchor().constraintEqualTo(labels[size_t(i - 5)]->bottomAnchor(), 4));
      constraints.push_back(label->widthAnchor().constraintEqualTo(content->widthAnchor(), 0.18, 0));
      constraints.push_back(label->trailingAnchor().constraintLessThanOrEqualTo(content->trailingAnchor()));
      labels.push_back(label);
    }
    NSLayoutConstraint::activate(constraints);
  }
};

// Everything a first pass does: solving 500 constraints with 125 measured labels.
void BM_DenseScreenFirstLayout(benchmark::State& state) {
  auto env = Environment::make();
  for (auto _ : state) {
    state.PauseTiming();
    auto screen = std::make_unique<DenseScreen>();
    state.ResumeTiming();
    screen->window->layoutIfNeeded();
    state.PauseTiming();
    screen.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DenseScreenFirstLayout)->Unit(benchmark::kMillisecond);

// One constant changed on the same screen, laid out again: the solver keeps its work between
// passes, so this is to cost well under a tenth of the first layout.
void BM_DenseScreenConstantEdit(benchmark::State& state) {
  auto env = Environment::make();
  DenseScreen screen;
  screen.window->layoutIfNeeded();
  CGFloat inset = 8;
  for (auto _ : state) {
    inset = inset == 8 ? 12 : 8;
    screen.firstLeading->setConstant(inset);
    screen.window->layoutIfNeeded();
  }
}
BENCHMARK(BM_DenseScreenConstantEdit)->Unit(benchmark::kMillisecond);

}  // namespace
