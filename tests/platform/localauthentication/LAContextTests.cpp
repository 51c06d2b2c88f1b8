#include "platform/localauthentication/LAContext.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Collects what a reply block was told. The reply runs off the main thread while the test polls
// from its own, so count is atomic and is written last; once a test sees it above zero, the plain
// fields written before it can be read without a race.
struct Reply {
  std::atomic<int> count{0};
  bool success = false;
  std::optional<NSError> error;
  // Starts out true, so a check for false passes only if the reply found itself off the main
  // thread.
  bool onMain = true;
};

// Starts an evaluation and returns without waiting for the reply. The block shares ownership of
// the result, so a late reply still has somewhere to write, and a second reply would show as a
// count of 2.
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
  // Outcomes are used up in the order they were queued: a success after 2 seconds, then a fallback
  // without delay, then an empty queue.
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

  // The context is a temporary that the caller drops as soon as the evaluation has started; the
  // reply has to arrive all the same.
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
  // Moves past the moment the scripted success was due, so that a success still pending after the
  // cancel would show up as a second reply.
  env->clock().advance(5.0);
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return cancelled->count > 0; }));
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(cancelled->count, 1);
  EXPECT_EQ(laErrorCode(*cancelled->error), LAError::appCancel);

  // Invalidation is permanent for a context: the evaluation that was waiting gets appCancel, a
  // later one on the same context gets invalidContext.
  auto refused = evaluate(*context);
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return refused->count > 0; }));
  EXPECT_EQ(laErrorCode(*refused->error), LAError::invalidContext);
  EXPECT_FALSE(laErrorCode(NSError::make("OtherDomain", -2)));
}

// The reply owns the context that is to call it, so the context can go away only when the block is
// released after running.
TEST(LAContextTest, TheReplyIsLetGoOnceItHasRunWithWhatItCaptured) {
  auto env = Environment::make();
  auto context = LAContext::make();
  std::weak_ptr<LAContext> held = context;
  std::atomic<bool> replied{false};
  // The usual way to keep a context alive until it answers: its own reply holds it.
  context->evaluatePolicy(LAPolicy::deviceOwnerAuthenticationWithBiometrics, " ",
                          [context, &replied](bool, std::optional<NSError>) { replied = true; });
  context.reset();
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return replied.load(); }));
  // A second wait is needed because the flag is set inside the block, which can be destroyed only
  // after it returns.
  EXPECT_TRUE(env->mainRunLoop().runUntil([&] { return held.expired(); })) << "the context outlived its answer";
}

TEST(LAContextTest, InvalidateCancelsEveryPendingEvaluationOnce) {
  auto env = Environment::make();
  auto standIn = LocalAuthenticationStandIn::shared();
  int dismissed = 0;
  standIn->setSceneHooks({}, [&] { ++dismissed; });
  standIn->enqueue({std::nullopt, 3.0});
  standIn->enqueue({std::nullopt, 1.0});
  auto context = LAContext::make();
  auto older = evaluate(*context);
  auto newer = evaluate(*context);
  context->invalidate();
  // The second call must find nothing left to cancel; otherwise a reply count of 2 or a third
  // dismissal would show.
  context->invalidate();
  env->clock().advance(5.0);
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return older->count > 0 && newer->count > 0; }));
  env->mainRunLoop().runUntilIdle();
  for (const auto& reply : {older, newer}) {
    EXPECT_EQ(reply->count, 1);
    EXPECT_FALSE(reply->success) << "no success after the cancel";
    ASSERT_TRUE(reply->error);
    EXPECT_EQ(laErrorCode(*reply->error), LAError::appCancel);
  }
  EXPECT_EQ(dismissed, 2) << "each sheet goes away once";
}

// Replies to one biometric evaluation per scripted outcome, in order.
std::vector<std::optional<LAError>> evaluateEach(Environment& env, const std::vector<std::optional<LAError>>& outcomes,
                                                 LAPolicy policy = LAPolicy::deviceOwnerAuthenticationWithBiometrics) {
  auto standIn = LocalAuthenticationStandIn::shared();
  std::vector<std::optional<LAError>> replies;
  for (auto outcome : outcomes) {
    standIn->enqueue({outcome, 0.5});
    auto reply = evaluate(*LAContext::make(), policy);
    env.clock().advance(0.5);
    EXPECT_TRUE(env.mainRunLoop().runUntil([&] { return reply->count > 0; }));
    replies.push_back(reply->error ? laErrorCode(*reply->error) : std::nullopt);
  }
  return replies;
}

// Follows the failure count through a reset, a lock-out, a passcode and a cancelled failure. The
// fifth failure in a row is reported as biometryLockout although the script said
// authenticationFailed.
TEST(LAContextTest, FiveFailedMatchesLockBiometricsOutUntilThePasscodeSucceeds) {
  auto env = Environment::make();
  auto standIn = LocalAuthenticationStandIn::shared();
  const auto failed = LAError::authenticationFailed;
  const auto bio = LAPolicy::deviceOwnerAuthenticationWithBiometrics;

  // A successful match starts the count again; cancels and fallbacks are no failed matches.
  EXPECT_EQ(evaluateEach(*env, {failed, failed, failed, failed, std::nullopt, failed, LAError::userCancel,
                                LAError::userFallback, failed, failed, failed}),
            (std::vector<std::optional<LAError>>{failed, failed, failed, failed, std::nullopt, failed,
                                                 LAError::userCancel, LAError::userFallback, failed, failed, failed}));
  // Four failures, then the success back to 0, then one failure and three more with the cancel and
  // the fallback uncounted: 1 + 3 = 4, one short of the lock-out.
  EXPECT_EQ(standIn->failedMatches(), 4);
  EXPECT_TRUE(LAContext::make()->canEvaluatePolicy(bio, nullptr));

  // The fifth in a row locks out, and says so.
  EXPECT_EQ(evaluateEach(*env, {failed}), (std::vector<std::optional<LAError>>{LAError::biometryLockout}));
  std::optional<NSError> error;
  EXPECT_FALSE(LAContext::make()->canEvaluatePolicy(bio, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(laErrorCode(*error), LAError::biometryLockout);
  size_t prompts = standIn->evaluations().size();
  auto refused = evaluate(*LAContext::make());
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return refused->count > 0; }));
  EXPECT_EQ(laErrorCode(*refused->error), LAError::biometryLockout);
  EXPECT_EQ(standIn->evaluations().size(), prompts) << "no prompt while locked out";

  // A failed or cancelled passcode leaves the lock; a successful one lifts it.
  EXPECT_EQ(evaluateEach(*env, {failed, LAError::userCancel}, LAPolicy::deviceOwnerAuthentication),
            (std::vector<std::optional<LAError>>{failed, LAError::userCancel}));
  EXPECT_FALSE(LAContext::make()->canEvaluatePolicy(bio, nullptr));
  EXPECT_EQ(evaluateEach(*env, {std::nullopt}, LAPolicy::deviceOwnerAuthentication),
            (std::vector<std::optional<LAError>>{std::nullopt}));
  EXPECT_TRUE(LAContext::make()->canEvaluatePolicy(bio, nullptr));
  EXPECT_EQ(standIn->failedMatches(), 0);

  // A failure the app cancelled before it came never happened.
  for (int i = 0; i < 4; ++i) evaluateEach(*env, {failed});
  // The count stands at 4, so this failure would be the fifth and lock biometrics out if it
  // counted when its 2 seconds are over.
  standIn->enqueue({failed, 2.0});
  auto context = LAContext::make();
  auto cancelled = evaluate(*context);
  context->invalidate();
  env->clock().advance(2.0);
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return cancelled->count > 0; }));
  EXPECT_EQ(laErrorCode(*cancelled->error), LAError::appCancel);
  EXPECT_TRUE(LAContext::make()->canEvaluatePolicy(bio, nullptr));
}

TEST(LAContextTest, ARestartKeepsEnrolmentAndLockOutAndDropsPendingPrompts) {
  auto env = Environment::make();
  auto standIn = LocalAuthenticationStandIn::shared();
  standIn->setState({true, true, false, LABiometryType::touchID});
  evaluateEach(*env, {LAError::authenticationFailed, LAError::authenticationFailed});
  int sheets = 0;
  standIn->setSceneHooks([&] { ++sheets; }, [&] { ++sheets; });
  standIn->enqueue({std::nullopt, 2.0});
  auto pending = evaluate(*LAContext::make());
  // The pending evaluation uses up the success queued before it; this outcome stays in the queue
  // for the first prompt after the restart.
  standIn->enqueue({LAError::authenticationFailed, 0});  // what the person will do next

  env->restartProcess();

  EXPECT_EQ(LocalAuthenticationStandIn::shared(), standIn);
  auto context = LAContext::make();
  EXPECT_TRUE(context->canEvaluatePolicy(LAPolicy::deviceOwnerAuthenticationWithBiometrics, nullptr));
  EXPECT_EQ(context->biometryType(), LABiometryType::touchID);
  EXPECT_EQ(standIn->failedMatches(), 2);
  env->clock().advance(3.0);
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(pending->count, 0) << "the prompt went with its process";
  auto next = evaluate(*context);
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return next->count > 0; }));
  EXPECT_EQ(laErrorCode(*next->error), LAError::authenticationFailed) << "the queued outcome was kept";
  EXPECT_EQ(standIn->failedMatches(), 3);
  EXPECT_EQ(sheets, 0) << "the hooks reached into the old process";

  // Two more failures on top of 3 make 5, which locks biometrics out before the next restart.
  for (int i = 0; i < 2; ++i) evaluateEach(*env, {LAError::authenticationFailed});
  env->restartProcess();
  EXPECT_FALSE(LAContext::make()->canEvaluatePolicy(LAPolicy::deviceOwnerAuthenticationWithBiometrics, nullptr))
      << "a lock-out outlives the process";
}

// The handler plays a person who is asked live. It receives the prompt's details and a function
// for the answer, which may be called later; the reply waits for that call.
TEST(LAContextTest, APromptWithNothingQueuedAsksTheHandlerWhoseAnswerCountsOnce) {
  auto env = Environment::make();
  auto standIn = LocalAuthenticationStandIn::shared();
  std::vector<LocalAuthenticationStandIn::Evaluation> asked;
  std::function<void(LocalAuthenticationStandIn::Outcome)> answer;
  standIn->setPromptHandler([&](const LocalAuthenticationStandIn::Evaluation& evaluation, auto give) {
    EXPECT_TRUE(Thread::isMainThread());
    asked.push_back(evaluation);
    // Kept so the test can answer later; each new prompt replaces it, so it refers to the latest
    // one.
    answer = std::move(give);
  });

  // A queued outcome comes first; the handler is not asked.
  standIn->enqueue({LAError::userFallback, 0});
  auto queued = evaluate(*LAContext::make());
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return queued->count > 0; }));
  EXPECT_TRUE(asked.empty());

  auto context = LAContext::make();
  auto failed = evaluate(*context);
  env->mainRunLoop().runUntilIdle();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(failed->count, 0) << "no reply before the person answers";
  answer({LAError::authenticationFailed, 0});
  answer({std::nullopt, 0});  // a second answer is not heard
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return failed->count > 0; }));
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(failed->count, 1);
  ASSERT_TRUE(failed->error);
  EXPECT_EQ(laErrorCode(*failed->error), LAError::authenticationFailed);
  EXPECT_EQ(standIn->failedMatches(), 1) << "the answer counts as the person's";

  // An invalidated context has replied already: a late answer changes nothing.
  auto cancelled = evaluate(*context);
  env->mainRunLoop().runUntilIdle();
  context->invalidate();
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return cancelled->count > 0; }));
  answer({std::nullopt, 0});
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(cancelled->count, 1);
  EXPECT_EQ(laErrorCode(*cancelled->error), LAError::appCancel);

  // The process that showed the choice is gone after a restart: a prompt is cancelled again.
  env->restartProcess();
  auto afterRestart = evaluate(*LAContext::make());
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return afterRestart->count > 0; }));
  EXPECT_EQ(laErrorCode(*afterRestart->error), LAError::userCancel);
  // One call for the failed evaluation and one for the cancelled one; neither the queued outcome
  // nor the prompt after the restart reached the handler.
  EXPECT_EQ(asked.size(), 2u);
}

TEST(LAContextTest, AnAnsweredPromptIsLetGoWhileItsContextLives) {
  auto env = Environment::make();
  auto standIn = LocalAuthenticationStandIn::shared();
  // Serves as a token captured by both hooks: its use count tells how many copies of the hooks are
  // still alive besides this variable.
  auto hooks = std::make_shared<int>(0);
  standIn->setSceneHooks([hooks] {}, [hooks] {});
  std::function<void(LocalAuthenticationStandIn::Outcome)> kept;  // a handler that keeps what it was given
  standIn->setPromptHandler([&](const LocalAuthenticationStandIn::Evaluation&, auto give) { kept = give; });
  auto context = LAContext::make();  // a screen's context, kept for the next check
  standIn->enqueue({std::nullopt, 0});
  // The queued success goes to this evaluation; the next one finds the queue empty and goes to the
  // handler, so both kinds of answer are covered.
  auto scripted = evaluate(*context);
  auto asked = evaluate(*context);
  env->mainRunLoop().runUntilIdle();
  ASSERT_TRUE(kept);
  kept({std::nullopt, 0});
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return scripted->count > 0 && asked->count > 0; }));
  env->mainRunLoop().runUntilIdle();
  standIn->setSceneHooks(nullptr, nullptr);
  EXPECT_EQ(hooks.use_count(), 1) << "neither the context nor the kept answer holds an answered prompt's hooks";
}

}  // namespace
