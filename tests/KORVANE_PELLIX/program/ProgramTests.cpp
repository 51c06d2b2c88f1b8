/*
 * Runs the built program as a separate process on a fresh data folder and judges it from outside
 * by its exit status, its output and the files it leaves. A script played to its end gives status
 * 0, a failed run 1 and refused options 2. Option parsing and the vendor identifier are also
 * called directly, which lets many cases run without starting a process.
 */
#include "KORVANE_PELLIX/program/ProgramOptions.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Environment.h"

#include "tests/KORVANE_PELLIX/support/ProcessRuns.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using processruns::Run;

/// The program run to its end (at most 60 s) with `arguments`, and `environment` added to ours.
Run runProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
  return processruns::runProgram(KP_PROGRAM, arguments, environment);
}

// A missing file reads as empty, which `pngSize` turns into 0 by 0, so an absent screenshot fails
// the size check.
std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// Width and height of a PNG file.
std::pair<int, int> pngSize(const std::filesystem::path& path) {
  auto bytes = contents(path);
  // In a PNG the width is at byte 16 and the height at byte 20, after the 8-byte signature and the
  // length and type of the first chunk, so 24 bytes are the least that can be read.
  if (bytes.size() < 24) return {0, 0};
  // Reads four bytes, highest first: 00 00 01 86 gives 256 + 134 = 390. The casts matter where
  // `char` is signed, since 0x86 would otherwise be negative and spoil the bits above it.
  auto word = [&](size_t at) {
    return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
           (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
  };
  return {static_cast<int>(word(16)), static_cast<int>(word(20))};
}

// Each test gets an environment of its own, and the folders it names lie under that environment's
// container.
class ProgramTest : public ::testing::Test {
 protected:
  std::filesystem::path folder(const std::string& name) { return env->containerPath() / name; }
  // The file name is fixed, so a second call in the same test overwrites the first script.
  std::filesystem::path script(const std::string& text) {
    auto path = folder("script.txt");
    std::ofstream(path) << text;
    return path;
  }
  std::shared_ptr<Environment> env = Environment::make();
};

TEST_F(ProgramTest, AHeadlessRunPlaysItsScriptAndWritesPhoneSizedScreenshots) {
  // Each step leaves a picture named by its position and its verb, so the four lines give 001 to
  // 004.
  auto out = folder("shots");
  auto run = runProgram({"--data-dir", folder("data").string(), "--headless", "--script",
                         script("shot\ntap English\nwait 1\nshot\n").string(), "--out", out.string()});
  ASSERT_EQ(run.status, 0) << run.output;
  for (const char* shot : {"001-shot.png", "002-tap.png", "003-wait.png", "004-shot.png"})
    EXPECT_EQ(pngSize(out / shot), (std::pair<int, int>{390, 844})) << shot;
  EXPECT_NE(contents(out / "001-shot.png"), contents(out / "004-shot.png")) << "the language changed what shows";
  EXPECT_TRUE(std::filesystem::exists(folder("data") / "Documents" / "vexa-console.txt")) << "it logged";
}

TEST_F(ProgramTest, AStepThatFailsEndsTheRunWithWhatTheScreenHeld) {
  auto out = folder("shots");
  // The 0 is the number of seconds to wait, so the step fails at once. The failing step leaves
  // both a picture and a text dump of the screen under its own number.
  auto run = runProgram({"--data-dir", folder("data").string(), "--headless", "--script",
                         script("expect NOPE 0\n").string(), "--out", out.string()});
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("\"NOPE\" did not show within 0 s"), std::string::npos) << run.output;
  auto dump = contents(out / "001-expect.txt");
  EXPECT_NE(dump.find("NewMainController"), std::string::npos) << dump;
  EXPECT_TRUE(std::filesystem::exists(out / "001-expect.png"));
}

TEST_F(ProgramTest, WithoutADisplayTheFirstScreenIsWrittenAndTheRunFails) {
  auto data = folder("data");
  // SDL finds no video driver of this name, so opening a window fails on any machine, even one
  // with a display.
  auto run = runProgram({"--data-dir", data.string()}, {"SDL_VIDEODRIVER=no-such-display"});
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("no window can be opened"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find((data / "first-screen.png").string()), std::string::npos) << run.output;
  EXPECT_EQ(pngSize(data / "first-screen.png"), (std::pair<int, int>{390, 844}));
}

TEST_F(ProgramTest, OptionsAreCheckedBeforeAnythingRuns) {
  // Covers an unknown option, a missing value, `--headless` without all it needs, `--seed-demo`
  // together with `--demo-user`, a zero scale and an empty picture path.
  const std::vector<std::vector<std::string>> refused{{"--what"},
                                                      {"--data-dir"},
                                                      {"--headless"},
                                                      {"--headless", "--script", "s"},
                                                      {"--seed-demo", "--demo-user", "u"},
                                                      {"--scale", "0"},
                                                      {"--camera-image", ""}};
  for (const auto& arguments : refused) {
    // The parser expects the program's name in the first slot, as in `main`. The pointers stay
    // valid because `arguments` is not changed while they are used.
    std::vector<const char*> argv{"KORVANE_PELLIX"};
    for (const auto& a : arguments) argv.push_back(a.c_str());
    EXPECT_TRUE(std::holds_alternative<std::string>(parseProgramOptions(static_cast<int>(argv.size()), argv.data())))
        << arguments.front();
  }
  // The same refusal seen from outside: status 2 sets it apart from a run that started and failed.
  auto run = runProgram({"--what"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("unknown option --what"), std::string::npos);

  // A missing picture is no refused option: it is reported, and the script still plays to its end.
  auto picture = runProgram({"--data-dir", folder("data").string(), "--camera-image", folder("none.png").string(),
                             "--headless", "--script", script("shot\n").string(), "--out", folder("shots").string()});
  EXPECT_EQ(picture.status, 0) << "the camera waits for its picture";
  EXPECT_NE(picture.output.find("--camera-image: no picture at " + folder("none.png").string()), std::string::npos)
      << picture.output;
}

TEST_F(ProgramTest, TheInstallationKeepsItsVendorIdentifierAndAnUnreadableOneStopsTheStart) {
  auto data = folder("data");
  // The first call makes the identifier and later ones read it back, so the same folder gives the
  // same value and another folder a different one.
  auto first = vendorIdentifierOf(data);
  ASSERT_TRUE(first);
  EXPECT_EQ(vendorIdentifierOf(data), first);
  EXPECT_NE(vendorIdentifierOf(folder("other")), first);

  std::ofstream(data / ".vendor-identifier") << "not an identifier";
  EXPECT_FALSE(vendorIdentifierOf(data));
  EXPECT_EQ(contents(data / ".vendor-identifier"), "not an identifier") << "never replaced: the keys are bound to it";
  // The whole program must stop on the unreadable file too, and not carry on under a new
  // identifier.
  auto run = runProgram({"--data-dir", data.string(), "--exit-after-setup"});
  EXPECT_EQ(run.status, 1);
}

}  // namespace
