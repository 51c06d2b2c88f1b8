/*
 * Exercises the notification center: who hears a post, in what order, with what data and on which
 * thread. Observers are blocks or member functions, filtered by name and sender, and they mostly
 * append to the fixture's list so that a test can compare the exact sequence. Without a queue a
 * block runs inside the post itself, so its effects can be checked as soon as the post returns.
 */
#include "platform/foundation/NotificationCenter.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class NotificationCenterTest : public ::testing::Test {
 protected:
  std::shared_ptr<Environment> environment = Environment::make();
  NotificationCenter& center = NotificationCenter::defaultCenter();
  std::vector<std::string> heard;
};

// Writes to the fixture's list through a pointer, so the entries outlive a label that is destroyed
// in mid-test.
struct Label {
  std::vector<std::string>* heard;
  std::string name;
  void restartForViewController(const Notification& n) { heard->push_back(name + ":" + n.name); }
  void keyboardUpdate() { heard->push_back(name + ":keyboard"); }
};

TEST_F(NotificationCenterTest, DeliversSynchronouslyInRegistrationOrderWithSenderFilter) {
  auto sender = std::make_shared<int>(1);
  auto other = std::make_shared<int>(2);
  center.addObserver("MLShouldAnimate", nullptr, nullptr, [&](const Notification&) { heard.push_back("any sender"); });
  // The filter goes by the sender's address, so a post from another object of the same type does
  // not match.
  center.addObserver("MLShouldAnimate", sender.get(), nullptr,
                     [&](const Notification&) { heard.push_back("that sender"); });
  // An empty name subscribes to every notification, and a null sender accepts any, including a
  // post that has none.
  center.addObserver("", nullptr, nullptr, [&](const Notification& n) { heard.push_back("every name:" + n.name); });

  center.post("MLShouldAnimate", sender);
  EXPECT_EQ(heard, (std::vector<std::string>{"any sender", "that sender", "every name:MLShouldAnimate"}));
  heard.clear();
  center.post("MLShouldAnimate", other);
  center.post("SDK_COMPLETED");
  EXPECT_EQ(heard, (std::vector<std::string>{"any sender", "every name:MLShouldAnimate", "every name:SDK_COMPLETED"}));
}

TEST_F(NotificationCenterTest, CarriesHeterogeneousUserInfo) {
  auto controller = std::make_shared<std::string>("controller");
  std::optional<double> duration;
  std::shared_ptr<std::string> received;
  center.addObserver("keyboardWillShow", nullptr, nullptr, [&](const Notification& n) {
    // The read gives a pointer that is null when the key is missing or the stored type differs;
    // nothing is converted, so a double asked for as int is not found.
    if (auto* value = n.value<double>("duration")) duration = *value;
    if (auto* value = n.value<std::shared_ptr<std::string>>("controller")) received = *value;
    EXPECT_EQ(n.value<int>("duration"), nullptr) << "a wrong type gives nothing";
  });
  center.post("keyboardWillShow", nullptr, {{"duration", 0.25}, {"controller", controller}});
  EXPECT_EQ(duration, 0.25);
  EXPECT_EQ(received, controller);
}

TEST_F(NotificationCenterTest, RemovalAndDeadObservers) {
  auto first = std::make_shared<Label>(Label{&heard, "first"});
  auto second = std::make_shared<Label>(Label{&heard, "second"});
  center.addObserver(first, &Label::restartForViewController, "MLViewControllerRestart");
  center.addObserver(first, &Label::keyboardUpdate, "keyboardWillHide");
  center.addObserver(second, &Label::restartForViewController, "MLViewControllerRestart");
  auto token = center.addObserver("MLViewControllerRestart", nullptr, nullptr,
                                  [&](const Notification&) { heard.push_back("block"); });

  // Removing by name ends only this registration; the same observer still hears the restart
  // notification below.
  center.removeObserver(first, "keyboardWillHide");
  center.post("keyboardWillHide");
  EXPECT_TRUE(heard.empty());

  // The center must not keep its observers alive: second dies here, and the next post has to skip
  // it.
  second.reset();  // gone without removing itself
  center.post("MLViewControllerRestart");
  EXPECT_EQ(heard, (std::vector<std::string>{"first:MLViewControllerRestart", "block"}));

  heard.clear();
  center.removeObserver(token);
  // Without a name, every registration the observer still has is dropped, while the block had to
  // be removed through its token.
  center.removeObserver(first);
  center.post("MLViewControllerRestart");
  EXPECT_TRUE(heard.empty());
}

TEST_F(NotificationCenterTest, ObserverRemovedDuringAPostIsNotCalled) {
  std::shared_ptr<NotificationObserverToken> later;
  // The block captures later by reference because it is still null at this point; it is assigned
  // before the post. Registering this block first matters too, since it must run before the one it
  // removes.
  center.addObserver("SDK_COMPLETED", nullptr, nullptr, [&](const Notification&) {
    heard.push_back("first");
    center.removeObserver(later);
  });
  later =
      center.addObserver("SDK_COMPLETED", nullptr, nullptr, [&](const Notification&) { heard.push_back("second"); });
  center.post("SDK_COMPLETED");
  EXPECT_EQ(heard, (std::vector<std::string>{"first"}));
}

TEST_F(NotificationCenterTest, PostFromAWorkerRunsOnThatThreadOrOnTheGivenQueue) {
  // Atomic because the worker writes it while the test thread reads it later; onMain is set by a
  // block on the main queue and needs no such care.
  std::atomic<bool> inlineOnWorker{false};
  bool onMain = false;
  center.addObserver("didBecomeActive", nullptr, nullptr,
                     [&](const Notification&) { inlineOnWorker = !environment->mainRunLoop().isMainThread(); });
  center.addObserver("didBecomeActive", nullptr, &DispatchQueue::main(),
                     [&](const Notification&) { onMain = environment->mainRunLoop().isMainThread(); });
  DispatchQueue::global().async([&] { center.post("didBecomeActive"); });
  // The main run loop has to turn for the queued block to run. The inline observer was registered
  // first, so it has already run on the worker by the time onMain is set, and its flag can be
  // checked next.
  EXPECT_TRUE(environment->mainRunLoop().runUntil([&] { return onMain; }, 10.0));
  EXPECT_TRUE(inlineOnWorker);
}

}  // namespace
