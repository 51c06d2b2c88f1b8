#pragma once

#include <any>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

class Clock;
class RunLoop;
class WorkerPool;

enum class UIUserInterfaceIdiom { phone, pad, other };

/// Facts about the device that the platform reports. Tests set them, also mid-run.
struct DeviceFacts {
  std::optional<std::string> identifierForVendor;  // 36-char upper-case UUID, or absent
  std::string systemVersion = "15.0";
  std::string modelName = "iPhone";
  std::string systemName = "iOS";
  UIUserInterfaceIdiom idiom = UIUserInterfaceIdiom::phone;
  bool passcodeSet = true;
  bool networkReachable = true;
  std::string timeZoneIdentifier = "Asia/Ho_Chi_Minh";
  std::string localeIdentifier = "en_US";
  /// DER certificates the system trusts; sessions without a pinning delegate evaluate against them.
  std::vector<std::vector<uint8_t>> systemTrustAnchors;
};

enum class ClockKind { system, manual };

/// The process state of one run of the application: its container folder, clock, main run loop,
/// bundle, device facts and shared instances. The program makes one; each test makes its own in a
/// fresh temporary folder. `current()` is the one most recently made that is still alive.
class Environment {
 public:
  struct Options {
    std::filesystem::path container;  // empty: a fresh temporary folder, removed with the environment
    std::filesystem::path bundle;     // empty: the project's resources folder
    ClockKind clock = ClockKind::manual;
    DeviceFacts device;
  };

  static std::shared_ptr<Environment> make(Options options);
  static std::shared_ptr<Environment> make() { return make(Options{}); }
  /// The live environment. Asserts that there is one.
  static Environment& current();
  static bool hasCurrent();

  ~Environment();
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  const std::filesystem::path& containerPath() const { return container_; }
  const std::filesystem::path& bundlePath() const { return bundle_; }
  Clock& clock() { return *clock_; }
  RunLoop& mainRunLoop() { return *mainRunLoop_; }

  /// A copy, safe from any thread.
  DeviceFacts device() const;
  /// The device's time zone identifier alone, without copying the other facts: what every
  /// formatted date asks for.
  std::string timeZoneIdentifier() const;
  void updateDevice(const std::function<void(DeviceFacts&)>& change);

  /// The process-wide instance of T, made by `make` on first use. `X::shared()` resolves here.
  template <class T>
  std::shared_ptr<T> shared(const std::function<std::shared_ptr<T>()>& make) {
    std::lock_guard lock(sharedMutex_);
    auto& slot = shared_[std::type_index(typeid(T))];
    if (!slot.has_value()) slot = std::shared_ptr<T>(make());
    return std::any_cast<std::shared_ptr<T>>(slot);
  }
  template <class T>
  std::shared_ptr<T> sharedIfMade() {
    std::lock_guard lock(sharedMutex_);
    auto found = shared_.find(std::type_index(typeid(T)));
    if (found == shared_.end()) return nullptr;
    return std::any_cast<std::shared_ptr<T>>(found->second);
  }

  /// The keep-across-restart slot: like `shared`, but the instance lives as long as the
  /// environment. For state of the device, of the person or of a remote service rather than of
  /// the process: the system log, permissions granted, biometric enrolment, the stand-ins of
  /// outside services. A T that also holds process memory (a delegate, an open session) declares
  /// `void processRestarted()`, which `restartProcess` calls on the calling thread once the
  /// shared instances are gone.
  template <class T>
  std::shared_ptr<T> deviceShared(const std::function<std::shared_ptr<T>()>& make) {
    std::lock_guard lock(sharedMutex_);
    auto& slot = deviceShared_[std::type_index(typeid(T))];
    if (!slot.instance.has_value()) {
      auto instance = std::shared_ptr<T>(make());
      slot.instance = instance;
      if constexpr (requires(T & kept) { kept.processRestarted(); })
        slot.restarted = [weak = std::weak_ptr<T>(instance)] {
          if (auto kept = weak.lock()) kept->processRestarted();
        };
    }
    return std::any_cast<std::shared_ptr<T>>(slot.instance);
  }

  /// Simulates the process ending and starting again: shared instances, queued tasks, timers and
  /// every other in-memory state are dropped; files (user defaults, keychain, documents), device
  /// facts and what `deviceShared` holds are kept, each such instance told `processRestarted()`.
  void restartProcess();

  /// How many times the process was restarted; code that caches per process compares it.
  int processGeneration() const { return generation_; }

  /// `exit(code)` lands here; tests replace the handler to record it.
  void exitProcess(int code);
  void setExitHandler(std::function<void(int)> handler);

  /// Every `exitProcess` call, with the clock's uptime and wall time at the call. Without a
  /// handler, a manual-clock environment (a test) records the exit and goes on; a system-clock one
  /// (the program) ends the process.
  struct ExitRecord {
    int code = 0;
    double uptime = 0;
    double wallTime = 0;
  };
  std::vector<ExitRecord> exits() const;

  /// The worker threads behind `DispatchQueue::global()` and serial queues; joined when the
  /// environment ends.
  std::shared_ptr<WorkerPool> workerPool() const { return workers_; }

  /// Whether a main-thread-only object touched off the main thread stops the process. By default
  /// a manual-clock environment (a test) stops, a system-clock one (the program) writes a line.
  bool isOffMainFatal() const { return offMainFatal_.load(); }
  void setOffMainFatal(bool fatal) { offMainFatal_.store(fatal); }

  /// From the start of the environment's end: what is still queued or in flight then is let go,
  /// not lost.
  bool isEnding() const { return ending_.load(); }

 private:
  explicit Environment(Options options);

  std::filesystem::path container_;
  std::filesystem::path bundle_;
  bool ownsContainer_ = false;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<RunLoop> mainRunLoop_;
  mutable std::mutex deviceMutex_;
  DeviceFacts device_;
  // Recursive: a shared instance's maker may ask for another shared instance.
  std::recursive_mutex sharedMutex_;  // guards shared_, deviceShared_
  std::map<std::type_index, std::any> shared_;
  struct KeptSlot {
    std::any instance;
    std::function<void()> restarted;  // empty when the type keeps no process memory
  };
  std::map<std::type_index, KeptSlot> deviceShared_;
  mutable std::mutex exitMutex_;  // guards exitHandler_, exits_
  std::function<void(int)> exitHandler_;
  std::vector<ExitRecord> exits_;
  std::atomic<int> generation_{0};
  std::shared_ptr<WorkerPool> workers_;
  std::atomic<bool> offMainFatal_{false};
  std::atomic<bool> ending_{false};
  int savedStandardStreams_[3] = {-1, -1, -1};  // stdin, stdout, stderr as they were at make
};
