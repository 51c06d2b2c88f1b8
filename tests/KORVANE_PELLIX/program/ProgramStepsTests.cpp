/*
 * Plays short text scripts through `ScriptPlayer` with the verbs of `programSteps()` and checks
 * the errors they return against the state of the app, the notification centre, the camera and the
 * service. Most tests share a fixture that launches the app without a service. The QR and outbox
 * tests build their own harness, because they need a running service and a control port in front
 * of it. The last test plays nothing and compares the README's list of steps with the verbs that
 * are really taken.
 */
#include "KORVANE_PELLIX/applock/SetupAuthenticator.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "KORVANE_PELLIX/program/CameraPicture.h"
#include "KORVANE_PELLIX/program/ProgramSteps.h"
#include "KORVANE_PELLIX/shell/AppDelegate.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/shell/SceneDelegate.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "platform/avfoundation/CameraStandIn.h"
#include "platform/localauthentication/LAContext.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITestDriver.h"
#include "platform/uikit/UITextField.h"
#include "platform/usernotifications/UNUserNotificationCenter.h"
#include "service/CodeLedger.h"
#include "service/ControlPort.h"
#include "service/QrPicture.h"
#include "tests/KORVANE_PELLIX/support/AppHarness.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <fstream>
#include <set>
#include <sstream>

namespace {

// The answer to one biometric prompt, shared by the test and the callback. `error` is written
// before `done` is set, so whoever sees `done` true may read `error` without a lock. An empty
// `error` after that means the person was accepted.
struct Reply {
  std::atomic<bool> done{false};
  std::optional<LAError> error;
};

// Returns at once, while the prompt may still be open; the callback owns a share of the reply, so
// it stays valid until the answer comes. Callers wait on `done`.
std::shared_ptr<Reply> prompt() {
  auto reply = std::make_shared<Reply>();
  LAContext::make()->evaluatePolicy(LAPolicy::deviceOwnerAuthenticationWithBiometrics, "Unlock",
                                    [reply](bool, std::optional<NSError> error) {
                                      if (error) reply->error = laErrorCode(*error);
                                      reply->done = true;
                                    });
  return reply;
}

class ProgramStepsTest : public ::testing::Test {
 protected:
  // The launch has to settle before a test runs, since tests look up the key window's root
  // controller straight away.
  void SetUp() override {
    UIApplication::shared()->launch(std::make_shared<AppDelegate>(), [] { return std::make_shared<SceneDelegate>(); });
    driver.runUntilIdle();
    installBiometricPrompt();
  }
  // Plays `text` one step a line. A failing step adds an error that begins with its line number
  // and the player goes on with the next line, so one script can cover several failures.
  ScriptPlayer::Result play(const std::string& text) {
    std::istringstream in(text);
    return ScriptPlayer::play(in, harness.env().containerPath() / "shots", nullptr, 1, programSteps());
  }

  // Declared before `driver`, so the app environment exists before the driver is built and is torn
  // down after it.
  AppHarness harness{AppHarness::Options{AppHarness::defaultDevice(), /*startService=*/false}};
  UITestDriver driver;
};

TEST_F(ProgramStepsTest, AHiddenRowIsShownByItsTextOrIdentifierAndThenTakesATap) {
  auto root = keyWindowRootViewController();
  ASSERT_TRUE(root);
  auto row = UIView::make<UIView>({0, 100, 390, 44});
  auto caption = UIView::make<UILabel>({10, 0, 200, 44});
  caption->setText("PKI SIM CARDS");
  row->addSubview(caption);
  // Only the row is hidden, not the label in it. Finding the label by its text must therefore
  // reveal the view around it.
  row->setHidden(true);
  auto button = UIView::make<UIButton>({0, 200, 390, 44});
  button->setAccessibilityIdentifier("btn_forgotPassword");
  button->setHidden(true);
  root->view()->addSubview(row);
  root->view()->addSubview(button);
  driver.layout();

  auto result = play("unhide pki sim cards\nunhide btn_forgotPassword\nunhide NO SUCH ROW\nunhide\n");
  ASSERT_EQ(result.errors.size(), 2u);
  EXPECT_NE(result.errors[0].find("nothing hidden shows \"NO SUCH ROW\""), std::string::npos) << result.errors[0];
  EXPECT_TRUE(UITestDriver::isVisible(*caption));
  EXPECT_TRUE(UITestDriver::isVisible(*button));
}

TEST_F(ProgramStepsTest, ABiometricPromptIsAnsweredByThePersonOrByTheScript) {
  // `step` is the word after "biometrics" in the script, and `error` is what the prompt's callback
  // should then report, with nothing for a match.
  struct Case {
    const char* step;
    const char* action;
    std::optional<LAError> error;
  };
  const Case cases[] = {{"match", "Match", std::nullopt},
                        {"fail", "No match", LAError::authenticationFailed},
                        {"cancel", "Cancel", LAError::userCancel}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    // The prompt shows as an alert, and the step answers it.
    auto reply = prompt();
    driver.runUntilIdle();
    auto alert = driver.topAlert();
    ASSERT_TRUE(alert);
    ASSERT_EQ(alert->actions().size(), 3u);
    EXPECT_EQ(alert->actions()[0]->title(), kBiometricMatch);
    EXPECT_EQ(play(std::string("biometrics ") + c.step + "\n").errors, std::vector<std::string>{});
    // The callback may come after the step has returned, so the test waits for it before comparing
    // the error.
    ASSERT_TRUE(harness.runUntil([&] { return reply->done.load(); }));
    EXPECT_EQ(reply->error, c.error);
    EXPECT_FALSE(driver.topAlert());

    // Before a prompt, the step answers the next one: no alert shows.
    EXPECT_EQ(play(std::string("biometrics ") + c.step + "\n").errors, std::vector<std::string>{});
    // The answer given in advance serves this one prompt only: on the next turn of the loop a new
    // prompt shows its alert again.
    auto next = prompt();
    ASSERT_TRUE(harness.runUntil([&] { return next->done.load(); }));
    EXPECT_EQ(next->error, c.error);
    EXPECT_FALSE(driver.topAlert());
  }
  // An unknown word is refused with the usage text.
  EXPECT_EQ(play("biometrics maybe\n").errors, std::vector<std::string>{"line 1: biometrics match|fail|cancel"});
}

// The word "tap" straight after the id is taken as the tap and not as a cluster name, while
// "cluster-1" in the same place is the cluster. The third line has no id and is refused.
TEST_F(ProgramStepsTest, APushStepReachesTheApplicationAsThePushServiceDeliversIt) {
  auto result = play("push T-2 tap\npush T-1 cluster-1\npush\n");
  EXPECT_EQ(result.errors, std::vector<std::string>{"line 3: push <transactionID> [<cluster>] [tap]"});
  std::vector<std::string> presented;
  for (const auto& record : UserNotificationsStandIn::shared()->records())
    if (record.call == "willPresent")
      presented.push_back(std::any_cast<std::string>(record.userInfo.at("transactionID")));
  EXPECT_EQ(presented, (std::vector<std::string>{"T-2", "T-1"}));
  EXPECT_EQ(std::any_cast<std::string>(AppDelegate::current()->userInfo.at("x-cluster-name")), "cluster-1");
}

TEST_F(ProgramStepsTest, ACameraStepSaysWhyItCannotShowAPicture) {
  const auto folder = harness.env().containerPath();
  std::ofstream(folder / "not-a.png") << "plain text";
  // Four lines, four different mistakes. A folder is reported like a missing file, while a file
  // that exists but does not decode gets a message of its own.
  auto result = play("camera\ncamera " + (folder / "missing.png").string() + "\ncamera " +
                     (folder / "not-a.png").string() + "\ncamera " + folder.string() + "\n");
  EXPECT_EQ(result.errors, (std::vector<std::string>{
                               "line 1: camera <PNG file>",
                               "line 2: no picture at " + (folder / "missing.png").string(),
                               "line 3: " + (folder / "not-a.png").string() + " is not a readable PNG picture",
                               "line 4: no picture at " + folder.string(),
                           }));
}

TEST_F(ProgramStepsTest, TheCameraSeesThePictureOnceItReadsAndEachNewOneWrittenOverIt) {
  const auto path = harness.env().containerPath() / "qr.png";
  // Decodes whatever frame the camera holds now. No code and several codes both give an empty
  // string, so a match means that exactly one code was seen.
  auto seen = [] {
    auto codes = decodeMachineReadableCodes(CameraPicture::shared()->frame());
    return codes.size() == 1 ? codes[0]->stringValue().value_or("") : std::string();
  };
  // Sets the modification time by hand, because writes this close together could otherwise carry
  // the same time and look like one unchanged file.
  auto write = [&](const std::string& bytes, int second) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    std::filesystem::last_write_time(path, std::filesystem::file_time_type(std::chrono::seconds(second)));
  };
  // The call reports the missing picture but keeps the path: `show` is not called again, and the
  // later writes are still picked up.
  EXPECT_EQ(CameraPicture::shared()->show(path), "no picture at " + path.string());
  // Forty bytes hold the PNG signature, the header chunk and a few bytes more, but no image data.
  // Such a file must leave the frame invalid and be tried again at the next interval.
  write(standin::qrCodePNG("FIRST-CODE").substr(0, 40), 1);  // still being written
  harness.advance(CameraPicture::interval);
  EXPECT_FALSE(CameraPicture::shared()->frame().isValid());
  write(standin::qrCodePNG("FIRST-CODE"), 2);
  harness.advance(CameraPicture::interval);
  EXPECT_EQ(seen(), "FIRST-CODE");
  write(standin::qrCodePNG("SECOND-CODE"), 3);
  harness.advance(CameraPicture::interval);
  EXPECT_EQ(seen(), "SECOND-CODE");
}

// The demo's QR road as a person walks it: the relying party's code from the control port, held
// up to the camera by the script, scanned from home and confirmed.
TEST(ProgramCameraTest, AQrCodeShownToTheCameraIsScannedAndConfirmedFromAScript) {
  // Unlike the fixture's harness, this one starts the service, which the device seed and the
  // control port both need.
  AppHarness harness;
  ASSERT_TRUE(harness.seedActivatedDevice());
  // The script has no step that answers an authentication prompt, so the requirement is switched
  // off beforehand.
  SetupAuthenticator::shared()->setDeviceFlag(SetupAuthenticator::requireAuth, false);
  auto scene = std::make_shared<SceneDelegate>();
  UIApplication::shared()->launch(nullptr, nullptr);
  UIApplication::shared()->connectedScenes().front()->setDelegate(scene);
  harness.show(UIViewController::make<HomeController>());
  // Home has loaded and its spinner, which takes every touch, is gone.
  ASSERT_TRUE(harness.runUntil([&] {
    return !harness.service().requests("/messages/list").empty() && !harness.window()->viewWithTag(kSpinnerOverlayTag);
  }));
  harness.driver().runUntilIdle();

  auto control = standin::ControlPort::start(harness.service(), 0);
  ASSERT_TRUE(control);
  httplib::Client client("127.0.0.1", control->port());
  auto made = client.Post("/qr", R"({"details": {"messageCaption": "Sign in to the portal"}})", "application/json");
  ASSERT_TRUE(made);
  // This one id names both the picture to fetch and the request looked up at the end.
  const std::string code = standin::JSON::parse(made->body).value("qrCodeUUID", "");
  auto image = client.Get("/qr/" + code + "/image");
  ASSERT_TRUE(image);
  ASSERT_EQ(image->status, 200);
  const auto picture = harness.env().containerPath() / "qr.png";
  // The temporary stream closes at the end of this statement, so the whole picture is on disk
  // before the script names it.
  std::ofstream(picture, std::ios::binary) << image->body;

  // The picture is put before the camera before the scanner is opened. Button and confirmation
  // texts come from `localizedText`, so the script follows the language in use.
  std::istringstream script("camera " + picture.string() + "\ntap " + localizedText("text.activated.home.button.qr") +
                            "\nexpect Sign in to the portal\nwait 1\ntapid btn_confirm\nexpect " +
                            localizedText("prompt.requestinfo.confirmed") + "\n");
  auto result = ScriptPlayer::play(script, harness.env().containerPath() / "shots", nullptr, 1, programSteps());
  EXPECT_EQ(result.errors, std::vector<std::string>{});
  EXPECT_EQ(CameraStandIn::shared()->accessRequests(), 1) << "the scanner asked for the camera";
  // Looks at the service's own record: the text on the screen alone would not show that the
  // confirmation arrived there.
  auto request = harness.service().pendingRequest(code);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->state, "CONFIRMED");
}

// The person types what they read off their messages: a code's digits, a mailed password as it
// is, each the newest of its kind sent there.
TEST(ProgramOutboxStepsTest, ACodeAndAnInitialPasswordAreTypedAsTheOutboxHoldsThem) {
  AppHarness harness;
  auto control = standin::ControlPort::start(harness.service(), 0);
  ASSERT_TRUE(control);
  const std::string url = "http://127.0.0.1:" + std::to_string(control->port());
  const std::string to = "an.nguyen@example.com";
  // Two passwords and a later activation code go to the same address. The password step must pick
  // the newest of its own kind, "aB3-x_Yz9Qw+7", and neither the older password nor the code that
  // came last.
  harness.service().deliver(standin::OutboxItem{to, "initialPassword", "Old-pass_1", "", 1});
  harness.service().deliver(standin::OutboxItem{to, "initialPassword", "aB3-x_Yz9Qw+7", "", 2});
  harness.service().deliver(standin::OutboxItem{to, "activation", "482-913", "XXX-XXX", 3});
  auto root = UIViewController::make<UIViewController>();
  harness.show(root);
  auto field = UIView::make<UITextField>(CGRect{20, 100, 300, 44});
  root->view()->addSubview(field);

  // `control` is the address handed to `programSteps`, and leaving it empty stands for a program
  // started without one. `typed` is the field's whole text afterwards, empty when the step fails.
  struct Case {
    std::string script;
    std::optional<std::string> control;
    std::string typed;
    std::vector<std::string> errors;
  };
  // The code "482-913" is typed as "482913", without its dash, but the password keeps its dash and
  // other signs.
  const Case cases[] = {
      {"password " + to + "\n", url, "aB3-x_Yz9Qw+7", {}},
      {"code " + to + "\n", url, "482913", {}},
      {"password nobody@example.com\npassword\n",
       url,
       "",
       {"line 1: password: nothing was sent to nobody@example.com", "line 2: password <address or phone number>"}},
      {"password " + to + "\n",
       std::nullopt,
       "",
       {"line 1: password: needs the service's control port (--control URL)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    field->setText("");
    // Steps type into the first responder, so each case starts with this field emptied and
    // focused.
    ASSERT_TRUE(field->becomeFirstResponder());
    std::istringstream script(c.script);
    auto result =
        ScriptPlayer::play(script, harness.env().containerPath() / "shots", nullptr, 1, programSteps(c.control));
    EXPECT_EQ(result.errors, c.errors);
    EXPECT_EQ(field->text(), c.typed);
  }
}

TEST(ProgramStepsListTest, TheReadmeListsEveryStepThePlayerAndTheProgramTake) {
  std::ifstream in(KP_README);
  ASSERT_TRUE(in) << KP_README;
  // The list is the indented block after "The steps, one a line"; a step's line starts with its
  // verb four spaces in, its continuation lines further in.
  std::set<std::string> listed;
  std::string line;
  // `inList` turns true at the heading and `started` at the first indented line. Blank or
  // unindented lines between the two are skipped; the first one after the block has started ends
  // it.
  bool inList = false, started = false;
  while (std::getline(in, line)) {
    if (!inList) {
      inList = line.starts_with("The steps, one a line");
      continue;
    }
    if (line.empty()) {
      if (started) break;
      continue;
    }
    if (!line.starts_with("    ")) {
      if (started) break;
      continue;
    }
    started = true;
    // For "    tapid btn_confirm" the next space is at 9, so five characters from 4 give "tapid".
    // A verb with no argument has no such space, and the count then reaches past the end, which
    // `substr` cuts to the rest of the line. A fifth space marks a continuation line.
    if (line[4] != ' ') listed.insert(line.substr(4, line.find(' ', 4) - 4));
  }
  std::set<std::string> taken(ScriptPlayer::verbs().begin(), ScriptPlayer::verbs().end());
  for (auto& [verb, step] : programSteps()) taken.insert(verb);
  // Equality works both ways: a verb missing from the README fails, and so does a listed one that
  // nothing takes.
  EXPECT_EQ(listed, taken);
}

}  // namespace
