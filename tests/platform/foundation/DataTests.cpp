/*
 * Checks hex output and whole-file reads and writes against real files in the container of a fresh
 * Environment. The DataTest cases go through writeData and dataContentsOfFile. The AtomicWriteTest
 * cases mostly call writeFileAtomically and then look at what is on disk, with modeOf and namesIn
 * asking the file system directly. One of them writes in forked children that hit a size limit,
 * and the parent judges the file afterwards.
 */
#include "platform/foundation/Data.h"

#include "platform/foundation/Environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

namespace {

TEST(DataTest, HexStringIsLowerCaseTwoDigitsAByte) {
  auto env = Environment::make();
  // Each byte keeps its leading zero, so 0x0A gives "0a" and four bytes give eight digits.
  EXPECT_EQ(hexString(Data{0x00, 0x0A, 0xFF, 0x7B}), "000aff7b");
  EXPECT_EQ(hexString(Data{}), "");
}

TEST(DataTest, WritesAndReadsFilesAtomicallyOrInPlace) {
  auto env = Environment::make();
  auto file = env->containerPath() / "blob.bin";
  Data bytes{0x00, 0x01, 0xFE, 0xFF, 0x0A};
  for (auto options : {DataWritingOptions::none, DataWritingOptions::atomic}) {
    ASSERT_TRUE(writeData(bytes, file, options));
    EXPECT_EQ(dataContentsOfFile(file), bytes);
    // The second pass writes six bytes over the five of the first, so stale contents cannot pass
    // for a successful write.
    bytes.push_back(0x42);
  }
  // Replacing a private file keeps it private.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ASSERT_TRUE(writeData(bytes, file, DataWritingOptions::atomic));
  EXPECT_EQ(std::filesystem::status(file).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // An atomic write leaves no temporary file behind.
  size_t entries = 0;
  // Counts by prefix because a temporary name starts with the target's name, as in
  // "prefs.plist.tmp-123-4". A leftover would make the count 2.
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(env->containerPath()))
    entries += entry.path().filename().string().starts_with("blob.bin") ? 1 : 0;
  EXPECT_EQ(entries, 1u);
}

TEST(DataTest, FailuresGiveNothingAndLeaveWhatIsThere) {
  auto env = Environment::make();
  // A missing file gives nullopt and not empty Data, so a caller can tell it from an empty file.
  EXPECT_EQ(dataContentsOfFile(env->containerPath() / "missing"), std::nullopt);
  EXPECT_EQ(dataContentsOfFile(env->containerPath()), std::nullopt);  // a folder
  auto nowhere = env->containerPath() / "no-such-folder" / "file";
  EXPECT_FALSE(writeData(Data{1}, nowhere, DataWritingOptions::atomic));
  EXPECT_FALSE(writeData(Data{1}, nowhere, DataWritingOptions::none));

  auto dir = env->containerPath() / "taken";  // a folder where the file should go
  std::filesystem::create_directory(dir);
  // The parent exists, so what stops this write is the folder standing at the final name, and it
  // must survive the attempt.
  EXPECT_FALSE(writeData(Data{1}, dir, DataWritingOptions::atomic));
  EXPECT_TRUE(std::filesystem::is_directory(dir));
}

namespace fs = std::filesystem;

/// A folder of its own in the test's container.
fs::path emptyFolder(Environment& env) {
  // A subfolder keeps the container's own folders, such as Documents, out of what namesIn lists.
  auto folder = env.containerPath() / "files";
  fs::create_directory(folder);
  return folder;
}

// The mask drops the file-type bits and keeps the permission bits. A failed stat gives 0, which
// matches none of the modes expected below.
mode_t modeOf(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Directory iteration has no fixed order, so the names are sorted before they are compared with a
// list.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AtomicWriteTest, ANewFileGetsTheModeAskedAndAnOldOneKeepsItsOwn) {
  auto env = Environment::make();
  // The umask belongs to the whole process. It is fixed here so the modes below do not depend on
  // the shell, and put back at the end.
  mode_t previous = ::umask(022);
  auto folder = emptyFolder(*env);
  auto file = folder / "store";
  std::error_code error;
  ASSERT_TRUE(writeFileAtomically(file, Data{1, 2}, 0600, &error)) << error.message();
  EXPECT_EQ(modeOf(file), 0600u);
  // 0666 with the bits of 022 removed is 0644.
  ASSERT_TRUE(writeFileAtomically(folder / "wide", Data{1}, 0666));
  EXPECT_EQ(modeOf(folder / "wide"), 0644u) << "the umask still narrows a new file";

  // 0640 differs from the 0600 asked for next, so the check shows which of the two wins.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_TRUE(writeFileAtomically(file, Data{3}, 0600));
  EXPECT_EQ(modeOf(file), 0640u) << "a replaced file keeps its mode";
  EXPECT_EQ(dataContentsOfFile(file), Data{3});
  EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"store", "wide"}));
  ::umask(previous);
}

TEST(AtomicWriteTest, AFailedWriteSaysWhyAndLeavesTheOldContents) {
  auto env = Environment::make();
  std::error_code error;
  EXPECT_FALSE(writeFileAtomically(env->containerPath() / "none" / "file", Data{1}, 0600, &error));
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);

  auto folder = env->containerPath() / "locked";
  fs::create_directory(folder);
  ASSERT_TRUE(writeFileAtomically(folder / "file", Data{1}, 0600));
  // Without write permission on the folder no entry can be created or renamed in it, though the
  // file inside can still be read.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  if (::access(folder.c_str(), W_OK) != 0) {  // as root every folder is writable
    EXPECT_FALSE(writeFileAtomically(folder / "file", Data{2}, 0600, &error));
    EXPECT_EQ(error, std::errc::permission_denied);
    EXPECT_EQ(dataContentsOfFile(folder / "file"), Data{1});
  }
  // The folder must be writable again before the environment ends and removes its container.
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"file"}));
}

// A file-size limit makes the write fail part-way: with SIGXFSZ ignored the write reports EFBIG,
// with its default action the kernel kills the writer mid-write, as a crash or power cut would.
TEST(AtomicWriteTest, AWriteCutShortOrKilledNeverReplacesTheOldContents) {
  auto env = Environment::make();
  auto folder = emptyFolder(*env);
  auto file = folder / "store";
  const Data old(100, 'o');
  ASSERT_TRUE(writeFileAtomically(file, old, 0600));
  for (bool killed : {false, true}) {
    // The write runs in a child because the lowered hard limit cannot be raised again without
    // privilege, and because one pass is meant to die.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (!killed) std::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{4096, 4096};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      std::error_code error;
      // 1 MiB against a limit of 4096 bytes, so the write fails part-way. The child leaves through
      // _exit, which skips destructors, so it does not remove the container the parent still uses.
      bool written = writeFileAtomically(file, Data(1 << 20, 'n'), 0600, &error);
      ::_exit(!written && error == std::errc::file_too_large ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (killed) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(dataContentsOfFile(file), old) << "killed: " << killed;
  }
  // Only the killed writer leaves its temporary file, and it is known for what it is.
  auto names = namesIn(folder);
  // The writer that got EFBIG removed its own temporary file, so one extra name remains. It sorts
  // after "store", which is its prefix.
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "store");
  EXPECT_TRUE(isAtomicWriteLeftover(folder / names[1])) << names[1];
}

TEST(AtomicWriteTest, LeftoversAreKnownByTheirWholeName) {
  // A leftover is a non-empty target name, then ".tmp-", digits, "-" and digits.
  // "prefs.plist.tmp--1" lacks the first number and ".tmp-1-1" lacks the target name.
  const std::pair<const char*, bool> cases[] = {
      {"prefs.plist.tmp-123-4", true}, {"a.item.tmp-1-99", true},     {"prefs.plist", false},
      {"prefs.plist.tmp", false},      {"prefs.plist.tmp-12", false}, {"prefs.plist.tmp-1-x", false},
      {"prefs.plist.tmp--1", false},   {".tmp-1-1", false},           {"notes.tmp-draft-1", false},
  };
  for (auto [name, leftover] : cases) EXPECT_EQ(isAtomicWriteLeftover(fs::path("/x") / name), leftover) << name;
}

}  // namespace
