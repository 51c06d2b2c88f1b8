#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/pkisim/SimList.h"
#include "tests/KORVANE_PELLIX/pkisim/SimTestSupport.h"

namespace {

// The SIM screens' roads as a script plays them, a screenshot per step: where the screens are
// looked at (KP_PKISIM_SHOTS names a folder that keeps them).
class SimRoadTest : public SimTest {
 protected:
  ScriptPlayer::Result play(const std::string& name, const std::string& script) {
    return harness.playRoad(script, harness.roadFolder("KP_PKISIM_SHOTS", name));
  }
};

TEST_F(SimRoadTest, TheBindingRoad) {
  open(UIViewController::make<SimList>());
  auto first = play("bind-1",
                    "shot\ntapid btn_add_sim\ntapid text_phone\ntype 0912345678\nreturn\ntapid btn_continue\n"
                    "expect " +
                        localizedText("result.otp.send") + "\nwait 1\n");
  EXPECT_EQ(first.errors, std::vector<std::string>{});
  auto second = play("bind-2", "tapid txt_authorization_code\ntype " + receivedDigits() +
                                   "\nreturn\ntapid btn_continue\nexpect SIM 84912345678 signing\n"
                                   "tapid btn_confirm\nexpect " +
                                   localizedText("result.sim.bind.success") + "\nwait 4\nshot\n");
  EXPECT_EQ(second.errors, std::vector<std::string>{});
}

TEST_F(SimRoadTest, TheReloadRoad) {
  // Bound before the list opens, since the script taps the row by this SIM's ICCID.
  standin::PkiSim sim = boundSim();
  open(UIViewController::make<SimList>());
  auto result = play("reload", "shot\ntap " + sim.iccid + "\nwait 1\ntapid btn_reload\nexpect " +
                                   localizedText("prompt.confirm") + "\ntapid btn_confirm\nexpect " +
                                   localizedText("result.sim.reload.success") + "\nwait 4\nshot\n");
  EXPECT_EQ(result.errors, std::vector<std::string>{});
}

}  // namespace
