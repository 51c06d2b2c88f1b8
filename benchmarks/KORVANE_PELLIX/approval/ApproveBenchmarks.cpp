// The owner's approve tap to the request on the wire, in process: from the last PIN digit on the
// approval screen's sign-off to "/requests/confirm" reaching the service stand-in, against a bare
// `callService` of the same body on the same stand-in. The goal: at most 2 times ("ratio").

#include "KORVANE_PELLIX/applock/SecurityNoneAPI.h"
#include "KORVANE_PELLIX/approval/TransactionView.h"
#include "KORVANE_PELLIX/core/ServiceCall.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/shell/SceneDelegate.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScene.h"
#include "tests/KORVANE_PELLIX/support/AppHarness.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

class ApproveRoad {
 public:
  ApproveRoad() {
    ready_ = harness_.seedActivatedDevice(seed_).has_value();
    scene_ = std::make_shared<SceneDelegate>();
    UIApplication::shared()->launch(nullptr, nullptr);
    UIApplication::shared()->connectedScenes().front()->setDelegate(scene_);
    host_ = UIViewController::make<UIViewController>();
    harness_.show(host_);
  }
  bool ready() const { return ready_; }

  /// One request approved with the PIN; the seconds from its last digit to the confirmation
  /// reaching the stand-in, or nothing when the road did not get there.
  std::optional<double> approveOnce() {
    standin::RequestSpec spec;
    spec.push = false;
    spec.details = {{"confirmationPolicy", "PIN"}, {"messageCaption", "Sign the lease"}};
    const std::string id = harness_.service().createRequest(seed_.username, spec);
    auto approval = UIViewController::make<TransactionView>();
    approval->transactionID = id;
    presentOverFullScreen(*host_, approval);
    if (!harness_.runUntil([&] { return approval->timer.isValid(); })) return std::nullopt;
    harness_.advance(1.0);
    if (!tap("btn_confirmPin")) return std::nullopt;
    harness_.driver().runUntilIdle();
    if (!std::dynamic_pointer_cast<SecurityNoneAPI>(approval->presentedViewController())) return std::nullopt;
    for (size_t digit = 0; digit + 1 < seed_.pin.size(); ++digit)
      if (!tap(std::string("btn_") + seed_.pin[digit])) return std::nullopt;
    Arrival arrival(*this);
    const auto start = Clock::now();
    if (!tap(std::string("btn_") + seed_.pin.back())) return std::nullopt;
    if (!harness_.runUntil([&] { return arrival.arrived(); })) return std::nullopt;
    const double seconds = std::chrono::duration<double>(arrival.at() - start).count();
    // The outcome, its two seconds, and the screen gone before the next round.
    harness_.runUntil([&] { return !approval->timer.isValid(); });
    harness_.advance(2.5);
    if (approval->presentingViewController()) approval->dismiss(/*animated=*/false);
    harness_.driver().runUntilIdle();
    return seconds;
  }

  /// The same body by a bare `callService`, to the same point.
  std::optional<double> bareOnce() {
    auto sent = harness_.service().last("/requests/confirm");
    if (!sent) return std::nullopt;
    Arrival arrival(*this);
    auto answered = std::make_shared<bool>(false);
    const auto start = Clock::now();
    callService("/requests/confirm", sent->parsedBody, ServiceAuth::accessToken(SecurityToken::shared()->accessToken),
                ServiceTrust::pinned(),
                Completion<ServiceOutcome>("bare confirm", [answered](ServiceOutcome) { *answered = true; }));
    if (!harness_.runUntil([&] { return arrival.arrived(); })) return std::nullopt;
    const double seconds = std::chrono::duration<double>(arrival.at() - start).count();
    harness_.runUntil([&] { return *answered; });
    return seconds;
  }

 private:
  /// When the next confirmation reached the stand-in, as a thread of its own sees it: the main
  /// thread may be busy with the screens meanwhile, and must not delay the reading.
  class Arrival {
   public:
    explicit Arrival(ApproveRoad& road) : before_(road.confirmations()) {
      watcher_ = std::thread([this, &road] {
        while (!stop_ && road.confirmations() == before_) std::this_thread::yield();
        at_ = Clock::now();
        arrived_ = !stop_;
      });
    }
    ~Arrival() {
      stop_ = true;
      watcher_.join();
    }
    bool arrived() const { return arrived_; }
    Clock::time_point at() const { return at_; }

   private:
    size_t before_;
    std::atomic<bool> stop_{false}, arrived_{false};
    Clock::time_point at_;
    std::thread watcher_;
  };

  size_t confirmations() { return harness_.service().requests("/requests/confirm").size(); }
  bool tap(const std::string& identifier) {
    auto view = harness_.driver().findIdentifier(identifier);
    return view && harness_.driver().tap(view);
  }

  AppHarness harness_;
  ActivatedDeviceSeed seed_;
  std::shared_ptr<SceneDelegate> scene_;
  std::shared_ptr<UIViewController> host_;
  bool ready_ = false;
};

void BM_ApproveTapToTheWireRatio(benchmark::State& state) {
  ApproveRoad road;
  if (!road.ready()) return state.SkipWithError("the device could not be seeded");
  // A first round warms what every later one shares (the key store, the image reads).
  if (!road.approveOnce()) return state.SkipWithError("the first approval did not reach the service");
  double approve = 0, bare = 0;
  for (auto _ : state) {
    auto tapped = road.approveOnce();
    auto plain = road.bareOnce();
    if (!tapped || !plain) {
      state.SkipWithError("a confirmation did not reach the service");
      break;
    }
    approve += *tapped;
    bare += *plain;
    state.SetIterationTime(*tapped);
  }
  if (bare > 0) {
    state.counters["ratio"] = approve / bare;
    state.counters["approveMs"] = 1000 * approve / static_cast<double>(state.iterations());
    state.counters["bareMs"] = 1000 * bare / static_cast<double>(state.iterations());
  }
}
BENCHMARK(BM_ApproveTapToTheWireRatio)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
