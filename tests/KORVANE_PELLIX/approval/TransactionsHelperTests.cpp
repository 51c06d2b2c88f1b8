/*
 * Drives TransactionsHelper against the test harness's service and checks both what reaches the
 * completions and what the service recorded. The fixture turns each asynchronous call into a plain
 * one: start it, let it settle, take the single reply, parse it. A details reply then feeds a
 * confirmation, which signs the challenges found in that reply and adds the current one-time code.
 * An answer with otpEncrypted means that code is spent, so the new value must be stored before the
 * next confirmation is built. The later tests cover failing or silent replies, calls that send
 * nothing, and the grounds on which a confirmation is refused.
 */
#include "KORVANE_PELLIX/approval/TransactionsHelper.h"

#include "KORVANE_PELLIX/core/DataHelpers.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/RequestIdentifier.h"
#include "KORVANE_PELLIX/crypto/VerticalCodeCalculate.h"
#include "KORVANE_PELLIX/crypto/VexaAuthData.h"
#include "platform/foundation/UserDefaults.h"
#include "service/DeviceCrypto.h"
#include "tests/KORVANE_PELLIX/approval/ApprovalTestSupport.h"

namespace {

using standin::FaultAction;
using standin::RawBody;
using standin::RequestSpec;

class TransactionsHelperTest : public ApprovalTest {
 protected:
  using Replies = Calls<std::optional<Data>>;
  std::shared_ptr<TransactionsHelper> client() { return TransactionsHelper::shared(); }

  /// Runs one call of the client to its end and gives what reached the completion.
  template <class Start>
  std::shared_ptr<Replies> run(Start start) {
    // Shared ownership lets the caller read the record after this method has returned. A call that
    // does not settle fails the test but still gives its record back.
    auto calls = std::make_shared<Replies>();
    start(recorder(calls));
    EXPECT_TRUE(settle(calls));
    return calls;
  }

  // No completion fails the test and gives nullopt instead of reading the first entry of an empty
  // record; two completions fail it too, but the first is still returned.
  std::optional<Data> only(const std::shared_ptr<Replies>& calls) {
    EXPECT_EQ(calls->count(), 1u);
    return calls->count() ? std::get<0>(calls->first()) : std::nullopt;
  }

  // An empty cluster stands for a request outside any cluster, and the first test checks that no
  // x-cluster-name header goes with it. Capturing by reference works because run() invokes the
  // lambda before it returns.
  JSON info(const std::string& id, const std::string& cluster = "") {
    return parsed(only(run([&](auto done) { client()->getRequestInfo(screen, id, cluster, std::move(done)); })));
  }
  JSON confirm(JSON body, const std::string& cluster = "") {
    return parsed(only(run([&](auto done) { client()->confirmRequest(screen, body, cluster, std::move(done)); })));
  }
  JSON cancel(const std::string& id, const std::string& cluster = "") {
    return parsed(only(run([&](auto done) { client()->cancelRequest(screen, id, cluster, std::move(done)); })));
  }
  JSON authorizeKey(const std::string& requestID, const std::string& signature) {
    return parsed(only(
        run([&](auto done) { client()->sendAuthorizeKeySignature(screen, requestID, signature, std::move(done)); })));
  }

  // Signs the object that the reply holds under the given challenge name. A missing challenge or a
  // failed signature becomes an empty string, so the problem shows up as the service's refusal and
  // not as a crash here.
  static std::string sign(const JSON& reply, const char* challenge) {
    auto object = objectField(reply, challenge);
    return object ? signWithDeviceKey(VexaAuthData(*object)).value_or("") : "";
  }

  /// The confirmation the approval screen would build from a details reply.
  JSON confirmation(const JSON& details, const std::string& id) {
    // Two identifiers cross over here: the reply's responseID goes back as requestID, while the id
    // from createRequest travels as transactionID. The code is read when this runs, so any new
    // otpEncrypted has to be stored beforehand.
    JSON body{{"requestID", stringField(details, "responseID").value_or("")},
              {"otp", currentOTP().value_or("")},
              {"lang", currentLanguageCode()},
              {"transactionID", id},
              {"authSignature", sign(details, "authData")}};
    // The second signature is added only when the details carry a second challenge, as the
    // APPROVE_CERT request in the last test does.
    if (objectField(details, "assignKeyData")) body["assignKeySignature"] = sign(details, "assignKeyData");
    return body;
  }

  // An identifier the service does not know gives an empty string, which matches none of the
  // states compared below.
  std::string state(const std::string& id) {
    auto request = harness.service().pendingRequest(id);
    return request ? request->state : "";
  }
};

// The four calls of one approval road as the service receives them: a clustered request that
// asks for the authorize-key signature, confirmed, and a plain one refused.
TEST_F(TransactionsHelperTest, EachCallReachesTheServiceWithItsBodyAndHeaders) {
  // Different fill bytes keep the two digests apart, so dropping, repeating or swapping one
  // changes the input of the verification code.
  const standin::Bytes first(32, 0x11), second(32, 0x22);
  RequestSpec spec;
  spec.clusterName = "c1";
  spec.details = {{"_authorizeKey", true},
                  {"rpName", "Example Bank"},
                  {"documentDigests", {{"hashes", {standin::base64(first), standin::base64(second)}}}}};
  const std::string clustered = createRequest(spec);
  const std::string plain = createRequest();

  JSON details = info(clustered, "c1");
  ASSERT_EQ(integerField(details, "error"), 0) << details.dump();
  EXPECT_EQ(stringField(details, "rpName"), "Example Bank");
  EXPECT_FALSE(details.contains("_authorizeKey")) << "the stand-in's own switches stay with it";
  // The verification code the device shows is the one the relying party computes.
  std::vector<Data> hashes;
  for (const auto& text : details["documentDigests"]["hashes"])
    hashes.push_back(dataFromBase64(text.get<std::string>()).value_or(Data{}));
  // The expected side starts from the raw digests and not from the reply, so a digest altered on
  // its way to the device would show as well.
  EXPECT_EQ(VerticalCodeCalculate::calculate(hashes), standin::verificationCode({first, second}));

  // A value of the service may hold "/", a quote and a backslash: they arrive as they are.
  const std::string evidence = R"(eyJh/bGc"iOi\J9)";
  JSON body = confirmation(details, clustered);
  body["identityEvidence"] = evidence;
  JSON answer = confirm(body, "c1");
  ASSERT_EQ(integerField(answer, "error"), 3243) << answer.dump();
  ASSERT_TRUE(stringField(answer, "otpEncrypted")) << "the 3243 answer spends the code and gives the next";
  // This has to come before authorizeKey(): that call needs a stored one-time code of its own, and
  // the confirmation has just used up the previous one.
  storeOtpEncrypted(*stringField(answer, "otpEncrypted"));
  // The key signature answers this new responseID, not the one from the details; the authorize-key
  // row below expects exactly this value as its requestID.
  const std::string keyResponse = stringField(answer, "responseID").value_or("");
  const std::string keySignature = sign(answer, "authorizeKeyData");
  JSON authorized = authorizeKey(keyResponse, keySignature);
  ASSERT_EQ(integerField(authorized, "error"), 0) << authorized.dump();
  EXPECT_EQ(authorized["certificates"].size(), 1u);
  EXPECT_EQ(state(clustered), "CONFIRMED");

  ASSERT_EQ(integerField(info(plain), "error"), 0);
  ASSERT_EQ(integerField(cancel(plain), "error"), 0);
  EXPECT_EQ(state(plain), "CANCELLED");

  auto& service = harness.service();
  auto infos = service.requests("/requests/info");
  auto confirms = service.requests("/requests/confirm");
  auto keys = service.requests("/credentials/sendAuthorizeKeySignature");
  auto cancels = service.requests("/requests/cancel");
  // The rows below index into these lists, so a wrong count must end the test before an element
  // that is not there is read.
  ASSERT_EQ(infos.size(), 2u);
  ASSERT_EQ(confirms.size(), 1u);
  ASSERT_EQ(keys.size(), 1u);
  ASSERT_EQ(cancels.size(), 1u);
  // The members list names only what is compared. Anything else in a recorded body is left
  // unchecked, such as the language in the plain details row.
  struct Row {
    const char* name;
    standin::JournalEntry entry;
    std::optional<std::string> requestID;  // nothing: one blank and the request identifier
    std::optional<std::string> cluster;
    standin::JSON members;
  };
  const Row rows[] = {
      {"clustered details",
       infos[0],
       std::nullopt,
       "c1",
       {{"transactionID", clustered}, {"lang", currentLanguageCode()}}},
      {"plain details", infos[1], std::nullopt, std::nullopt, {{"transactionID", plain}}},
      {"confirmation", confirms[0], body["requestID"].get<std::string>(), "c1", {{"transactionID", clustered}}},
      {"authorize key",
       keys[0],
       keyResponse,
       std::nullopt,
       {{"certificates", "single"}, {"authorizeKeySignature", keySignature}, {"lang", currentLanguageCode()}}},
      {"refusal",
       cancels[0],
       std::nullopt,
       std::nullopt,
       {{"transactionID", plain}, {"denyReason", "Not accept this transaction"}, {"lang", currentLanguageCode()}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.entry.verdict, "ok");
    // An empty optional in the row demands that the header is absent, which is not the same as a
    // header with an empty value.
    EXPECT_EQ(header(row.entry, "x-cluster-name"), row.cluster);
    if (row.requestID) {
      EXPECT_EQ(row.entry.parsedBody["requestID"], *row.requestID) << "as given";
      EXPECT_FALSE(row.entry.requestIDLeadingBlank);
    } else {
      EXPECT_TRUE(row.entry.requestIDLeadingBlank);
      // With an identifier of "abc", the body would have to hold " abc", blank included.
      EXPECT_EQ(row.entry.parsedBody["requestID"], " " + requestIdentifier());
    }
    for (auto it = row.members.begin(); it != row.members.end(); ++it)
      EXPECT_EQ(row.entry.parsedBody[it.key()], it.value()) << it.key();
  }
  // The raw text is searched as well as the parsed value because parsing hides how a character was
  // escaped: a slash sent as "\/" would parse to the same evidence but fail this search.
  const std::string& sent = confirms[0].body;
  EXPECT_NE(sent.find(R"("identityEvidence":"eyJh/bGc\"iOi\\J9")"), std::string::npos) << sent;
  EXPECT_EQ(confirms[0].parsedBody["identityEvidence"], evidence);
  EXPECT_EQ(sent.find(body["otp"].get<std::string>()), std::string::npos) << "the code is masked in the journal";
}

// Every reply with a body reaches the completion, off the main queue, after the spinner's hide;
// a reply that never comes fails at the request's 60 seconds, reported once.
TEST_F(TransactionsHelperTest, RepliesReachTheCompletionAndASilentServiceIsReportedOnce) {
  using Done = TransactionsHelper::ReplyCompletion;
  const std::string id = createRequest();
  // The armed faults decide the outcome of each call, so this body need not be one the service
  // would accept.
  const JSON unanswerable{{"requestID", "R-1"}, {"lang", "EN"}, {"transactionID", id}, {"authSignature", ""}};
  struct Call {
    const char* name;
    const char* path;
    std::function<void(Done)> start;
  };
  const Call calls[] = {
      {"details", "/requests/info", [&](Done done) { client()->getRequestInfo(screen, id, "", std::move(done)); }},
      {"refusal", "/requests/cancel", [&](Done done) { client()->cancelRequest(screen, id, "", std::move(done)); }},
      {"confirmation", "/requests/confirm",
       [&](Done done) { client()->confirmRequest(screen, unanswerable, "", std::move(done)); }},
      {"authorize key", "/credentials/sendAuthorizeKeySignature",
       [&](Done done) { client()->sendAuthorizeKeySignature(screen, "R-1", "c2ln", std::move(done)); }},
  };
  const std::string failure = localizedText("result.server.connect.failure");
  // Used both as the body sent with status 500 and as the bytes expected back, so the status alone
  // must not turn a reply into a failure.
  const std::string serverError = R"({"error":9500,"errorDescription":"Internal error"})";
  for (const auto& call : calls) {
    SCOPED_TRACE(call.name);
    const std::string errorLine = std::string("[ERROR] TransactionsHelper ") + call.path;

    struct Shape {
      const char* name;
      FaultAction action;
      std::string bytes;
    };
    // The zero-byte shape separates an empty reply from none: it must arrive as a present but
    // empty Data, while the silent case further down gives nullopt.
    const Shape shapes[] = {{"HTTP 500 with JSON", FaultAction::httpStatus(500, serverError), serverError},
                            {"zero bytes", FaultAction::raw(RawBody::empty), ""}};
    for (const auto& shape : shapes) {
      SCOPED_TRACE(shape.name);
      fault(call.path, shape.action);
      auto replies = std::make_shared<Replies>();
      call.start(recorder(replies));
      ASSERT_TRUE(settle(replies));
      ASSERT_EQ(replies->count(), 1u);
      // Completions do not run on the main queue, so a caller that updates its screen from one has
      // to switch queues itself.
      EXPECT_FALSE(replies->firstOnMain()) << "on the session's queue";
      auto bytes = std::get<0>(replies->first());
      ASSERT_TRUE(bytes) << "a body, even an empty one, is a reply";
      EXPECT_EQ(std::string(bytes->begin(), bytes->end()), shape.bytes);
      EXPECT_FALSE(spinnerShown());
      // No toast appears even for status 500: the helper passes the body on and leaves its meaning
      // to the caller.
      EXPECT_FALSE(toastText());
    }

    // Counted beforehand so that the check after the timeout measures only the line added by this
    // call.
    const size_t linesBefore = logLinesWith(errorLine);
    fault(call.path, FaultAction::hold());
    auto replies = std::make_shared<Replies>();
    call.start(recorder(replies));
    // The clock may move only once the service holds the request; otherwise part of the 59 seconds
    // could pass before it was sent.
    ASSERT_TRUE(harness.runUntil([&] { return harness.service().heldCount() > 0; }));
    harness.driver().runUntilIdle();
    EXPECT_TRUE(spinnerShown());
    // 59 seconds must bring nothing and one more must bring the failure, which pins the limit at
    // 60 from both sides.
    harness.advance(59);
    EXPECT_EQ(replies->count(), 0u);
    harness.advance(1);
    ASSERT_TRUE(settle(replies));
    ASSERT_EQ(replies->count(), 1u);
    EXPECT_FALSE(std::get<0>(replies->first())) << "no bytes";
    EXPECT_FALSE(replies->firstOnMain());
    EXPECT_EQ(toastText(), failure);
    EXPECT_EQ(logLinesWith(errorLine), linesBefore + 1);
    EXPECT_FALSE(spinnerShown());
    // A request still held would let the next round's heldCount() wait pass at once, before its
    // own request had arrived.
    harness.service().releaseHeld();
    // The next round expects no toast after its first reply, so this one has to be gone by then.
    harness.advance(4);  // the toast goes
  }
}

TEST_F(TransactionsHelperTest, WhereNothingIsSentNoAnswerComes) {
  const std::string id = createRequest();

  // Offline, a confirmation shows the no-internet toast and sends nothing.
  harness.env().updateDevice([](DeviceFacts& device) { device.networkReachable = false; });
  auto offline = std::make_shared<Replies>();
  client()->confirmRequest(screen, JSON{{"transactionID", id}}, "", recorder(offline));
  // Settling succeeds although no completion ran, so a caller cannot rely on the completion as its
  // only sign that a call has ended.
  ASSERT_TRUE(settle(offline));
  EXPECT_EQ(offline->count(), 0u);
  EXPECT_EQ(toastText(), localizedText("result.interet.not.available"));
  EXPECT_FALSE(spinnerShown());
  // The network comes back first, so that the silence of the next call can only be due to the
  // missing code.
  harness.env().updateDevice([](DeviceFacts& device) { device.networkReachable = true; });

  // Without a one-time code, no authorize-key signature goes; the spinner waits for its own end.
  UserDefaults::standard().removeObject("otpEncrypted");
  auto noCode = std::make_shared<Replies>();
  client()->sendAuthorizeKeySignature(screen, "R-1", "c2ln", recorder(noCode));
  ASSERT_TRUE(settle(noCode));
  EXPECT_EQ(noCode->count(), 0u);
  EXPECT_TRUE(spinnerShown());

  EXPECT_TRUE(harness.service().requests("/requests/confirm").empty());
  EXPECT_TRUE(harness.service().requests("/credentials/sendAuthorizeKeySignature").empty());
}

// The stand-in answers only what it asked for: the latest details, signed by the registered key,
// with the device's current code, once; a refusal leaves the code good for the next try.
TEST_F(TransactionsHelperTest, TheServiceAcceptsOnlyTheConfirmationItAskedFor) {
  const std::string id = createRequest();
  // Details are fetched twice on purpose: the second reply makes the responseID and the challenge
  // of the first out of date, and the first two cases use those.
  JSON stale = info(id);
  JSON details = info(id);
  JSON body = confirmation(details, id);

  struct Case {
    const char* name;
    std::function<void(JSON&)> change;
    int64_t code;
  };
  // Each case changes one member of a valid body, which ties the expected code to that member
  // alone.
  const Case cases[] = {
      {"an earlier reply's responseID", [&](JSON& sent) { sent["requestID"] = stale["responseID"]; }, 3901},
      {"a signature over the earlier challenge", [&](JSON& sent) { sent["authSignature"] = sign(stale, "authData"); },
       3903},
      {"no signature", [](JSON& sent) { sent["authSignature"] = ""; }, 3903},
      {"a wrong one-time code", [](JSON& sent) { sent["otp"] = "000000"; }, 3904},
      {"another request's identifier",
       [](JSON& sent) { sent["transactionID"] = "7C0A0000-0000-4000-8000-000000000000"; }, 3901},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Working on a copy keeps body valid, so the same one-time code serves all five refusals and
    // the acceptance after them.
    JSON sent = body;
    c.change(sent);
    JSON answer = confirm(sent);
    EXPECT_EQ(integerField(answer, "error"), c.code) << answer.dump();
    EXPECT_FALSE(answer.contains("otpEncrypted")) << "a refusal spends no code";
  }

  JSON accepted = confirm(body);
  ASSERT_EQ(integerField(accepted, "error"), 0) << accepted.dump();
  EXPECT_TRUE(stringField(accepted, "otpEncrypted"));
  EXPECT_EQ(state(id), "CONFIRMED");
  // The very same body is now refused with 3901 and not with 3904, although its code is spent as
  // well.
  EXPECT_EQ(integerField(confirm(body), "error"), 3901) << "answered once";
  EXPECT_EQ(integerField(info(id), "error"), 3905);
  // The expiring request needs a current code, or its refusal could come from the code instead of
  // the elapsed time.
  storeOtpEncrypted(*stringField(accepted, "otpEncrypted"));

  RequestSpec shortLived;
  shortLived.lifetime = 60;
  const std::string expiring = createRequest(shortLived);
  JSON expiringDetails = info(expiring);
  // The lifetime is 60 seconds, so 61 puts the clock one second past it. The details were fetched
  // while the request was still alive.
  harness.advance(61);
  EXPECT_EQ(integerField(confirm(confirmation(expiringDetails, expiring)), "error"), 3902);
  EXPECT_EQ(integerField(info(expiring), "error"), 3902);
}

TEST_F(TransactionsHelperTest, ClustersAndRequestTypesHaveTheirOwnChecks) {
  auto& service = harness.service();
  // Storing the next code is a side effect the later sections depend on, so each successful
  // confirmation in this test has to pass through here.
  auto accepted = [&](const JSON& answer) {
    if (auto next = stringField(answer, "otpEncrypted")) storeOtpEncrypted(*next);
    return integerField(answer, "error") == 0;
  };

  // A cluster header must name the request's cluster, and the service may move the request.
  RequestSpec clustered;
  clustered.clusterName = "c1";
  // The request starts in c1 and its details name c2. After the details are read, c1 and a missing
  // header are both refused and only c2 is accepted, with the challenge fetched under c1 still
  // valid.
  clustered.details = {{"xClusterName", "c2"}};
  const std::string moving = createRequest(clustered);
  EXPECT_EQ(integerField(info(moving, "c9"), "error"), 3901);
  JSON details = info(moving, "c1");
  ASSERT_EQ(stringField(details, "xClusterName"), "c2");
  EXPECT_EQ(integerField(confirm(confirmation(details, moving), "c1"), "error"), 3901);
  EXPECT_EQ(integerField(confirm(confirmation(details, moving)), "error"), 3901) << "a clustered request needs it";
  EXPECT_TRUE(accepted(confirm(confirmation(details, moving), "c2")));

  // A PKI SIM request carries the SIM's PIN.
  standin::setSimPin(service, "8984000000000000001", "1357");
  RequestSpec sim;
  sim.type = "SIGN_PKI_SIM";
  // The iccid equals the one the PIN was set for above, which links this request to that PIN.
  sim.details = {{"iccid", "8984000000000000001"}};
  const std::string simRequest = createRequest(sim);
  JSON simBody = confirmation(info(simRequest), simRequest);
  simBody["pkiSimPin"] = "1111";
  EXPECT_EQ(integerField(confirm(simBody), "error"), 3906);
  // Only the PIN changes; the responseID, signature and one-time code are reused, since the
  // refusal did not spend them.
  simBody["pkiSimPin"] = "1357";
  EXPECT_TRUE(accepted(confirm(simBody)));

  // A credential's request is signed twice.
  RequestSpec credential;
  credential.type = "APPROVE_CERT";
  const std::string credentialRequest = createRequest(credential);
  JSON credentialDetails = info(credentialRequest);
  // Without this check, a reply lacking the second challenge would leave nothing to erase below,
  // and the refusal would prove nothing.
  ASSERT_TRUE(objectField(credentialDetails, "assignKeyData"));
  JSON unassigned = confirmation(credentialDetails, credentialRequest);
  unassigned.erase("assignKeySignature");
  EXPECT_EQ(integerField(confirm(unassigned), "error"), 3903);
  EXPECT_TRUE(accepted(confirm(confirmation(credentialDetails, credentialRequest))));

  // An authentication releases every mandatory attribute once, and only offered ones.
  RequestSpec authentication;
  authentication.type = "AUTHENTICATION";
  authentication.details = {{"attributesToReturn",
                             {{{"attributeType", "NAME"}, {"require", true}, {"attributeDesc", "Full name"}},
                              {{"attributeType", "EMAIL"}, {"require", false}, {"attributeDesc", "E-mail"}}}}};
  const std::string authRequest = createRequest(authentication);
  JSON authBody = confirmation(info(authRequest), authRequest);
  // NAME is required and EMAIL optional. The first list lacks NAME, the second repeats it, the
  // third adds a type that was not offered, and the fourth fits. The fitting list must stay last
  // because it completes the request.
  const std::pair<JSON, bool> consents[] = {{JSON::array({"EMAIL"}), false},
                                            {JSON::array({"NAME", "NAME"}), false},
                                            {JSON::array({"NAME", "PHONE"}), false},
                                            {JSON::array({"NAME", "EMAIL"}), true}};
  for (const auto& [allowed, fits] : consents) {
    SCOPED_TRACE(allowed.dump());
    authBody["attributeTypesAllow"] = allowed;
    JSON answer = confirm(authBody);
    EXPECT_EQ(integerField(answer, "error") == 0, fits) << answer.dump();
    // Called for its side effect: the next one-time code is stored for the synchronisation request
    // below.
    if (fits) accepted(answer);
  }

  // A one-time-code synchronisation confirms with the code the owner received.
  RequestSpec sync;
  sync.type = "SYNC";
  sync.details = {{"otpFormat", "XXX-XXX"}, {"nextOtpDelay", 30}};
  const std::string syncRequest = createRequest(sync);
  JSON syncBody = confirmation(info(syncRequest), syncRequest);
  auto outbox = service.outbox(seed.username);
  // back() on an empty outbox would be undefined, so the test stops here if no message was sent.
  ASSERT_FALSE(outbox.empty());
  EXPECT_EQ(outbox.back().kind, "SYNC");
  // The format XXX-XXX has six places and a hyphen, which makes seven characters.
  EXPECT_EQ(outbox.back().code.size(), 7u) << outbox.back().code;
  syncBody["otp"] = "000-000";
  EXPECT_EQ(integerField(confirm(syncBody), "error"), 3904);
  // The code goes in exactly as received, hyphen included, and replaces the device's own code that
  // confirmation() had filled in.
  syncBody["otp"] = outbox.back().code;
  EXPECT_TRUE(accepted(confirm(syncBody)));
  EXPECT_EQ(state(syncRequest), "CONFIRMED");
}

}  // namespace
