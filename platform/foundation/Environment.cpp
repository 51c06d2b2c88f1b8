#include "platform/foundation/Environment.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WorkerPool.h"

#include <unistd.h>
#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace {

std::mutex& liveMutex() {
  static std::mutex mutex;
  return mutex;
}

// Environments alive, oldest first; guarded by liveMutex().
std::vector<Environment*>& liveEnvironments() {
  static std::vector<Environment*> live;
  return live;
}

std::filesystem::path makeTemporaryContainer() {
  std::error_code error;
  auto base = std::filesystem::temp_directory_path(error);
  if (error) base = "/tmp";
  std::string pattern = (base / "korvane-pellix-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::perror("Environment: cannot make a temporary container");
    std::abort();
  }
  return pattern;
}

void makeContainerFolders(const std::filesystem::path& container) {
  for (const char* folder :
       {"Documents", "Library/Preferences", "Library/Application Support", "Library/Caches", "tmp"}) {
    std::error_code error;
    std::filesystem::create_directories(container / folder, error);
    if (error)
      std::fprintf(stderr, "Environment: cannot make %s: %s\n", (container / folder).c_str(), error.message().c_str());
  }
}

}  // namespace

std::shared_ptr<Environment> Environment::make(Options options) {
  return std::shared_ptr<Environment>(new Environment(std::move(options)));
}

Environment::Environment(Options options)
    : container_(std::move(options.container)),
      bundle_(std::move(options.bundle)),
      clock_(std::make_unique<Clock>(options.clock)),
      device_(std::move(options.device)),
      workers_(std::make_shared<WorkerPool>()),
      offMainFatal_(options.clock == ClockKind::manual) {
  if (container_.empty()) {
    container_ = makeTemporaryContainer();
    ownsContainer_ = true;
  }
  makeContainerFolders(container_);
  if (bundle_.empty()) bundle_ = KP_RESOURCES_DIR;
  // The run may point stdin, stdout or stderr elsewhere (freopen into its log file); the
  // environment's end puts them back.
  std::fflush(nullptr);
  for (int fd = 0; fd < 3; ++fd) savedStandardStreams_[fd] = ::dup(fd);
  mainRunLoop_ = std::make_unique<RunLoop>(*clock_);
  clock_->attachRunLoop(mainRunLoop_.get());
  std::lock_guard lock(liveMutex());
  liveEnvironments().push_back(this);
}

Environment::~Environment() {
  ending_.store(true);
  // Workers first, as they may still post to the loop or read this environment. Dropping the
  // loop's tasks before waiting for them breaks any wait of theirs on the main queue (`sync`).
  workers_->stop();
  workers_->setGeneration(mainRunLoop_->generation() + 1);
  mainRunLoop_->reset();
  workers_->shutdown();
  mainRunLoop_->reset();
  // Destructors may still reach Environment::current(), and may even make instances anew.
  for (int round = 0; round < 8; ++round) {
    std::map<std::type_index, std::any> shared;
    {
      std::lock_guard lock(sharedMutex_);
      shared.swap(shared_);
    }
    if (shared.empty()) break;
    shared.clear();
  }
  mainRunLoop_->reset();
  {
    std::map<std::type_index, KeptSlot> deviceShared;
    {
      std::lock_guard lock(sharedMutex_);
      deviceShared.swap(deviceShared_);
    }
  }
  std::fflush(nullptr);
  for (int fd = 0; fd < 3; ++fd) {
    if (savedStandardStreams_[fd] < 0) continue;
    ::dup2(savedStandardStreams_[fd], fd);
    ::close(savedStandardStreams_[fd]);
  }
  std::clearerr(stdin);
  {
    std::lock_guard lock(liveMutex());
    auto& live = liveEnvironments();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
  }
  clock_->attachRunLoop(nullptr);
  if (ownsContainer_) {
    std::error_code error;
    std::filesystem::remove_all(container_, error);
  }
}

Environment& Environment::current() {
  std::lock_guard lock(liveMutex());
  auto& live = liveEnvironments();
  assert(!live.empty() && "no Environment: make one first");
  if (live.empty()) std::abort();
  return *live.back();
}

bool Environment::hasCurrent() {
  std::lock_guard lock(liveMutex());
  return !liveEnvironments().empty();
}

DeviceFacts Environment::device() const {
  std::lock_guard lock(deviceMutex_);
  return device_;
}

std::string Environment::timeZoneIdentifier() const {
  std::lock_guard lock(deviceMutex_);
  return device_.timeZoneIdentifier;
}

void Environment::updateDevice(const std::function<void(DeviceFacts&)>& change) {
  std::lock_guard lock(deviceMutex_);
  change(device_);
}

void Environment::restartProcess() {
  // Work still running on workers finds its posts dropped; queued work never starts.
  workers_->setGeneration(mainRunLoop_->generation() + 1);
  mainRunLoop_->reset();
  std::map<std::type_index, std::any> shared;
  {
    std::lock_guard lock(sharedMutex_);
    shared.swap(shared_);
  }
  shared.clear();
  // Kept instances let go of their process memory (delegates, open sessions) in the old process.
  std::vector<std::function<void()>> restarted;
  {
    std::lock_guard lock(sharedMutex_);
    for (auto& [type, slot] : deviceShared_)
      if (slot.restarted) restarted.push_back(slot.restarted);
  }
  for (auto& tell : restarted) tell();
  // What the dropped instances queued on their way out belongs to the old process too.
  workers_->setGeneration(mainRunLoop_->generation() + 1);
  mainRunLoop_->reset();
  ++generation_;
}

void Environment::exitProcess(int code) {
  // The defaults' writer does not outlive exit(): what it has pending is written first.
  if (auto defaults = sharedIfMade<UserDefaults>()) defaults->synchronize();
  std::function<void(int)> handler;
  {
    std::lock_guard lock(exitMutex_);
    exits_.push_back(ExitRecord{code, clock_->uptime(), clock_->now()});
    handler = exitHandler_;
  }
  if (handler) return handler(code);
  if (clock_->isManual()) {
    std::fprintf(stderr, "Environment: exit(%d) recorded; a test process goes on\n", code);
    return;
  }
  std::fflush(nullptr);
  std::exit(code);
}

std::vector<Environment::ExitRecord> Environment::exits() const {
  std::lock_guard lock(exitMutex_);
  return exits_;
}

void Environment::setExitHandler(std::function<void(int)> handler) {
  std::lock_guard lock(exitMutex_);
  exitHandler_ = std::move(handler);
}
