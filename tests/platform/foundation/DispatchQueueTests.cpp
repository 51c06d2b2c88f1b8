/*
 * Checks how work moves between DispatchQueue, the main RunLoop, the manual Clock and the worker
 * threads. Blocks for the main queue run on the test's own thread, and only while it steps the
 * loop, runs it or advances the clock, so their order can be checked exactly. Blocks for other
 * queues run on workers, and the tests wait for them with sync or runUntil. The later cases cover
 * misuse from the wrong thread, the release of unrun work, and the limits of the waiting calls.
 */
#include "platform/foundation/DispatchQueue.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace {

class DispatchQueueTest : public ::testing::Test {
 protected:
  // Must stay the first member, because loop and clock are references taken from it and members
  // are initialised in the order they are declared.
  std::shared_ptr<Environment> environment = Environment::make();
  RunLoop& loop = environment->mainRunLoop();
  Clock& clock = environment->clock();
  std::vector<std::string> order;
};

TEST_F(DispatchQueueTest, MainQueueIsDeferredAndFirstInFirstOut) {
  DispatchQueue::main().async([&] {
    order.push_back("a");
    // Nested asyncs go to the back, behind what was queued before them.
    DispatchQueue::main().async([&] { order.push_back("a.1"); });
    DispatchQueue::main().async([&] {
      order.push_back("a.2");
      DispatchQueue::main().async([&] { order.push_back("a.2.1"); });
    });
    order.push_back("a end");
  });
  DispatchQueue::main().async([&] { order.push_back("b"); });
  EXPECT_TRUE(order.empty()) << "async on the main thread must not run at once";

  // One step runs one block to its end, so "a end" comes before anything that block queued.
  EXPECT_TRUE(loop.step());
  EXPECT_EQ(order, (std::vector<std::string>{"a", "a end"}));
  EXPECT_TRUE(loop.runUntilIdle());
  // After the first step the queue holds b, a.1 and a.2. Running a.2 adds a.2.1 at the back, so it
  // comes last.
  EXPECT_EQ(order, (std::vector<std::string>{"a", "a end", "b", "a.1", "a.2", "a.2.1"}));
  EXPECT_FALSE(loop.step());
}

TEST_F(DispatchQueueTest, AsyncAfterRunsByDeadlineWithTiesInOrder) {
  // Delays as the application uses them, queued out of order, with ties.
  const std::pair<double, const char*> delays[] = {{2.0, "2 first"}, {0.1, "0.1"}, {120.0, "120"}, {2.0, "2 second"},
                                                   {0.5, "0.5"},     {1.0, "1"},   {3.0, "3"},     {0.2, "0.2"}};
  using Run = std::pair<std::string, double>;  // name, uptime it ran at
  std::vector<Run> ran;
  double start = clock.uptime();
  for (auto [delay, name] : delays)
    DispatchQueue::main().asyncAfter(delay, [&, name] { ran.emplace_back(name, clock.uptime()); });

  EXPECT_TRUE(loop.runUntilIdle());
  EXPECT_TRUE(ran.empty()) << "a manual clock does not move by itself";
  // Advancing runs the due blocks itself, with no call to the loop. While each block runs,
  // uptime() reads that block's deadline and not the final time, and equal deadlines keep the
  // order they were queued in.
  clock.advance(2.0);
  EXPECT_EQ(ran, (std::vector<Run>{{"0.1", start + 0.1},
                                   {"0.2", start + 0.2},
                                   {"0.5", start + 0.5},
                                   {"1", start + 1.0},
                                   {"2 first", start + 2.0},
                                   {"2 second", start + 2.0}}));
  clock.advance(200);
  ASSERT_EQ(ran.size(), 8u);
  EXPECT_EQ(ran[6], (Run{"3", start + 3.0}));
  EXPECT_EQ(ran[7], (Run{"120", start + 120.0}));
  // The clock ends at 2 + 200 seconds, past the last deadline at 120.
  EXPECT_DOUBLE_EQ(clock.uptime(), start + 202.0);
}

TEST_F(DispatchQueueTest, AdvanceDrainsTheMainQueueAfterEachDeadline) {
  DispatchQueue::main().asyncAfter(1.0, [&] {
    order.push_back("first at 1");
    DispatchQueue::main().async([&] { order.push_back("hop from first"); });
  });
  DispatchQueue::main().asyncAfter(1.0, [&] { order.push_back("second at 1"); });
  DispatchQueue::main().async([&] { order.push_back("queued before"); });
  clock.advance(1.0);
  // What is already queued runs before the clock moves. The hop then comes ahead of the second
  // block although both deadlines are equal, because the main queue is emptied after each delayed
  // block.
  EXPECT_EQ(order, (std::vector<std::string>{"queued before", "first at 1", "hop from first", "second at 1"}));
}

TEST_F(DispatchQueueTest, PassedDeadlineRunsLikeAsync) {
  DispatchQueue::main().async([&] { order.push_back("async"); });
  // A deadline that has passed needs no advance of the clock. The block takes its place in the
  // queue in the order of the calls.
  DispatchQueue::main().asyncAfter(DispatchTime::now() - 1.0, [&] { order.push_back("past"); });
  DispatchQueue::main().asyncAfter(0.0, [&] { order.push_back("zero"); });
  EXPECT_TRUE(loop.runUntilIdle());
  EXPECT_EQ(order, (std::vector<std::string>{"async", "past", "zero"}));
}

TEST_F(DispatchQueueTest, WorkerHopsBackToMainWithRunUntil) {
  // Atomic because a worker writes them. The two plain flags below are written in main-queue
  // blocks, which run on this thread inside runUntil. workerWasMain starts as true, so only the
  // worker can make the check pass.
  std::atomic<bool> ranOnWorker{false};
  std::atomic<bool> workerWasMain{true};
  bool ranOnMain = false;
  bool mainWasMain = false;
  auto serial = DispatchQueue::make("com.example.worker");
  DispatchQueue::global().async([&] {
    workerWasMain = Thread::isMainThread();
    ranOnWorker = true;
    // Two hops: to a serial queue, then to main.
    serial->async([&] {
      DispatchQueue::main().async([&] {
        mainWasMain = Thread::isMainThread();
        ranOnMain = true;
      });
    });
  });
  EXPECT_TRUE(loop.runUntil([&] { return ranOnMain; }, 10.0));
  EXPECT_TRUE(ranOnWorker);
  EXPECT_FALSE(workerWasMain);
  EXPECT_TRUE(mainWasMain);
  EXPECT_TRUE(Thread::isMainThread());
}

TEST_F(DispatchQueueTest, MainThreadOnlyUseOffMainIsReported) {
  Environment::current().setOffMainFatal(false);
  testing::internal::CaptureStderr();
  Thread::checkMainThread("UIView.setNeedsLayout");
  // sync returns after the block has run on the worker, so the report is complete when the capture
  // ends. The exact match also shows that the call on the main thread reported nothing.
  DispatchQueue::global().sync([] { Thread::checkMainThread("UILabel.text"); });
  std::string reported = testing::internal::GetCapturedStderr();
  EXPECT_EQ(reported, "Main Thread Checker: UI API called on a background thread: UILabel.text\n");
}

// The sanitizer build keeps assert() on; elsewhere the call only returns without waiting.
TEST_F(DispatchQueueTest, SyncOntoMainFromMainIsAMistakeThatAssertsWhereAssertionsRun) {
  // The threadsafe style starts the test program afresh for the child. A plain fork would copy
  // only the calling thread and not the workers.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  bool ran = false;
  EXPECT_DEBUG_DEATH(DispatchQueue::main().sync([&] { ran = true; }), "waits for itself");
  EXPECT_FALSE(ran);
}

TEST_F(DispatchQueueTest, SerialQueueRunsInOrderOneAtATime) {
  auto serial = DispatchQueue::make("com.example.serial");
  std::mutex seenMutex;
  std::vector<int> seen;
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  for (int i = 0; i < 200; ++i) {
    serial->async([&, i] {
      // fetch_add returns the count from before, so anything but 0 means another block was still
      // inside.
      if (running.fetch_add(1) != 0) overlapped = true;
      {
        std::lock_guard lock(seenMutex);
        seen.push_back(i);
      }
      running.fetch_sub(1);
    });
  }
  // An empty sync takes its turn behind the 200 blocks, so its return means that they have all
  // finished.
  serial->sync([] {});
  std::lock_guard lock(seenMutex);
  ASSERT_EQ(seen.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(seen[i], i);
  EXPECT_FALSE(overlapped);
}

TEST_F(DispatchQueueTest, SerialWorkThatNeverRunsLetsGoOfWhatItHolds) {
  // Every worker busy, so the serial queue's turn waits in the pool when the process ends.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<size_t> busy{0};
  // One blocking block for each thread the pool may have. All of them wait on copies of the same
  // shared future, so a single set_value frees them.
  for (size_t i = 0; i < WorkerPool::maximumThreads; ++i)
    DispatchQueue::global().async([&busy, released] {
      ++busy;
      released.wait();
    });
  ASSERT_TRUE(loop.runUntil([&] { return busy.load() == WorkerPool::maximumThreads; }, 20));

  // Work that holds its own queue, as a session's final call holds the session and its queue.
  auto queue = DispatchQueue::make("held");
  std::weak_ptr<DispatchQueue> weak = queue;
  // The queue holds the block and the block holds the queue, so the queue stays alive after
  // queue.reset() until the block is destroyed.
  queue->async([queue] {});
  queue.reset();
  EXPECT_FALSE(weak.expired());

  // The busy workers are released only afterwards, so stop() must drop the waiting work without
  // waiting for the running blocks.
  environment->workerPool()->stop();  // what the environment's end does first
  EXPECT_TRUE(weak.expired()) << "the unrun work and its queue must go";
  release.set_value();
}

TEST_F(DispatchQueueTest, RunUntilGivesUpAfterItsTimeoutWithoutMovingTheClock) {
  bool fired = false;
  DispatchQueue::main().asyncAfter(30.0, [&] { fired = true; });
  double before = clock.uptime();
  // The timeout counts real time. The manual clock stays put, so a block due in 30 seconds cannot
  // fire.
  EXPECT_FALSE(loop.runUntil([&] { return fired; }, 0.05));
  EXPECT_EQ(clock.uptime(), before);
  EXPECT_FALSE(fired);
}

TEST_F(DispatchQueueTest, RunUntilCanJumpToTheNextDeadline) {
  std::vector<double> at;
  double start = clock.uptime();
  DispatchQueue::main().asyncAfter(60.0, [&] { at.push_back(clock.uptime()); });
  DispatchQueue::main().asyncAfter(30.0, [&] { at.push_back(clock.uptime()); });
  // With this option the loop moves the clock to the next deadline when it would otherwise wait,
  // first to 30 and then to 60, though the later one was queued first.
  EXPECT_TRUE(
      loop.runUntil([&] { return at.size() == 2; }, 5.0, RunLoop::RunUntilOptions{.advanceToNextDeadline = true}));
  EXPECT_EQ(at, (std::vector<double>{start + 30.0, start + 60.0}));
}

TEST_F(DispatchQueueTest, RunUntilIdleReportsATaskThatKeepsRequeuingItself) {
  // Each run queues another copy, so the queue never empties and only the limit of 1000 ends
  // runUntilIdle.
  std::function<void()> again = [&] { DispatchQueue::main().async(again); };
  DispatchQueue::main().async(again);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(loop.runUntilIdle(1000));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("re-queuing"), std::string::npos);
  // A copy of the old block is still queued. It reads again by reference and so queues the empty
  // version, after which the loop can become idle.
  again = [] {};
  EXPECT_TRUE(loop.runUntilIdle());
}

}  // namespace
