/*
 * Checks the file manager on real folders: where the standard directories lie, and how creating,
 * copying, moving, listing, removing and reading attributes succeed or fail. The fixture makes the
 * environment first, takes the container path from it and works in the container's tmp folder.
 * Failures come back as a false or empty result with the reason in an optional error, which the
 * tests reset before using it again.
 */
#include "platform/foundation/FileManager.h"

#include "platform/foundation/Environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace fs = std::filesystem;

namespace {

class FileManagerTest : public ::testing::Test {
 protected:
  std::shared_ptr<Environment> environment = Environment::make();
  FileManager& files = FileManager::defaultManager();
  fs::path container = environment->containerPath();
  fs::path work = container / "tmp";
};

TEST_F(FileManagerTest, ContainerFoldersAreNamedNotMade) {
  // Clearing the folder first lets the later existence check prove that asking for its URL did not
  // create it.
  fs::remove_all(container / "Library" / "Application Support");
  const std::pair<SearchPathDirectory, fs::path> cases[] = {
      {SearchPathDirectory::documentDirectory, container / "Documents"},
      {SearchPathDirectory::libraryDirectory, container / "Library"},
      {SearchPathDirectory::applicationSupportDirectory, container / "Library" / "Application Support"},
      {SearchPathDirectory::cachesDirectory, container / "Library" / "Caches"}};
  for (const auto& [directory, expected] : cases) EXPECT_EQ(files.urls(directory), std::vector<fs::path>{expected});
  EXPECT_FALSE(files.fileExists(container / "Library" / "Application Support"));
  EXPECT_EQ(files.temporaryDirectory(), container / "tmp");
}

TEST_F(FileManagerTest, CreatesFoldersWithAndWithoutIntermediates) {
  std::optional<NSError> error;
  // Neither a nor b exists yet, so with intermediates off the missing parent is the reported
  // cause.
  EXPECT_FALSE(files.createDirectory(work / "a" / "b", false, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, FileManager::fileNoSuchFileError);
  EXPECT_EQ(error->domain, NSCocoaErrorDomain);

  EXPECT_TRUE(files.createDirectory(work / "a" / "b", true));
  EXPECT_TRUE(files.createDirectory(work / "a" / "b", true)) << "an existing folder is fine";
  bool isDirectory = false;
  EXPECT_TRUE(files.fileExists(work / "a" / "b", &isDirectory));
  EXPECT_TRUE(isDirectory);

  error.reset();
  // An existing folder is an error when intermediates are off, though the same request succeeds
  // with them on.
  EXPECT_FALSE(files.createDirectory(work / "a", false, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, FileManager::fileWriteFileExistsError);

  ASSERT_TRUE(files.createFile(work / "plain", Data{1}));
  error.reset();
  // A plain file stands where a parent folder is needed, so creating intermediates cannot help.
  // Only the presence of an error is checked here, not its code.
  EXPECT_FALSE(files.createDirectory(work / "plain" / "sub", true, &error));
  EXPECT_TRUE(error);
}

TEST_F(FileManagerTest, CopyReportsWhyItFailed) {
  // The address database's first start: copy a bundled file into Application Support.
  fs::path source = work / "province_2.db";
  ASSERT_TRUE(files.createFile(source, dataFromString("SQLite format 3")));
  fs::path support = files.urls(SearchPathDirectory::applicationSupportDirectory).front();
  fs::remove_all(support);

  struct Case {
    fs::path at, to;
    int64_t code;
    const char* mentions;
  };
  // A missing destination folder and a missing source give different codes: the first is
  // fileNoSuchFileError, the second fileReadNoSuchFileError. Copying a file onto itself counts as
  // an existing destination. The last column is text that the description has to contain, so a
  // message must name the culprit.
  const Case cases[] = {
      {source, support / "province_2.db", FileManager::fileNoSuchFileError, "Application Support"},
      {work / "missing.db", work / "copy.db", FileManager::fileReadNoSuchFileError, "missing.db"},
      {source, source, FileManager::fileWriteFileExistsError, "already exists"},
  };
  for (const auto& [at, to, code, mentions] : cases) {
    std::optional<NSError> error;
    EXPECT_FALSE(files.copyItem(at, to, &error)) << to;
    ASSERT_TRUE(error) << to;
    EXPECT_EQ(error->code, code) << error->localizedDescription;
    EXPECT_NE(error->localizedDescription.find(mentions), std::string::npos) << error->localizedDescription;
    EXPECT_EQ(error->stringValue(NSFilePathErrorKey).empty(), false);
  }

  // Once the support folder exists, the copy that failed in the first case goes through and leaves
  // the error empty.
  ASSERT_TRUE(files.createDirectory(support, true));
  std::optional<NSError> error;
  EXPECT_TRUE(files.copyItem(source, support / "province_2.db", &error));
  EXPECT_FALSE(error);
  EXPECT_EQ(files.contents(support / "province_2.db"), dataFromString("SQLite format 3"));
  EXPECT_TRUE(files.fileExists(source)) << "a copy keeps the original";

  // Folders copy with what they hold.
  ASSERT_TRUE(files.createDirectory(work / "folder", false));
  ASSERT_TRUE(files.createFile(work / "folder" / "inner.txt", Data{7}));
  EXPECT_TRUE(files.copyItem(work / "folder", work / "folder copy"));
  EXPECT_EQ(files.contents(work / "folder copy" / "inner.txt"), Data{7});
  // A folder copied into itself would have to contain its own copy, so it is refused, and the
  // refusal must leave no partial target behind.
  EXPECT_FALSE(files.copyItem(work / "folder", work / "folder" / "again"));
  EXPECT_FALSE(files.fileExists(work / "folder" / "again"));
}

TEST_F(FileManagerTest, RemoveMoveAndList) {
  ASSERT_TRUE(files.createDirectory(work / "logs" / "old", true));
  ASSERT_TRUE(files.createFile(work / "logs" / "b.txt", Data{2}));
  ASSERT_TRUE(files.createFile(work / "logs" / "a.txt", Data{1}));
  // b.txt was made before a.txt, so this order comes from sorting by name. The subfolder is listed
  // by name only, without its contents.
  EXPECT_EQ(files.contentsOfDirectory(work / "logs"), (std::vector<std::string>{"a.txt", "b.txt", "old"}));

  EXPECT_TRUE(files.moveItem(work / "logs" / "a.txt", work / "logs" / "old" / "a.txt"));
  EXPECT_FALSE(files.fileExists(work / "logs" / "a.txt"));
  // The folder still holds b.txt and old/a.txt, so removal has to be recursive.
  EXPECT_TRUE(files.removeItem(work / "logs"));
  EXPECT_FALSE(files.fileExists(work / "logs"));

  std::optional<NSError> error;
  EXPECT_FALSE(files.removeItem(work / "logs", &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, FileManager::fileNoSuchFileError);
  error.reset();
  // Listing a missing folder gives the read variant of the code, unlike removing it just above.
  EXPECT_FALSE(files.contentsOfDirectory(work / "logs", &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, FileManager::fileReadNoSuchFileError);
}

TEST_F(FileManagerTest, AttributesGiveSizeTypeAndCreationDate) {
  ASSERT_TRUE(files.createFile(work / "Info.plist", Data(42, 0)));
  auto attributes = files.attributesOfItem(work / "Info.plist");
  ASSERT_TRUE(attributes);
  EXPECT_EQ(attributes->type, FileAttributes::Type::regular);
  EXPECT_EQ(attributes->size, 42u);
  ASSERT_TRUE(attributes->creationDate);
  // File times come from the file system, not the test's manual clock.
  double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  // Allows 600 seconds, ten minutes, of difference in either direction, so a coarse or slightly
  // shifted file clock does not fail the test.
  EXPECT_LT(std::abs(attributes->creationDate->timeIntervalSince1970() - now), 600.0);

  EXPECT_EQ(files.attributesOfItem(work)->type, FileAttributes::Type::directory);
  std::optional<NSError> error;
  EXPECT_FALSE(files.attributesOfItem(work / "missing", &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, FileManager::fileReadNoSuchFileError);
}

}  // namespace
