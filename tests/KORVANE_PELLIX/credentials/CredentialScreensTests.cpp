/*
 * Checks the credential client and the screens built on it: the list, the detail with its
 * management rows, and the activation of a credential by a signed challenge. The client tests call
 * it directly and compare request bodies and completions; the screen tests present a controller,
 * wait until its data has arrived and then read its rows or tap through it. A test service holds
 * the seeded credentials, journals requests and can refuse, hold back or drop them. The lock type
 * stored under "checkLocked" decides how a refused session resumes, so tests set it before the
 * refusal. Two further tests go through the list and detail as a person would.
 */
#include "KORVANE_PELLIX/account/EmailStep1.h"
#include "KORVANE_PELLIX/account/OwnerHistoryController.h"
#include "KORVANE_PELLIX/applock/PinSercurity.h"
#include "KORVANE_PELLIX/applock/SecurityNoneAPI.h"
#include "KORVANE_PELLIX/approval/ListCells.h"
#include "KORVANE_PELLIX/asn1/X509Certificate.h"
#include "KORVANE_PELLIX/core/DataHelpers.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/credentials/screens/CertDetailViewController.h"
#include "KORVANE_PELLIX/credentials/screens/CertListController.h"
#include "KORVANE_PELLIX/credentials/screens/CertificateInfo.h"
#include "KORVANE_PELLIX/credentials/screens/ChangePassphrase.h"
#include "KORVANE_PELLIX/credentials/screens/ChangeSCAL.h"
#include "KORVANE_PELLIX/credentials/screens/EnterCertAC.h"
#include "KORVANE_PELLIX/credentials/screens/ResetPassPhraseStep2.h"
#include "KORVANE_PELLIX/credentials/service/CertificateHelper.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/shell/ResultController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/CustomTableView.h"
#include "KORVANE_PELLIX/ui/styled/StatusButtons.h"
#include "KORVANE_PELLIX/ui/widgets/MarqueeLabel.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/ScriptPlayer.h"
#include "platform/uikit/UIRefreshControl.h"
#include "platform/uikit/UITableView.h"
#include "tests/KORVANE_PELLIX/applock/SignOffTestSupport.h"
#include "tests/KORVANE_PELLIX/approval/ApprovalTestSupport.h"
#include "tests/KORVANE_PELLIX/support/ActivationRoad.h"

#include <functional>

namespace {

using standin::CredentialSeed;
using standin::FaultAction;

class CredentialTest : public ApprovalTest {
 protected:
  // The owner is overwritten whatever the caller put in, so that the credential belongs to the
  // signed-in user and shows up in their list.
  int64_t credential(CredentialSeed spec = {}) {
    spec.owner = seed.username;
    return standin::seedCredential(harness.service(), spec);
  }
  // Empty when the path has not been asked for, which tests use to show that nothing was sent.
  // Dereference it only after a request is known to have gone out.
  std::optional<standin::JournalEntry> last(const std::string& path) { return harness.service().last(path); }

  /// `screen` presented over the caller, as its openers present it.
  template <class T>
  std::shared_ptr<T> open(std::shared_ptr<T> shown) {
    // Returns its argument, so a test can create and present a screen in one expression. Inputs
    // read on loading must be set before the call.
    shown->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
    screen->present(shown, /*animated=*/false);
    harness.driver().runUntilIdle();
    return shown;
  }
  // `kak` has three states: true, false and not known, and the rows depend on which. It is set
  // before presenting because the first load uses it. A filled first section is taken as the sign
  // that the reply has been rendered. EXPECT is used since ASSERT cannot return a value.
  std::shared_ptr<CertificateInfo> detail(int64_t id, std::optional<bool> kak = true) {
    auto shown = UIViewController::make<CertificateInfo>();
    shown->credentialID = id;
    shown->kakChanged = kak;
    open(shown);
    EXPECT_TRUE(waitUntil([&] { return !shown->dataSource[0].empty(); })) << "no rendering";
    return shown;
  }
};

// MARK: The client

TEST_F(CredentialTest, EveryOperationSendsItsBodyAsTyped) {
  const int64_t id = credential();
  auto client = CertificateHelper::shared();
  using Reply = std::shared_ptr<Calls<std::optional<Data>>>;
  // Each case holds its call as a function taking the recorder, so that a single loop can run
  // operations with different parameters through the same checks.
  struct Case {
    std::string path;
    std::function<void(Reply)> call;
    // Some operations put a blank before the request identifier and some do not. The difference is
    // part of what the service receives, so it is checked for each path.
    bool leadingBlank;
    /// Members beyond "requestID" and "lang", and what they hold (null: any, a secret).
    JSON members;
  };
  // Quote, backslash and slash are the characters on which JSON writers differ or fail.
  const std::string email = R"(o"wn\er/x@example.vn)";
  // The credential key goes out as text in the change request and as a number in the others. The
  // grouped "1,000" arrives as "1000". The lambdas capture locals by reference, so they must run
  // within this test.
  const Case cases[] = {
      {"/credentials/changePassphrase",
       [&](Reply r) { client->changePassphrase(screen, id, "Passphrase-1", R"(new\pass/"1)", recorder(r)); },
       false,
       {{"oldPassphrase", nullptr}, {"newPassphrase", nullptr}, {"credentialID", id}}},
      {"/credentials/change/request",
       [&](Reply r) { client->changeRequest(screen, id, "2", "1,000", recorder(r)); },
       true,
       {{"credentialID", std::to_string(id)}, {"change", {{"SCAL", "2"}, {"multisign", "1000"}}}}},
      {"/credentials/changeEmail",
       [&](Reply r) { client->changeEmailRequest(screen, id, email, recorder(r)); },
       false,
       {{"newEmail", email}, {"credentialID", id}, {"requestType", "request"}}},
      {"/systems/getCertificateAuthorities",
       [&](Reply r) { client->getCertificateAuthorities(screen, recorder(r)); },
       true,
       {{"certificates", "none"}}},
      {"/credentials/resetPassphrase",
       [&](Reply r) { client->resetPassphraseRequest(screen, id, recorder(r)); },
       false,
       {{"requestType", "request"}, {"credentialID", id}}},
      {"/credentials/list", [&](Reply r) { client->credentialList(screen, recorder(r)); }, true, {{"certInfo", true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // A new recorder for each case, so a count of 1 means that this very operation completed
    // exactly once.
    auto reply = std::make_shared<Calls<std::optional<Data>>>();
    c.call(reply);
    ASSERT_TRUE(settle(reply));
    ASSERT_EQ(reply->count(), 1u);
    EXPECT_EQ(integerField(parsed(std::get<0>(reply->first())), "error"), 0);
    auto entry = last(c.path);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->requestIDLeadingBlank, c.leadingBlank);
    EXPECT_EQ(entry->requestIDVendor, AppHarness::vendorID);
    const JSON& body = entry->parsedBody;
    // The two extra members are "requestID" and "lang". With three listed members the passphrase
    // change must therefore have five, and an unexpected sixth would fail here.
    EXPECT_EQ(body.size(), c.members.size() + 2) << body.dump();
    EXPECT_EQ(stringField(body, "lang"), currentLanguageCode());
    for (auto& [name, value] : c.members.items()) {
      ASSERT_TRUE(body.contains(name)) << name;
      if (!value.is_null()) {
        EXPECT_EQ(body[name], value) << name;
      }
    }
  }
  // The secret reaches the service as typed: it is the credential's passphrase now.
  EXPECT_TRUE(standin::credentialPassphraseIs(harness.service(), id, R"(new\pass/"1)"));
  // The raw text is searched because parsing would turn an escaped slash into a plain one. The
  // address also holds a backslash, but it is followed by "e", so its own escape cannot be
  // mistaken for an escaped slash.
  EXPECT_EQ(last("/credentials/changeEmail")->body.find("\\/"), std::string::npos) << "'/' goes bare";
}

TEST_F(CredentialTest, ParseSendsTheCredentialTheThumbprintOrNothing) {
  auto client = CertificateHelper::shared();
  struct Case {
    // The type of the value picks the member: a number becomes "credentialID" and a text
    // "thumbprint". A boolean or no value gives an empty body.
    std::optional<JSON> input;
    JSON expected;  // without "requestID" and "lang"
  };
  const Case cases[] = {{JSON(17), {{"credentialID", 17}}},
                        {JSON("AB:CD"), {{"thumbprint", "AB:CD"}}},
                        {JSON(true), JSON::object()},
                        {std::nullopt, JSON::object()}};
  for (const auto& c : cases) {
    auto reply = std::make_shared<Calls<Data>>();
    client->parseX509(screen, c.input, recorder(reply));
    ASSERT_TRUE(settle(reply));
    EXPECT_EQ(reply->count(), 1u);
    JSON body = last("/utilities/x509/parse")->parsedBody;
    // The two common members are removed only where the body has content. In the empty cases the
    // comparison is against a bare object, which shows that they are not sent either.
    if (!c.expected.empty()) {
      EXPECT_TRUE(last("/utilities/x509/parse")->requestIDLeadingBlank);
      body.erase("requestID");
      body.erase("lang");
    }
    EXPECT_EQ(body, c.expected);
  }
}

TEST_F(CredentialTest, WithoutAReplyEachBehaviourAnswersOrLetsGoButNeverDrops) {
  const int64_t id = credential();
  auto client = CertificateHelper::shared();
  // A: nothing, the failure toast.
  fault("/credentials/list", FaultAction::drop());
  auto listed = std::make_shared<Calls<std::optional<Data>>>();
  client->credentialList(screen, recorder(listed));
  ASSERT_TRUE(settle(listed));
  ASSERT_EQ(listed->count(), 1u);
  // The completion runs but carries no data, so a caller can tell a missing reply from an empty
  // one.
  EXPECT_FALSE(std::get<0>(listed->first()));
  EXPECT_EQ(toastText(), localizedText("result.server.connect.failure"));
  // B: the same, for a passphrase change.
  fault("/credentials/changePassphrase", FaultAction::drop());
  auto changed = std::make_shared<Calls<std::optional<Data>>>();
  client->changePassphrase(screen, id, "Passphrase-1", "Passphrase-2", recorder(changed));
  ASSERT_TRUE(settle(changed));
  ASSERT_EQ(changed->count(), 1u);
  EXPECT_FALSE(std::get<0>(changed->first()));
  // C: the toast and no completion.
  fault("/utilities/x509/parse", FaultAction::drop());
  auto parsedReply = std::make_shared<Calls<Data>>();
  client->parseX509(screen, JSON(id), recorder(parsedReply));
  ASSERT_TRUE(settle(parsedReply));
  // This completion takes plain data and not an optional, so it has no value that could stand for
  // a missing reply. Callers must not count on being called back.
  EXPECT_EQ(parsedReply->count(), 0u);
  // A 500 with a body is a reply like any other.
  fault("/credentials/changeEmail", FaultAction::httpStatus(500, R"({"error":9500})"));
  auto email = std::make_shared<Calls<std::optional<Data>>>();
  client->changeEmailRequest(screen, id, "a@b.vn", recorder(email));
  ASSERT_TRUE(settle(email));
  // The HTTP status is not used to reject the reply: the error number in the body reaches the
  // caller as it would with a 200.
  EXPECT_EQ(integerField(parsed(std::get<0>(email->first())), "error"), 9500);
  // A token the signer refuses: nothing leaves the device.
  const size_t before = harness.service().requests("/credentials/list").size();
  SecurityToken::shared()->accessToken = "broken\ntoken";
  auto refused = std::make_shared<Calls<std::optional<Data>>>();
  client->credentialList(screen, recorder(refused));
  ASSERT_TRUE(settle(refused));
  // Neither a value nor an empty result is reported when signing fails, so a caller waiting for
  // the completion would go on waiting.
  EXPECT_EQ(refused->count(), 0u);
  EXPECT_EQ(harness.service().requests("/credentials/list").size(), before);
}

TEST_F(CredentialTest, TheInformationReplyIsRoutedByItsResult) {
  const int64_t id = credential();
  // `answered` means the completion is called, and `closes` that the client also dismisses the
  // screen it was given.
  struct Case {
    const char* name;
    std::optional<FaultAction> fault;
    bool answered;
    bool closes;
  };
  // Among these replies only a numeric, non-zero "error" in an object counts as a refusal. The
  // text "3208", an array and a bare number are passed on like a success, so a caller has to cope
  // with JSON that is not an object. A body that does not parse is not passed on.
  const Case cases[] = {
      {"success", std::nullopt, true, false},
      {"an empty object", FaultAction::httpStatus(200, "{}"), true, false},
      {"error as text", FaultAction::httpStatus(200, R"({"error":"3208"})"), true, false},
      {"an array", FaultAction::httpStatus(200, "[1,2]"), true, false},
      {"a bare number", FaultAction::httpStatus(200, "42"), true, false},
      {"another error", FaultAction::reply(3214, "Locked by the authority"), true, true},
      {"not JSON", FaultAction::httpStatus(200, "<html>"), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh screen for each case, because a refusal may have closed the one before.
    auto shown = open(UIViewController::make<UIViewController>());
    if (c.fault) fault("/credentials/info", *c.fault);
    auto reply = std::make_shared<Calls<JSON>>();
    CertificateHelper::shared()->credentialInfo(shown, id, recorder(reply));
    ASSERT_TRUE(settle(reply));
    EXPECT_EQ(reply->count(), c.answered ? 1u : 0u);
    if (c.answered) {
      EXPECT_TRUE(reply->firstOnMain());
    }
    // Compares both ways: the screen must be gone when the case closes it and must still be on top
    // when it does not.
    EXPECT_EQ(top<UIViewController>() == shown, !c.closes);
    if (c.closes) {
      EXPECT_EQ(toastText(), "Locked by the authority");
    }
    // Dismissed only if still there, so that each case begins with the same screen underneath.
    if (top<UIViewController>() == shown) shown->dismiss(false);
    harness.driver().runUntilIdle();
  }
}

TEST_F(CredentialTest, AnOldReplyAfterARenewalEmptiesTheSectionsAndReadsNothingOutOfRange) {
  // With this lock type the session is renewed without asking the owner for anything, so the test
  // needs no PIN.
  UserDefaults::standard().set(std::string("NOLOCK"), "checkLocked");
  const int64_t id = credential();
  auto shown = detail(id);
  ASSERT_FALSE(shown->dataSource[3].empty());
  // The renewal's retry hands the refusing reply on, then the fresh one comes.
  fault("/credentials/info", FaultAction::reply(3209, "Expired"));
  shown->loadCredentialInfo();
  // The order of the two waits matters. The first catches the moment when the refusing reply has
  // emptied the sections, the second the fresh data after the renewal.
  ASSERT_TRUE(waitUntil([&] { return shown->dataSource[0].empty(); }));
  // Forces the table to ask for its cells while the sections are empty. If it still counted rows
  // from the earlier data, it would read past the end here.
  shown->table_info.lock()->layoutIfNeeded();
  ASSERT_TRUE(waitUntil([&] { return !shown->dataSource[0].empty(); }));
  EXPECT_FALSE(shown->dataSource[3].empty());
}

TEST_F(CredentialTest, TheInformationCarriesTheCertificateWithItsSubjectInOrder) {
  CredentialSeed spec;
  spec.subject = {{"CN", "First Name"}, {"CN", "Second Name"}, {"OU", "Unit A"},       {"OU", "Unit B"},
                  {"UID", "CMND:0123"}, {"T", "Director"},     {"E", "dn@example.vn"}, {"telephoneNumber", "+8490"}};
  spec.email = "owner@example.vn";
  const int64_t id = credential(spec);
  auto reply = std::make_shared<Calls<JSON>>();
  CertificateHelper::shared()->credentialInfo(screen, id, recorder(reply));
  ASSERT_TRUE(settle(reply));
  ASSERT_EQ(reply->count(), 1u);
  const JSON info = std::get<0>(reply->first());
  auto der = dataFromBase64(info["cert"]["certificates"][0].get<std::string>());
  ASSERT_TRUE(der);
  auto certificate = X509Certificate::parse(*der);
  ASSERT_TRUE(certificate);
  EXPECT_EQ(certificate->subjectAttributeOIDs(),
            (std::vector<std::string>{"2.5.4.3", "2.5.4.11", "0.9.2342.19200300.100.1.1", "2.5.4.12",
                                      "1.2.840.113549.1.9.1", "2.5.4.20"}));
  EXPECT_EQ(*certificate->subject("2.5.4.3"), (std::vector<std::string>{"First Name", "Second Name"}));
  EXPECT_EQ(certificate->issuer("2.5.4.3"), "Stand-in Signing CA");
  auto names = certificate->subjectAltNames();
  // The address looked for is the credential's own, which differs from the one in the subject, so
  // reading it from the wrong place would show.
  EXPECT_NE(std::find(names.begin(), names.end(), "owner@example.vn"), names.end());
  EXPECT_EQ(info["SCAL"], 1);
  // The key comes back as text inside "cert" although it is a number everywhere on the device.
  EXPECT_EQ(info["cert"]["credentialID"], std::to_string(id));
}

TEST_F(CredentialTest, ARefusedInformationUnderThePinLockLoadsTheDetailAgainAfterUnlocking) {
  UserDefaults::standard().set(std::string("PIN"), "checkLocked");
  const int64_t id = credential();
  fault("/credentials/info", FaultAction::reply(3000, "Session ended"));
  // Built here without detail(), which waits for a rendering that cannot come until the PIN has
  // been entered.
  auto shown = UIViewController::make<CertificateInfo>();
  shown->credentialID = id;
  shown->kakChanged = true;
  open(shown);
  ASSERT_TRUE(waitUntil([&] { return top<PinSercurity>() != nullptr; }));
  // The name tells the PIN screen which operation to take up again after unlocking.
  EXPECT_EQ(top<PinSercurity>()->typeSercurity, "credentials_info");
  enterDigits(harness, seed.pin);
  ASSERT_TRUE(waitUntil([&] { return !shown->dataSource[3].empty(); }));
  EXPECT_EQ(top<CertificateInfo>(), shown);
  // The refused request and the one after unlocking. A third would mean that the screen had loaded
  // once too often.
  EXPECT_EQ(harness.service().requests("/credentials/info").size(), 2u);
}

TEST_F(CredentialTest, AnEndedActivationOpensTheStartScreenAndAnswersNothing) {
  const int64_t id = credential();
  fault("/credentials/info", FaultAction::reply(3212, "This phone was replaced"));
  auto shown = open(UIViewController::make<UIViewController>());
  auto reply = std::make_shared<Calls<JSON>>();
  CertificateHelper::shared()->credentialInfo(shown, id, recorder(reply));
  ASSERT_TRUE(settle(reply));
  // Other refusals still call the completion. Here the activation is over and the start screen
  // takes the place of the caller, so there is nobody left to answer.
  EXPECT_EQ(reply->count(), 0u);
  ASSERT_TRUE(waitUntil([&] { return top<NewMainController>() != nullptr; }));
  EXPECT_FALSE(UserDefaults::standard().boolValue("deviceActivated"));
}

// MARK: The list

TEST_F(CredentialTest, TheListFiltersRefreshesAndOpensACredential) {
  // The later seeds are copies with one or two fields changed. Three have a common name: valid,
  // expired and one with an unknown status. The last two keep the default status but have no
  // common name or no subject at all, so they are left out even under the valid filter, which
  // shows one entry.
  CredentialSeed valid;
  valid.subjectDN = "CN=Valid One,O=X";
  const int64_t first = credential(valid);
  CredentialSeed expired = valid;
  expired.status = "expired";
  expired.subjectDN = "CN=Old One,O=X";
  credential(expired);
  CredentialSeed odd = valid;
  odd.status = "dormant";
  odd.subjectDN = "CN=Odd One,O=X";
  credential(odd);
  CredentialSeed nameless = valid;
  nameless.subjectDN = "O=No Name";
  credential(nameless);
  CredentialSeed noSubject = valid;
  noSubject.subjectDN = std::nullopt;
  credential(noSubject);

  auto list = open(UIViewController::make<CertListController>());
  ASSERT_TRUE(waitUntil([&] { return list->certsObject.has_value(); }));
  ASSERT_EQ(list->arrCerts.size(), 1u);
  EXPECT_EQ(list->arrCerts[0].credentialID, first);
  const std::string allTitle = localizedText("label.certificate.status.all");
  // A tap on a credential while the panel is open only closes it.
  ASSERT_TRUE(harness.driver().tapText(localizedText("label.certificate.status.valid")));
  harness.driver().runUntilIdle();
  ASSERT_FALSE(list->statusView.lock()->isHidden());
  ASSERT_TRUE(harness.driver().tapText(allTitle));
  harness.driver().runUntilIdle();
  EXPECT_TRUE(list->statusView.lock()->isHidden());
  EXPECT_EQ(list->arrCerts.size(), 3u) << "every one with a common name, the unknown status too";
  list->refreshControl->pull();
  // Both conditions are needed, since the control might not be refreshing yet when the wait
  // begins. The second request proves that the pull reached the service.
  ASSERT_TRUE(waitUntil([&] {
    return !list->refreshControl->isRefreshing() && harness.service().requests("/credentials/list").size() == 2;
  }));
  EXPECT_EQ(list->arrCerts.size(), 3u) << "the filter stays";

  auto table = list->tb_certs.lock();
  // Cells exist only after the table has been laid out; without this, cellForRow() could return
  // null for rows not yet made.
  table->layoutIfNeeded();
  for (long row = 0; row < 3; ++row) {
    auto cell = std::dynamic_pointer_cast<CertListCell>(table->cellForRow(IndexPath::make(row, 0)));
    ASSERT_TRUE(cell);
    cell->layoutIfNeeded();
    // The space right of the line must equal its left inset: a line starting at 16 in a cell 320
    // wide has to end at 304.
    const CGRect line = cell->separatorLine.lock()->frame();
    EXPECT_NEAR(cell->bounds().size.width - line.maxX(), line.origin.x, 0.5) << "the line keeps both margins";
  }
  ASSERT_TRUE(harness.driver().tap(table->cellForRow(IndexPath::make(0, 0))));
  ASSERT_TRUE(waitUntil([&] { return top<CertificateInfo>() != nullptr; }));
  auto shown = top<CertificateInfo>();
  EXPECT_EQ(shown->credentialID, first);
  ASSERT_TRUE(waitUntil([&] { return !shown->dataSource[0].empty(); }));
  shown->goBack();
  // Opening the list, the pull and the return from the detail make three. Coming back loads again,
  // so a change made in the detail shows in the list.
  ASSERT_TRUE(waitUntil([&] { return harness.service().requests("/credentials/list").size() == 3; }));
}

TEST_F(CredentialTest, ARefusedSessionOnTheListRenewsAndAsksAgain) {
  UserDefaults::standard().set(std::string("NOLOCK"), "checkLocked");
  credential();
  fault("/credentials/list", FaultAction::reply(3209, "Expired"));
  auto list = open(UIViewController::make<CertListController>());
  ASSERT_TRUE(waitUntil([&] { return list->certsObject.has_value(); }));
  // The refused request and its repeat after the renewal, without any step by the owner.
  EXPECT_EQ(harness.service().requests("/credentials/list").size(), 2u);
  EXPECT_EQ(list->arrCerts.size(), 1u);
}

TEST_F(CredentialTest, UnderThePinLockARefusedListResumesOnceAfterUnlocking) {
  UserDefaults::standard().set(std::string("PIN"), "checkLocked");
  credential();
  fault("/credentials/list", FaultAction::reply(3209, "Expired"));
  auto list = open(UIViewController::make<CertListController>());
  ASSERT_TRUE(waitUntil([&] { return top<PinSercurity>() != nullptr; }));
  EXPECT_EQ(top<PinSercurity>()->typeSercurity, "credentials_list");
  enterDigits(harness, seed.pin);
  ASSERT_TRUE(waitUntil([&] { return list->certsObject.has_value(); }));
  // The same list object is on top again after unlocking, so the request was resumed on it and not
  // on a new screen.
  EXPECT_EQ(top<CertListController>(), list);
  EXPECT_EQ(harness.service().requests("/credentials/list").size(), 2u);
  EXPECT_EQ(list->arrCerts.size(), 1u);
}

TEST_F(CredentialTest, BeforeTheFirstListAFilterTitleDoesNothingAndAddOpensTheCodeScreen) {
  credential();
  // The reply is held back, which keeps the list in the state before any data for as long as the
  // test needs, without depending on timing.
  fault("/credentials/list", FaultAction::hold());
  auto list = open(UIViewController::make<CertListController>());
  ASSERT_TRUE(waitUntil([&] { return harness.service().heldCount() == 1; }));
  auto panel = list->statusView.lock();
  list->setStatusViewHidden(false);
  harness.driver().runUntilIdle();
  // The selection goes straight to the delegate method, with no list loaded to filter. The panel
  // and the button title must both stay as they were.
  list->didSelectRow(*list->tb_status.lock(), IndexPath::make(9, 0));
  harness.driver().runUntilIdle();
  EXPECT_FALSE(panel->isHidden()) << "the panel stays open";
  EXPECT_EQ(UITestDriver::textOf(*list->btn_change_status.lock()->label),
            localizedText("label.certificate.status.valid"));
  harness.service().releaseHeld();
  ASSERT_TRUE(waitUntil([&] { return list->certsObject.has_value(); }));
  // The panel is closed before the code screen is opened, putting the list back into its usual
  // state.
  list->setStatusViewHidden(true);
  list->presentAddCredential();
  harness.driver().runUntilIdle();
  auto add = std::dynamic_pointer_cast<EnterCertAC>(list->presentedViewController());
  ASSERT_TRUE(add);
  // Tells the code screen where it was opened from.
  EXPECT_EQ(add->goFrom, "certList");
}

// MARK: The detail

TEST_F(CredentialTest, TheManagementRowsFollowModeActivationAndStatus) {
  const std::string history = localizedText("certificate.manage.action.list.button");
  const std::string scal = localizedText("label.certificate.manage.change.scal");
  // The order is the one on the screen. Rows are compared as whole vectors, so a swapped pair
  // fails as much as a missing one.
  const std::vector<std::string> all{history, localizedText("label.certificate.manage.passphrase.change"),
                                     localizedText("label.certificate.manage.passphrase.forgot"),
                                     localizedText("label.certificate.manage_change_email"), scal};
  const std::string renew = localizedText("button.title.certificate.renew");
  const std::string upgrade = localizedText("button.title.certificate.upgrade");
  // Takes the rows by value, so adding the last one leaves the shared list unchanged for the other
  // cases.
  auto with = [](std::vector<std::string> rows, const std::string& last) {
    rows.push_back(last);
    return rows;
  };
  struct Case {
    std::string mode;
    std::optional<bool> kak;
    std::string status;
    std::vector<std::string> rows;
    bool buttons;
    bool trial = false;
  };
  // In the first mode a valid credential gets all rows plus renew, or upgrade on a trial, while a
  // renewed one gets neither. Expired or with `kak` unknown, history and renew remain; with `kak`
  // false the activation buttons take the place of the rows. The second mode keeps the level row
  // whatever the status, and an unknown mode has no rows.
  const Case cases[] = {
      {"IMPLICIT/DORV", true, "valid", with(all, renew), false},
      {"IMPLICIT/DORV", true, "valid", with(all, upgrade), false, /*trial=*/true},
      {"IMPLICIT/DORV", true, "renewed", all, false},
      {"IMPLICIT/DORV", true, "expired", {history, renew}, false},
      {"IMPLICIT/DORV", std::nullopt, "valid", {history, renew}, false},
      {"IMPLICIT/DORV", false, "valid", {}, true},
      {"IMPLICIT/BIP-CATTP", false, "revoked", {scal}, false},
      {"IMPLICIT/BIP-CATTP", true, "expired", {scal, upgrade}, false, /*trial=*/true},
      {"OTHER", true, "valid", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode + " " + c.status + " " + (c.kak ? (*c.kak ? "true" : "false") : "none") +
                 (c.trial ? " trial" : ""));
    CredentialSeed spec;
    spec.authMode = c.mode;
    spec.status = c.status;
    spec.trialEnabled = c.trial;
    spec.email = "owner@example.vn";
    auto shown = detail(credential(spec), c.kak);
    EXPECT_EQ(shown->dataSource[3], c.rows);
    EXPECT_EQ(!shown->buttonsView.lock()->isHidden(), c.buttons);
    auto table = shown->table_info.lock();
    // An unknown `kak` compares as different from false, so the header is expected there. The
    // revoked case has a row but no header, because its `kak` is false.
    EXPECT_EQ(shown->viewForHeader(*table, 3) != nullptr, !c.rows.empty() && c.kak != false);
    EXPECT_EQ(shown->dataTitle[1][2], "SCAL");
    shown->dismiss(false);
    harness.driver().runUntilIdle();
  }
}

TEST_F(CredentialTest, FromASigningRequestOnlyTheCountersShow) {
  const int64_t id = credential();
  // Of 10 signatures with 4 reached, the rows read 10, 4 and the remaining 6. At the first
  // signature there is no progress to show yet, so the section stays empty.
  for (auto [current, rows] : {std::pair{4, 3}, std::pair{1, 0}}) {
    auto shown = UIViewController::make<CertificateInfo>();
    shown->credentialID = id;
    shown->kakChanged = true;
    // Opening from a signing request suppresses the management rows, even though `kak` is true and
    // the credential would otherwise have them.
    shown->typeClicked = "pushToCertDetail";
    shown->numSign = 10;
    shown->numSignCurrent = current;
    open(shown);
    ASSERT_TRUE(waitUntil([&] { return !shown->dataSource[0].empty(); }));
    EXPECT_TRUE(shown->dataSource[3].empty());
    ASSERT_EQ(shown->dataSource[4].size(), static_cast<size_t>(rows));
    if (rows) {
      EXPECT_EQ(shown->dataSource[4], (std::vector<std::string>{"10", "4", "6"}));
    }
    shown->dismiss(false);
    harness.driver().runUntilIdle();
  }
}

TEST_F(CredentialTest, EachManagementRowOpensItsScreenWithItsInputs) {
  // Level and count differ from what a bare seed gives, so finding 2 and 50 on the next screen
  // proves that they were passed on.
  CredentialSeed spec;
  spec.email = "owner@example.vn";
  spec.scal = 2;
  spec.multisign = 50;
  const int64_t id = credential(spec);
  auto shown = detail(id);
  // Gives whatever the detail now presents, possibly null. The casts below turn both null and a
  // wrong type into null, which the assertions catch.
  auto openRow = [&](const std::string& key) {
    EXPECT_TRUE(harness.driver().tapText(localizedText(key))) << key;
    harness.driver().runUntilIdle();
    return shown->presentedViewController();
  };
  // Each screen has to be dismissed before the next row is tapped: it covers the rows, and the
  // detail would still report it as the one presented.
  auto back = [&](const std::shared_ptr<UIViewController>& screenShown) {
    ASSERT_TRUE(screenShown);
    screenShown->dismiss(false);
    harness.driver().runUntilIdle();
  };
  auto change = std::dynamic_pointer_cast<ChangePassphrase>(openRow("label.certificate.manage.passphrase.change"));
  ASSERT_TRUE(change);
  EXPECT_EQ(change->credentialID, id);
  back(change);
  auto reset = std::dynamic_pointer_cast<ResetPassPhraseStep2>(openRow("label.certificate.manage.passphrase.forgot"));
  ASSERT_TRUE(reset);
  EXPECT_EQ(reset->credentialID, id);
  back(reset);
  auto email = std::dynamic_pointer_cast<EmailStep1>(openRow("label.certificate.manage_change_email"));
  ASSERT_TRUE(email);
  EXPECT_EQ(email->credentialID, id);
  EXPECT_EQ(email->newEmail, "owner@example.vn");
  back(email);
  auto scal = std::dynamic_pointer_cast<ChangeSCAL>(openRow("label.certificate.manage.change.scal"));
  ASSERT_TRUE(scal);
  EXPECT_EQ(scal->credentialID, id);
  EXPECT_EQ(scal->scal_default, 2);
  EXPECT_EQ(scal->multiSign_default, "50");
  back(scal);
  auto history = std::dynamic_pointer_cast<OwnerHistoryController>(openRow("certificate.manage.action.list.button"));
  ASSERT_TRUE(history);
  EXPECT_FALSE(history->isOwner);
  // The history takes the key as text, unlike the other screens, which take the number.
  EXPECT_EQ(history->credentialID, std::to_string(id));
  back(history);
  shown->openMoreDetails();
  harness.driver().runUntilIdle();
  auto more = std::dynamic_pointer_cast<CertDetailViewController>(shown->presentedViewController());
  ASSERT_TRUE(more);
  // Passed as a JSON number, which the parse operation sends as "credentialID". As text it would
  // go out as a thumbprint.
  EXPECT_EQ(more->inputString, JSON(id));
  EXPECT_EQ(more->navigationItemTitle, "Credential Owner");
}

// MARK: The activation

TEST_F(CredentialTest, TheActivationSignsTheChallengeAndTheServiceAcceptsIt) {
  CredentialSeed spec;
  // The service's state and the value given to the detail are set alike, so that the screen offers
  // the activation and the service still has one to accept.
  spec.kakChanged = false;
  const int64_t id = credential(spec);
  auto shown = detail(id, false);
  EXPECT_FALSE(shown->buttonsView.lock()->isHidden());
  EXPECT_TRUE(shown->dataSource[3].empty());
  // The challenge is not asked for at once but a tenth of a second later. That leaves time to set
  // up the hold below before the request goes out.
  EXPECT_FALSE(last("/credentials/activate/request"));
  // The owner signs off with the PIN while the challenge is still on its way (no spinner covers
  // the buttons): the confirmation waits for the proof, under the spinner, and goes once.
  fault("/credentials/activate/request", FaultAction::hold());
  harness.advance(0.1);
  ASSERT_TRUE(waitUntil([&] { return harness.service().heldCount() == 1; }));
  shown->confirmActivationWithPin();
  harness.driver().runUntilIdle();
  auto pin = top<SecurityNoneAPI>();
  ASSERT_TRUE(pin);
  EXPECT_EQ(pin->typeSercurity, "certificate_confirm");
  enterDigits(harness, seed.pin);
  // Waits until the PIN screen has gone, so the spinner found next belongs to the detail and not
  // to the sign-off.
  ASSERT_TRUE(waitUntil([&] { return top<CertificateInfo>() == shown; }));
  EXPECT_TRUE(harness.window()->viewWithTag(kSpinnerOverlayTag)) << "the confirmation waits under the spinner";
  EXPECT_FALSE(last("/credentials/activate/response"));
  // The challenge arrives now and is signed, and the waiting confirmation goes out. The count of 1
  // below shows that waiting did not send it twice.
  harness.service().releaseHeld();
  ASSERT_TRUE(waitUntil([&] { return top<ResultController>() != nullptr; }));
  EXPECT_EQ(harness.service().requests("/credentials/activate/response").size(), 1u);
  EXPECT_EQ(top<ResultController>()->resultStatus, "CONFIRMCERTIFICATE");
  EXPECT_EQ(standin::credentialKakChanged(harness.service(), id), JSON(true));
  harness.advance(3);
  ASSERT_TRUE(waitUntil([&] { return top<CertificateInfo>() && !shown->dataSource[3].empty(); }));
  // The screen takes the new state from the reload after the outcome has closed, and with it the
  // management rows replace the buttons.
  EXPECT_EQ(shown->kakChanged, true);
}

TEST_F(CredentialTest, AConfirmationWaitingForARefusedChallengeEndsWithTheRefusal) {
  CredentialSeed spec;
  spec.kakChanged = false;
  const int64_t id = credential(spec);
  auto shown = detail(id, false);
  // Can still be set after the detail has opened, because the clock has not yet reached the moment
  // of the request.
  fault("/credentials/activate/request", FaultAction::reply(9001, "Not now"));
  // Confirmed before the challenge has been asked for, so there is no proof and the confirmation
  // has to wait for one. The refusal must end that wait and take the spinner away.
  shown->confirmActivation();
  harness.driver().runUntilIdle();
  harness.advance(0.1);
  ASSERT_TRUE(waitUntil([&] { return toastText(shown) == "Not now"; }));
  EXPECT_FALSE(harness.window()->viewWithTag(kSpinnerOverlayTag));
  shown->confirmActivation();
  harness.driver().runUntilIdle();
  EXPECT_FALSE(harness.window()->viewWithTag(kSpinnerOverlayTag)) << "no challenge on its way: nothing waits";
  EXPECT_FALSE(last("/credentials/activate/response"));
}

TEST_F(CredentialTest, ARefusedActivationResponseGoesToTheGateAndKeepsTheStoredCode) {
  // A lock type the gate does not know drops the operation: the reply alone is seen.
  UserDefaults::standard().set(std::string("NONE"), "checkLocked");
  // Serves as a marker: its removal is the sign that the refused response has been handled.
  UserDefaults::standard().set(std::string("1"), "pinStatus");
  CredentialSeed spec;
  spec.kakChanged = false;
  const int64_t id = credential(spec);
  auto shown = detail(id, false);
  harness.advance(0.1);
  // Waits for the proof to be ready. Confirming earlier would make the confirmation wait for the
  // challenge instead of sending the response.
  ASSERT_TRUE(waitUntil([&] { return shown->otp_string.has_value(); }));
  const auto stored = UserDefaults::standard().string("otpEncrypted");
  // The refusal brings two blanks as its new code. Storing them would overwrite the one-time code
  // that later operations need.
  fault("/credentials/activate/response", FaultAction::reply(3207, "Try again", JSON{{"otpEncrypted", "  "}}));
  shown->confirmActivation();
  ASSERT_TRUE(waitUntil([&] { return !UserDefaults::standard().object("pinStatus"); }));
  EXPECT_EQ(UserDefaults::standard().string("otpEncrypted"), stored) << "a blank code keeps the stored one";
  EXPECT_EQ(toastText(shown), "Try again");
  EXPECT_EQ(standin::credentialKakChanged(harness.service(), id), JSON(false));
}

// Runs without the fixture and goes through the whole activation first, so the list works with a
// session obtained from the service and not with a prepared one.
TEST(CredentialListRoadTest, AnOwnerActivatedForRealListsFiltersAndOpensTheirCredentials) {
  AppHarness harness;
  const ActivatedDeviceSeed seed;
  auto home = activateDeviceForReal(harness, seed);
  ASSERT_TRUE(home);
  CredentialSeed valid;
  // Set by hand, as the fixture helper that fills in the owner is not available here.
  valid.owner = seed.username;
  valid.subjectDN = "CN=Valid Credential,O=X";
  standin::seedCredential(harness.service(), valid);
  CredentialSeed revoked = valid;
  revoked.status = "revoked";
  revoked.subjectDN = "CN=Revoked Credential,O=X";
  standin::seedCredential(harness.service(), revoked);

  UITestDriver driver;
  auto list = UIViewController::make<CertListController>();  // as the settings screen will open it
  // The transition is set up before the screen is presented, since the presentation is what uses
  // it.
  animateTransitionFromRight(*home);
  presentOverFullScreen(*home, list);
  ASSERT_TRUE(harness.runUntil([&] { return list->certsObject.has_value(); }));
  driver.runUntilIdle();
  EXPECT_TRUE(driver.findText("Valid Credential"));
  EXPECT_FALSE(driver.findText("Revoked Credential"));
  // The first tap, on the current filter's title, opens the panel; the second picks the other
  // status.
  ASSERT_TRUE(driver.tapText(localizedText("label.certificate.status.valid")));
  ASSERT_TRUE(driver.tapText(localizedText("label.certificate.status.revoked")));
  EXPECT_TRUE(driver.findText("Revoked Credential"));
  EXPECT_FALSE(driver.findText("Valid Credential"));
  ASSERT_TRUE(driver.tapText("Revoked Credential"));
  // The cast gives null while any other screen is on top, so this waits for the detail and for its
  // data in one condition.
  ASSERT_TRUE(harness.runUntil([&] {
    auto detail = std::dynamic_pointer_cast<CertificateInfo>(driver.topViewController());
    return detail && !detail->dataSource[0].empty();
  }));
  driver.runUntilIdle();
  EXPECT_TRUE(driver.findText(localizedText("certificate.manage.action.list.button")));
  ASSERT_TRUE(driver.tapText(localizedText("button.title.back")));
  ASSERT_TRUE(harness.runUntil([&] { return harness.service().requests("/credentials/list").size() == 2; }));
  // The list is the same object as before, so going back uncovered it and made it load again.
  EXPECT_EQ(driver.topViewController(), list);
}

// MARK: The roads as a person takes them, a screenshot per step (KP_CREDENTIAL_SHOTS names a
// folder that keeps them).

class CredentialRoadTest : public CredentialTest {
 protected:
  ScriptPlayer::Result play(const std::string& name, const std::string& script) {
    return harness.playRoad(script, harness.roadFolder("KP_CREDENTIAL_SHOTS", name));
  }
};

TEST_F(CredentialRoadTest, TheListAndDetailRoad) {
  // The base for the other three, which differ in mode, activation state or status. Together they
  // give the list a credential of each kind to draw.
  CredentialSeed remote;
  remote.subjectDN = "CN=Nguyen Van An,O=Stand-in";
  remote.subject = {{"CN", "Nguyen Van An"}};
  remote.email = "an.nguyen@example.vn";
  remote.phone = "+84901234567";
  remote.scal = 2;
  remote.multisign = 100;
  credential(remote);
  CredentialSeed sim = remote;
  sim.authMode = "IMPLICIT/BIP-CATTP";
  sim.subjectDN = "CN=Tran Thi Binh SIM,O=Stand-in";
  credential(sim);
  CredentialSeed waiting = remote;
  // Not yet activated, so its detail offers the activation buttons that the second script is
  // after.
  waiting.kakChanged = false;
  waiting.subjectDN = "CN=Le Van Cuong,O=Stand-in";
  waiting.subject = {{"CN", "Le Van Cuong"}};
  credential(waiting);
  CredentialSeed old = remote;
  old.status = "expired";
  old.subjectDN = "CN=Pham Duc Dung,O=Stand-in";
  credential(old);
  open(UIViewController::make<CertListController>());
  const std::string valid = localizedText("label.certificate.status.valid");
  // The list opens with the valid filter. Tapping that title opens the panel, and choosing all
  // closes it again before a credential is tapped.
  auto result =
      play("list", "expect Nguyen Van An\ntap " + valid + "\ntap " + localizedText("label.certificate.status.all") +
                       "\ntap Nguyen Van An\nexpect " + localizedText("label.certificate.manage") + "\ntap " +
                       localizedText("button.title.back") + "\n");
  EXPECT_EQ(result.errors, std::vector<std::string>{});
  // Back on the list, which asks for its list again under its spinner.
  ASSERT_TRUE(waitUntil([&] { return harness.service().requests("/credentials/list").size() == 2; }));
  // The spinner has to be gone before the next script begins, as it would lie over the row to be
  // tapped.
  ASSERT_TRUE(waitUntil([&] { return !harness.window()->viewWithTag(kSpinnerOverlayTag); }));
  // The wait goes past the tenth of a second after which the detail asks for its challenge, so the
  // picture shows the screen with that request already made.
  result = play("activation", "tap Le Van Cuong\nwait 0.2\nshot\n");
  EXPECT_EQ(result.errors, std::vector<std::string>{});
}

}  // namespace
