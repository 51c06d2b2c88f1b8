#pragma once

#include "platform/uikit/TextMeasurer.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"
#include "tests/KORVANE_PELLIX/support/AppHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

/// A small screen that holds the views under test, shown in the harness window.
class HostScreen : public UIViewController {
 public:
  using UIViewController::UIViewController;
  /// Adds `view` to the screen's view, held at `frame` by constraints (styled views stop
  /// translating their autoresizing masks); a view that sizes itself is only placed.
  void host(const std::shared_ptr<UIView>& view, CGRect frame = {20, 100, 300, 60}, bool sized = true) {
    this->view()->addSubview(view);
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    NSLayoutConstraint::activate({
        view->leadingAnchor().constraintEqualTo(this->view()->leadingAnchor(), frame.origin.x),
        view->topAnchor().constraintEqualTo(this->view()->topAnchor(), frame.origin.y),
    });
    if (sized)
      NSLayoutConstraint::activate({view->widthAnchor().constraintEqualToConstant(frame.size.width),
                                    view->heightAnchor().constraintEqualToConstant(frame.size.height)});
  }
};

/// The harness of these tests: no service, a shown host screen.
struct HostedHarness {
  AppHarness harness{AppHarness::Options{AppHarness::defaultDevice(), /*startService=*/false}};
  std::shared_ptr<HostScreen> screen = UIViewController::make<HostScreen>();
  HostedHarness() { harness.show(screen); }
  /// Runs what is queued, layout passes included, as the next turns of the run loop would.
  void layout() { harness.driver().runUntilIdle(); }
};

/// Every text measures `size`, so sizes do not depend on the fonts.
inline void measureEveryTextAs(CGSize size) {
  TextMeasurer::setCurrent(std::make_shared<FixedTextMeasurer>([size](const TextMeasurer::Request& request) {
    return request.text && request.text->length() > 0 ? size : CGSize{0, 0};
  }));
}

/// A view of the registered class `className`, made in code through the registry.
template <class T = UIView>
std::shared_ptr<T> makeRegistered(const std::string& className) {
  auto* info = NSClassFromString(className);
  if (!info || !info->make) {
    ADD_FAILURE() << className << " is not registered with a code initialiser";
    return nullptr;
  }
  auto made = std::dynamic_pointer_cast<T>(info->make());
  EXPECT_TRUE(made) << className << " is not the expected kind of view";
  return made;
}

/// A view of class `className` loaded from an interface file whose object element carries
/// `attributes` (XML attribute text) and `children` (nested XML).
template <class T = UIView>
std::shared_ptr<T> fromInterfaceFile(const std::string& className, const std::string& attributes = "",
                                     const std::string& children = "") {
  auto nib = UINib::makeFromText("Test", "<interface><object class=\"" + className + "\" id=\"view\" " + attributes +
                                             ">" + children + "</object></interface>");
  if (!nib) {
    ADD_FAILURE() << "the interface text does not read";
    return nullptr;
  }
  auto objects = nib->instantiate(nullptr);
  if (objects.empty()) {
    ADD_FAILURE() << className << " was not made from the interface file";
    return nullptr;
  }
  auto made = std::dynamic_pointer_cast<T>(objects.front());
  EXPECT_TRUE(made) << className << " is not the expected kind of view";
  return made;
}

/// The first top-level view of an interface file holding `objects` (XML), checked for names
/// nothing knows.
inline std::shared_ptr<UIView> viewFromInterfaceText(const std::string& objects) {
  auto nib = UINib::makeFromText("Test", "<interface>" + objects + "</interface>");
  if (!nib) {
    ADD_FAILURE() << "the interface text does not read";
    return nullptr;
  }
  EXPECT_EQ(nib->unresolvedNames(), std::vector<std::string>{});
  auto made = nib->instantiate(nullptr);
  return made.empty() ? nullptr : std::dynamic_pointer_cast<UIView>(made.front());
}

/// The constraints held by `view` and every view under it.
inline size_t constraintCount(const UIView& view) {
  size_t count = view.constraints().size();
  for (const auto& sub : view.subviews()) count += constraintCount(*sub);
  return count;
}

/// Marks `view` and every view under it for layout, as a change from outside would.
inline void markAll(UIView& view) {
  view.setNeedsLayout();
  for (const auto& sub : view.subviews()) markAll(*sub);
}

/// The first view of class `T` under `root`, depth first.
template <class T>
std::shared_ptr<T> firstOf(const std::shared_ptr<UIView>& root) {
  if (auto found = std::dynamic_pointer_cast<T>(root)) return found;
  for (const auto& sub : root->subviews())
    if (auto found = firstOf<T>(sub)) return found;
  return nullptr;
}

/// A table of `rows` cells of the interface file `nib`, registered under `reuseIdentifier` and
/// dequeued as a screen does; `configure` fills each row as it is handed out, `heights` gives
/// the rows a fixed height (self-sizing when nothing).
struct CellTable : UITableViewDataSource, UITableViewDelegate {
  std::shared_ptr<UITableView> table = UIView::make<UITableView>();
  long rows = 0;
  std::string reuseIdentifier;
  std::optional<CGFloat> heights;
  std::function<void(UITableViewCell&, long row)> configure;

  static std::shared_ptr<CellTable> make(const std::string& nib, const std::string& reuseIdentifier, long rows) {
    auto made = std::make_shared<CellTable>();
    made->rows = rows;
    made->reuseIdentifier = reuseIdentifier;
    made->table->registerNib(nib, reuseIdentifier);
    made->table->setDataSource(made);
    made->table->setTableDelegate(made);
    return made;
  }
  long numberOfRows(UITableView&, long) override { return rows; }
  std::shared_ptr<UITableViewCell> cellForRow(UITableView& view, IndexPath indexPath) override {
    auto cell = view.dequeueReusableCell(reuseIdentifier, indexPath);
    if (configure) configure(*cell, indexPath.row);
    return cell;
  }
  std::optional<CGFloat> heightForRow(UITableView&, IndexPath) override {
    return heights ? heights : std::optional<CGFloat>(UITableViewAutomaticDimension);
  }
  /// The shown cell of `row` as `T`, or nothing.
  template <class T>
  std::shared_ptr<T> cell(long row) {
    return std::dynamic_pointer_cast<T>(table->cellForRow({row, 0}));
  }
};
