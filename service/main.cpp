// The stand-in of the signing service as a program, for the demo: HTTPS on 127.0.0.1 beside the
// application, with the control port for the same fault verbs the tests use.

#include "service/Config.h"
#include "service/ControlPort.h"
#include "service/DeviceCrypto.h"
#include "service/StandInServer.h"
#include "service/TestCA.h"
#include "service/Values.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

// A secret file is private from its first byte, never readable by others in between.
bool writeFile(const std::filesystem::path& path, const std::string& text, bool secret) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, secret ? 0600 : 0644);
  if (fd < 0) return false;
  bool ok = !secret || ::fchmod(fd, 0600) == 0;
  for (size_t written = 0; ok && written < text.size();) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) written += static_cast<size_t>(n);
  }
  return ::close(fd) == 0 && ok;
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return std::nullopt;
  return text;
}

// The certificate authority the application pins: made at the first start, then kept in DIR, so
// a pinned root stays good across starts. The key never leaves DIR (mode 0600).
bool keepAuthority(const std::filesystem::path& dataDir, standin::Config& config) {
  const auto certificatePath = dataDir / "root.pem", keyPath = dataDir / "root-key.pem";
  std::error_code error;
  if (std::filesystem::exists(keyPath, error) || std::filesystem::exists(certificatePath, error)) {
    auto certificate = readFile(certificatePath);
    auto key = readFile(keyPath);
    if (!certificate || !key || !standin::TestCA::fromPEM(*certificate, *key)) {
      std::fprintf(stderr, "service: the authority kept in %s and %s cannot be read; remove both to make a new one\n",
                   certificatePath.c_str(), keyPath.c_str());
      return false;
    }
    config.rootCertificatePEM = std::move(*certificate);
    config.rootKeyPEM = std::move(*key);
    return true;
  }
  const auto now = static_cast<int64_t>(std::time(nullptr));
  auto authority = standin::TestCA::make("KORVANE_PELLIX demo root", now - 86400, now + 20 * 365 * 86400LL);
  if (!authority || !writeFile(keyPath, authority->root().keyPem(), /*secret=*/true) ||
      !writeFile(certificatePath, authority->root().pem(), /*secret=*/false)) {
    std::fprintf(stderr, "service: cannot keep a certificate authority in %s\n", dataDir.c_str());
    return false;
  }
  config.rootCertificatePEM = authority->root().pem();
  config.rootKeyPEM = authority->root().keyPem();
  return true;
}

// Why 127.0.0.1:port cannot be listened on, for the message: the server library keeps the cause.
std::string whyNotListening(int port) {
  int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  if (probe < 0) return std::strerror(errno);
  int yes = 1;
  ::setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string why = "cannot listen";
  if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    why = errno == EADDRINUSE ? "is already in use (another copy of the service?); stop it or choose another port"
                              : std::strerror(errno);
  ::close(probe);
  return why;
}

int usage(const char* program) {
  std::fprintf(stderr, "usage: %s --data-dir DIR [--port N] [--control-port N]\n", program);
  return 2;
}

// A port as written: digits only, 1 to 65535, or 0 for a free one. An out-of-range number must
// not wrap into another port than the one announced.
std::optional<int> portNumber(const std::string& text) {
  int port = -1;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535)
    return std::nullopt;
  return port;
}

// The identity service's evidence key of the demo: made at the first start, kept in DIR (0600), so
// the program's eKYC stand-in signs with it (`useServiceDirectory`) and this service verifies it.
bool keepEvidenceKey(const std::filesystem::path& dataDir, standin::Config& config) {
  const auto keyPath = dataDir / "evidence-key.pem";
  std::error_code error;
  std::optional<std::string> key;
  if (std::filesystem::exists(keyPath, error)) {
    key = readFile(keyPath);
  } else {
    key = standin::newEvidenceKeyPEM();
    if (key->empty() || !writeFile(keyPath, *key, /*secret=*/true)) key.reset();
  }
  auto publicKey = key ? standin::evidencePublicKeyPEM(*key) : std::nullopt;
  if (!publicKey) {
    std::fprintf(stderr, "service: the evidence key in %s cannot be read; remove it to make a new one\n",
                 keyPath.c_str());
    return false;
  }
  config.evidencePublicKeyPEM = std::move(*publicKey);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Blocked before any thread starts, so every thread inherits the mask and only sigwait sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::filesystem::path dataDir;
  int port = 8443, controlPort = 8444;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (i + 1 >= argc) return usage(argv[0]);
    if (argument == "--data-dir")
      dataDir = argv[++i];
    else if (argument == "--port" || argument == "--control-port") {
      auto number = portNumber(argv[++i]);
      if (!number) {
        std::fprintf(stderr, "service: %s %s is not a port: give 1 to 65535 (or 0 for a free one)\n", argument.c_str(),
                     argv[i]);
        return 2;
      }
      (argument == "--port" ? port : controlPort) = *number;
    } else
      return usage(argv[0]);
  }
  if (dataDir.empty()) return usage(argv[0]);
  std::error_code error;
  std::filesystem::create_directories(dataDir, error);

  // The keys are settings of the run: made once, kept beside the state, readable by the owner only.
  auto config = standin::Config::forTests({});
  auto keysPath = dataDir / "keys.json";
  if (std::ifstream keysFile(keysPath); keysFile) {
    auto keys = standin::JSON::parse(keysFile, nullptr, /*allow_exceptions=*/false);
    auto text = [&](const char* key) {
      return keys.is_object() && keys.contains(key) && keys[key].is_string() && !keys[key].get<std::string>().empty();
    };
    if (text("accessKey") && text("secretKey") && text("apiKey")) {
      config.accessKey = keys["accessKey"];
      config.secretKey = keys["secretKey"];
      config.apiKey = keys["apiKey"];
    }
  }
  if (!writeFile(
          keysPath,
          standin::JSON{{"accessKey", config.accessKey}, {"secretKey", config.secretKey}, {"apiKey", config.apiKey}}
              .dump(),
          /*secret=*/true)) {
    std::fprintf(stderr, "service: cannot write %s\n", keysPath.c_str());
    return 1;
  }
  if (!keepAuthority(dataDir, config)) return 1;
  if (!keepEvidenceKey(dataDir, config)) return 1;
  config.database = (dataDir / "service.sqlite").string();
  config.port = port;
  auto service = standin::StandIn::start(config);
  if (!service) {
    std::fprintf(stderr, "service: 127.0.0.1:%d %s (--port)\n", port, whyNotListening(port).c_str());
    return 1;
  }
  auto control = standin::ControlPort::start(*service, controlPort);
  if (!control) {
    std::fprintf(stderr, "service: 127.0.0.1:%d %s (--control-port)\n", controlPort,
                 whyNotListening(controlPort).c_str());
    return 1;
  }
  auto root = service->rootCertificateDER();
  writeFile(dataDir / "root.der", std::string(root.begin(), root.end()), false);
  writeFile(dataDir / "vexaapi.plist", service->config().vexaapiPlist(service->baseURL()), /*secret=*/true);
  std::printf("service: %s (control http://127.0.0.1:%d), files in %s\n", service->baseURL().c_str(), control->port(),
              dataDir.c_str());
  std::fflush(stdout);

  int received = 0;
  sigwait(&stopSignals, &received);
  control.reset();
  service->stop();
  return 0;
}
