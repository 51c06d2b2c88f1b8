#include "KORVANE_PELLIX/core/Log.h"

#include "KORVANE_PELLIX/core/AWSV4Info.h"
#include "KORVANE_PELLIX/core/LogRedaction.h"
#include "KORVANE_PELLIX/core/LoggerType.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/OSLog.h"
#include "platform/foundation/StandardStreams.h"
#include "tests/KORVANE_PELLIX/core/CoreTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <set>
#include <thread>

namespace {

using namespace coretest;

std::vector<std::string> linesOf(const std::string& contents) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < contents.size()) {
    size_t end = contents.find("  \r\n", at);
    if (end == std::string::npos) {
      lines.push_back(contents.substr(at));
      break;
    }
    lines.push_back(contents.substr(at, end - at));
    at = end + 4;
  }
  return lines;
}

// Whether `text` starts with the date of a log line in a zone of +0700: "dddd-dd-dd dd:dd:dd.dddddd+dddd".
bool startsWithLineDate(const std::string& text) {
  const std::string shape = "dddd-dd-dd dd:dd:dd.dddddd+0700";
  if (text.size() < shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != shape[i]) return false;
  }
  return true;
}

constexpr size_t kDateLength = 31;

TEST(LogTest, WritesTheDatedTaggedLineToConsoleAndFile) {
  auto env = makeEnvironment();
  const std::pair<int, const char*> cases[] = {{0, "ERROR"},  {1, "DEBUG"}, {2, "HTTPResponse"}, {3, "INFO"},
                                               {4, "RESULT"}, {5, "UI"},    {6, "DEBUG"},        {-1, "DEBUG"}};
  StandardStreams::Capture console(StandardStreams::Stream::output);
  for (auto [level, tag] : cases) log("KORVANE_PELLIX/LogTests-case " + std::string(tag), level, false, logFileName);
  const std::string printed = console.stop();

  // The device's zone is Asia/Ho_Chi_Minh: "+0700".
  auto lines = linesOf(logFileContents());
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& [level, tag] = cases[std::size(cases) - 1 - i];  // newest first
    ASSERT_TRUE(startsWithLineDate(lines[i])) << lines[i];
    EXPECT_EQ(lines[i].substr(kDateLength),
              " KORVANE_PELLIX [" + std::string(tag) + "] KORVANE_PELLIX/LogTests-case " + std::string(tag))
        << level;
    EXPECT_NE(printed.find(lines[i] + "\n"), std::string::npos) << "printed as written: " << lines[i];
  }
  EXPECT_EQ(logFilePath(), env->containerPath() / "Documents" / "vexa-console.txt");
}

TEST(LogTest, NewestLineFirstAcrossRestartsAndDirectAppends) {
  auto env = makeEnvironment();
  appendToLogFile("first");
  appendToLogFile("second");
  EXPECT_EQ(logFileContents(), "second  \r\nfirst  \r\n");
  appendToLogFile("third");
  env->restartProcess();  // a line not yet folded into the file survives the process
  appendToLogFile("fourth");
  EXPECT_EQ(logFileContents(), "fourth  \r\nthird  \r\nsecond  \r\nfirst  \r\n");
  EXPECT_EQ(stringFromBytes(*dataContentsOfFile(logFilePath())), logFileContents()) << "the file itself";
  EXPECT_EQ(std::filesystem::status(logFilePath()).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
      << "the log is the owner's alone";
}

TEST(LogTest, AJournalCutShortByACrashLosesOnlyItsLastRecord) {
  auto env = makeEnvironment();
  appendToLogFile("kept");
  const auto journal = logFilePath().parent_path() / ".vexa-console.txt.journal";
  ASSERT_TRUE(std::filesystem::exists(journal));
  {
    std::string text = stringFromBytes(*dataContentsOfFile(journal)) + "40\nhalf a rec";
    ASSERT_TRUE(writeData(dataFromString(text), journal));
  }
  env->restartProcess();
  EXPECT_EQ(logFileContents(), "kept  \r\n");
}

TEST(LogTest, AboveTenMebibytesTheOldestWholeLinesGo) {
  auto env = makeEnvironment();
  // A full file of numbered 100-byte lines, oldest last.
  const size_t lineCount = kLogFileLimit / 100 + 1;  // one line over the limit
  std::string full;
  full.reserve(kLogFileLimit);
  for (size_t i = lineCount; i > 0; --i) {
    std::string number = std::to_string(i);
    full += "old " + number + std::string(100 - 4 - number.size() - 4, '.') + "  \r\n";
  }
  std::filesystem::create_directories(logFilePath().parent_path());
  ASSERT_TRUE(writeData(dataFromString(full), logFilePath()));

  appendToLogFile("new line");
  std::string contents = logFileContents();
  EXPECT_LE(contents.size(), kLogFileLimit);
  EXPECT_EQ(contents.rfind("new line  \r\nold " + std::to_string(lineCount) + ".", 0), 0u);
  EXPECT_EQ(contents.substr(contents.size() - 4), "  \r\n") << "ends at a whole line";
  EXPECT_EQ(contents.find("old 1."), std::string::npos) << "the oldest line went";

  // Enough new lines to fold several batches: still within the limit, still newest first.
  const std::string filler(200, 'x');
  for (int i = 0; i < 12000; ++i) appendToLogFile("batch " + std::to_string(i) + " " + filler);
  contents = logFileContents();
  EXPECT_LE(contents.size(), kLogFileLimit);
  EXPECT_EQ(contents.rfind("batch 11999 ", 0), 0u);
  EXPECT_LT(contents.find("batch 11998 "), contents.find("batch 0 "));
  EXPECT_EQ(contents.substr(contents.size() - 4), "  \r\n");
}

TEST(LogTest, ConcurrentWritersNeverInterleaveOrLoseALine) {
  auto env = makeEnvironment();
  constexpr int kThreads = 8;
  constexpr int kLines = 300;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([t] {
      for (int i = 0; i < kLines; ++i)
        log("writer " + std::to_string(t) + " line " + std::to_string(i) + " " + std::string(40, 'a' + t), 3);
    });
  for (auto& writer : writers) writer.join();

  auto lines = linesOf(logFileContents());
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
  std::vector<int> lastSeen(kThreads, kLines);
  std::set<std::string> distinct;
  for (const auto& line : lines) {
    ASSERT_TRUE(startsWithLineDate(line)) << line;
    const std::string prefix = " KORVANE_PELLIX [INFO] writer ";
    ASSERT_EQ(line.compare(kDateLength, prefix.size(), prefix), 0) << line;
    int writer = -1, index = -1;
    char filler[64] = {};
    ASSERT_EQ(std::sscanf(line.c_str() + kDateLength + prefix.size(), "%d line %d %63s", &writer, &index, filler), 3)
        << line;
    ASSERT_TRUE(writer >= 0 && writer < kThreads) << line;
    EXPECT_EQ(std::string(filler), std::string(40, 'a' + writer));
    EXPECT_EQ(index, lastSeen[writer] - 1) << "each writer's lines newest first";
    lastSeen[writer] = index;
    distinct.insert(line);
  }
  EXPECT_EQ(distinct.size(), lines.size());
}

TEST(LogTest, NoSecretReachesTheFileOrTheConsole) {
  auto env = makeEnvironment();
  ASSERT_TRUE(replaceResource("vexaapi.plist", plistXML(vexaapiEntries("https://127.0.0.1:8443", "AKACCESS1",
                                                                       "S3cr3t-Signing-Key", "api-key-XYZ987"))));
  ASSERT_TRUE(AWSV4Info::shared());
  const std::pair<const char*, const char*> cases[] = {
      {R"(response {"error":0,"accessToken":"eyJhbGciOi.tok.en1","refreshToken":"rt-5551"})", "eyJhbGciOi.tok.en1"},
      {R"(response {"error":0,"accessToken":"eyJhbGciOi.tok.en1","refreshToken":"rt-5551"})", "rt-5551"},
      {"X-Amz-Security-Token: Bearer abc.DEF-123", "abc.DEF-123"},
      {"headers [\"X-Amz-Security-Token\": \"Basic VVNFUk5BTUU6Ym9iOnB3\"]", "VVNFUk5BTUU6Ym9iOnB3"},
      {"Authorization = AWS4-HMAC-SHA256 Credential=AKACCESS1/20250101/r/s/aws4_request, "
       "SignedHeaders=host;x-amz-date, Signature=0a1b2c3d4e5f",
       "0a1b2c3d4e5f"},
      {R"(body {"username":"bob","password":"hunter2 with spaces"})", "hunter2"},
      {R"(body "{\"otp\":\"123456\",\"pin\":\"9911\"}")", "123456"},
      {R"(body "{\"otp\":\"123456\",\"pin\":\"9911\"}")", "9911"},
      {"activationCode=ACT-7788&lang=EN", "ACT-7788"},
      {R"(reply {"error":0,"activationToken":"at-42-xyz","kakPrivateEncrypted":"S0FLLXByaXZhdGU="})", "at-42-xyz"},
      {R"(reply {"error":0,"activationToken":"at-42-xyz","kakPrivateEncrypted":"S0FLLXByaXZhdGU="})",
       "S0FLLXByaXZhdGU="},
      {"{ passphrase = \"p@ss;phrase\"; }", "p@ss"},
      {"signing with S3cr3t-Signing-Key today", "S3cr3t-Signing-Key"},
      {"X-Api-key: api-key-XYZ987", "api-key-XYZ987"},
  };
  StandardStreams::Capture console(StandardStreams::Stream::output);
  for (auto [message, secret] : cases) log(message, 2);
  appendToLogFile(R"({"password":"direct-append-secret"})");
  const std::string printed = console.stop();
  const std::string file = logFileContents();
  for (auto [message, secret] : cases) {
    EXPECT_EQ(file.find(secret), std::string::npos) << message;
    EXPECT_EQ(printed.find(secret), std::string::npos) << message;
  }
  EXPECT_EQ(file.find("direct-append-secret"), std::string::npos);
  EXPECT_NE(file.find(R"("username":"bob")"), std::string::npos) << "what is not secret stays";
  EXPECT_NE(file.find("lang=EN"), std::string::npos);
}

TEST(LogRedactionTest, LeavesOrdinaryTextAlone) {
  const char* unchanged[] = {
      "Please enter your password to continue",
      "KORVANE_PELLIX/LoginHelper-passwordLogin(controller:)-did begin",
      R"({"error":3208,"errorDescription":"The token has expired"})",
      "https://127.0.0.1:8443/vexa/v1/credentials/list",
      "a basic rule and a bearer of news",
  };
  for (const char* text : unchanged) EXPECT_EQ(redactSecrets(text), text);
  EXPECT_EQ(redactSecrets(R"({"accessToken":"abc","error":0})"), R"({"accessToken":"<redacted>","error":0})");
  EXPECT_EQ(redactSecrets("Bearer abc"), "Bearer <redacted>");
}

TEST(LoggerTypeTest, WritesTagAndMessageAtTheTypesLevel) {
  auto env = makeEnvironment();
  OSLog::clearRecords();
  const std::pair<LoggerType, OSLogType> cases[] = {
      {LoggerType::_warning, OSLogType::error},   {LoggerType::_critical, OSLogType::fault},
      {LoggerType::_debug, OSLogType::debug},     {LoggerType::_info, OSLogType::info},
      {LoggerType::_notice, OSLogType::default_}, {LoggerType::_error, OSLogType::error}};
  for (auto [type, expected] : cases) writeOSLog(type, "https://127.0.0.1/vexa/v1/credentials/list", "Starting");
  auto records = OSLog::records();
  ASSERT_EQ(records.size(), std::size(cases));
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].message, "https://127.0.0.1/vexa/v1/credentials/list - Starting");
    EXPECT_EQ(records[i].type, cases[i].second) << i;
  }
  EXPECT_EQ(logFileContents(), "") << "the unified log is not the log file";
}

}  // namespace
