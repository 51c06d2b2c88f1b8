// The demo's seeded phone as the person trying the demo meets it: activated for the demo owner,
// in the language asked for, or else the machine's.

#include "KORVANE_PELLIX/program/DemoSeeding.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/program/ProgramOptions.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "service/ControlPort.h"
#include "tests/KORVANE_PELLIX/shell/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(DemoSeedingTest, TheSeededHomeSpeaksTheLanguageAskedFor) {
  for (const std::string language : {"en", "vi"}) {
    SCOPED_TRACE(language);
    // A new harness for each language, so the second seeding does not start from the phone the
    // first one left.
    AppHarness harness;
    // Port 0 lets the system pick a free port; the seeding address below is built from the one it
    // got.
    auto control = standin::ControlPort::start(harness.service(), 0);
    ASSERT_TRUE(control);
    ActivatedDeviceSeed seed;
    seed.username = "demo.owner";
    ASSERT_TRUE(seedDemoDevice("http://127.0.0.1:" + std::to_string(control->port()), seed, "Demo-Passw0rd", language));
    // The restart comes between seeding and launch, so the home screen has to find its owner and
    // language in what the seeding stored.
    harness.restartProcess();
    shelltest::launch();
    std::shared_ptr<HomeController> home;
    ASSERT_TRUE(shelltest::waitFor(harness, [&] {
      // The cast gives null while another screen is on top, so the wait lasts until the home
      // screen is there.
      home = std::dynamic_pointer_cast<HomeController>(shelltest::top());
      return home != nullptr;
    }));
    EXPECT_EQ(home->lbl_hello.lock()->text(), language == "en" ? "HELLO" : "XIN CHÀO");
  }
}

TEST(DemoSeedingTest, TheLanguageIsTheMachinesUnlessOneIsAskedFor) {
  struct Case {
    const char* lcAll;
    const char* lang;
    const char* expected;
  };
  // LC_ALL wins over LANG: en_GB over vi_VN gives "en". A language other than the two, such as
  // fr_FR, falls back to "en", as does having neither variable.
  for (const auto& c :
       {Case{nullptr, nullptr, "en"}, Case{nullptr, "vi_VN.UTF-8", "vi"}, Case{nullptr, "fr_FR.UTF-8", "en"},
        Case{"en_GB.UTF-8", "vi_VN.UTF-8", "en"}, Case{"vi", "en_US.UTF-8", "vi"}}) {
    SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lang ? c.lang : "-"));
    // Each case sets or removes both variables, so nothing carries over from the case before;
    // LC_MESSAGES is removed so that the machine's own value cannot interfere.
    c.lcAll ? ::setenv("LC_ALL", c.lcAll, 1) : ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    c.lang ? ::setenv("LANG", c.lang, 1) : ::unsetenv("LANG");
    const char* argv[] = {"KORVANE_PELLIX"};
    auto parsed = parseProgramOptions(1, argv);
    ASSERT_TRUE(std::holds_alternative<ProgramOptions>(parsed));
    EXPECT_EQ(std::get<ProgramOptions>(parsed).demoLanguage, c.expected);
  }
  const char* asked[] = {"KORVANE_PELLIX", "--demo-language", "vi"};
  EXPECT_EQ(std::get<ProgramOptions>(parseProgramOptions(3, asked)).demoLanguage, "vi");
  const char* unknown[] = {"KORVANE_PELLIX", "--demo-language", "fr"};
  // Unlike fr_FR in the environment, "fr" asked for by name is refused: the result holds a string
  // instead of options.
  EXPECT_TRUE(std::holds_alternative<std::string>(parseProgramOptions(3, unknown)));
}

}  // namespace
