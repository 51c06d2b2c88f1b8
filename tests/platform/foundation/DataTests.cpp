#include "platform/foundation/Data.h"

#include "platform/foundation/Environment.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(DataTest, HexStringIsLowerCaseTwoDigitsAByte) {
  auto env = Environment::make();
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
    bytes.push_back(0x42);
  }
  // Replacing a private file keeps it private.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ASSERT_TRUE(writeData(bytes, file, DataWritingOptions::atomic));
  EXPECT_EQ(std::filesystem::status(file).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // An atomic write leaves no temporary file behind.
  size_t entries = 0;
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(env->containerPath()))
    entries += entry.path().filename().string().starts_with("blob.bin") ? 1 : 0;
  EXPECT_EQ(entries, 1u);
}

TEST(DataTest, FailuresGiveNothingAndLeaveWhatIsThere) {
  auto env = Environment::make();
  EXPECT_EQ(dataContentsOfFile(env->containerPath() / "missing"), std::nullopt);
  EXPECT_EQ(dataContentsOfFile(env->containerPath()), std::nullopt);  // a folder
  auto nowhere = env->containerPath() / "no-such-folder" / "file";
  EXPECT_FALSE(writeData(Data{1}, nowhere, DataWritingOptions::atomic));
  EXPECT_FALSE(writeData(Data{1}, nowhere, DataWritingOptions::none));

  auto dir = env->containerPath() / "taken";  // a folder where the file should go
  std::filesystem::create_directory(dir);
  EXPECT_FALSE(writeData(Data{1}, dir, DataWritingOptions::atomic));
  EXPECT_TRUE(std::filesystem::is_directory(dir));
}

}  // namespace
