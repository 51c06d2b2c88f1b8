#include "tests/KORVANE_PELLIX/support/AppHarness.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/ScopedTimer.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIViewController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

/// A screen with a one-second countdown, written the way screens are: the timer is a scoped
/// member and its block reaches the screen through `weakSelf`.
class CountdownController : public UIViewController {
 public:
  // The counter is shared with the test, which can still read it once the screen is gone.
  CountdownController(UIFactoryKey key, std::shared_ptr<int> ticks) : UIViewController(key), ticks_(std::move(ticks)) {}
  void viewDidLoad() override {
    UIViewController::viewDidLoad();
    label_ = UIView::make<UILabel>(CGRect{20, 100, 200, 40});
    label_->setText("60");
    view()->addSubview(label_);
  }
  void viewDidAppear(bool animated) override {
    UIViewController::viewDidAppear(animated);
    timer_.schedule(1.0, /*repeats=*/true, weakSelf(this), &CountdownController::tick);
  }

 private:
  void tick() {
    // After two ticks the label reads 60 - 2 = 58, the text the test looks for.
    ++*ticks_;
    label_->setText(std::to_string(60 - *ticks_));
  }
  std::shared_ptr<int> ticks_;
  std::shared_ptr<UILabel> label_;
  ScopedTimer timer_;
};

TEST(AppHarnessTest, AReleasedScreensCountdownNeverFires) {
  AppHarness harness(AppHarness::Options{AppHarness::defaultDevice(), /*startService=*/false});
  auto ticks = std::make_shared<int>(0);
  std::weak_ptr<CountdownController> screen;
  {
    // The inner scope drops the test's own strong reference, leaving the window to keep the screen
    // alive.
    auto countdown = UIViewController::make<CountdownController>(ticks);
    screen = countdown;
    harness.show(countdown);
  }
  harness.advance(2);
  EXPECT_TRUE(harness.driver().findText("58")) << harness.driver().dumpViews();
  // Replacing the root releases the countdown screen, and its timer member goes with it.
  harness.show(UIViewController::make<UIViewController>());
  EXPECT_TRUE(screen.expired()) << "nothing but the window kept the screen";
  harness.advance(5);
  // A timer that outlived its screen would have brought the count to 7 in those five seconds.
  EXPECT_EQ(*ticks, 2);
}

TEST(AppHarnessTest, EveryInterfaceFileOfTheBundleResolvesEveryName) {
  AppHarness harness(AppHarness::Options{AppHarness::defaultDevice(), /*startService=*/false});
  std::error_code error;
  const auto folder = harness.env().bundlePath() / "Interfaces";
  for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->path().extension() != ".xml") continue;
    SCOPED_TRACE(it->path().string());
    auto nib = UINib::makeFromFile(it->path());
    // An assertion, since the next line dereferences the nib; the check after it only records a
    // failure, so the loop goes on to the other files.
    ASSERT_TRUE(nib) << "the file does not read";
    EXPECT_EQ(nib->unresolvedNames(), std::vector<std::string>{});
  }
}

TEST(AppHarnessDeathTest, TouchingTheScreenOffTheMainThreadStopsTheTest) {
  // The threadsafe style runs the test binary anew for the child instead of only forking, which
  // suits a statement that starts a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The harness is made inside the statement, so it lives in the child that dies. The message is
  // matched against what the child writes to standard error.
  EXPECT_DEATH(
      {
        AppHarness harness(AppHarness::Options{AppHarness::defaultDevice(), /*startService=*/false});
        auto label = UIView::make<UILabel>();
        std::thread([&label] { label->setText("from a worker"); }).join();
      },
      "UI API called on a background thread");
}

TEST(AppHarnessTest, TheServiceIsPinnedAndTheDeviceIsAPhone) {
  AppHarness harness;
  EXPECT_EQ(harness.env().device().identifierForVendor, AppHarness::vendorID);
  EXPECT_TRUE(harness.env().isOffMainFatal());
  EXPECT_TRUE(harness.window()->isKeyWindow());
  // A stub that wants no token and answers error 0, which the outcome counts as success. It pairs
  // with withoutToken() in the calls below.
  harness.service().addRoute(
      "/preLogin",
      {standin::TokenForm::none, "", standin::Presence::optional, {}, [](standin::Call&, standin::StandIn&) {
         return standin::Reply{200, standin::JSON{{"error", 0}}};
       }});
  auto outcome = harness.sendAndWait("/preLogin", serviceBody(), ServiceAuth::withoutToken());
  EXPECT_TRUE(outcome.isSuccess());
  // A restart keeps the files and the pinned stand-in; the classes are registered again.
  harness.restartProcess();
  EXPECT_TRUE(harness.sendAndWait("/preLogin", serviceBody(), ServiceAuth::withoutToken()).isSuccess());
}

}  // namespace
