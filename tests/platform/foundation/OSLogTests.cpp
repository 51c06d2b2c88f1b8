/*
 * Checks how log formats are rendered and what is recorded for each line. The first test calls
 * OSLog::render directly. The second logs through both os_log and Logger, restarts the process and
 * reads one shared list of records in the order of writing.
 */
#include "platform/foundation/OSLog.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/Logger.h"

#include <gtest/gtest.h>

namespace {

TEST(OSLogTest, RendersFormatsWithThePrivacyOfTheDevice) {
  auto environment = Environment::make();
  struct Case {
    const char* format;
    std::vector<OSLogArgument> arguments;
    const char* expected;
  };
  // Without an annotation numbers are shown and "%@" is hidden. The conversion decides, not the
  // argument: the same 7 is "<private>" under "%@" and "7" under "%d".
  const Case cases[] = {
      {"JsonObject %{public}@", {"bad JSON"}, "JsonObject bad JSON"},
      {"JsonObject %@", {"secret"}, "JsonObject <private>"},
      {"token %{private}@", {"secret"}, "token <private>"},
      {"%d of %{public}d", {3, 10}, "3 of 10"},
      {"count %{private}d", {7}, "count <private>"},
      {"object %@ scalar %d", {7, 7}, "object <private> scalar 7"},
      {"%.2f%% done", {12.345}, "12.35% done"},
      {"%{public}s and %{public}ld", {"text", 42L}, "text and 42"},
      {"missing %{public}@", {}, "missing (null)"},
  };
  for (const auto& [format, arguments, expected] : cases)
    EXPECT_EQ(OSLog::render(format, arguments), expected) << format;
}

TEST(OSLogTest, RecordsEachLineWithItsTypeAndKeepsThemAcrossARestart) {
  auto environment = Environment::make();
  os_log("JSONSerialization", OSLog::defaultLog(), OSLogType::error);
  os_log("JsonObject %{public}@", OSLog::defaultLog(), OSLogType::error, std::string("oops"));
  Logger("com.example.app", "orders").warning("https://example.test/list - Starting");
  Logger().critical("down");
  // The restart sits between writing and reading, so the records must outlive it.
  environment->restartProcess();
  auto records = OSLog::records();
  // Stops the test here on a wrong count, since the lines below index up to records[3].
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].message, "JSONSerialization");
  EXPECT_EQ(records[1].message, "JsonObject oops");
  EXPECT_EQ(records[1].type, OSLogType::error);
  EXPECT_EQ(records[2].type, OSLogType::error) << "a warning is logged at error level";
  EXPECT_EQ(records[2].subsystem, "com.example.app");
  EXPECT_EQ(records[3].type, OSLogType::fault);
  OSLog::clearRecords();
  EXPECT_TRUE(OSLog::records().empty());
}

}  // namespace
