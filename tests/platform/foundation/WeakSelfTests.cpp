/*
 * Checks the helpers that let callbacks refer to an owner without keeping it alive. weakSelf gives
 * a typed weak pointer, onMain wraps a body so that calling it queues the work on the main thread,
 * and ScopedTimer ties a timer to the life of its holder. The tests release the owner at different
 * moments and then run the loop or advance the clock to see whether a body still runs.
 */
#include "platform/foundation/WeakSelf.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ScopedTimer.h"
#include "platform/foundation/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

// The weak pointer kept here is typed to Base, so weakSelf has to bring it back to the derived
// type.
struct Base : std::enable_shared_from_this<Base> {
  virtual ~Base() = default;
};

// What a screen looks like to these helpers: owned by a shared_ptr through a base, with state
// that only the main thread touches.
struct Owner : Base {
  std::vector<std::string> seen;
  std::vector<bool> onMainThread;
  ScopedTimer timer;
  int ticks = 0;

  // Records the thread along with the text, so a test can tell where the body ran.
  void note(std::string text) {
    seen.push_back(std::move(text));
    onMainThread.push_back(Thread::isMainThread());
  }
  void tick() { ++ticks; }
  // A strong pointer here would form a cycle, as the owner holds the timer and the timer would
  // hold the owner, and the countdown would not end with its screen.
  void startCountdown() { timer.schedule(1.0, /*repeats=*/true, weakSelf(this), &Owner::tick); }
};

class WeakSelfTest : public ::testing::Test {
 protected:
  std::shared_ptr<Environment> environment = Environment::make();
  RunLoop& loop = environment->mainRunLoop();
  Clock& clock = environment->clock();
};

TEST_F(WeakSelfTest, IsTypedAndLetsTheOwnerGo) {
  auto owner = std::make_shared<Owner>();
  std::weak_ptr<Owner> weak = weakSelf(owner.get());
  EXPECT_EQ(weak.lock(), owner);
  owner.reset();
  EXPECT_TRUE(weak.expired());
}

TEST_F(WeakSelfTest, HopsToMainAndRunsOnlyWhileTheOwnerLives) {
  auto owner = std::make_shared<Owner>();
  auto hop = onMain(weakSelf(owner.get()), &Owner::note);
  // Atomic because the worker sets it while the main thread polls it. Waiting for it also ensures
  // that the worker is done with the captured hop before the test goes on.
  std::atomic<bool> queued{false};
  DispatchQueue::global().async([&] {
    hop(std::string("from a worker"));
    queued = true;
  });
  ASSERT_TRUE(loop.runUntil([&] { return queued.load() && !owner->seen.empty(); }));
  EXPECT_EQ(owner->seen, std::vector<std::string>{"from a worker"});
  EXPECT_EQ(owner->onMainThread, std::vector<bool>{true});

  // Queued while alive, released before the main queue ran it: nothing runs.
  bool ran = false;
  auto lambdaHop = onMain(weakSelf(owner.get()), [&](Owner&, int) { ran = true; });
  lambdaHop(1);
  hop(std::string("late"));
  std::weak_ptr<Owner> weak = owner;
  // Two calls are waiting at this point, one with a lambda and one with a member function, and
  // both must be dropped.
  owner.reset();
  loop.runUntilIdle();
  EXPECT_FALSE(ran);
  EXPECT_TRUE(weak.expired()) << "the hop keeps no strong hold on its owner";
}

TEST_F(WeakSelfTest, MoveOnlyArgumentsAndBodiesPassThrough) {
  auto owner = std::make_shared<Owner>();
  auto payload = std::make_unique<std::string>("moved");
  // A unique_ptr cannot be copied, so this works only if the argument is moved all the way through
  // the queue.
  auto hop = onMain(weakSelf(owner.get()),
                    [](Owner& self, std::unique_ptr<std::string> text) { self.note(std::move(*text)); });
  hop(std::move(payload));
  auto unowned = std::make_unique<int>(7);
  int got = 0;
  // The form without an owner. The wrapper is a temporary that is gone before the loop runs, so
  // the queued work must own the body and its captured 7; with the argument 1 that gives 8.
  onMain([&got, held = std::move(unowned)](int add) { got = *held + add; })(1);
  loop.runUntilIdle();
  EXPECT_EQ(owner->seen, std::vector<std::string>{"moved"});
  EXPECT_EQ(got, 8);
}

TEST_F(WeakSelfTest, AReleasedOwnersTimerNeverFiresAgain) {
  auto owner = std::make_shared<Owner>();
  owner->startCountdown();
  // A separate strong reference, so the timer can still be inspected after its owner is gone.
  auto timer = owner->timer.timer();
  clock.advance(3);
  EXPECT_EQ(owner->ticks, 3);
  owner.reset();
  EXPECT_FALSE(timer->isValid()) << "the member invalidates its timer as the owner goes";
  clock.advance(5);
  EXPECT_EQ(timer->tickCount(), 3);
}

TEST_F(WeakSelfTest, AWeakTimerBlockStopsOnceItsOwnerIsGone) {
  // A timer held elsewhere than in its owner stops itself at the first tick after the owner went.
  auto owner = std::make_shared<Owner>();
  int ticks = 0;
  auto timer = Timer::scheduledTimer(1.0, /*repeats=*/true,
                                     weakTimerBlock(weakSelf(owner.get()), [&](Owner&, Timer&) { ++ticks; }));
  clock.advance(2);
  owner.reset();
  // This third tick finds the owner gone, so it invalidates the timer and skips the body, leaving
  // ticks at 2.
  clock.advance(1);
  EXPECT_FALSE(timer->isValid());
  clock.advance(5);
  EXPECT_EQ(ticks, 2);
}

TEST_F(WeakSelfTest, AScopedTimerInvalidatesWhatItReplaces) {
  int first = 0, second = 0;
  ScopedTimer timer = Timer::scheduledTimer(1.0, /*repeats=*/true, [&](Timer&) { ++first; });
  auto old = timer.timer();
  timer = Timer::scheduledTimer(1.0, /*repeats=*/true, [&](Timer&) { ++second; });
  EXPECT_FALSE(old->isValid());
  // Moving hands the timer over without invalidating it, which the two ticks counted below
  // confirm. Assignment above did stop the timer it replaced.
  ScopedTimer moved = std::move(timer);
  EXPECT_FALSE(timer) << "moved from";
  clock.advance(2);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 2);
  moved.invalidate();
  // A second call on an already empty holder must be harmless.
  moved.invalidate();
  clock.advance(2);
  EXPECT_EQ(second, 2);
}

}  // namespace
