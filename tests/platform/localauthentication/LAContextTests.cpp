#include "platform/localauthentication/LAContext.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

struct Reply {
  std::atomic<int> count{0};
  bool success = false;
  std::optional<NSError> error;
  bool onMain = true;
};

std::shared_ptr<Reply> evaluate(LAContext& context,
                                LAPolicy policy = LAPolicy::deviceOwnerAuthenticationWithBiometrics) {
  auto reply = std::make_shared<Reply>();
  context.evaluatePolicy(policy, " ", [reply](bool success, std::optional<NSError> error) {
    reply->success = success;
    reply->error = error;
    reply->onMain = Thread::isMainThread();
    reply->count++;
  });
  return reply;
}

TEST(LAContextTest, CanEvaluateFollowsTheDeviceState) {
  auto env = Environment::make();
  using State = LocalAuthenticationStandIn::State;
  struct Case {
    State state;
    bool passcode;
    LAPolicy policy;
    std::optional<LAError> expected;
  };
  const LAPolicy bio = LAPolicy::deviceOwnerAuthenticationWithBiometrics;
  const Case cases[] = {
      {State{}, true, bio, std::nullopt},
      {State{false, true, false, LABiometryType::faceID}, true, bio, LAError::biometryNotAvailable},
      {State{true, false, false, LABiometryType::touchID}, true, bio, LAError::biometryNotEnrolled},
      {State{true, true, true, LABiometryType::faceID}, true, bio, LAError::biometryLockout},
      {State{}, false, bio, LAError::passcodeNotSet},
      {State{false, false, true, LABiometryType::none}, true, LAPolicy::deviceOwnerAuthentication, std::nullopt},
      {State{}, false, LAPolicy::deviceOwnerAuthentication, LAError::passcodeNotSet},
  };
  for (const auto& c : cases) {
    LocalAuthenticationStandIn::shared()->setState(c.state);
    env->updateDevice([&](DeviceFacts& facts) { facts.passcodeSet = c.passcode; });
    std::optional<NSError> error;
    bool can = LAContext::make()->canEvaluatePolicy(c.policy, &error);
    EXPECT_EQ(can, !c.expected.has_value());
    if (c.expected) {
      ASSERT_TRUE(error);
      EXPECT_EQ(error->domain, LAErrorDomain);
      EXPECT_EQ(laErrorCode(*error), c.expected);
    } else {
      EXPECT_FALSE(error);
    }
  }
}

TEST(LAContextTest, RepliesOnceOffMainAfterTheScriptedDelayAndRecordsThePrompt) {
  auto env = Environment::make();
  auto standIn = LocalAuthenticationStandIn::shared();
  std::vector<std::string> scene;
  standIn->setSceneHooks([&] { scene.push_back("resign"); }, [&] { scene.push_back("active"); });
  standIn->enqueue({std::nullopt, 2.0});
  standIn->enqueue({LAError::userFallback, 0});

  auto context = LAContext::make();
  context->setLocalizedFallbackTitle(" ");
  ASSERT_TRUE(context->canEvaluatePolicy(LAPolicy::deviceOwnerAuthenticationWithBiometrics, nullptr));
  EXPECT_EQ(context->biometryType(), LABiometryType::faceID);
  auto first = evaluate(*context);
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(first->count, 0) << "the person has not answered yet";
  EXPECT_EQ(scene, std::vector<std::string>{"resign"});
  env->clock().advance(2.0);
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return first->count > 0; }));
  EXPECT_TRUE(first->success);
  EXPECT_FALSE(first->error);
  EXPECT_FALSE(first->onMain);
  EXPECT_EQ(scene, (std::vector<std::string>{"resign", "active"}));

  auto second = evaluate(*LAContext::make());
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return second->count > 0; }));
  EXPECT_FALSE(second->success);
  EXPECT_EQ(laErrorCode(*second->error), LAError::userFallback);

  auto third = evaluate(*LAContext::make());  // nothing queued: the person cancels
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return third->count > 0; }));
  EXPECT_EQ(laErrorCode(*third->error), LAError::userCancel);

  auto records = standIn->evaluations();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].localizedReason, " ");
  EXPECT_EQ(records[0].localizedFallbackTitle, " ");
  EXPECT_FALSE(records[1].localizedFallbackTitle);
}

TEST(LAContextTest, RefusedOrInvalidatedEvaluationsReplyWithTheirError) {
  auto env = Environment::make();
  auto standIn = LocalAuthenticationStandIn::shared();
  standIn->setState({true, true, /*lockedOut=*/true, LABiometryType::touchID});
  auto locked = evaluate(*LAContext::make());
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return locked->count > 0; }));
  EXPECT_EQ(laErrorCode(*locked->error), LAError::biometryLockout);
  EXPECT_TRUE(standIn->evaluations().empty()) << "no prompt was shown";

  standIn->setState({});
  standIn->enqueue({std::nullopt, 5.0});
  auto context = LAContext::make();
  auto cancelled = evaluate(*context);
  context->invalidate();
  env->clock().advance(5.0);
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return cancelled->count > 0; }));
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(cancelled->count, 1);
  EXPECT_EQ(laErrorCode(*cancelled->error), LAError::appCancel);

  auto refused = evaluate(*context);
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return refused->count > 0; }));
  EXPECT_EQ(laErrorCode(*refused->error), LAError::invalidContext);
  EXPECT_FALSE(laErrorCode(NSError::make("OtherDomain", -2)));
}

}  // namespace
