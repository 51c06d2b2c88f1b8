#include "KORVANE_PELLIX/account/ReportLogHelper.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/ServiceCall.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/Thread.h"
#include "tests/KORVANE_PELLIX/shell/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace shelltest;

TEST(ReportFileNameTest, TheUserNameCannotNameAFolderOrAWayUp) {
  // A slash, a space or a non-ASCII letter becomes one underscore, and so does a dot that directly
  // follows a kept dot. In a...b the second dot is replaced, so the third follows an underscore
  // and stays, giving a._.b. An empty user still leaves the underscore before the time.
  const std::pair<const char*, const char*> cases[] = {
      {"owner.test", "owner.test_20270101093000.log"},
      {"an.owner@mail.example", "an.owner@mail.example_20270101093000.log"},
      {"../../etc/passwd", ".__.__etc_passwd_20270101093000.log"},
      {"a...b", "a._.b_20270101093000.log"},
      {"Nguyễn Văn/An", "Nguy_n_V_n_An_20270101093000.log"},
      {"", "_20270101093000.log"},
  };
  for (auto [user, name] : cases) EXPECT_EQ(reportFileName(user, "20270101093000"), name) << user;
}

class ReportLogHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness.seedActivatedDevice());
    screen = UIViewController::make<UIViewController>();
    harness.show(screen);
  }

  // Shared by the test and the completion, each holding a reference, so a late reply still has
  // somewhere to write. The completion sets done last, and that atomic store makes body and onMain
  // visible to the waiting thread.
  struct Sent {
    std::atomic<bool> done{false};
    std::optional<Data> body;
    bool onMain = true;
  };
  std::shared_ptr<Sent> send(std::string title, std::string message) {
    auto sent = std::make_shared<Sent>();
    ReportLogHelper::shared()->sendSupportRequest(
        screen, std::move(title), std::move(message),
        Completion<std::optional<Data>>("test", [sent](std::optional<Data> body) {
          sent->body = std::move(body);
          sent->onMain = Thread::isMainThread();
          sent->done = true;
        }));
    return sent;
  }

  AppHarness harness;
  std::shared_ptr<UIViewController> screen;
};

TEST_F(ReportLogHelperTest, TheServiceGetsTheLogWithARemarkUnderASafeName) {
  VexaKeystore::shared()->store("../an.owner@mail.example", "username");
  log("a line the support desk should read", LogLevel::info);
  auto sent = send("Cannot sign", "the request did not open");
  ASSERT_TRUE(waitFor(harness, [&] { return sent->done.load(); }));
  ASSERT_TRUE(sent->body);
  EXPECT_FALSE(sent->onMain) << "on the session's queue";
  EXPECT_EQ(integerField(*JSONSerialization::jsonObject(*sent->body), "error"), 0);
  EXPECT_FALSE(screen->view()->viewWithTag(kSpinnerOverlayTag));

  auto rows = harness.service().database().query("SELECT file_name, file, remark FROM support_reports");
  ASSERT_EQ(rows.size(), 1u);
  const std::string fileName = standin::textOf(rows[0][0]).value_or("");
  // A search limited to position 0 makes this a prefix check. The time that follows the last
  // underscore depends on the clock, so only the start and the ending are compared.
  EXPECT_EQ(fileName.rfind(".__an.owner@mail.example_", 0), 0u) << fileName;
  EXPECT_EQ(fileName.substr(fileName.size() - 4), ".log");
  EXPECT_NE(standin::textOf(rows[0][1]).value_or("").find("a line the support desk should read"), std::string::npos);
  EXPECT_EQ(standin::textOf(rows[0][2]), "Cannot sign - the request did not open");
}

TEST_F(ReportLogHelperTest, ADroppedConnectionShowsTheFailureAndIsLogged) {
  harness.service().addFault(
      standin::FaultRule{"/reports/sendLogFile", std::nullopt, {}, 1, standin::FaultAction::reset(), ""});
  // The test puts the spinner up itself, so its absence later shows that the failure path takes it
  // down.
  showSpinner(*screen);
  auto errors = [] {
    auto text = logFileContents();
    size_t count = 0;
    for (size_t at = text.find("[ERROR]"); at != std::string::npos; at = text.find("[ERROR]", at + 1)) ++count;
    return count;
  };
  // The log may hold errors already, so the test compares counts instead of looking for a single
  // entry.
  const size_t errorsBefore = errors();
  auto sent = send("title", "message");
  ASSERT_TRUE(waitFor(harness, [&] { return sent->done.load(); }));
  EXPECT_FALSE(sent->body);
  ASSERT_TRUE(waitFor(harness, [&] { return toastText(screen).has_value(); }));
  EXPECT_EQ(toastText(screen), localizedText("result.server.connect.failure"));
  EXPECT_FALSE(screen->view()->viewWithTag(kSpinnerOverlayTag));
  EXPECT_TRUE(harness.service().database().query("SELECT 1 FROM support_reports").empty());
  EXPECT_EQ(errors(), errorsBefore + 1) << "the failure is logged";
}

TEST_F(ReportLogHelperTest, TheServiceRefusesAFileNameThatNamesAFolder) {
  auto token = SecurityToken::shared()->accessToken.value();
  for (const char* name : {"../owner.log", "logs/owner.log", "owner..log"}) {
    // Posts straight to the route, because the helper would have cleaned these names first. The
    // three cases are a way up, a plain folder, and a double dot without a slash.
    auto outcome = harness.sendAndWait("/reports/sendLogFile",
                                       serviceBody(JSON{{"fileName", name}, {"file", "x"}, {"remark", "r"}}),
                                       ServiceAuth::accessToken(token));
    EXPECT_EQ(outcome.error, 9400) << name;
  }
  EXPECT_TRUE(harness.service().database().query("SELECT 1 FROM support_reports").empty());
}

}  // namespace
