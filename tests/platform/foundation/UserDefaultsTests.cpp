/*
 * Checks UserDefaults both as a store in memory and as a property list on disk. Tests change
 * values through the shared instance, then bring them to disk with synchronize, an exit or a
 * restart. They read them back through the shared instance or through a second UserDefaults over
 * the same file, which shows what was really written. Later tests disturb the file itself, with
 * concurrent readers, a blocked folder, a killed writer and corrupt contents, and check that the
 * store stays whole and that no stray files remain.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/StandardStreams.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Array = PropertyListValue::Array;
using Dictionary = PropertyListValue::Dictionary;

class UserDefaultsTest : public ::testing::Test {
 protected:
  // The paths below are derived from this member in turn, so it must stay the first one declared.
  std::shared_ptr<Environment> environment = Environment::make();
  fs::path preferences = environment->containerPath() / "Library" / "Preferences";
  fs::path store = preferences / "vn.korvane.pellix.plist";

  // Lists the whole folder, so a leftover temporary or moved-aside file makes a comparison fail.
  // The names are sorted because directory iteration has no fixed order.
  std::vector<std::string> preferenceFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(preferences)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(UserDefaultsTest, TypedReadsGiveNothingForAnotherTypeAndAbsentDefaults) {
  auto& defaults = UserDefaults::standard();
  defaults.set("NOLOCK", "s");
  defaults.set(7, "i");
  defaults.set(2.5, "d");
  defaults.set(true, "b");
  defaults.set(Date(1000.5), "t");
  defaults.set(Data{1, 2}, "data");
  defaults.set(Array{"x", "y"}, "a");
  defaults.set(Dictionary{{"k", 1}}, "dict");

  // What the typed readers should give for one key. An empty optional or false means that the
  // reader finds nothing of its type.
  struct Row {
    const char* key;
    std::optional<std::string> string;
    std::optional<int64_t> integer;
    std::optional<double> real;
    std::optional<bool> boolean;
    bool date, data, array, dictionary;
  };
  const Row rows[] = {
      {"s", "NOLOCK", {}, {}, {}, false, false, false, false}, {"i", {}, 7, {}, {}, false, false, false, false},
      {"d", {}, {}, 2.5, {}, false, false, false, false},      {"b", {}, {}, {}, true, false, false, false, false},
      {"t", {}, {}, {}, {}, true, false, false, false},        {"data", {}, {}, {}, {}, false, true, false, false},
      {"a", {}, {}, {}, {}, false, false, true, false},        {"dict", {}, {}, {}, {}, false, false, false, true},
      {"absent", {}, {}, {}, {}, false, false, false, false},
  };
  // Every key goes through all the readers, so a near match counts as a failure too: the integer 7
  // must not come back as a double, a Boolean or text.
  for (const auto& row : rows) {
    EXPECT_EQ(defaults.typedString(row.key), row.string) << row.key;
    EXPECT_EQ(defaults.typedInteger(row.key), row.integer) << row.key;
    EXPECT_EQ(defaults.typedDouble(row.key), row.real) << row.key;
    EXPECT_EQ(defaults.typedBool(row.key), row.boolean) << row.key;
    EXPECT_EQ(defaults.date(row.key).has_value(), row.date) << row.key;
    EXPECT_EQ(defaults.data(row.key).has_value(), row.data) << row.key;
    EXPECT_EQ(defaults.array(row.key).has_value(), row.array) << row.key;
    EXPECT_EQ(defaults.dictionary(row.key).has_value(), row.dictionary) << row.key;
  }
  EXPECT_EQ(defaults.date("t"), Date(1000.5));
  EXPECT_EQ(defaults.stringArray("a"), (std::vector<std::string>{"x", "y"}));
  EXPECT_FALSE(defaults.stringArray("dict"));

  // Absent: false, 0, 0 and nothing.
  EXPECT_FALSE(defaults.boolValue("absent"));
  // The plain number readers cannot tell an absent key from a stored 0; the typed ones above can.
  EXPECT_EQ(defaults.integer("absent"), 0);
  EXPECT_EQ(defaults.doubleValue("absent"), 0.0);
  EXPECT_FALSE(defaults.string("absent"));
  EXPECT_FALSE(defaults.object("absent"));

  defaults.removeObject("s");
  EXPECT_FALSE(defaults.object("s"));
  // Removing a key that was not set must do no harm.
  defaults.removeObject("never there");
}

TEST_F(UserDefaultsTest, ConvertingReadersFollowThePlatform) {
  struct Row {
    PropertyListValue stored;
    std::optional<std::string> string;
    bool boolean;
    int64_t integer;
    double real;
  };
  // Numbers are read from the start of the text, after any spaces: " 12abc" gives 12, and "YES" is
  // true but gives 0. Fractions are cut towards zero, so -0.9 reads as the integer 0 and still
  // counts as true, being nonzero. Dates, data and arrays convert to nothing.
  const Row rows[] = {
      {"true", "true", true, 0, 0},
      {"YES", "YES", true, 0, 0},
      {"no", "no", false, 0, 0},
      {"1", "1", true, 1, 1},
      {"0", "0", false, 0, 0},
      {" 12abc", " 12abc", true, 12, 12},
      {"3.7", "3.7", true, 3, 3.7},
      {"-2", "-2", true, -2, -2},
      {"false", "false", false, 0, 0},
      {"", "", false, 0, 0},
      {5, "5", true, 5, 5},
      {0, "0", false, 0, 0},
      {1.5, "1.5", true, 1, 1.5},
      {-0.9, "-0.9", true, 0, -0.9},
      {true, "1", true, 1, 1},
      {false, "0", false, 0, 0},
      {Date(5), std::nullopt, false, 0, 0},
      {Data{1}, std::nullopt, false, 0, 0},
      {Array{"1"}, std::nullopt, false, 0, 0},
  };
  auto& defaults = UserDefaults::standard();
  for (const auto& row : rows) {
    // Each row overwrites the same key, so the type of the previous value must not linger.
    defaults.set(row.stored, "key");
    EXPECT_EQ(defaults.string("key"), row.string) << row.string.value_or("(none)");
    EXPECT_EQ(defaults.boolValue("key"), row.boolean) << row.string.value_or("(none)");
    EXPECT_EQ(defaults.integer("key"), row.integer) << row.string.value_or("(none)");
    EXPECT_DOUBLE_EQ(defaults.doubleValue("key"), row.real) << row.string.value_or("(none)");
  }
  // The typed reads never convert: "activationAccount" stored as text is no Boolean.
  defaults.set("true", "activationAccount");
  EXPECT_FALSE(defaults.typedBool("activationAccount"));
  EXPECT_EQ(defaults.typedString("activationAccount"), "true");
}

TEST_F(UserDefaultsTest, ValuesSurviveARestart) {
  // The values cover what a text format could spoil: an integer beyond 32 bits, a fraction, a date
  // with half a second, bytes that are not text, and nested containers.
  Dictionary values{
      {"checkLocked", "PIN"},  {"deviceActivated", true},         {"refreshTokenExpiresTime", int64_t{1700000000123}},
      {"ratio", 0.1},          {"launch", Date(700000000.5)},     {"blob", Data{0, 255}},
      {"list", Array{"a", 2}}, {"nested", Dictionary{{"k", "v"}}}};
  for (const auto& [key, value] : values) UserDefaults::standard().set(value, key);
  // A removal has to survive the restart as well, so the expected dictionary drops the key too.
  UserDefaults::standard().removeObject("ratio");
  values.erase("ratio");

  environment->restartProcess();

  // Comparing the whole dictionary also catches extra keys, not just missing or changed ones.
  EXPECT_EQ(UserDefaults::standard().dictionaryRepresentation(), values);
  EXPECT_EQ(UserDefaults::standard().filePath(), store);
  // Only the owner may read and write the file.
  EXPECT_EQ(fs::status(store).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(UserDefaultsTest, DatesSurviveARestartExactly) {
  // A countdown's end, 60 s after a time the manual clock reached in tenths.
  const Date end(700000000.0 + 0.1 * 7 + 60);
  UserDefaults::standard().set(end, "9-DELAY_TIME");
  environment->restartProcess();
  // The comparison is exact. The value is about 700000060.7, which has no exact binary form, so
  // storing it in whole seconds or with too few digits would fail here.
  EXPECT_EQ(UserDefaults::standard().date("9-DELAY_TIME"), end);
}

TEST_F(UserDefaultsTest, WritesLeaveOnlyTheStoreAndReadersNeverSeeHalfAFile) {
  auto& defaults = UserDefaults::standard();
  // A large value makes each write take longer, which gives a partial file more chance to be
  // noticed.
  defaults.set(std::string(200000, 'x'), "big");
  ASSERT_TRUE(defaults.synchronize());
  EXPECT_EQ(preferenceFiles(), (std::vector<std::string>{"vn.korvane.pellix.plist"}));

  // While one thread rewrites a large store, another keeps reading the file: every read is a
  // whole property list, old or new.
  std::atomic<bool> done{false};
  // Atomic because the reader thread updates them while the main thread is still at work.
  std::atomic<int> unreadable{0}, reads{0};
  std::thread reader([&] {
    while (!done) {
      // Reads the file directly and not through UserDefaults, whose copy in memory would hide a
      // torn write.
      auto value = propertyListContentsOfFile(store);
      if (!value || !value->dictionary()) ++unreadable;
      ++reads;
    }
  });
  // The length grows with i, so the last value has 200000 + 199 = 200199 characters, which the
  // checks below use to recognise it.
  for (int i = 0; i < 200; ++i) defaults.set(std::string(200000 + i, static_cast<char>('a' + i % 26)), "big");
  ASSERT_TRUE(defaults.synchronize());
  // The flag is set only after synchronize, so the reader covers all the writes. The join must
  // come before the counters are read and before the captured locals go.
  done = true;
  reader.join();
  EXPECT_EQ(unreadable, 0) << "of " << reads << " reads";
  EXPECT_EQ(preferenceFiles(), (std::vector<std::string>{"vn.korvane.pellix.plist"}));
  EXPECT_EQ(defaults.string("big")->size(), 200199u);

  // A process killed mid-write leaves a temporary file, which the next start clears away.
  ASSERT_TRUE(writeData(Data(10, 'x'), preferences / "vn.korvane.pellix.plist.tmp-1-1"));
  // The restart makes the store open again, and that is when the stray temporary file is removed.
  // The real file must come through untouched.
  environment->restartProcess();
  EXPECT_EQ(UserDefaults::standard().string("big")->size(), 200199u);
  EXPECT_EQ(preferenceFiles(), (std::vector<std::string>{"vn.korvane.pellix.plist"}));
}

TEST_F(UserDefaultsTest, AChangeIsSeenAtOnceAndOnDiskAfterSynchronizeOrExit) {
  auto& defaults = UserDefaults::standard();
  defaults.set("PIN", "checkLocked");
  EXPECT_EQ(defaults.string("checkLocked"), "PIN");
  std::optional<std::string> elsewhere;
  // The join makes it safe to read the result that the thread stores by reference.
  std::thread([&] { elsewhere = UserDefaults::standard().string("checkLocked"); }).join();
  EXPECT_EQ(elsewhere, "PIN") << "every thread sees the change before it is written";
  EXPECT_TRUE(defaults.synchronize());
  EXPECT_EQ(UserDefaults(store).string("checkLocked"), "PIN") << "a fresh store over the file";

  // Many changes in a row end on disk as the last of them, also when the process exits at once.
  for (int i = 0; i <= 100; ++i) defaults.set(i, "count");
  defaults.removeObject("checkLocked");
  // With an empty handler, exitProcess returns and the test can go on to inspect the file.
  environment->setExitHandler([](int) {});
  environment->exitProcess(0);
  UserDefaults fresh(store);
  // The loop sets 0 to 100, so any value below 100 would mean that a later change was lost on the
  // way out.
  EXPECT_EQ(fresh.typedInteger("count"), 100);
  EXPECT_FALSE(fresh.object("checkLocked"));
}

TEST_F(UserDefaultsTest, AFailedWriteKeepsTheChangeAndIsTriedAgain) {
  auto& defaults = UserDefaults::standard();
  // Writing this first leaves nothing pending, so the failures below belong to the new value
  // alone.
  defaults.set("old", "k");
  ASSERT_TRUE(defaults.synchronize());
  // The folder turns into a file: no write can land there (the tests run as root, so modes would not stop it).
  fs::remove_all(preferences);
  ASSERT_TRUE(writeData(Data{}, preferences));

  // Capturing starts before the change, so a report is caught whether it comes from the set or
  // from synchronize.
  StandardStreams::Capture errors(StandardStreams::Stream::error);
  defaults.set("new", "k");
  EXPECT_EQ(defaults.string("k"), "new");
  // A failed write must leave the change marked as unsaved. If it were cleared, the second call
  // would find nothing to do and wrongly report success.
  EXPECT_FALSE(defaults.synchronize());
  EXPECT_FALSE(defaults.synchronize()) << "still failing when tried again";
  std::string report = errors.stop();
  EXPECT_NE(report.find("cannot write " + store.string()), std::string::npos) << report;
  EXPECT_EQ(defaults.string("k"), "new") << "kept in memory";

  fs::remove(preferences);
  fs::create_directories(preferences);
  // Nothing is set between restoring the folder and this call, so success has to come from the
  // change kept since the failure.
  EXPECT_TRUE(defaults.synchronize()) << "the change pending since the failure is written now";
  EXPECT_EQ(UserDefaults(store).string("k"), "new");
  EXPECT_EQ(preferenceFiles(), (std::vector<std::string>{"vn.korvane.pellix.plist"}));
}

TEST_F(UserDefaultsTest, AProcessKilledWhileItWritesLeavesAWholeStore) {
  // The child sends one byte through this pipe once it has a known amount on disk, so the parent
  // does not kill it too early.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    // The child keeps changing a large store until it is killed.
    ::close(ready[0]);
    // The child opens its own store over the file after the fork and does not use the shared
    // instance.
    UserDefaults defaults(store);
    for (int64_t n = 1;; ++n) {
      defaults.set(std::string(300000, static_cast<char>('a' + n % 26)), "big");
      defaults.set(n, "n");
      // The byte goes out only after a successful synchronize, so the file holds at least n = 20
      // before the kill. _exit leaves at once, without running the exit handlers inherited from
      // the test process.
      if (n == 20 && (!defaults.synchronize() || ::write(ready[1], "w", 1) != 1)) ::_exit(1);
    }
  }
  ::close(ready[1]);
  char signal = 0;
  // The read waits for the byte. If the child ends first it returns 0 instead of hanging, because
  // the parent has closed its own write end.
  const bool started = ::read(ready[0], &signal, 1) == 1;
  ::close(ready[0]);
  ::kill(writer, SIGKILL);
  int status = 0;
  ::waitpid(writer, &status, 0);
  // Checked only after the kill and the wait, so a failure here leaves no child running.
  ASSERT_TRUE(started) << "the writer did not get going";
  // Death by signal shows that the child was still writing and had not left through _exit(1).
  ASSERT_TRUE(WIFSIGNALED(status));

  // Opening the store is what clears the dead writer's temporary file, so the folder is listed
  // only after this.
  UserDefaults after(store);
  // The letter of "big" follows from this number: with 25 on disk it is z, or a if the text of
  // round 26 was already saved.
  const int64_t n = after.integer("n");
  EXPECT_GE(n, 20);
  auto big = after.string("big");
  ASSERT_TRUE(big);
  ASSERT_EQ(big->size(), 300000u);
  // "big" is set before "n": a write between the two holds the next one's text.
  EXPECT_TRUE(big->front() == 'a' + n % 26 || big->front() == 'a' + (n + 1) % 26) << big->front() << " at " << n;
  // The text is one repeated letter, so a mixture of two writes would show up as a lower count.
  EXPECT_EQ(std::count(big->begin(), big->end(), big->front()), 300000);
  EXPECT_EQ(preferenceFiles(), (std::vector<std::string>{"vn.korvane.pellix.plist"}))
      << "the dead writer's temporary file is cleared away, nothing is moved aside";
}

TEST_F(UserDefaultsTest, ACorruptStoreIsMovedAsideAndReported) {
  const Data garbage = dataFromString("this is not a property list");
  ASSERT_TRUE(writeData(garbage, store));

  // Capturing must start before the first use of the shared instance, because loading the store is
  // what finds and reports the corruption.
  StandardStreams::Capture stderrCapture(StandardStreams::Stream::error);
  auto& defaults = UserDefaults::standard();
  std::string report = stderrCapture.stop();

  EXPECT_TRUE(defaults.dictionaryRepresentation().empty());
  fs::path aside = store;
  // += appends to the file name itself, whereas / would add a folder level.
  aside += ".corrupt-1";
  EXPECT_EQ(dataContentsOfFile(aside), garbage) << "the old bytes are kept";
  EXPECT_NE(report.find(store.string()), std::string::npos) << report;
  EXPECT_NE(report.find(aside.string()), std::string::npos) << report;
  EXPECT_FALSE(fs::exists(store)) << "nothing written until something changes";

  defaults.set("fresh", "k");
  EXPECT_TRUE(defaults.synchronize());
  EXPECT_TRUE(propertyListContentsOfFile(store));

  // A second corruption takes the next name and leaves the first one alone.
  ASSERT_TRUE(writeData(dataFromString("<?xml version=\"1.0\"?><plist><dict>"), store));
  // The shared instance already has a good copy in memory, so a restart is needed to make it read
  // the damaged file.
  environment->restartProcess();
  StandardStreams::Capture again(StandardStreams::Stream::error);
  // The value saved earlier is gone with the damaged file, and the store starts empty again.
  EXPECT_FALSE(UserDefaults::standard().object("k"));
  again.stop();
  fs::path second = store;
  second += ".corrupt-2";
  EXPECT_TRUE(fs::exists(second));
  // The first set of kept bytes must not be overwritten by the second.
  EXPECT_EQ(dataContentsOfFile(aside), garbage);
}

TEST_F(UserDefaultsTest, ARootThatIsNoDictionaryCountsAsCorrupt) {
  // A well-formed property list that parses but has an array at its root cannot hold keys, so it
  // is treated like unreadable bytes.
  ASSERT_TRUE(writeData(*PropertyListSerialization::data(PropertyListValue(Array{1}), PropertyListFormat::xml), store));
  StandardStreams::Capture stderrCapture(StandardStreams::Stream::error);
  EXPECT_TRUE(UserDefaults::standard().dictionaryRepresentation().empty());
  EXPECT_NE(stderrCapture.stop().find("corrupt-1"), std::string::npos);
}

TEST_F(UserDefaultsTest, ChangesFromManyThreadsAreAllKept) {
  // Each worker writes its own keys, so 8 × 25 = 200 entries must remain. A lost update would
  // lower the count.
  constexpr int threads = 8, perThread = 25;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([t] {
      for (int i = 0; i < perThread; ++i)
        UserDefaults::standard().set(t * 1000 + i, "k" + std::to_string(t) + "-" + std::to_string(i));
    });
  // All the threads must be done before the restart, so that no change is still on its way.
  for (auto& worker : workers) worker.join();
  environment->restartProcess();
  auto& defaults = UserDefaults::standard();
  EXPECT_EQ(defaults.dictionaryRepresentation().size(), static_cast<size_t>(threads * perThread));
  // The value t * 1000 + i names its writer: thread 7 with i = 24 stored 7024.
  EXPECT_EQ(defaults.typedInteger("k7-24"), 7024);
}

}  // namespace
