// How well the zone reader does on pictures a camera could give: generated cards and passports in
// OCR-B at several glyph sizes, spoilt one way or several. Zones come in turn as a Vietnamese card,
// a Vietnamese passport (every series, "S" among them), another state's card and another state's
// passport (numbers and optional data of letters and digits, names of look-alike letters). Each
// zone counts as exact (every field right), wrong (a record with any field wrong: the failure that
// matters) or refused. Exits non-zero when a goal is missed: no wrong record at all, and at least
// 95% of the Vietnamese cards, and of the Vietnamese passports, exact where the capitals are 24
// pixels or taller on clean or mildly spoilt pictures.

#include "platform/foundation/Environment.h"
#include "platform/vendor/veriko/DocumentReader.h"
#include "tests/platform/vendor/veriko/MRZSamples.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Condition {
  const char* name;
  PictureConditions conditions;
  bool mild;  // within the exact-read goal
};

const std::vector<Condition>& allConditions() {
  static const std::vector<Condition> conditions = [] {
    auto with = [](auto change) {
      PictureConditions c;
      change(c);
      return c;
    };
    return std::vector<Condition>{
        {"clean", {}, true},
        {"rotated-1", with([](auto& c) { c.rotationDegrees = 1; }), true},
        {"rotated-2", with([](auto& c) { c.rotationDegrees = -2; }), true},
        {"rotated-3", with([](auto& c) { c.rotationDegrees = 3; }), false},
        {"blur-1", with([](auto& c) { c.blurRadius = 1; }), false},
        {"blur-2", with([](auto& c) { c.blurRadius = 2; }), false},
        {"jpeg-60", with([](auto& c) { c.jpegQuality = 60; }), true},
        {"jpeg-30", with([](auto& c) { c.jpegQuality = 30; }), false},
        {"noise-15", with([](auto& c) { c.noiseSigma = 15; }), true},
        {"noise-30", with([](auto& c) { c.noiseSigma = 30; }), false},
        {"uneven-light", with([](auto& c) { c.unevenLight = true; }), false},
        {"low-contrast", with([](auto& c) { c.lowContrast = true; }), false},
        {"document", with([](auto& c) { c.documentLayout = true; }), false},
        {"glare", with([](auto& c) { c.glare = true; }), false},
        {"mild", with([](auto& c) { c.rotationDegrees = 2, c.jpegQuality = 60, c.noiseSigma = 15; }), true},
        {"hard", with([](auto& c) {
           c.documentLayout = true, c.rotationDegrees = -3, c.blurRadius = 1, c.unevenLight = true;
           c.jpegQuality = 40, c.noiseSigma = 20;
         }),
         false},
    };
  }();
  return conditions;
}

enum class Outcome { exact, wrongName, wrongNumber, refused };

// What the zone of a job shows, in turn.
const char* const kinds[] = {"Vietnamese cards", "Vietnamese passports", "other cards", "other passports"};
constexpr int kindCount = 4;
bool vietnamese(int kind) { return kind < 2; }
int kindOf(int index) { return index % kindCount; }

struct Job {
  size_t condition;
  double glyphHeight;
  int index;
};

uint32_t seedOf(uint32_t base, const Job& job) {
  return base * 1000003u + uint32_t(job.condition) * 7919u + uint32_t(job.glyphHeight) * 104729u +
         uint32_t(job.index) * 15485863u;
}

bool sameNumbersAndDates(const MRZRecord& a, const MRZRecord& b) {
  return a.format == b.format && a.documentCode == b.documentCode && a.issuingState == b.issuingState &&
         a.documentNumber == b.documentNumber && a.birthDate == b.birthDate && a.sex == b.sex &&
         a.expiryDate == b.expiryDate && a.nationality == b.nationality && a.optionalData1 == b.optionalData1 &&
         a.optionalData2 == b.optionalData2 && a.cardNumber == b.cardNumber;
}

std::pair<Outcome, std::string> run(const Job& job, uint32_t seed, const std::string& saveDir) {
  std::mt19937 random(seedOf(seed, job));
  int kind = kindOf(job.index);
  auto format = kind % 2 ? MRZFormat::TD3 : MRZFormat::TD1;
  auto fields = vietnamese(kind) ? randomVietnameseDocument(random, format) : randomForeignDocument(random, format);
  auto lines = zoneLines(fields);
  auto truth = parseMRZ(lines).record;
  const auto& condition = allConditions()[job.condition];
  auto image = renderZoneSample(lines, job.glyphHeight, condition.conditions, seedOf(seed, job));
  auto read = readMRZ(image);
  Outcome outcome = Outcome::refused;
  std::string seen;
  if (read.record) {
    bool numbers = truth && sameNumbersAndDates(*read.record, *truth);
    bool names = truth && read.record->surname == truth->surname && read.record->givenNames == truth->givenNames;
    outcome = numbers && names ? Outcome::exact : numbers ? Outcome::wrongName : Outcome::wrongNumber;
    for (auto& line : read.record->lines) seen += (seen.empty() ? "" : "|") + line;
  } else {
    seen = printedName(read.error.value_or(VERIKOError::OCR_FAILED));
    for (auto& line : read.lines) seen += "|" + line;
  }
  if (!saveDir.empty() && outcome != Outcome::exact) {
    std::ostringstream name;
    name << saveDir << "/" << condition.name << "-" << int(job.glyphHeight) << "-" << job.index << ".png";
    if (auto jpeg = encodeJPEG(image, 95)) writeData(*jpeg, name.str());
  }
  std::string expected;
  for (auto& line : lines) expected += (expected.empty() ? "" : "|") + line;
  return {outcome, expected + " -> " + seen};
}

struct Tally {
  int counts[4] = {0, 0, 0, 0};
  int total() const { return counts[0] + counts[1] + counts[2] + counts[3]; }
  void add(const Tally& other) {
    for (int i = 0; i < 4; ++i) counts[i] += other.counts[i];
  }
  double percent(Outcome outcome) const { return total() ? 100.0 * counts[int(outcome)] / total() : 0; }
};

std::vector<double> parseList(const char* text) {
  std::vector<double> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) out.push_back(std::stod(item));
  return out;
}

void usage() {
  std::printf(
      "veriko_mrz_accuracy [--count N] [--jobs N] [--seed N] [--sizes 16,20,24,32] [--condition NAME]...\n"
      "                    [--failures] [--save DIR]\n"
      "  --count     zones per condition and size, a quarter of each kind (default 96)\n"
      "  --jobs      reading processes (default 3)\n"
      "  --sizes     capital heights in pixels\n"
      "  --failures  print every zone not read exactly, with what was read\n"
      "  --save      write the pictures not read exactly into DIR\n"
      "conditions:");
  for (auto& c : allConditions()) std::printf(" %s", c.name);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  int count = 96, jobs = 3;
  uint32_t seed = 1;
  std::vector<double> sizes = {16, 20, 24, 32};
  std::vector<size_t> conditions;
  bool failures = false;
  std::string saveDir;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--count" && hasValue) {
      count = std::stoi(argv[++i]);
    } else if (arg == "--jobs" && hasValue) {
      jobs = std::max(1, std::stoi(argv[++i]));
    } else if (arg == "--seed" && hasValue) {
      seed = uint32_t(std::stoul(argv[++i]));
    } else if (arg == "--sizes" && hasValue) {
      sizes = parseList(argv[++i]);
    } else if (arg == "--condition" && hasValue) {
      std::string name = argv[++i];
      size_t found = 0;
      while (found < allConditions().size() && allConditions()[found].name != name) ++found;
      if (found == allConditions().size()) return usage(), 2;
      conditions.push_back(found);
    } else if (arg == "--failures") {
      failures = true;
    } else if (arg == "--save" && hasValue) {
      saveDir = argv[++i];
      std::filesystem::create_directories(saveDir);
    } else {
      return usage(), arg == "--help" ? 0 : 2;
    }
  }
  if (conditions.empty())
    for (size_t c = 0; c < allConditions().size(); ++c) conditions.push_back(c);

  std::vector<Job> work;
  for (size_t c : conditions)
    for (double size : sizes)
      for (int i = 0; i < count; ++i) work.push_back({c, size, i});

  // Tesseract reads one picture at a time per engine: one process per job, each with its own,
  // writing its results to a file of its own.
  auto started = std::chrono::steady_clock::now();
  auto resultsDir = std::filesystem::temp_directory_path() / ("veriko-accuracy-" + std::to_string(getpid()));
  std::filesystem::create_directories(resultsDir);
  std::vector<pid_t> children;
  for (int j = 0; j < jobs; ++j) {
    pid_t pid = fork();
    if (pid < 0) return std::perror("fork"), 1;
    if (pid == 0) {
      FILE* out = std::fopen((resultsDir / std::to_string(j)).c_str(), "w");
      if (!out) _exit(1);
      auto env = Environment::make();
      for (size_t w = size_t(j); w < work.size(); w += size_t(jobs)) {
        auto [outcome, detail] = run(work[w], seed, saveDir);
        std::fprintf(out, "%zu %d %s\n", w, int(outcome), detail.c_str());
      }
      bool written = std::fflush(out) == 0 && !std::ferror(out);
      std::fclose(out);
      _exit(written ? 0 : 1);
    }
    children.push_back(pid);
  }
  bool childrenFailed = false;
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    childrenFailed = childrenFailed || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  }
  std::map<std::pair<size_t, double>, Tally> tallies;
  Tally byKind[kindCount], goalByKind[kindCount];
  std::vector<std::string> failed;
  for (int j = 0; j < jobs; ++j) {
    FILE* in = std::fopen((resultsDir / std::to_string(j)).c_str(), "r");
    if (!in) continue;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, in)) {
      size_t w = 0;
      int outcome = 0, consumed = 0;
      if (std::sscanf(buffer, "%zu %d %n", &w, &outcome, &consumed) < 2 || w >= work.size()) continue;
      const auto& job = work[w];
      if (outcome < 0 || outcome > int(Outcome::refused)) continue;
      tallies[{job.condition, job.glyphHeight}].counts[outcome]++;
      byKind[kindOf(job.index)].counts[outcome]++;
      if (allConditions()[job.condition].mild && job.glyphHeight >= 24) goalByKind[kindOf(job.index)].counts[outcome]++;
      if (outcome != int(Outcome::exact)) {
        static const char* labels[] = {"exact", "WRONG NAME", "WRONG NUMBER", "refused"};
        failed.push_back(std::string(allConditions()[job.condition].name) + " " + std::to_string(int(job.glyphHeight)) +
                         "px #" + std::to_string(job.index) + " (" + kinds[kindOf(job.index)] + ") " + labels[outcome] +
                         ": " + (buffer + consumed));
      }
    }
    std::fclose(in);
  }
  std::filesystem::remove_all(resultsDir);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  if (failures)
    for (auto& line : failed) std::printf("%s", line.c_str());
  std::printf("%-14s", "exact/wrong/refused %");
  for (double size : sizes) std::printf(" | %5dpx            ", int(size));
  std::printf("\n");
  Tally all;
  for (size_t c : conditions) {
    std::printf("%-21s", allConditions()[c].name);
    for (double size : sizes) {
      const auto& t = tallies[{c, size}];
      std::printf(" | %5.1f %5.1f %5.1f ", t.percent(Outcome::exact),
                  t.percent(Outcome::wrongName) + t.percent(Outcome::wrongNumber), t.percent(Outcome::refused));
      all.add(t);
    }
    std::printf("\n");
  }
  auto wrongOf = [](const Tally& t) { return t.counts[int(Outcome::wrongName)] + t.counts[int(Outcome::wrongNumber)]; };
  int wrong = wrongOf(all);
  std::printf("\n%-22s %6s %7s %6s %8s | capitals of 24 px or more, clean or mild\n", "", "zones", "exact%", "wrong",
              "refused%");
  // Each Vietnamese kind on its own: one read well must not hide the other.
  bool exactMet = true;
  for (int k = 0; k < kindCount; ++k) {
    const auto &t = byKind[k], &g = goalByKind[k];
    std::printf("%-22s %6d %7.1f %6d %8.1f | %5d %5.1f%% exact %d wrong\n", kinds[k], t.total(),
                t.percent(Outcome::exact), wrongOf(t), t.percent(Outcome::refused), g.total(),
                g.percent(Outcome::exact), wrongOf(g));
    if (vietnamese(k) && g.total() > 0 && g.percent(Outcome::exact) < 95) exactMet = false;
  }
  std::printf(
      "\n%d zones in %.0f s: %.1f%% exact, %d wrong (%d names, %d numbers or dates), %.1f%% refused\n"
      "goal, Vietnamese cards and passports each, capitals of 24 px or more, clean or mild: %.1f%% and %.1f%% "
      "exact (goal 95%%); %d wrong in all (goal 0)\n",
      all.total(), seconds, all.percent(Outcome::exact), wrong, all.counts[int(Outcome::wrongName)],
      all.counts[int(Outcome::wrongNumber)], all.percent(Outcome::refused), goalByKind[0].percent(Outcome::exact),
      goalByKind[1].percent(Outcome::exact), wrong);
  // A reading process that crashed or could not write its results leaves zones uncounted.
  if (childrenFailed || size_t(all.total()) != work.size()) {
    std::printf("%zu of %zu zones have no result: a reading process failed\n", work.size() - size_t(all.total()),
                work.size());
    return 1;
  }
  return wrong == 0 && exactMet ? 0 : 1;
}
