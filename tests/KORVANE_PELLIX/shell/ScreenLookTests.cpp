// What a person reads on the screens' bars and tabs: every text drawn in a colour that stands
// out from what lies under it, in the look's colours.

#include "KORVANE_PELLIX/applock/SecurityNoneAPI.h"
#include "KORVANE_PELLIX/applock/TouchConfirm.h"
#include "KORVANE_PELLIX/approval/InboxController.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/credentials/screens/CertDetailViewController.h"
#include "KORVANE_PELLIX/credentials/screens/CertListController.h"
#include "KORVANE_PELLIX/session/LogoutViewController.h"
#include "KORVANE_PELLIX/shell/ChooseLang.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/BadgeLabels.h"
#include "KORVANE_PELLIX/ui/styled/OpenerButtons.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "tests/KORVANE_PELLIX/shell/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

/// The contrast ratio of two opaque colours, as the accessibility guidelines measure it.
double contrast(const UIColor& a, const UIColor& b) {
  // The alpha read into rgb[3] takes no part in the sum, so a see-through colour would be measured
  // as if it were solid.
  auto luminance = [](const UIColor& color) {
    CGFloat rgb[4] = {0, 0, 0, 1};
    color.getRed(&rgb[0], &rgb[1], &rgb[2], &rgb[3]);
    // Undoes the sRGB curve so that the weights below apply to linear light: a channel of 0.5
    // becomes (0.555 / 1.055)^2.4, about 0.21. Values near black use the straight part of the
    // curve.
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(rgb[0]) + 0.7152 * channel(rgb[1]) + 0.0722 * channel(rgb[2]);
  };
  double x = luminance(a), y = luminance(b);
  // Putting the lighter colour on top makes the order of the arguments irrelevant. White on black
  // gives 1.05 / 0.05 = 21, two equal colours give 1, and the added 0.05 keeps the divisor above
  // zero.
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// Lists the root first and then its descendants level by level; the one vector is both the result
// and the queue still to be walked.
std::vector<std::shared_ptr<UIView>> allViews(const std::shared_ptr<UIView>& root) {
  std::vector<std::shared_ptr<UIView>> views{root};
  // The loop goes by index and reads size() again on each pass because push_back grows the vector
  // and may move its storage, which would break an iterator.
  for (size_t i = 0; i < views.size(); ++i)
    for (const auto& child : views[i]->subviews()) views.push_back(child);
  return views;
}

// Presents one screen at a time over a bare host controller, so what is measured is the screen's
// own bar and not something the host brings along.
class ScreenLookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::launch();                         // the application's bar look is set at launch
    ASSERT_TRUE(harness.seedActivatedDevice());  // the inbox lists as it opens
    host = UIViewController::make<UIViewController>();
    harness.show(host);
  }
  template <class Screen>
  std::shared_ptr<Screen> present() {
    auto screen = UIViewController::make<Screen>();
    presentOverFullScreen(*host, screen);
    // The presentation has to be finished before the caller walks the view tree.
    harness.driver().runUntilIdle();
    return screen;
  }
  // Declared before the host so that it is destroyed after it: the host's views go while the
  // harness is still there.
  AppHarness harness;
  std::shared_ptr<UIViewController> host;
};

TEST_F(ScreenLookTest, DarkBarsDrawTheirTitleAndBackInTheBarTextColour) {
  // The table holds functions and not screens, so each screen is made only when its turn comes and
  // the host is free to present it.
  const std::pair<const char*, std::function<std::shared_ptr<UIViewController>()>> screens[] = {
      {"PIN sign-off", [&] { return present<SecurityNoneAPI>(); }},
      {"biometric sign-off", [&] { return present<TouchConfirm>(); }},
      {"inbox", [&] { return present<InboxController>(); }},
      {"language", [&] { return present<ChooseLang>(); }},
      {"log out", [&] { return present<LogoutViewController>(); }},
  };
  for (const auto& [name, open] : screens) {
    SCOPED_TRACE(name);
    auto screen = open();
    std::shared_ptr<UINavigationBar> bar;
    // There is no break, so the last bar in the order of allViews is the one kept.
    for (const auto& view : allViews(screen->view()))
      if (auto found = std::dynamic_pointer_cast<UINavigationBar>(view)) bar = found;
    ASSERT_TRUE(bar);
    ASSERT_TRUE(bar->backgroundColor());
    const UIColor under = *bar->backgroundColor();
    int texts = 0;
    for (const auto& view : allViews(bar)) {
      // Passing over a view does not pass over its subviews, since allViews has already put them
      // in the list on their own.
      if (view->isHidden()) continue;
      if (auto label = std::dynamic_pointer_cast<UILabel>(view); label && !label->text().value_or("").empty()) {
        // 4.5 is the guidelines' minimum for text of normal size.
        EXPECT_GE(contrast(label->textColor(), under), 4.5) << *label->text();
        ++texts;
      }
      if (auto button = std::dynamic_pointer_cast<UIButton>(view)) {
        EXPECT_GE(contrast(button->tintColor(), under), 4.5) << "a bar button";
        if (auto image = button->currentImage()) {
          // A template image gives only its shape and takes its colour from the tint. In another
          // mode the contrast of the tint just checked would say nothing about the picture on the
          // bar.
          EXPECT_EQ(image->renderingMode(), UIImageRenderingMode::alwaysTemplate) << "its image drawn in the tint";
        }
      }
    }
    // Without this count a bar with no text at all would pass, as the loop would have had nothing
    // to compare.
    EXPECT_GE(texts, 1) << "a title at least";
    // The host must be free again before the next row presents its screen on it.
    screen->dismiss(/*animated=*/false);
    harness.driver().runUntilIdle();
  }
}

TEST_F(ScreenLookTest, LightBarsDrawBackInTheArrowsColourAndTitlesThatRead) {
  const std::pair<const char*, std::function<std::shared_ptr<UIViewController>()>> screens[] = {
      {"credential list", [&] { return present<CertListController>(); }},
      {"certificate detail",
       [&] {
         // Built by hand instead of through present(), because the title has to be set between
         // making the screen and presenting it.
         auto detail = UIViewController::make<CertDetailViewController>();
         detail->navigationItemTitle = "Nguyễn Văn An";
         presentOverFullScreen(*host, detail);
         harness.driver().runUntilIdle();
         return detail;
       }},
  };
  for (const auto& [name, open] : screens) {
    SCOPED_TRACE(name);
    auto screen = open();
    harness.driver().layout();
    std::shared_ptr<UINavigationBar> bar;
    for (const auto& view : allViews(screen->view()))
      if (auto found = std::dynamic_pointer_cast<UINavigationBar>(view)) bar = found;
    ASSERT_TRUE(bar && bar->backgroundColor());
    int texts = 0;
    for (const auto& view : allViews(bar)) {
      auto label = std::dynamic_pointer_cast<UILabel>(view);
      // Only labels a person can see are measured; a hidden or empty one could fail on a colour
      // that nobody reads.
      if (!label || !UITestDriver::isVisible(*label) || label->text().value_or("").empty()) continue;
      SCOPED_TRACE(*label->text());
      // A label painted over the bar is read against its own paint.
      const UIColor under = label->backgroundColor() && label->backgroundColor()->cgColor().alpha > 0
                                ? *label->backgroundColor()
                                : *bar->backgroundColor();
      EXPECT_GE(contrast(label->textColor(), under), 4.5);
      ++texts;
    }
    EXPECT_GE(texts, 1) << "a title at least";
    // Only left items that carry a title and show a UIButton are compared. The colour must be
    // exactly the arrow's, so this is an equality and not a contrast.
    for (const auto& item : bar->items())
      for (const auto& button : item->leftBarButtonItems())
        if (auto shown = std::dynamic_pointer_cast<UIButton>(button->view()); shown && button->title()) {
          EXPECT_EQ(shown->currentTitleColor(), enableTextColor()) << "BACK beside the arrow, in its colour";
        }
    screen->dismiss(/*animated=*/false);
    harness.driver().runUntilIdle();
  }
}

TEST_F(ScreenLookTest, TheInboxTabsAndTheirCountsReadOnWhatTheyAreDrawnOn) {
  auto inbox = present<InboxController>();
  // Both counts are above zero, one with a single digit and one with two, so each tab has a number
  // to show.
  inbox->setBadges(3, 12);
  harness.driver().layout();
  // The screen holds its tabs weakly; lock() gives null for one that is gone, and the assertion
  // below stops there before it is used.
  for (const auto& tab : {inbox->btn_pending.lock(), inbox->btn_message.lock()}) {
    ASSERT_TRUE(tab && tab->backgroundColor());
    SCOPED_TRACE(*tab->label_center->text());
    // 3 is the guidelines' lower minimum, meant for large text; the count below is held to the
    // full 4.5.
    EXPECT_GE(contrast(tab->label_center->textColor(), *tab->backgroundColor()), 3.0) << "the tab's title";
    // The count's pill is painted in the enable colour.
    EXPECT_GE(contrast(tab->number_transaction->textColor(), enableTextColor()), 4.5) << "the count";
  }
}

}  // namespace
