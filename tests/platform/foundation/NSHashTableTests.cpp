/*
 * Covers a weak object table and the two threading helpers, Once and AtomicInt. The table must
 * forget members whose owners are gone while keeping the order of the rest. The helpers are
 * hammered by several threads and checked after all have joined.
 */
#include "platform/foundation/NSHashTable.h"

#include "platform/foundation/Once.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(NSHashTableTest, WeakMembersVanishAndOrderIsStable) {
  auto table = NSHashTable<std::string>::weakObjects();
  auto a = std::make_shared<std::string>("a");
  auto b = std::make_shared<std::string>("b");
  auto c = std::make_shared<std::string>("c");
  table.add(a);
  table.add(b);
  table.add(c);
  // Adding a member twice must not count it twice.
  table.add(a);
  EXPECT_EQ(table.count(), 3u);
  // This drops the only owner, so b leaves without a remove call.
  b.reset();
  auto alive = table.allObjects();
  ASSERT_EQ(alive.size(), 2u);
  EXPECT_EQ(*alive[0], "a");
  EXPECT_EQ(*alive[1], "c");
  table.remove(a);
  EXPECT_FALSE(table.contains(a));
  EXPECT_EQ(table.count(), 1u);
}

TEST(OnceTest, RunsOnceAcrossThreadsAndTheCounterAddsUp) {
  Once once;
  AtomicInt made, calls;
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      for (int j = 0; j < 1000; ++j) {
        once.callOnce([&] { made.increment(); });
        calls.increment();
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(made.load(), 1);
  // 8 threads times 1000 rounds gives 8000.
  EXPECT_EQ(calls.load(), 8000);
  EXPECT_TRUE(calls.compareExchange(8000, 0));
  // The exchange before it left 0, so expecting 8000 now fails.
  EXPECT_FALSE(calls.compareExchange(8000, 1));
}

}  // namespace
