/*
 * Checks the life of an Environment: the container folders it makes and removes, the device facts,
 * the shared instances, the simulated restart and the simulated exit. Most tests make an
 * environment, leave state or work in it, then restart it or let it go out of scope and look at
 * what remains. A restart drops queued work, timers, observers and shared instances, and keeps
 * files, device facts and deviceShared instances. Tests with workers use gates, promises or
 * atomics to fix the order of events between threads.
 */
#include "platform/foundation/Environment.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <string>

namespace {

// A shared instance with one number in it, enough to tell a kept instance from a newly made one.
struct Session {
  int logins = 0;
};

TEST(EnvironmentTest, FreshContainerHasTheAppFoldersAndGoesAway) {
  std::filesystem::path container;
  {
    auto environment = Environment::make();
    // The path is copied out because it is needed after the environment has gone.
    container = environment->containerPath();
    for (const char* folder :
         {"Documents", "Library/Preferences", "Library/Application Support", "Library/Caches", "tmp"})
      EXPECT_TRUE(std::filesystem::is_directory(container / folder)) << folder;
    EXPECT_EQ(&Environment::current(), environment.get());
    EXPECT_FALSE(environment->bundlePath().empty());
  }
  EXPECT_FALSE(std::filesystem::exists(container));
  EXPECT_FALSE(Environment::hasCurrent());
}

TEST(EnvironmentTest, GivenContainerIsKept) {
  std::filesystem::path container;
  {
    auto scratch = Environment::make();
    // The given folder lies inside the first environment's container, so it is removed along with
    // that one.
    container = scratch->containerPath() / "given";
    {
      Environment::Options options;
      options.container = container;
      auto environment = Environment::make(options);
      EXPECT_EQ(&Environment::current(), environment.get()) << "the newest is current";
      EXPECT_TRUE(std::filesystem::is_directory(container / "Library/Preferences"));
    }
    EXPECT_TRUE(std::filesystem::is_directory(container));
    // When the newer environment ends, the one made before it becomes current again.
    EXPECT_EQ(&Environment::current(), scratch.get());
  }
}

TEST(EnvironmentTest, DeviceFactsChangeMidRun) {
  DeviceFacts facts;
  facts.identifierForVendor = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
  facts.systemVersion = "14.2";
  Environment::Options options;
  options.device = facts;
  auto environment = Environment::make(options);
  EXPECT_EQ(environment->device().systemVersion, "14.2");
  environment->updateDevice([](DeviceFacts& device) {
    device.networkReachable = false;
    // The vendor identifier is optional, so a device without one is a state that code can meet
    // while it runs.
    device.identifierForVendor.reset();
  });
  EXPECT_FALSE(environment->device().networkReachable);
  EXPECT_FALSE(environment->device().identifierForVendor.has_value());
}

struct Defaults {
  std::shared_ptr<Session> session;
};

TEST(EnvironmentTest, SharedInstancesAreMadeOnceAndMayUseEachOther) {
  auto environment = Environment::make();
  auto makeSession = [] { return std::make_shared<Session>(); };
  auto makeDefaults = [&] {
    // A maker that reaches another shared instance, as a store reaching the file manager.
    return std::make_shared<Defaults>(Defaults{environment->shared<Session>(makeSession)});
  };
  // sharedIfMade only looks. It returns null and makes nothing when there is no instance yet.
  EXPECT_EQ(environment->sharedIfMade<Defaults>(), nullptr);
  auto defaults = environment->shared<Defaults>(makeDefaults);
  EXPECT_EQ(defaults, environment->shared<Defaults>(makeDefaults));
  EXPECT_EQ(defaults->session, environment->sharedIfMade<Session>());
}

TEST(EnvironmentTest, RestartDropsProcessStateAndKeepsFilesAndDevice) {
  auto environment = Environment::make();
  environment->updateDevice([](DeviceFacts& device) { device.passcodeSet = false; });
  auto makeSession = [] { return std::make_shared<Session>(); };
  environment->shared<Session>(makeSession)->logins = 3;
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // restart.
  std::ofstream(environment->containerPath() / "Documents/vexa-console.txt") << "kept";

  bool queuedRan = false, delayedRan = false, observed = false;
  auto target = std::make_shared<Session>();
  std::weak_ptr<Session> weakTarget = target;
  Timer::scheduledTimer(
      1.0, target, [](Session& s) { ++s.logins; }, {}, /*repeats=*/true);
  // From here the repeating timer alone holds the target, so weakTarget expires only if the
  // restart drops the timer.
  target.reset();
  DispatchQueue::main().async([&] { queuedRan = true; });
  DispatchQueue::main().asyncAfter(5.0, [&] { delayedRan = true; });
  NotificationCenter::defaultCenter().addObserver("ping", nullptr, nullptr,
                                                  [&](const Notification&) { observed = true; });
  int generation = environment->processGeneration();

  environment->restartProcess();

  EXPECT_EQ(environment->processGeneration(), generation + 1);
  EXPECT_EQ(environment->shared<Session>(makeSession)->logins, 0) << "a new instance";
  EXPECT_TRUE(weakTarget.expired()) << "timers are gone with their targets";
  // Ten seconds pass both the timer's first deadline at 1 and the delayed block's at 5, so
  // anything that had survived the restart would run before the checks.
  environment->clock().advance(10);
  NotificationCenter::defaultCenter().post("ping");
  EXPECT_FALSE(queuedRan);
  EXPECT_FALSE(delayedRan);
  EXPECT_FALSE(observed);
  std::ifstream log(environment->containerPath() / "Documents/vexa-console.txt");
  std::string text;
  log >> text;
  EXPECT_EQ(text, "kept");
  EXPECT_FALSE(environment->device().passcodeSet);
}

// A stand-in of something outside the process, with one piece of process memory.
struct Enrolment {
  // Belongs to the device and must survive a restart, unlike openSession, which processRestarted
  // lets go.
  int fingers = 0;
  std::shared_ptr<Session> openSession;
  int restarts = 0;
  bool queuedRanAfterRestart = false;
  // The environment calls this on each restart for a kept instance that has such a method. Session
  // has none and is kept all the same.
  void processRestarted() {
    ++restarts;
    openSession.reset();
    // Work it queues while letting go belongs to the old process.
    DispatchQueue::main().async([this] { queuedRanAfterRestart = true; });
  }
};

TEST(EnvironmentTest, TheKeepAcrossRestartSlotKeepsItsInstanceAndTellsItOfEachRestart) {
  auto environment = Environment::make();
  auto makeEnrolment = [] { return std::make_shared<Enrolment>(); };
  auto makeSession = [] { return std::make_shared<Session>(); };
  auto enrolment = environment->deviceShared<Enrolment>(makeEnrolment);
  enrolment->fingers = 2;
  enrolment->openSession = std::make_shared<Session>();
  environment->deviceShared<Session>(makeSession)->logins = 4;  // kept, and nothing to tell

  // Two restarts show that the slot outlives more than one and that the instance is told each
  // time.
  environment->restartProcess();
  environment->restartProcess();

  EXPECT_EQ(environment->deviceShared<Enrolment>(makeEnrolment), enrolment);
  EXPECT_EQ(enrolment->fingers, 2);
  EXPECT_EQ(enrolment->restarts, 2);
  EXPECT_EQ(enrolment->openSession, nullptr);
  // Runs whatever is still queued, so the flag stays false only if the restart also dropped work
  // queued from within processRestarted.
  environment->mainRunLoop().runUntilIdle();
  EXPECT_FALSE(enrolment->queuedRanAfterRestart);
  EXPECT_EQ(environment->deviceShared<Session>(makeSession)->logins, 4);
}

TEST(EnvironmentTest, WorkInFlightAcrossARestartIsDroppedSafely) {
  auto environment = Environment::make();
  auto serial = DispatchQueue::make("com.example.inflight");
  std::mutex gateMutex;
  std::condition_variable gateChanged;
  bool open = false;
  std::atomic<bool> started{false}, finished{false}, queuedBehindRan{false};
  bool postedBackRan = false;
  // The flag changes under the mutex and the notify follows, so the worker cannot miss it between
  // testing the flag and going to sleep.
  auto openGate = [&] {
    {
      std::lock_guard lock(gateMutex);
      open = true;
    }
    gateChanged.notify_all();
  };
  // Declared after the gate's mutex and condition variable, so it is destroyed before them.
  // Opening the gate a second time changes nothing.
  struct OpenOnExit {
    std::function<void()> open;
    ~OpenOnExit() { open(); }
  } openOnExit{openGate};  // a failed assertion must not leave the worker waiting

  // The worker is held at the gate until the restart is over, so both of its posts to the main
  // queue come from a block that the old process started.
  serial->async([&] {
    started = true;
    std::unique_lock lock(gateMutex);
    gateChanged.wait(lock, [&] { return open; });
    lock.unlock();
    DispatchQueue::main().async([&] { postedBackRan = true; });
    DispatchQueue::main().asyncAfter(1.0, [&] { postedBackRan = true; });
    finished = true;
  });
  // The serial queue cannot start this while the first block waits, so it is still queued when the
  // restart comes.
  serial->async([&] { queuedBehindRan = true; });
  // The first block must have started before the restart, or it would be dropped as queued work
  // and finished would never be set.
  ASSERT_TRUE(environment->mainRunLoop().runUntil([&] { return started.load(); }, 10.0));

  // The gate opens only after this returns, so a restart must not wait for running blocks.
  environment->restartProcess();
  openGate();
  EXPECT_TRUE(environment->mainRunLoop().runUntil([&] { return finished.load(); }, 10.0));
  serial->sync([] {});  // the queue still works for the new process
  // Passes the deadline of the delayed post and gives the direct one its chance to run too.
  environment->clock().advance(2);
  EXPECT_FALSE(postedBackRan) << "the old process's hop back is dropped";
  EXPECT_FALSE(queuedBehindRan) << "queued work of the old process never starts";
}

TEST(EnvironmentTest, EndingWhileAWorkerWaitsOnMainDoesNotHang) {
  // Both flags live outside the inner scope, since the worker may still use them while the
  // environment ends.
  std::atomic<bool> waiting{false};
  std::atomic<bool> mainBlockRan{false};
  {
    auto environment = Environment::make();
    DispatchQueue::global().async([&] {
      waiting = true;
      // The worker blocks here until the main queue runs the block. The end of the environment has
      // to release it, as the test never runs the loop again.
      DispatchQueue::main().sync([&] { mainBlockRan = true; });
    });
    ASSERT_TRUE(environment->mainRunLoop().runUntil([&] { return waiting.load(); }, 10.0));
  }
  EXPECT_FALSE(mainBlockRan) << "the main queue was gone before it could run";
}

TEST(EnvironmentTest, TheLastOwnerMayLetGoOnAWorker) {
  // The two promises fix the order: the main thread gives up its reference first, then the worker
  // drops the last one and reports back.
  std::promise<void> mainLetGo, released;
  auto mainLetGoFuture = mainLetGo.get_future().share();
  auto releasedFuture = released.get_future();
  {
    auto environment = Environment::make();
    // The capture copies the owning pointer, and mutable lets the block reset that copy. The
    // environment then ends on one of its own pool threads, which cannot join itself.
    DispatchQueue::global().async([keep = environment, mainLetGoFuture, &released]() mutable {
      mainLetGoFuture.wait();
      keep.reset();  // the environment ends here, on its own worker
      released.set_value();
    });
  }
  mainLetGo.set_value();
  releasedFuture.wait();
  EXPECT_FALSE(Environment::hasCurrent());
}

TEST(EnvironmentTest, ExitGoesThroughTheHookAndIsRecorded) {
  auto environment = Environment::make();
  std::optional<int> handled;
  environment->clock().advance(1.0);
  testing::internal::CaptureStderr();
  // exitProcess returns here, so the exit is recorded and printed while the test carries on.
  environment->exitProcess(-1);  // no handler: a test goes on
  EXPECT_NE(testing::internal::GetCapturedStderr().find("exit(-1)"), std::string::npos);
  environment->setExitHandler([&](int code) { handled = code; });
  environment->clock().advance(1.0);
  environment->exitProcess(3);
  EXPECT_EQ(handled, 3);
  auto exits = environment->exits();
  ASSERT_EQ(exits.size(), 2u);
  EXPECT_EQ(exits[0].code, -1);
  // One second was advanced before the first exit and one more before the second, so each record
  // carries the time of its own call.
  EXPECT_EQ(exits[0].uptime, Clock::manualStartUptime + 1.0);
  EXPECT_EQ(exits[1].code, 3);
  // Advancing moves the wall clock along with the uptime.
  EXPECT_EQ(exits[1].wallTime, exits[0].wallTime + 1.0);
}

TEST(EnvironmentTest, StderrRedirectedIntoTheLogFileIsPutBack) {
  std::filesystem::path logFile;
  {
    auto environment = Environment::make();
    logFile = environment->containerPath() / "Documents/vexa-console.txt";
    // Redirects stderr for the whole test process, so without a restore the tests after this one
    // would write into the log file too.
    ASSERT_NE(std::freopen(logFile.c_str(), "a+", stderr), nullptr);
    std::fprintf(stderr, "db ok\n");
    // The file is read back through a second stream, so the text has to leave the first one's
    // buffer.
    std::fflush(stderr);
    std::ifstream log(logFile);
    std::string line;
    std::getline(log, line);
    EXPECT_EQ(line, "db ok");
  }
  // The environment has ended by now, so the text must reach the capture and no longer the log
  // file.
  testing::internal::CaptureStderr();
  std::fprintf(stderr, "back on the console\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "back on the console\n");
}

}  // namespace
