#include "KORVANE_PELLIX/applock/PinSercurity.h"
#include "KORVANE_PELLIX/applock/SecurityNoneAPI.h"
#include "KORVANE_PELLIX/applock/SetupAuthenticator.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/credentials/screens/CertListController.h"
#include "KORVANE_PELLIX/credentials/screens/EnterCertAC.h"
#include "KORVANE_PELLIX/credentials/screens/InfoCertAC.h"
#include "KORVANE_PELLIX/credentials/screens/UpgradeInfoDetails.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/pkisim/DatabaseHelper.h"
#include "KORVANE_PELLIX/pkisim/SimCertList.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/UILabelPadding_Right.h"
#include "KORVANE_PELLIX/ui/styled/CertificateCells.h"
#include "KORVANE_PELLIX/ui/styled/DetailCells.h"
#include "KORVANE_PELLIX/ui/styled/OpenerButtons.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/localauthentication/LAContext.h"
#include "platform/render/ScriptPlayer.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "service/CodeLedger.h"
#include "service/routes/PkiSimState.h"
#include "tests/KORVANE_PELLIX/applock/SignOffTestSupport.h"
#include "tests/KORVANE_PELLIX/approval/ApprovalTestSupport.h"
#include "tests/KORVANE_PELLIX/approval/TransactionViewTestSupport.h"

#include <functional>

namespace {

using standin::CredentialCodeSpec;
using standin::FaultAction;

constexpr char kIccid[] = "8984000000000000099";
constexpr char kSimPin[] = "97531864";
constexpr char kApprove[] = "/credentials/approve";
constexpr char kSendCode[] = "/credentials/sendActivationCode";
constexpr char kAuthorities[] = "/systems/getCertificateAuthorities";
// Counting this log line tells that the phone has begun to read a reply, while a request count
// tells only that the service has received the request. Tests on replies that show no toast have
// nothing else to wait for.
constexpr char kCodeReplyRead[] = "EnterCertAC-handleSendActivationCodeReply Did begin";
constexpr char kListReplyRead[] = "CertListController-handleCredentialListReply Did begin";

/// The list, the code screen over it and the confirmation that replaces it, as the owner meets
/// them, against the stand-in as the authority that sent the code.
class AddCredentialTest : public ApprovalTest {
 protected:
  // The base fixture is set up first, then its state is adjusted. With the sign-off off, one tap
  // on the confirm button leads straight to the approval, which confirm() relies on. Tests that
  // need the PIN lock put "PIN" over the "NOLOCK" written here, and the road test turns the
  // sign-off back on.
  void SetUp() override {
    ApprovalTest::SetUp();
    requireAuth(false);
    UserDefaults::standard().set(std::string("NOLOCK"), "checkLocked");
  }

  static void requireAuth(bool on) { SetupAuthenticator::shared()->setDeviceFlag(SetupAuthenticator::requireAuth, on); }

  /// The code the authority sends the owner: "123456" by the rule the road sets, else random.
  std::string issueCode(CredentialCodeSpec spec = {}) {
    // The owner is overwritten whatever the caller passed, so each code belongs to the seeded
    // user. If the service issues none, the failed expectation is recorded and an empty string is
    // returned, so the test runs on with nothing to type.
    spec.owner = seed.username;
    auto code = standin::issueCredentialCode(harness.service(), spec);
    EXPECT_TRUE(code);
    return code.value_or("");
  }
  // Has to run before issueCode(), because the rule decides the digits at the moment a code is
  // issued. The road test needs it since its script types 123456 literally.
  void fixedCodes() { harness.service().setCodeRule("credentialActivation", standin::CodeRule{"123456"}); }

  // Returns once the first reply has been stored in certsObject. The result is not kept here: a
  // test has to assign it to `list` itself, because listed() and returnToList() dereference that
  // member.
  std::shared_ptr<CertListController> openList() {
    auto list = UIViewController::make<CertListController>();
    presentOverFullScreen(*screen, list);
    EXPECT_TRUE(waitUntil([&] { return list->certsObject.has_value(); }));
    return list;
  }
  /// The height the list was given once the authorities' reply was read, or nothing yet.
  static std::optional<CGFloat> listHeight(EnterCertAC& add) {
    // Looks for an active height constraint without a second item, that is, a fixed number and not
    // a relation to another view. Finding none doubles as the sign that the authorities have not
    // arrived, which is what openAdd() waits on by default.
    for (const auto& constraint : add.table_list_ca.lock()->constraints())
      if (constraint->isActive() && constraint->firstAttribute() == NSLayoutAttribute::height &&
          !constraint->secondItem())
        return constraint->constant();
    return std::nullopt;
  }
  /// The list's add button, and the code screen once `ready` (its authorities are in).
  std::shared_ptr<EnterCertAC> openAdd(const std::shared_ptr<CertListController>& list,
                                       std::function<bool(EnterCertAC&)> ready = {}) {
    // An empty std::function converts to false, so callers that pass nothing wait for the list
    // height. A caller expecting a refusal passes its own condition, because a refused request
    // brings no names to size the list by.
    if (!ready) ready = [](EnterCertAC& add) { return listHeight(add).has_value(); };
    EXPECT_TRUE(harness.driver().tap(list->btn_add_certificate.lock()));
    harness.driver().runUntilIdle();
    auto add = top<EnterCertAC>();
    EXPECT_TRUE(add);
    // The expectation above does not stop the helper, so the null check keeps the wait from
    // dereferencing a screen that never came. Callers get the null pointer and assert on it
    // themselves.
    if (add) {
      EXPECT_TRUE(waitUntil([&] { return ready(*add); })) << harness.driver().dumpControllers();
    }
    return add;
  }
  // The assertions end only this helper, not the test that called it. Typing adds to what the
  // field already holds, so a test that types twice clears the field first. The closing layout
  // pass matters because the continue button is checked there.
  void typeCode(EnterCertAC& add, const std::string& digits) {
    ASSERT_TRUE(harness.driver().tap(add.txt_authorization_code.lock()));
    ASSERT_TRUE(harness.driver().type(digits));
    harness.driver().layout();
  }
  static std::string fieldText(EnterCertAC& add) { return add.txt_authorization_code.lock()->text(); }
  static bool continueEnabled(EnterCertAC& add) { return add.btn_continue.lock()->isEnabled(); }
  static std::string chosen(EnterCertAC& add) { return add.btn_open_combobox.lock()->label->text().value_or(""); }

  /// The code typed and sent; the confirmation that takes the code screen's place.
  std::shared_ptr<InfoCertAC> sendCode(EnterCertAC& add, const std::string& code) {
    typeCode(add, code);
    // Taken before the tap, so a code sent earlier in the same test cannot satisfy the wait below.
    const size_t before = sent(kSendCode);
    EXPECT_TRUE(harness.driver().tap(add.btn_continue.lock()));
    EXPECT_TRUE(waitUntil([&] { return sent(kSendCode) > before && top<InfoCertAC>() != nullptr; }))
        << harness.driver().dumpControllers();
    auto confirmation = top<InfoCertAC>();
    if (confirmation) {
      // The confirmation can be on top before its rows are filled. Waiting for the first section's
      // values lets callers read rightdata and leftdata straight away.
      EXPECT_TRUE(waitUntil([&] { return !confirmation->rightdata[0].empty(); }));
    }
    return confirmation;
  }
  /// From the list (opened the first time) to the confirmation of a code of `spec`.
  std::shared_ptr<InfoCertAC> confirmationOf(CredentialCodeSpec spec = {}) {
    // The code exists before the code screen opens. `list` is opened on the first call and reused
    // later, so a test can loop over several codes as long as it calls returnToList() between
    // them, which leaves the list on top for the next tap.
    const std::string code = issueCode(spec);
    if (!list) list = openList();
    auto add = openAdd(list);
    return add ? sendCode(*add, code) : nullptr;
  }
  // An empty result means that no outcome has been told yet. A hidden label counts as empty even
  // if it holds text, so the waits built on this end only when the owner could read the outcome.
  std::string outcome(InfoCertAC& confirmation) {
    auto label = confirmation.lbl_result.lock();
    return label && !label->isHidden() ? label->text().value_or("") : "";
  }
  /// Confirms with the plain button and waits for the outcome.
  std::string confirm(InfoCertAC& confirmation) {
    // Works only when a single tap leads to the outcome. With a sign-off required, another screen
    // comes first and the wait would run out, which is why the road test drives its PIN by script.
    EXPECT_TRUE(harness.driver().tap(confirmation.btn_confirm.lock()));
    EXPECT_TRUE(waitUntil([&] { return !outcome(confirmation).empty(); })) << harness.driver().dumpControllers();
    return outcome(confirmation);
  }
  /// The owner's listed credentials of that status with that common name.
  size_t listed(const std::string& name) {
    // Reads the rows the list screen holds in memory, not the service, so the count is current
    // only after returnToList() has let the list ask again. An entry without a subject or with a
    // status other than "valid" is passed over.
    size_t count = 0;
    for (const auto& item : list->arrCerts)
      if (item.subjectDN && item.subjectDN->commonName == name && item.status == "valid") ++count;
    return count;
  }
  /// The 2.0 s of the outcome, then the list under it asks again.
  void returnToList() {
    // Counted before the clock moves, since the list's new reply may already be read during the
    // advance. The log line marks only the beginning of that reading, so the spinner's removal is
    // awaited as well before the next tap.
    const size_t before = logLinesWith(kListReplyRead);
    harness.advance(2.0);
    ASSERT_TRUE(waitUntil([&] { return logLinesWith(kListReplyRead) > before && top<CertListController>() == list; }));
    ASSERT_TRUE(waitUntil([&] { return !harness.window()->viewWithTag(kSpinnerOverlayTag); }));
  }

  std::shared_ptr<CertListController> list;
};

// MARK: The road, a screenshot per step (KP_CREDENTIAL_SHOTS names a folder that keeps them)

TEST_F(AddCredentialTest, TheOwnerAddsACredentialByCodeReviewsItAndConfirmsWithThePin) {
  // A sign-off is asked for, and this phone has no biometrics: the PIN is offered.
  requireAuth(true);
  // The whole device state is read, one flag changed and the state written back, which leaves the
  // other device facts as they were.
  auto device = LocalAuthenticationStandIn::shared()->state();
  device.biometryEnrolled = false;
  LocalAuthenticationStandIn::shared()->setState(device);
  fixedCodes();
  standin::setCertificateAuthorities(harness.service(),
                                     JSON::array({JSON{{"name", "STANDIN-CA"}, {"productionEnabled", true}},
                                                  JSON{{"name", "Second Authority"}, {"productionEnabled", false}}}));
  issueCode();
  list = openList();
  const auto folder = harness.roadFolder("KP_CREDENTIAL_SHOTS", "add");
  // The first authority is already named on the opener, so tapping its name opens the list, and
  // seeing "Second Authority" proves that it is open and that an authority with production
  // disabled is still offered. The second tap on the same name closes the list before the field is
  // tapped by its identifier.
  const std::string script = "tap " + localizedText("button.title.add.certificate") +
                             "\n"
                             "expect STANDIN-CA\n"
                             "tap STANDIN-CA\n"
                             "expect Second Authority\n"
                             "tap STANDIN-CA\n"
                             "tapid txt_authorization_code\n"
                             "type 123456\n"
                             "expect 123-456\n"
                             "tap " +
                             localizedText("button.title.continue") +
                             "\n"
                             "expect Nguyen Van An\n"
                             "expect Remote signing\n"
                             "tapid btn_showDetail\n"
                             "expect " +
                             localizedText("label.certificate.issuer.name") +
                             "\n"
                             "expect Personal signing, one year\n"
                             "tap " +
                             localizedText("button.title.back") +
                             "\n"
                             "tap " +
                             localizedText("button.title.confirm.pin") + "\n";
  auto result = harness.playRoad(script, folder);
  // Comparing with an empty list instead of testing for emptiness makes a failure print the
  // script's own errors.
  ASSERT_EQ(result.errors, std::vector<std::string>{});

  // What was sent: the identifier alone, the authority as shown, the digits; the journal masks
  // the code.
  auto entry = harness.service().last(kSendCode);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->verdict, "ok") << entry->reply;
  EXPECT_FALSE(entry->requestIDLeadingBlank);
  EXPECT_EQ(entry->parsedBody["caName"], "STANDIN-CA");
  EXPECT_FALSE(entry->parsedBody.contains("iccid"));
  EXPECT_EQ(entry->body.find("123456"), std::string::npos) << entry->body;
  // The confirmation is reached through the list and not through top(), because the PIN screen now
  // covers it. It also shows that the confirmation is presented by the list itself, having taken
  // the code screen's place.
  auto confirmation = std::dynamic_pointer_cast<InfoCertAC>(list->presentedViewController());
  ASSERT_TRUE(confirmation) << harness.driver().dumpControllers();
  EXPECT_TRUE(confirmation->isImportCert);
  EXPECT_EQ(confirmation->subDN, "Nguyen Van An");
  // Labels and values are parallel by index, and an attribute with two values takes two rows. The
  // unit label therefore stands at 2 and 3, and "Remote signing" below, at index 3, is the second
  // unit.
  EXPECT_EQ(confirmation->leftdata[0],
            (std::vector<std::string>{
                "UID", localizedText("label.certificate.subject.cn"), localizedText("label.certificate.subject.ou"),
                localizedText("label.certificate.subject.ou"), localizedText("label.certificate.subject.o"),
                localizedText("label.certificate.subject.c")}));
  EXPECT_EQ(confirmation->rightdata[0][3], "Remote signing");
  auto row = std::dynamic_pointer_cast<LabelDualCell2>(confirmation->table_sub.lock()->cellForRow(IndexPath{0, 0}));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->separator.lock()->bounds().size.height, 1) << "the row holds its texts and its line";

  auto pin = top<SecurityNoneAPI>();
  ASSERT_TRUE(pin);
  EXPECT_EQ(pin->typeSercurity, "credentials_approve");
  std::string digits;
  // The PIN is entered by tapping keys, one script line for each digit: a PIN of 12 would give
  // "tap 1" and then "tap 2".
  for (char digit : std::string(seed.pin)) digits += std::string("tap ") + digit + "\n";
  ASSERT_EQ(harness
                .playRoad(digits + "expect " + localizedText("prompt.requestinfo.confirmed") + "\nwait 1\nshot\n",
                          folder / "done")
                .errors,
            std::vector<std::string>{});
  EXPECT_EQ(harness.service().last(kApprove)->verdict, "ok") << "both signatures and the code";
  EXPECT_EQ(harness.service().last(kApprove)->status, 200);

  returnToList();
  EXPECT_EQ(listed("Nguyen Van An"), 1u) << "the approved credential lists as valid";
  EXPECT_EQ(harness.playRoad("expect Nguyen Van An\n", folder / "list").errors, std::vector<std::string>{});
}

// MARK: The code screen

TEST_F(AddCredentialTest, TheAuthorityListTakesTextNamesAndSizesItself) {
  struct Case {
    const char* name;
    JSON authorities;
    std::vector<std::string> names;
    CGFloat height;
  };
  // A null default tells "flag absent" from "flag false": named("C") yields an entry with a name
  // only, while named("B", false) carries the flag. Both have to end up in the list.
  auto named = [](std::string name, JSON enabled = nullptr) {
    JSON entry{{"name", name}};
    if (!enabled.is_null()) entry["productionEnabled"] = enabled;
    return entry;
  };
  // Three names give 90 and the four names kept out of six entries give 120, which is 30 for each
  // name. The empty list gets 120 too, so the height alone does not tell whether there are names.
  // An entry with no name, or with the number 7 as its name, is left out without disturbing the
  // order of the rest.
  const Case cases[] = {
      {"none", JSON::array(), {}, 120},
      {"three, one disabled, one without the flag",
       JSON::array({named("A", true), named("B", false), named("C")}),
       {"A", "B", "C"},
       90},
      {"six with one nameless and one numbered",
       JSON::array(
           {named("A"), JSON{{"description", "no name"}}, JSON{{"name", 7}}, named("D"), named("E"), named("F")}),
       {"A", "D", "E", "F"},
       120},
  };
  list = openList();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each code screen asks for the authorities when it opens, so the new set has to be in place
    // before openAdd().
    standin::setCertificateAuthorities(harness.service(), c.authorities);
    auto add = openAdd(list);
    ASSERT_TRUE(add);
    EXPECT_EQ(add->listItem, c.names);
    EXPECT_EQ(add->viewMain.lock()->isHidden(), c.names.empty());
    EXPECT_EQ(chosen(*add), c.names.empty() ? localizedText("button.title.select.cert.auth") : c.names.front())
        << "the first name is chosen without a tap";
    EXPECT_EQ(listHeight(*add), c.height);
    // Without names the main view is hidden, so there is no opener to tap and only the constraint
    // above can be checked.
    if (!c.names.empty()) {
      ASSERT_TRUE(harness.driver().tap(add->btn_open_combobox.lock()));
      harness.driver().layout();
      EXPECT_FALSE(add->shadow_view.lock()->isHidden());
      EXPECT_EQ(add->table_list_ca.lock()->bounds().size.height, c.height);
    }
    // Closing without animation and settling puts the credential list back on top, where the next
    // round has to tap its add button.
    add->dismiss(false);
    harness.driver().runUntilIdle();
  }
}

TEST_F(AddCredentialTest, TheCodeIsDigitsGroupedAndCompleteAtSixOrEight) {
  list = openList();
  auto add = openAdd(list);
  ASSERT_TRUE(add);
  struct Case {
    const char* typed;
    const char* shown;
    bool complete;
  };
  // Up to six digits the hyphen stands after the third; the seventh moves it after the fourth, so
  // 123-456 becomes 1234-567 and then 1234-5678. Seven digits are no valid length, so the continue
  // button goes off between six and eight.
  const Case cases[] = {{"123456", "123-456", true}, {"1234567", "1234-567", false}, {"12345678", "1234-5678", true}};
  auto field = add->txt_authorization_code.lock();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    field->setText("");
    typeCode(*add, c.typed);
    EXPECT_EQ(fieldText(*add), c.shown);
    EXPECT_EQ(continueEnabled(*add), c.complete);
  }
  field->setText("");
  // The eight digits of the last case left the button enabled. Setting the text from code is
  // followed by an explicit layout pass, and that pass has to turn the button off.
  add->view()->setNeedsLayout();
  harness.driver().layout();
  EXPECT_FALSE(continueEnabled(*add)) << "checked at every layout pass";
  harness.driver().paste("12-34");
  EXPECT_EQ(fieldText(*add), "") << "a paste with a separator is refused whole";
  harness.driver().paste("1234");
  EXPECT_EQ(fieldText(*add), "123-4");

  // Picking another authority checks the code again; the body sends the digits alone.
  standin::setCertificateAuthorities(harness.service(), JSON::array({JSON{{"name", "A"}}, JSON{{"name", "B"}}}));
  // The open screen has already read its authorities, so it is closed and a new one opened to pick
  // up the two names set just above.
  add->dismiss(false);
  harness.driver().runUntilIdle();
  add = openAdd(list);
  typeCode(*add, "12345678");
  // Selects the second row through the table callback, without opening the list first. Row 1 is
  // "B", and the pick also has to hide the card.
  add->didSelectRow(*add->table_list_ca.lock(), IndexPath::make(1, 0));
  EXPECT_EQ(chosen(*add), "B");
  EXPECT_TRUE(add->shadow_view.lock()->isHidden());
  // Built without sending anything. The field shows 1234-5678 while the body carries 12345678, and
  // the ICCID is left out entirely until the screen has been given one.
  const JSON body = add->sendActivationCodeBody();
  EXPECT_EQ(body["caName"], "B");
  EXPECT_EQ(body["activationCode"], "12345678");
  EXPECT_FALSE(body.contains("iccid"));
  add->iccidString = kIccid;
  EXPECT_EQ(add->sendActivationCodeBody()["iccid"], kIccid);
}

TEST_F(AddCredentialTest, ATapOutsideTheListClosesItButButtonsKeepTheirTaps) {
  standin::setCertificateAuthorities(harness.service(), JSON::array({JSON{{"name", "A"}}, JSON{{"name", "B"}}}));
  list = openList();
  auto add = openAdd(list);
  ASSERT_TRUE(add);
  auto card = add->shadow_view.lock();
  auto opener = add->btn_open_combobox.lock();
  ASSERT_TRUE(harness.driver().tap(opener));
  EXPECT_FALSE(card->isHidden());
  ASSERT_TRUE(harness.driver().tap(opener));
  EXPECT_TRUE(card->isHidden()) << "the button toggles";
  ASSERT_TRUE(harness.driver().tap(opener));
  harness.driver().layout();
  // Converting to a null view gives window coordinates, which the tap needs. The point is halfway
  // across and 40 above the lower edge: a main view at 0,0 sized 300 by 400 would be tapped at
  // 150,360. The layout pass before this makes the frames current.
  const CGRect main = add->viewMain.lock()->convertRectTo(add->viewMain.lock()->bounds(), nullptr);
  ASSERT_TRUE(
      harness.driver().tap(CGPoint{main.origin.x + main.size.width / 2, main.origin.y + main.size.height - 40}));
  harness.driver().runUntilIdle();
  EXPECT_TRUE(card->isHidden()) << "a tap elsewhere closes it";
}

TEST_F(AddCredentialTest, RepliesToTheListAndTheCodeAreRoutedByTheirCode) {
  // Only with the PIN lock chosen do the PIN checks mean something: its absence after 3000 on the
  // authorities request, and its appearance after 3000 on the code request.
  UserDefaults::standard().set(std::string("PIN"), "checkLocked");
  list = openList();
  // 3000 on the list is a toast; the list's session is renewed only for 3208 to 3210.
  fault(kAuthorities, FaultAction::reply(3000, "Not now"));
  auto add = openAdd(list, [](EnterCertAC& shown) { return shownToastText(shown).has_value(); });
  ASSERT_TRUE(add);
  EXPECT_EQ(toastText(add), "Not now");
  EXPECT_FALSE(top<PinSercurity>());
  add->dismiss(false);
  harness.driver().runUntilIdle();

  const std::string code = issueCode();
  add = openAdd(list);
  ASSERT_TRUE(add);
  struct Case {
    const char* name;
    FaultAction action;
    std::optional<std::string> toast;
  };
  // A count is told only when the reply carries one above zero: 2 gives a toast with the attempts
  // left, while 0 or no count gives none. An unknown code shows the service's own text. An error
  // sent as the string "0" is not taken as success but as a connection failure, and a body that is
  // not JSON passes without a toast.
  const Case cases[] = {
      {"attempts left", FaultAction::reply(3204, "Wrong code", JSON{{"remainingCounter", 2}}),
       remainingAttemptsText("Wrong code", 2)},
      {"none left", FaultAction::reply(3204, "Wrong code", JSON{{"remainingCounter", 0}}), std::nullopt},
      {"no count", FaultAction::reply(3204, "Wrong code"), std::nullopt},
      {"another code", FaultAction::reply(3917, "Authority offline"), "Authority offline"},
      {"no integer error", FaultAction::httpStatus(200, R"({"error":"0","errorDescription":"Odd"})"),
       localizedText("result.server.connect.failure")},
      {"not JSON", FaultAction::raw(standin::RawBody::nonJSON), std::nullopt},
  };
  typeCode(*add, code);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The planted reply stands in for the service's answer and leaves the code unused. The same
    // code is sent in each round and is still accepted at the end of the test.
    fault(kSendCode, c.action);
    const size_t before = logLinesWith(kCodeReplyRead);
    ASSERT_TRUE(harness.driver().tap(add->btn_continue.lock()));
    // The log line is awaited and not the toast, because three of the six cases show none.
    ASSERT_TRUE(waitUntil([&] { return logLinesWith(kCodeReplyRead) > before; }));
    EXPECT_EQ(toastText(add), c.toast);
    EXPECT_EQ(top<EnterCertAC>(), add) << "the screen stays";
    EXPECT_EQ(fieldText(*add), code.substr(0, 3) + "-" + code.substr(3));
    EXPECT_FALSE(harness.window()->viewWithTag(kSpinnerOverlayTag)) << "the spinner goes";
    // Without this wait a toast from one case would still be showing in the next, and a case that
    // expects none would fail.
    harness.advance(3.5);  // the toast goes
  }

  // 3000 on the code is a refused session: the PIN lock resumes the sending.
  fault(kSendCode, FaultAction::reply(3000, "Session ended"));
  ASSERT_TRUE(harness.driver().tap(add->btn_continue.lock()));
  ASSERT_TRUE(waitUntil([&] { return top<PinSercurity>() != nullptr; }));
  // The lock screen carries the name of the interrupted work. Entering the PIN then sends the code
  // again with no second tap on the continue button, and the confirmation follows.
  EXPECT_EQ(top<PinSercurity>()->typeSercurity, "credentials_sendAC");
  enterDigits(harness, seed.pin);
  ASSERT_TRUE(waitUntil([&] { return top<InfoCertAC>() != nullptr; })) << harness.driver().dumpControllers();
  EXPECT_EQ(harness.service().last(kSendCode)->verdict, "ok");
}

TEST_F(AddCredentialTest, ARefusedSessionOnTheListIsRenewedUnderThePinAndTheListAsksAgain) {
  UserDefaults::standard().set(std::string("PIN"), "checkLocked");
  list = openList();
  fault(kAuthorities, FaultAction::reply(3208, "The access token has expired"));
  // The lock may come over the screen before the tap's turn is over.
  ASSERT_TRUE(harness.driver().tap(list->btn_add_certificate.lock()));
  ASSERT_TRUE(waitUntil([&] { return top<PinSercurity>() != nullptr; })) << harness.driver().dumpControllers();
  // The lock covers the code screen, so the screen is fetched from its presenter. For the same
  // reason openAdd() is not used here: it expects the code screen on top and its authorities
  // loaded.
  auto add = std::dynamic_pointer_cast<EnterCertAC>(list->presentedViewController());
  ASSERT_TRUE(add);
  EXPECT_EQ(top<PinSercurity>()->typeSercurity, "systems_getCA");
  EXPECT_TRUE(add->listItem.empty());
  enterDigits(harness, seed.pin);
  ASSERT_TRUE(waitUntil([&] { return top<EnterCertAC>() == add && listHeight(*add).has_value(); }))
      << harness.driver().dumpControllers();
  EXPECT_EQ(chosen(*add), "STANDIN-CA");
  // The refused request and its one repeat after the PIN. The second reply fills the same screen
  // object, so the owner does not have to tap the add button again.
  EXPECT_EQ(sent(kAuthorities), 2u);
}

TEST_F(AddCredentialTest, ADroppedCodeRequestLeavesTheScreenToSendAgain) {
  const std::string code = issueCode();
  list = openList();
  auto add = openAdd(list);
  ASSERT_TRUE(add);
  typeCode(*add, code);
  // The rule is spelled out because it drops the connection instead of replying. Its count of 1
  // limits it to the first request, so the second attempt in this test goes through.
  harness.service().addFault(standin::FaultRule{kSendCode, std::nullopt, {}, 1, FaultAction::drop(), ""});
  ASSERT_TRUE(harness.driver().tap(add->btn_continue.lock()));
  ASSERT_TRUE(waitUntil([&] { return toastText(add).has_value(); }));
  EXPECT_FALSE(harness.window()->viewWithTag(kSpinnerOverlayTag));
  EXPECT_EQ(top<EnterCertAC>(), add);
  EXPECT_EQ(logLinesWith(kCodeReplyRead), 0u) << "no reply to read";
  harness.advance(3.5);
  // The service read the code before the connection went: the authority sends another.
  const std::string again = issueCode();
  // The screen has kept the spent code, and typing would add to it, so the field is emptied first.
  add->txt_authorization_code.lock()->setText("");
  typeCode(*add, again);
  ASSERT_TRUE(harness.driver().tap(add->btn_continue.lock()));
  ASSERT_TRUE(waitUntil([&] { return top<InfoCertAC>() != nullptr; })) << harness.driver().dumpControllers();
}

TEST_F(AddCredentialTest, AnEndedActivationOnTheListReturnsToTheStart) {
  list = openList();
  fault(kAuthorities, FaultAction::reply(3211, "This phone is no longer activated"));
  // Tapped directly and not through openAdd(), since the refusal takes the whole flow back to the
  // start screen and leaves no code screen to wait for.
  ASSERT_TRUE(harness.driver().tap(list->btn_add_certificate.lock()));
  ASSERT_TRUE(waitUntil([&] { return top<NewMainController>() != nullptr; })) << harness.driver().dumpControllers();
  EXPECT_FALSE(UserDefaults::standard().boolValue("deviceActivated"));
}

TEST_F(AddCredentialTest, AnApprovalRefusedWithAnEndedLoginIsResumedByTheLoginScreen) {
  auto confirmation = confirmationOf();
  ASSERT_TRUE(confirmation);
  // An expiry of 0 marks the refresh token as long run out, so the refused approval has to go
  // through the login screen. The key ends in the vendor ID, so the entry belongs to this device.
  UserDefaults::standard().set(int64_t(0), "refreshTokenExpiresTime" + std::string(AppHarness::vendorID));
  fault(kApprove, FaultAction::reply(3209, "The token is not valid"));
  ASSERT_TRUE(harness.driver().tap(confirmation->btn_confirm.lock()));
  ASSERT_TRUE(waitUntil([&] { return top<userLoginViewController>() != nullptr; }))
      << harness.driver().dumpControllers();
  EXPECT_EQ(top<userLoginViewController>()->loginFrom, "credentials_approve");
  EXPECT_TRUE(outcome(*confirmation).empty()) << "nothing told yet";
  // Only the password is typed; the login screen needs nothing else to resume the work named in
  // loginFrom.
  ASSERT_TRUE(harness.driver().tap(harness.driver().findIdentifier("password")));
  ASSERT_TRUE(harness.driver().type(AppHarness::ownerPassword));
  ASSERT_TRUE(harness.driver().tap(harness.driver().findIdentifier("btn_login")));
  ASSERT_TRUE(waitUntil([&] { return !outcome(*confirmation).empty(); })) << harness.driver().dumpControllers();
  EXPECT_EQ(outcome(*confirmation), localizedText("prompt.requestinfo.confirmed"));
  // The refused approval and the one resumed after the login. The confirm button was tapped once,
  // and the outcome appears on the same confirmation screen.
  EXPECT_EQ(sent(kApprove), 2u);
  EXPECT_EQ(top<InfoCertAC>(), confirmation);
  returnToList();
  EXPECT_EQ(listed("Nguyen Van An"), 1u);
}

TEST_F(AddCredentialTest, TheCodeTriesRunOutAndTheActivationEnds) {
  // Two tries are allowed: the first wrong code leaves 1, as the toast says, and the second leaves
  // none.
  harness.service().setCodeRule("credentialActivation", standin::CodeRule{"XXXXXX", 300, 2, 0});
  const std::string code = issueCode();
  list = openList();
  auto add = openAdd(list);
  ASSERT_TRUE(add);
  // The issued code is random and could be 000000 itself. Choosing 111111 in that case keeps the
  // typed code wrong whatever was issued.
  const std::string wrong = code == "000000" ? "111111" : "000000";
  typeCode(*add, wrong);
  ASSERT_TRUE(harness.driver().tap(add->btn_continue.lock()));
  // The service has the request before the phone has its reply: the toast is waited for.
  ASSERT_TRUE(waitUntil([&] { return toastText(add).has_value(); }));
  EXPECT_EQ(toastText(add), remainingAttemptsText("The activation code is not correct", 1));
  EXPECT_EQ(sent(kSendCode), 1u);
  // The wrong code is still in the field, so a second tap sends it again and uses up the last try.
  ASSERT_TRUE(harness.driver().tap(add->btn_continue.lock()));
  ASSERT_TRUE(waitUntil([&] { return top<NewMainController>() != nullptr; })) << "3124 ends the activation";
  EXPECT_FALSE(UserDefaults::standard().boolValue("deviceActivated"));
}

TEST_F(AddCredentialTest, WithoutANetworkTheScreenClosesAndTheListSaysSo) {
  list = openList();
  harness.driver().changeDevice([](DeviceFacts& device) { device.networkReachable = false; });
  ASSERT_TRUE(harness.driver().tap(list->btn_add_certificate.lock()));
  harness.driver().runUntilIdle();
  EXPECT_FALSE(list->presentedViewController()) << "the list checks first";
  EXPECT_EQ(toastText(list), localizedText("result.interet.not.available"));

  // The connection lost after the list opened the screen.
  auto add = UIViewController::make<EnterCertAC>();
  add->goFrom = "certList";
  presentOverFullScreen(*list, add);
  harness.driver().runUntilIdle();
  // At 0.4 s the screen is still there, and after another 0.2 s, 0.6 s in all, its closing is
  // awaited. The toast then shows on the list, which is what the owner is left with.
  harness.advance(0.4);
  EXPECT_EQ(list->presentedViewController(), add);
  harness.advance(0.2);
  ASSERT_TRUE(waitUntil([&] { return !list->presentedViewController(); }));
  EXPECT_EQ(toastText(list), localizedText("result.interet.not.available"));
  EXPECT_EQ(sent(kAuthorities), 0u);

  // Sending without one: the toast, nothing sent, the screen as it was.
  harness.driver().changeDevice([](DeviceFacts& device) { device.networkReachable = true; });
  add = openAdd(list);
  typeCode(*add, "123456");
  harness.driver().changeDevice([](DeviceFacts& device) { device.networkReachable = false; });
  ASSERT_TRUE(harness.driver().tap(add->btn_continue.lock()));
  harness.driver().runUntilIdle();
  EXPECT_EQ(toastText(add), localizedText("result.interet.not.available"));
  EXPECT_EQ(sent(kSendCode), 0u);
  // A resume with an empty field sends nothing either.
  add->txt_authorization_code.lock()->setText("");
  add->sendActivationCode();
  harness.driver().runUntilIdle();
  EXPECT_EQ(sent(kSendCode), 0u);
}

TEST_F(AddCredentialTest, WithoutAnAuthorityTheEmptyObjectIsSentAndRefused) {
  // Tells the harness to expect the one refusal that this test brings about on purpose.
  harness.setExpectedAuthFailures(1);
  standin::setCertificateAuthorities(harness.service(), JSON::array());
  list = openList();
  auto add = openAdd(list);
  ASSERT_TRUE(add);
  // Without a chosen authority the whole body is empty, not merely missing caName: the digits are
  // left out as well.
  EXPECT_EQ(add->sendActivationCodeBody(), JSON::object());
  // With no authority the main view is hidden, so the field and the button cannot be reached by
  // tapping. The text is set as it would be shown, hyphen included, and the sending is called
  // directly.
  add->txt_authorization_code.lock()->setText("123-456");
  add->sendActivationCode();
  ASSERT_TRUE(waitUntil([&] { return sent(kSendCode) == 1; }));
  EXPECT_EQ(harness.service().last(kSendCode)->parsedBody, JSON::object());
  EXPECT_EQ(harness.service().last(kSendCode)->refusal, 9400);
  EXPECT_EQ(top<EnterCertAC>(), add);
}

// MARK: The confirmation

TEST_F(AddCredentialTest, AnApprovalAskingForTheKeysAuthorisationEndsConfirmedOrWithTheReason) {
  CredentialCodeSpec spec;
  // Makes the service answer the approval by asking for the key's authorisation, which adds a
  // second request before any outcome is told. The approval alone is then no success: the outcome
  // depends on the reply to that second request.
  spec.authorizeKey = true;
  auto confirmation = confirmationOf(spec);
  ASSERT_TRUE(confirmation);
  EXPECT_EQ(confirm(*confirmation), localizedText("prompt.requestinfo.confirmed"));
  EXPECT_EQ(harness.service().last("/credentials/sendAuthorizeKeySignature")->verdict, "ok");
  returnToList();
  EXPECT_EQ(listed("Nguyen Van An"), 1u);

  fault("/credentials/sendAuthorizeKeySignature", FaultAction::reply(3903, "The authority refused the key"));
  const std::string code = issueCode(spec);
  auto add = openAdd(list);
  confirmation = sendCode(*add, code);
  ASSERT_TRUE(confirmation);
  // The service's reason becomes the outcome word for word. The count below stays at 1, the
  // credential from the first half, so the refused one has not been listed as valid.
  EXPECT_EQ(confirm(*confirmation), "The authority refused the key");
  returnToList();
  EXPECT_EQ(listed("Nguyen Van An"), 1u);
}

TEST_F(AddCredentialTest, CancelSendsNothingAndAnOutcomeLeavesNothingToTap) {
  auto confirmation = confirmationOf();
  ASSERT_TRUE(confirmation);
  ASSERT_TRUE(harness.driver().tap(confirmation->btn_cancel.lock()));
  harness.driver().runUntilIdle();
  EXPECT_EQ(outcome(*confirmation), localizedText("prompt.requestinfo.canceled"));
  // The controls have different classes, so they are converted to weak pointers of their common
  // base to share one loop.
  for (const auto& control :
       {std::weak_ptr<UIView>(confirmation->btn_confirm), std::weak_ptr<UIView>(confirmation->btn_cancel),
        std::weak_ptr<UIView>(confirmation->stackCancel)})
    EXPECT_FALSE(UITestDriver::isVisible(*control.lock()));
  // The tap's own result is not checked, since there may be nothing left to hit. What counts is
  // that no details screen opens.
  harness.driver().tap(confirmation->btn_showDetail.lock());
  harness.driver().runUntilIdle();
  EXPECT_FALSE(top<UpgradeInfoDetails>()) << "the details no longer open";
  // A later outcome changes nothing: the first stands.
  confirmation->finishWithResult(0, "");
  harness.driver().runUntilIdle();
  EXPECT_EQ(outcome(*confirmation), localizedText("prompt.requestinfo.canceled"));
  returnToList();
  EXPECT_EQ(sent(kApprove), 0u);
  EXPECT_EQ(listed("Nguyen Van An"), 0u);
}

TEST_F(AddCredentialTest, ASimCredentialNeedsTheStoredSimPinAndKeepsItsCertificates) {
  CredentialCodeSpec spec;
  spec.iccid = kIccid;
  spec.certificates = 2;
  auto confirmation = confirmationOf(spec);
  ASSERT_TRUE(confirmation);
  EXPECT_EQ(confirmation->iccidString, kIccid);
  ASSERT_TRUE(harness.driver().tap(confirmation->btn_confirm.lock()));
  harness.driver().runUntilIdle();
  EXPECT_EQ(toastText(confirmation), localizedText("result.sim.reload.message"));
  EXPECT_EQ(logLinesWith("[ERROR] " + localizedText("result.sim.reload.message")), 1u);
  EXPECT_EQ(sent(kApprove), 0u);
  EXPECT_FALSE(harness.window()->viewWithTag(kSpinnerOverlayTag));
  EXPECT_TRUE(outcome(*confirmation).empty()) << "the buttons stay";

  // The PIN has to be set in two places: the service checks it against the SIM, and the keystore
  // is where the phone reads it from. With only one of them set, the approval could not succeed.
  standin::setSimPin(harness.service(), kIccid, kSimPin);
  ASSERT_TRUE(VexaKeystore::shared()->store(kSimPin, "pkiSimPin"));
  // Enters after the identity step, on the same confirmation that refused before, showing that the
  // missing PIN did not use it up.
  confirmation->confirmAfterIdentity();
  ASSERT_TRUE(waitUntil([&] { return !outcome(*confirmation).empty(); }));
  EXPECT_EQ(outcome(*confirmation), localizedText("prompt.requestinfo.confirmed"));
  EXPECT_TRUE(harness.service().last(kApprove)->parsedBody.contains("pkiSimPin"));
  // With exceptions turned off, a malformed reply gives a discarded value that is not an object.
  // The assertion below then stops the test before the certificates are indexed.
  auto reply = JSON::parse(harness.service().last(kApprove)->reply, nullptr, false);
  ASSERT_TRUE(reply.is_object() && reply["certificates"].size() == 2u) << harness.service().last(kApprove)->reply;
  // The comparison covers order as well as content: the certificates are stored as the reply
  // listed them.
  EXPECT_EQ(DatabaseHelper::shared()->certificates(kIccid),
            (std::vector<std::string>{reply["certificates"][0], reply["certificates"][1]}));
  returnToList();
}

TEST_F(AddCredentialTest, ACodeAddedFromASimCarriesItsIccidAndLeavesTheSimListAsItWas) {
  standin::PkiSim sim = standin::makePkiSim(harness.service(), "0912345678");
  sim.owner = seed.username;
  standin::bindPkiSim(harness.service(), sim, kSimPin);
  // The phone starts out knowing the SIM's present certificates, so the check after the approval
  // can tell an append from a replacement: the old count plus one.
  DatabaseHelper::shared()->updateData(sim.iccid, sim.certificates);
  ASSERT_TRUE(VexaKeystore::shared()->store(kSimPin, "pkiSimPin"));
  CredentialCodeSpec spec;
  spec.iccid = sim.iccid;
  const std::string code = issueCode(spec);

  auto sims = UIViewController::make<SimCertList>();
  sims->iccid = sim.iccid;
  presentOverFullScreen(*screen, sims);
  harness.driver().runUntilIdle();
  ASSERT_TRUE(harness.driver().tap(sims->btn_add_certificate.lock()));
  harness.driver().runUntilIdle();
  // Done step by step because openAdd() takes a CertListController, while here the SIM's own list
  // opens the code screen.
  auto add = top<EnterCertAC>();
  ASSERT_TRUE(add);
  ASSERT_TRUE(waitUntil([&] { return listHeight(*add).has_value(); }));
  auto confirmation = sendCode(*add, code);
  ASSERT_TRUE(confirmation);
  EXPECT_EQ(harness.service().last(kSendCode)->parsedBody["iccid"], sim.iccid) << "as the SIM list gave it";
  EXPECT_EQ(confirmation->presentingViewController(), sims);
  EXPECT_EQ(confirm(*confirmation), localizedText("prompt.requestinfo.confirmed"));
  EXPECT_TRUE(harness.service().last(kApprove)->parsedBody.contains("pkiSimPin")) << "checked by the stand-in";
  EXPECT_EQ(DatabaseHelper::shared()->certificates(sim.iccid).size(), sim.certificates.size() + 1) << "appended";

  // Counted before the confirmation closes, so a refresh set off by the return would show.
  // returnToList() does not fit, as it waits for the credential list to be on top and to ask
  // again.
  const size_t lists = sent("/credentials/list");
  harness.advance(2.0);
  ASSERT_TRUE(waitUntil([&] { return top<SimCertList>() == sims; }));
  EXPECT_EQ(sent("/credentials/list"), lists) << "the SIM list is left as it is";
}

TEST_F(AddCredentialTest, ARefusedSessionRenewsOnceAndTheScreenShowsTheRealOutcome) {
  struct Case {
    const char* name;
    bool authorizeKey;
    int refusals;  // 0: every time
    std::string outcome;
    size_t approvals;
  };
  // Two approvals in each case: the first attempt and one resend after the renewal. When the
  // resend is refused too, there is no third attempt and the outcome reads as cancelled. The case
  // refused every time has to stay last, because its fault never runs out and would hit any case
  // after it.
  const Case cases[] = {
      {"the resend approved", false, 1, localizedText("prompt.requestinfo.confirmed"), 2},
      {"the resend asks for the key", true, 1, localizedText("prompt.requestinfo.confirmed"), 2},
      {"refused every time", false, 0, localizedText("prompt.requestinfo.canceled"), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CredentialCodeSpec spec;
    spec.authorizeKey = c.authorizeKey;
    auto confirmation = confirmationOf(spec);
    ASSERT_TRUE(confirmation);
    // The cases share one service whose counts go on growing, so each case is judged by the
    // difference from its own start.
    const size_t before = sent(kApprove);
    const size_t logins = sent("/login");
    harness.service().addFault(standin::FaultRule{
        kApprove, std::nullopt, {}, c.refusals, FaultAction::reply(3208, "The access token has expired"), ""});
    EXPECT_EQ(confirm(*confirmation), c.outcome);
    EXPECT_EQ(sent(kApprove) - before, c.approvals);
    EXPECT_EQ(sent("/login") - logins, 1u) << "one renewal";
    returnToList();
  }
}

// MARK: The order details

TEST_F(AddCredentialTest, TheDetailsShowEachSectionOnlyWithRows) {
  const JSON full{{"iccid", kIccid},
                  {"subject", {{"CN", JSON::array({"Owner"})}, {"OU", JSON::array({"A", "B"})}}},
                  {"issuer",
                   {{"CN", JSON::array({"Issuer CA of the Southern Provinces, Remote Signing Department, Qualified "
                                        "Certificates for Natural Persons"})}}},
                  {"subjectAlternativeName", {{"emails", JSON::array({"o@example.vn"})}}},
                  {"certificateProfile", {{"name", ""}, {"description", "Personal, one year"}}},
                  {"duration", 365}};
  struct Case {
    const char* name;
    JSON data;
    std::array<size_t, 6> rows;
  };
  JSON withoutIccid = full;
  withoutIccid.erase("iccid");
  // Holds all the data of the full case plus an error code, to show that the error alone empties
  // every section.
  JSON failed = full;
  failed["error"] = 5;
  // Traced for the full data: one ICCID; "Owner", "A" and "B" as three subject rows; one issuer;
  // one e-mail address; one profile row, as the empty name is dropped and the description stays;
  // one duration.
  const Case cases[] = {
      {"everything", full, {1, 3, 1, 1, 1, 1}},
      {"no ICCID", withoutIccid, {0, 3, 1, 1, 1, 1}},
      {"an error", failed, {0, 0, 0, 0, 0, 0}},
      {"nothing", JSON::object(), {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto details = UIViewController::make<UpgradeInfoDetails>();
    details->dataSourceInfo = c.data;
    details->subDn = "Owner";
    presentOverFullScreen(*screen, details);
    harness.driver().runUntilIdle();
    auto table = details->table_sub.lock();
    for (long section = 0; section < 6; ++section) {
      EXPECT_EQ(static_cast<size_t>(details->numberOfRows(*table, section)), c.rows[static_cast<size_t>(section)])
          << section;
      // An empty section must leave no trace: no header view, and a header height of at most 1, so
      // that no gap shows where it would have been.
      EXPECT_EQ(details->viewForHeader(*table, section) != nullptr, c.rows[static_cast<size_t>(section)] > 0);
      EXPECT_EQ(*details->heightForHeader(*table, section) > 1, c.rows[static_cast<size_t>(section)] > 0);
    }
    // Profile rows exist only in the two cases with usable data, so this picks those for the
    // checks on content. Duration 365 arrives as a number and is shown as text.
    if (c.rows[4]) {
      EXPECT_EQ(details->leftdata[4], std::vector<std::string>{localizedText("label.certificate.profile.description")});
      EXPECT_EQ(details->rightdata[5], std::vector<std::string>{"365"});
      EXPECT_EQ(details->rightdata[1], (std::vector<std::string>{"Owner", "A", "B"}));
      // A long value wraps, and its row is as high as its lines.
      harness.driver().layout();
      // The braces take the row first and the section second, so this is the first row of section
      // 2, the issuer with the long name.
      auto row = std::dynamic_pointer_cast<InfoCertACCell>(table->cellForRow(IndexPath{0, 2}));
      ASSERT_TRUE(row);
      auto value = row->label_right.lock();
      // Asks how high the text would be at the label's present width, with a height limit large
      // enough not to cut it short. The comparison with 44 makes sure the sample really wraps, and
      // the half point below allows for rounding in the layout.
      const CGFloat needed = value->sizeThatFits(CGSize{value->bounds().size.width, 10000}).height;
      EXPECT_GT(needed, 44) << "more lines than a plain row holds";
      EXPECT_GE(value->bounds().size.height + 0.5, needed);
    }
    details->dismiss(false);
    harness.driver().runUntilIdle();
  }
}

// Opens the same details screen from a transaction approval, which needs the other fixture's
// open() and tap(). Here top() returns the uppermost screen without a type, so the test casts it.
class ApprovalDetailsTest : public TransactionViewTest {};

TEST_F(ApprovalDetailsTest, ACredentialRequestOpensItsDetailsWithTheSectionsOfItsData) {
  standin::RequestSpec spec;
  spec.type = "ENROLL_CERT";
  spec.details = {{"confirmationPolicy", "TAP"},
                  {"subject", {{"CN", JSON::array({"Tran Thi Binh"})}, {"UID", JSON::array({"CCCD:0790"})}}},
                  {"issuer", {{"CN", JSON::array({"Stand-in Signing CA"})}}},
                  {"certificateProfile", {{"name", "PERSONAL.2Y"}, {"description", "Two years"}}},
                  {"duration", 730}};
  auto approval = open(createRequest(spec));
  ASSERT_TRUE(tap("btn_managerCert"));
  harness.driver().runUntilIdle();
  auto details = std::dynamic_pointer_cast<UpgradeInfoDetails>(top());
  ASSERT_TRUE(details) << harness.driver().dumpControllers();
  // The details screen is on top before its rows are filled, so the wait is for the subject's
  // values.
  ASSERT_TRUE(harness.runUntil([&] { return !details->rightdata[1].empty(); }));
  harness.driver().runUntilIdle();
  EXPECT_TRUE(details->rightdata[0].empty()) << "no ICCID";
  // UID comes first although the request names CN first, so the row order does not follow the
  // order in which the data was written.
  EXPECT_EQ(details->leftdata[1], (std::vector<std::string>{"UID", localizedText("label.certificate.subject.cn")}));
  EXPECT_EQ(details->rightdata[1], (std::vector<std::string>{"CCCD:0790", "Tran Thi Binh"}));
  EXPECT_EQ(details->rightdata[2], std::vector<std::string>{"Stand-in Signing CA"});
  EXPECT_TRUE(details->rightdata[3].empty());
  // With a name that is not empty the profile takes two rows, the name and then the description.
  EXPECT_EQ(details->rightdata[4], (std::vector<std::string>{"PERSONAL.2Y", "Two years"}));
  EXPECT_EQ(details->rightdata[5], std::vector<std::string>{"730"});
  EXPECT_TRUE(harness.driver().findShowing(localizedText("label.certificate.duration")));
  EXPECT_FALSE(harness.driver().findShowing("ICCID"));
  details->back_clicked(*details->btn_back.lock());
  harness.driver().runUntilIdle();
  EXPECT_EQ(top(), approval);
}

}  // namespace
