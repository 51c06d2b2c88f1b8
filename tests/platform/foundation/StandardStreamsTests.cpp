/*
 * Captures what the process writes to standard output and standard error. A capture starts when it
 * is constructed, and stop() returns the text.
 */
#include "platform/foundation/StandardStreams.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <iostream>

namespace {

TEST(StandardStreamsTest, CapturesEveryWayOfWritingFromAnyThread) {
  auto environment = Environment::make();
  std::atomic<bool> done{false};
  StandardStreams::Capture output(StandardStreams::Stream::output);
  // Text from printf and from std::cout must land in one capture in the order of the calls.
  std::printf("message:");
  std::cout << "3 left\n";
  DispatchQueue::global().async([&] {
    std::puts("starting....");
    // Set after puts, so the wait below ends only once the line has been written.
    done = true;
  });
  ASSERT_TRUE(environment->mainRunLoop().runUntil([&] { return done.load(); }, 10.0));
  EXPECT_EQ(output.stop(), "message:3 left\nstarting....\n");
  // A second stop gives the same text again.
  EXPECT_EQ(output.stop(), "message:3 left\nstarting....\n");
}

TEST(StandardStreamsTest, OutputAndErrorAreSeparate) {
  StandardStreams::Capture output(StandardStreams::Stream::output);
  StandardStreams::Capture error(StandardStreams::Stream::error);
  std::cout << "url invalid" << std::endl;
  std::cerr << "errmsg:no such table" << std::endl;
  EXPECT_EQ(error.stop(), "errmsg:no such table\n");
  EXPECT_EQ(output.stop(), "url invalid\n");
}

}  // namespace
