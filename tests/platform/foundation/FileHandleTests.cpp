/*
 * Takes one log file through its life with handles: refused while missing, rewritten with the
 * newest line first, cut back, closed, then reopened for reading. The fixture builds its
 * environment before it asks the file manager for the log's path. Handles share nothing but the
 * file, so the reader at the end sees only what the updating handle left on disk.
 */
#include "platform/foundation/FileHandle.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/FileManager.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class FileHandleTest : public ::testing::Test {
 protected:
  std::shared_ptr<Environment> environment = Environment::make();
  fs::path log =
      FileManager::defaultManager().urls(SearchPathDirectory::documentDirectory).front() / "vexa-console.txt";
};

TEST_F(FileHandleTest, ReadWriteSeekAndTruncate) {
  EXPECT_FALSE(FileHandle::forWritingAtPath(log)) << "handles never create a file";
  EXPECT_FALSE(FileHandle::forReadingAtPath(log));
  ASSERT_TRUE(FileManager::defaultManager().createFile(log, dataFromString("old line\n")));

  // Newest first: read what is there, write the new line at the start, then the old text.
  auto handle = FileHandle::forUpdatingAtPath(log);
  ASSERT_TRUE(handle);
  // The old text must be in memory before the truncation below wipes it from the file.
  auto old = handle->readToEnd();
  ASSERT_TRUE(old);
  EXPECT_EQ(handle->offset(), old->size());
  ASSERT_TRUE(handle->seek(0));
  ASSERT_TRUE(handle->truncate(0));
  ASSERT_TRUE(handle->write(dataFromString("new line\n")));
  ASSERT_TRUE(handle->write(*old));
  // Each line is 9 bytes, so the end lies at 9 + 9 = 18.
  EXPECT_EQ(handle->seekToEnd(), 18u);
  ASSERT_TRUE(handle->seek(4));
  EXPECT_EQ(handle->read(4), dataFromString("line"));
  EXPECT_TRUE(handle->synchronize());

  // Cutting the oldest part keeps the start.
  ASSERT_TRUE(handle->truncate(9));
  // The read stopped at 4 + 4 = 8; truncating to 9 moves the offset to the new end, so the next
  // read gives empty data.
  EXPECT_EQ(handle->offsetInFile(), 9u);
  EXPECT_EQ(handle->readData(100), Data{});
  EXPECT_TRUE(handle->close());
  EXPECT_EQ(dataContentsOfFile(log), dataFromString("new line\n"));

  std::optional<NSError> error;
  EXPECT_FALSE(handle->write(Data{1}, &error)) << "closed";
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain, NSPOSIXErrorDomain);
  EXPECT_FALSE(handle->close());

  auto reader = FileHandle::forReadingAtPath(log);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->readDataToEndOfFile(), dataFromString("new line\n"));
  EXPECT_FALSE(reader->write(Data{1})) << "opened for reading only";
}

}  // namespace
