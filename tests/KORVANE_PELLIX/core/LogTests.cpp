#include "KORVANE_PELLIX/core/Log.h"

#include "KORVANE_PELLIX/core/AWSV4Info.h"
#include "KORVANE_PELLIX/core/LogRedaction.h"
#include "KORVANE_PELLIX/core/LogTesting.h"
#include "KORVANE_PELLIX/core/LoggerType.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/OSLog.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/StandardStreams.h"
#include "tests/KORVANE_PELLIX/core/CoreTestSupport.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <csignal>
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

// A line's date is the formatter's at every instant, also when the zone changes within a second.
TEST(LogTest, TheDateOfALineIsTheFormattersAtEachInstant) {
  auto env = makeEnvironment();
  DateFormatter formatter;
  formatter.setLocale(Locale("en_US_POSIX"));
  formatter.setDateFormat("yyyy-MM-dd HH:mm:ss.SSSSSSZZ");
  const double instants[] = {1767225600.0, 1767225600.0009, 1767225600.1234567, 1767225600.999999,
                             1767225601.5, 1767225601.5,    978307200.25,       -1.25};
  for (const char* zone : {"Asia/Ho_Chi_Minh", "America/New_York", "UTC"}) {
    env->updateDevice([&](DeviceFacts& facts) { facts.timeZoneIdentifier = zone; });
    for (double instant : instants) {
      const Date date = Date::fromTimeIntervalSince1970(instant);
      env->clock().setWallTime(date);
      const std::string line = logLine("m", 3);
      EXPECT_EQ(line.substr(0, line.find(" KORVANE_PELLIX")), formatter.string(date)) << zone << " " << instant;
    }
  }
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

// A journal record as the log writes it.
std::string record(const std::string& line) {
  const std::string text = line + "  \r\n";
  return std::to_string(text.size()) + "\n" + text;
}

// The process's file-size limit stands in for a full disk: a write across it is cut short.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

// When the torn record cannot be cut back either (EIO), the journal goes aside with it, as at a
// restart, and a new one takes the later lines.
TEST(LogTest, AShortWriteToAFullDiskLosesOnlyItsOwnLine) {
  for (bool cutBackFails : {false, true}) {
    SCOPED_TRACE(cutBackFails ? "the cut-back fails" : "cut back");
    auto env = makeEnvironment();
    for (int i = 0; i < 100; ++i) appendToLogFile("before " + std::to_string(i));
    const auto journal = logFilePath().parent_path() / ".vexa-console.txt.journal";
    const auto size = std::filesystem::file_size(journal);
    setLogFaults({.cutBackFails = cutBackFails});
    {
      FileSizeLimit full(size + 20);
      appendToLogFile("cut short " + std::string(200, 'x'));
    }
    if (!cutBackFails) {
      EXPECT_EQ(std::filesystem::file_size(journal), size) << "cut back to its last whole record";
    }
    for (int i = 0; i < 900; ++i) appendToLogFile("after " + std::to_string(i));
    auto lines = linesOf(logFileContents());
    ASSERT_EQ(lines.size(), 1000u);
    EXPECT_EQ(lines.front(), "after 899");
    EXPECT_EQ(lines[899], "after 0");
    EXPECT_EQ(lines[900], "before 99");
    EXPECT_EQ(lines.back(), "before 0");
  }
}

// The first line of a process returns as fast as any: what the earlier one left is folded on
// the log's own queue, and no line of either is lost.
TEST(LogTest, TheEarlierRunsJournalIsFoldedOffTheFirstCallersThread) {
  auto env = makeEnvironment();
  for (int i = 0; i < 1000; ++i) appendToLogFile("earlier " + std::to_string(i));
  env->restartProcess();
  log("first of this run", 3);
  EXPECT_TRUE(env->mainRunLoop().runUntil([] { return logRecoveryThread().has_value(); }, 20));
  ASSERT_TRUE(logRecoveryThread());
  EXPECT_NE(*logRecoveryThread(), std::this_thread::get_id()) << "folded on the log's queue";
  auto lines = linesOf(logFileContents());
  ASSERT_EQ(lines.size(), 1001u);
  EXPECT_NE(lines.front().find("first of this run"), std::string::npos);
  EXPECT_EQ(lines[1], "earlier 999");
  EXPECT_EQ(lines.back(), "earlier 0");
}

TEST(LogTest, AFoldCutOffByACrashIsNeitherLostNorRepeated) {
  auto env = makeEnvironment();
  appendToLogFile("a");
  appendToLogFile("b");
  ASSERT_EQ(logFileContents(), "b  \r\na  \r\n");
  const auto folder = logFilePath().parent_path();
  const auto journal = folder / ".vexa-console.txt.journal";
  // Written a second ago, so the file written next is plainly later, as a fold's would be.
  auto write = [](const std::filesystem::path& path, const std::string& text) {
    if (!writeData(dataFromString(text), path, DataWritingOptions::atomic)) return false;
    std::error_code error;
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(1),
                                     error);
    return !error;
  };
  auto writeFile = [](const std::string& text) {
    return writeData(dataFromString(text), logFilePath(), DataWritingOptions::atomic);
  };

  // Killed after the file got a batch set aside, before the batch went; lines journalled since.
  ASSERT_TRUE(write(folder / ".vexa-console.txt.journal.3", record("c") + record("d")));
  ASSERT_TRUE(write(journal, record("e")));
  ASSERT_TRUE(writeFile("d  \r\nc  \r\nb  \r\na  \r\n"));
  env->restartProcess();
  EXPECT_EQ(logFileContents(), "e  \r\nd  \r\nc  \r\nb  \r\na  \r\n");

  // An earlier version folded the journal without setting it aside.
  ASSERT_TRUE(write(journal, record("f")));
  ASSERT_TRUE(writeFile("f  \r\ne  \r\nd  \r\nc  \r\nb  \r\na  \r\n"));
  env->restartProcess();
  EXPECT_EQ(logFileContents(), "f  \r\ne  \r\nd  \r\nc  \r\nb  \r\na  \r\n");

  // Killed before the file got the batches: folded at the next start, after older ones.
  ASSERT_TRUE(write(folder / ".vexa-console.txt.journal.7", record("g")));
  ASSERT_TRUE(write(folder / ".vexa-console.txt.journal.12", record("h") + record("i")));
  env->restartProcess();
  appendToLogFile("j");
  EXPECT_EQ(logFileContents(), "j  \r\ni  \r\nh  \r\ng  \r\nf  \r\ne  \r\nd  \r\nc  \r\nb  \r\na  \r\n");

  // The same line again after a fold is a new line, not a batch the file already has.
  appendToLogFile("j");
  env->restartProcess();
  EXPECT_EQ(logFileContents().substr(0, 11), "j  \r\nj  \r\ni");
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"vexa-console.txt"}) << "no journal is left behind";
}

TEST(LogTest, TemporaryFilesOfAKilledFoldGoAtTheFirstUse) {
  auto env = makeEnvironment();
  appendToLogFile("a");
  ASSERT_FALSE(logFileContents().empty());
  const auto folder = logFilePath().parent_path();
  const std::string big(1 << 20, 'x');
  ASSERT_TRUE(writeData(dataFromString(big), folder / "vexa-console.txt.tmp-12345678901234"));
  ASSERT_TRUE(writeData(dataFromString(big), folder / "vexa-console.txt.tmp-2"));
  ASSERT_TRUE(writeData(dataFromString("keep"), folder / "notes.txt.tmp-1"));
  env->restartProcess();
  appendToLogFile("b");
  EXPECT_EQ(logFileContents(), "b  \r\na  \r\n");
  EXPECT_FALSE(std::filesystem::exists(folder / "vexa-console.txt.tmp-12345678901234"));
  EXPECT_FALSE(std::filesystem::exists(folder / "vexa-console.txt.tmp-2"));
  EXPECT_TRUE(std::filesystem::exists(folder / "notes.txt.tmp-1")) << "another file's are not ours";
}

TEST(LogTest, TheFileAndItsJournalAreReadableByTheOwnerOnly) {
  auto mode = [](const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 0;
  };
  auto env = makeEnvironment();
  log("first", 3);
  EXPECT_EQ(mode(logFilePath().parent_path() / ".vexa-console.txt.journal"), 0600u);
  ASSERT_FALSE(logFileContents().empty());
  EXPECT_EQ(mode(logFilePath()), 0600u);

  // A file an earlier version made readable by all becomes private at the first use.
  ::chmod(logFilePath().c_str(), 0644);
  env->restartProcess();
  log("second", 3);
  EXPECT_TRUE(env->mainRunLoop().runUntil([] { return logRecoveryThread().has_value(); }, 20));
  EXPECT_EQ(mode(logFilePath()), 0600u);
}

// The append that fills a batch returns before the file is rewritten; the fold follows on the
// log's own queue, and a reader meanwhile still sees every line.
TEST(LogTest, FoldsRunOffTheCallersThread) {
  auto env = makeEnvironment();
  const std::string filler(1000, 'f');
  auto journalSize = [] {
    std::error_code error;
    auto size = std::filesystem::file_size(logFilePath().parent_path() / ".vexa-console.txt.journal", error);
    return error ? 0 : size;
  };
  int count = 0;
  while (journalSize() + 1100 < 2 * 1024 * 1024) appendToLogFile("line " + std::to_string(count++) + " " + filler);
  appendToLogFile("line " + std::to_string(count++) + " " + filler);  // fills the batch
  EXPECT_FALSE(std::filesystem::exists(logFilePath())) << "not rewritten on the caller's thread";
  ASSERT_TRUE(env->mainRunLoop().runUntil([&] { return std::filesystem::exists(logFilePath()); }, 20))
      << "folded without a reader asking";
  appendToLogFile("last");
  auto lines = linesOf(logFileContents());
  ASSERT_EQ(lines.size(), static_cast<size_t>(count + 1));
  EXPECT_EQ(lines.front(), "last");
  EXPECT_EQ(lines.back(), "line 0 " + filler);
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

TEST(LogRedactionTest, SecretNamesAreWordsOfTheName) {
  for (const char* name : {"password",
                           "confirmPassword",
                           "user_password",
                           "newpassword",
                           "otp_code",
                           "OTPCode",
                           "otpEncrypted",
                           "pkiSimPin",
                           "PIN",
                           "pinCode",
                           "accessToken",
                           "refresh_token",
                           "tokens",
                           "X-Amz-Security-Token",
                           "idToken",
                           "Authorization",
                           "kSecret",
                           "secretKey",
                           "oldPassphrase",
                           "authorizeCode",
                           "activationCode",
                           "recoveryCode",
                           "passcode",
                           "apiKey",
                           "X-Api-key",
                           "privateKey",
                           "kakPrivateEncrypted",
                           "kak"})
    EXPECT_TRUE(isSecretName(name)) << name;
  for (const char* name : {"currencyCode", "responseCode", "kakPublicKey", "typing", "code", "username", "lang",
                           "requestID", "errorDescription", "pinned", "shipping", "option", "spinner", ""})
    EXPECT_FALSE(isSecretName(name)) << name;
}

TEST(LogRedactionTest, EveryShapeOfASecretIsHiddenAndJSONStaysJSON) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"accessToken":{"value":"abc","exp":1},"error":0})", R"({"accessToken":"<redacted>","error":0})"},
      {R"({"tokens":["t1",{"t":"2"}],"count":2})", R"({"tokens":"<redacted>","count":2})"},
      {R"({"confirmPassword":"p1","user_password":"p2","otp_code":"123456"})",
       R"({"confirmPassword":"<redacted>","user_password":"<redacted>","otp_code":"<redacted>"})"},
      {R"({"pkiSimPin":1234,"authorizeCode":"AC-1","pin":null,"otp":true})",
       R"({"pkiSimPin":"<redacted>","authorizeCode":"<redacted>","pin":null,"otp":"<redacted>"})"},
      {R"({"secret":{"a":[1,{"b":"}]\"{"}]},"next":1})", R"({"secret":"<redacted>","next":1})"},
      {R"(body "{\"recoveryCode\":\"R-1\",\"session\":{\"idToken\":{\"v\":1}},\"lang\":\"EN\"}")",
       R"(body "{\"recoveryCode\":\"<redacted>\",\"session\":{\"idToken\":\"<redacted>\"},\"lang\":\"EN\"}")"},
      {"password:\n  hunter2\nnext line", "password:\n  <redacted>\nnext line"},
      {"sending Bearer\teyJhbGciOi.abc-1", "sending Bearer\t<redacted>"},
      {"sent basic dXNlcjpwYXNz to the service", "sent basic <redacted> to the service"},
      {"sent BEARER 0123abcd", "sent BEARER <redacted>"},
      {"authorization: basic dXNlcjpwYXNz", "authorization: <redacted>"},
      {"X-Amz-Security-Token: Bearer abc\r\nHost: h", "X-Amz-Security-Token: <redacted>\r\nHost: h"},
      {"activationCode=ACT-7788&lang=EN", "activationCode=<redacted>&lang=EN"},
      {"/login?otp=123456&user=bob", "/login?otp=<redacted>&user=bob"},
      {"{ passphrase = \"p@ss;phrase\"; pinCode = 1111; }", "{ passphrase = \"<redacted>\"; pinCode = <redacted>; }"},
      {"Authorization = AWS4-HMAC-SHA256 Credential=AK/20250101/r/s/aws4_request, Signature=0a1b",
       "Authorization = <redacted>"},
      {"header AWS4-HMAC-SHA256 Credential=AK/20250101/r/s/aws4_request, SignedHeaders=host, Signature=0a1b; next",
       "header AWS4-HMAC-SHA256 <redacted>; next"},
      // Shapes a message could take next.
      {"entered PIN 1234 at the prompt", "entered PIN <redacted> at the prompt"},
      {"PIN (9753) refused, pin\t246810", "PIN (<redacted>) refused, pin\t<redacted>"},
      {"key -----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkq\n-----END PRIVATE KEY-----\nnext",
       "key -----BEGIN PRIVATE KEY-----<redacted>-----END PRIVATE KEY-----\nnext"},
      {R"(pem "-----BEGIN EC PRIVATE KEY-----\nMHcCAQEEI)", "pem \"-----BEGIN EC PRIVATE KEY-----<redacted>"},
      {"body username%3Dbob%26password%3Dhunter2%26lang%3DEN",
       "body username%3Dbob%26password%3D<redacted>%26lang%3DEN"},
      {"body %7B%22pin%22%3A%229911%22%2C%22lang%22%3A%22EN%22%7D",
       "body %7B%22pin%22%3A%22<redacted>%22%2C%22lang%22%3A%22EN%22%7D"},
      {"passphrase: correct horse battery staple", "passphrase: <redacted>"},
      {"passphrase=correct horse battery ; lang=EN", "passphrase=<redacted> ; lang=EN"},
      {"Your recovery code is 1234-5678-9012.", "Your recovery code is <redacted>."},
      {"the PIN is \"ab\" and the password is Hunter2", "the PIN is \"<redacted>\" and the password is <redacted>"},
      {"activation code: ACT-7788, sms code=112233", "activation code: <redacted>, sms code=<redacted>"},
      {"Cookie: session=abc123; csrf=xyz\r\nHost: h", "Cookie: <redacted>\r\nHost: h"},
      {"Set-Cookie: id=a3fWa; Path=/", "Set-Cookie: <redacted>"},
  };
  for (auto [text, expected] : cases) EXPECT_EQ(redactSecrets(text), expected) << text;
  const char* readable =
      R"({"currencyCode":"VND","responseCode":"00","kakPublicKey":"MFkwEwYH","typing":true,"code":"VNPAY",)"
      R"("errorDescription":"Wrong PIN, 2 tries left","note":"a basic rule and a bearer of news"})";
  EXPECT_EQ(redactSecrets(readable), readable);
  for (const char* prose :
       {"WRONG PIN 1 ATTEMPTS LEFT", "the token is valid, the code is VNPAY",
        "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----", "currency code: VND, error code: 3000",
        "a session cookie was set", "https://127.0.0.1:8443/vexa/v1/open?url=https%3A%2F%2Fexample.test%2Fa%3Fb%3D1"})
    EXPECT_EQ(redactSecrets(prose), prose);
}

// Unclosed values, names without values, schemes without tokens: each megabyte is read once (a
// second look per name would take minutes), and the secret at its end is still found.
TEST(LogRedactionTest, AMegabyteOfHostileTextIsReadOnce) {
  for (std::string unit : {R"({"token":)", R"("password":")", R"({"a":[)", "Bearer ", R"(\"otp\":)", "-----BEGIN ",
                           "-----BEGIN RSA PRIVATE KEY-----", "%22pin%22%3A", "recovery code is ", "PIN (123 "}) {
    std::string hostile;
    while (hostile.size() < (1u << 20)) hostile += unit;
    hostile += R"("pin":"s3cr3t-value"})";
    EXPECT_EQ(redactSecrets(hostile).find("s3cr3t-value"), std::string::npos) << unit;
  }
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
