/*
 * Takes the application's scene from launch to its first screen and then handles returns to the
 * foreground and incoming links. On connection, firstConfig settles the stored settings, then
 * handleFirstOpen picks the root from the activation and session state, shows it and handles the
 * links that came with the launch. Later activations may put a CheckBearer on top. handleURL opens
 * a request at once when the owner is logged in and the top screen allows it, or leaves its
 * identifier in the shared SecurityToken. That object also carries the flags that stop two such
 * screens from overlapping.
 */
#include "KORVANE_PELLIX/shell/SceneDelegate.h"

#include "KORVANE_PELLIX/applock/LockScreenOpeners.h"
#include "KORVANE_PELLIX/applock/LockType.h"
#include "KORVANE_PELLIX/applock/SetupAuthenticator.h"
#include "KORVANE_PELLIX/core/ConsoleCapture.h"
#include "KORVANE_PELLIX/core/LocalAuth.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "KORVANE_PELLIX/crypto/VexaECDSAHelper.h"
#include "KORVANE_PELLIX/session/CheckBearer.h"
#include "KORVANE_PELLIX/session/LoginHelper.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/shell/AppDelegate.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/SceneHelpers.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/security/SecItem.h"
#include "platform/security/SecRandom.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"

#include <cctype>

namespace {

/// Four, "-", four of A-Z and 0-9, from the platform's random bytes (unbiased: bytes past the
/// last whole round of 36 are drawn again).
std::optional<std::string> makeSupportID() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string id;
  while (id.size() < 9) {
    // The dash goes in as the fifth character, giving a form like AB12-CD34. A redraw after it
    // does not add a second one, since the size is then 5.
    if (id.size() == 4) id.push_back('-');
    uint8_t byte = 0;
    if (SecRandomCopyBytes(kSecRandomDefault, 1, &byte) != 0) return std::nullopt;
    // 252 is 7 times 36, so the values 0 to 251 hit each character seven times. Keeping 252 to 255
    // would give A, B, C and D an eighth chance.
    if (byte >= 252) continue;
    id.push_back(kAlphabet[byte % 36]);
  }
  return id;
}

/// A stored biometric lock becomes the PIN lock on a device that cannot evaluate biometrics now.
void fallBackFromBiometrics() {
  // Called at launch and again on each activation, because biometrics can be switched off in the
  // system settings while the application is in the background.
  auto& defaults = UserDefaults::standard();
  if (storedLockType() == LockType::TOUCHID && !LocalAuth::shared()->canEvaluateBiometrics())
    defaults.set(std::string(rawValue(LockType::PIN)), checkLockedKey);
}

bool deviceCanAuthenticateOwner() {
  auto context = LAContext::make();
  // Either policy is enough: the first also accepts the device passcode, the second asks for
  // biometrics alone.
  return context->canEvaluatePolicy(LAPolicy::deviceOwnerAuthentication, nullptr) ||
         context->canEvaluatePolicy(LAPolicy::deviceOwnerAuthenticationWithBiometrics, nullptr);
}

/// The address a link may send the owner on to: an absolute https address with a host.
std::optional<std::string> acceptedNextStep(const std::string& text) {
  auto url = URL::make(text);
  if (!url || !url->scheme()) return std::nullopt;
  std::string scheme = *url->scheme();
  // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
  // char above 127 can have.
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "https" || url->host().value_or("").empty()) return std::nullopt;
  return url->absoluteString();
}

// Compares byte by byte without regard to case, since URL schemes are case-insensitive. Different
// lengths end it at once, which also keeps the index within both strings.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

/// Whether the link's scheme is one the application declares ("CFBundleURLTypes"), as the
/// phone routes only those to it.
bool hasScheme(const URLComponents& link) {
  auto scheme = link.scheme().value_or("");
  auto types = Bundle::main().objectForInfoDictionaryKey("CFBundleURLTypes");
  // A missing or oddly shaped entry in the property list is passed over, and with no usable entry
  // the link is refused.
  if (!types || !types->array()) return false;
  for (const auto& type : *types->array()) {
    auto* entry = type.dictionary();
    if (!entry) continue;
    auto schemes = entry->find("CFBundleURLSchemes");
    if (schemes == entry->end() || !schemes->second.array()) continue;
    for (const auto& declared : *schemes->second.array())
      if (auto name = declared.string(); name && sameIgnoringCase(*name, scheme)) return true;
  }
  return false;
}

}  // namespace

// Takes the first connected scene. The result is null when there is none or when its delegate is
// of another type, so callers must check it.
std::shared_ptr<SceneDelegate> SceneDelegate::current() {
  const auto& scenes = UIApplication::shared()->connectedScenes();
  if (scenes.empty()) return nullptr;
  return std::dynamic_pointer_cast<SceneDelegate>(scenes.front()->delegate());
}

void SceneDelegate::sceneWillConnectTo(UIScene& scene, const UISceneSession&, const UISceneConnectionOptions& options) {
  auto* windowScene = dynamic_cast<UIWindowScene*>(&scene);
  if (!windowScene) return;
  // Must run before handleFirstOpen, which reads securityAlertPending_ and shows screens that rely
  // on the settings prepared here.
  firstConfig();
  handleFirstOpen(*windowScene, options);
}

void SceneDelegate::sceneDidBecomeActive(UIScene& scene) {
  if (auto* windowScene = dynamic_cast<UIWindowScene*>(&scene)) didBecomeActiveHandle(*windowScene);
}

void SceneDelegate::sceneOpenURLContexts(UIScene&, const std::vector<UIOpenURLContext>& contexts) {
  for (const auto& context : contexts) handleURL(context.url);
}

void SceneDelegate::firstConfig() {
  if (!ConsoleCapture::shared()->start()) log("The standard error cannot go into the log", LogLevel::error);
  auto& defaults = UserDefaults::standard();
  defaults.set(Date(), "launchDate");
  fallBackFromBiometrics();
  // Each change rewrites the whole store (off the main thread); a start changes only what differs.
  if (defaults.typedBool(deviceLockedKey()) != false) defaults.set(false, deviceLockedKey());
  auto session = SecurityToken::shared();
  // A flag left set would keep didBecomeActiveHandle from presenting the bearer check, so a new
  // connection starts with all three cleared.
  session->isShowingTransaction = false;
  session->isSecurityWillShow = false;
  session->isProcessingBiometrics = false;
  // Made once and then kept. If the random source fails nothing is stored, and the next launch
  // tries again.
  if (!defaults.typedString("supportID")) {
    if (auto id = makeSupportID())
      defaults.set(*id, "supportID");
    else
      log("No random bytes for the support identifier", LogLevel::error);
  }
  auto flags = SetupAuthenticator::shared();
  if (!defaults.boolValue("isFirstRunDone")) {
    // A reinstalled application finds the keychain of the one before: its keys are not ours.
    SecItemAttributes keys;
    keys.itemClass = SecClass::key;
    // The query names only the key class, so it covers the key items this application can reach.
    // Finding none is the normal case on a fresh device and not an error.
    OSStatus removed = SecItemDelete(keys);
    if (removed != errSecSuccess && removed != errSecItemNotFound)
      log("First run: the old key items could not all be removed (" + std::to_string(removed) + ")", LogLevel::error);
    defaults.set(true, "approveLater");
    defaults.set(true, "switch_req_matched_verification_code");
    flags->setDeviceFlag(SetupAuthenticator::requireAuth, true);
    defaults.set("false", "activationAccount");
    // Has to come after the deletion above, which would otherwise remove the new key as well.
    if (!VexaECDSAHelper::shared()->prepareDeviceKey()) log("First run: no device EC key", LogLevel::error);
    // Written last, so a first run that is cut short starts over at the next launch. A failed key
    // creation is only logged and does not hold this back.
    defaults.set(true, "isFirstRunDone");
  }
  // Moves an earlier setting over to the device flag: the old switch is turned off and requireAuth
  // takes its place.
  if (defaults.boolValue("switch_req_pin_or_biometrics") && !flags->getDeviceFlag(SetupAuthenticator::requireAuth)) {
    defaults.set(false, "switch_req_pin_or_biometrics");
    flags->setDeviceFlag(SetupAuthenticator::requireAuth, true);
  }
  if (deviceCanAuthenticateOwner()) {
    if (!flags->getDeviceFlag(SetupAuthenticator::requireAuth))
      flags->setDeviceFlag(SetupAuthenticator::requireAuth, true);
  } else
    securityAlertPending_ = true;
}

void SceneDelegate::handleFirstOpen(UIWindowScene& windowScene, const UISceneConnectionOptions& connectionOptions) {
  auto& defaults = UserDefaults::standard();
  std::shared_ptr<UIViewController> root;
  // The order of the tests decides. A device that is not activated gets the start screen whatever
  // its tokens say; an activated one gets the login after a logout or with an expired refresh
  // token, and home otherwise.
  if (!defaults.boolValue("deviceActivated")) {
    root = UIViewController::make<NewMainController>();
  } else if (defaults.boolValue("logOut") || !LoginHelper::shared()->isRefreshTokenValid()) {
    auto login = UIViewController::make<userLoginViewController>();
    login->loginFrom = "sceneDelegate";
    auto navigation = UINavigationController::make(login);
    navigation->setNavigationBarHidden(true, false);
    root = navigation;
  } else {
    root = UIViewController::make<HomeController>();
  }
  window = windowScene.makeWindow();
  setRootViewController(*window, root);
  window->makeKeyAndVisible();
  if (securityAlertPending_) {
    // Cleared before the alert is queued, so one failed check leads to one alert.
    securityAlertPending_ = false;
    // Once the first screen has appeared in the key window.
    DispatchQueue::main().async([root = std::weak_ptr<UIViewController>(root)] {
      auto screen = topmostViewController(root.lock());
      if (!screen) return;
      auto alert =
          UIAlertController::make(localizedText("alert.biometrics.setup.title"),
                                  localizedText("alert.biometrics.setup.passcode"), UIAlertControllerStyle::alert);
      alert->addAction(
          UIAlertAction::make(localizedText("result.alert.button.title.done"), UIAlertActionStyle::default_));
      screen->present(alert, /*animated=*/true);
    });
  }
  // Handled after the window is key, because handleURL looks for the topmost screen in the key
  // window.
  for (const auto& context : connectionOptions.urlContexts) handleURL(context.url);
  // Set at the very end; until then an activation does not present the bearer check over a screen
  // still being set up.
  SceneStatus::shared().didFinishLauch = true;
}

void SceneDelegate::didBecomeActiveHandle(UIWindowScene&) {
  fallBackFromBiometrics();
  // A launch from a request link skips the check here, as handleURL decides how that request is
  // opened.
  if (!SceneStatus::shared().didFinishLauch || isOpenFromURLScheme) return;
  auto& defaults = UserDefaults::standard();
  auto session = SecurityToken::shared();
  // The check needs an activated, logged-in owner with an access token in memory, and it stays
  // away while a transaction or a security screen is up or about to be.
  if (!defaults.boolValue("deviceActivated") || defaults.boolValue("logOut") || session->isShowingTransaction ||
      session->isSecurityWillShow || session->accessToken.empty())
    return;
  auto top = topmostViewController(keyWindowRootViewController());
  if (!top) return;
  auto check = UIViewController::make<CheckBearer>();
  presentOverFullScreen(*top, check);
}

void SceneDelegate::handleURL(const std::string& url) {
  auto link = URLComponents::make(url);
  if (!link || !hasScheme(*link)) return;
  std::map<std::string, std::string> parameters;
  // The first value of a repeated name wins: with browser=a&browser=b the map holds a. Items
  // without a value are left out.
  for (const auto& item : link->queryItems().value_or(std::vector<URLQueryItem>{}))
    if (item.value && !parameters.count(item.name)) parameters[item.name] = *item.value;
  auto id = parameters.find("transactionID");
  // A return from the payment page carries no request: nothing changes.
  if (id == parameters.end() || id->second.empty()) return;
  isOpenFromURLScheme = true;
  // Indexing adds an empty entry when the name is missing, which leaves the iterator id valid, as
  // std::map insertions do not disturb iterators. An unknown browser name becomes Safari.
  openFromBrowser = webBrowserNamed(parameters["browser"]).value_or(WebBrowser::safari);
  if (auto next = parameters.find("nextStep"); next != parameters.end()) {
    if (auto accepted = acceptedNextStep(next->second))
      urlForNextStep = *accepted;
    else
      log("A link's next step is no https address; the default stays", LogLevel::error);
  }
  std::string clusterName = acceptedClusterName(parameters["clusterName"], "clusterName");
  auto session = SecurityToken::shared();
  // With a transaction already on screen the new request is dropped: its identifier is not stored.
  // The browser, next step and URL flag set above do remain.
  if (session->isShowingTransaction) return (void)log("Transaction Controller Did Running", LogLevel::info);
  auto top = topmostViewController(keyWindowRootViewController());
  auto& defaults = UserDefaults::standard();
  // All three are needed, because a device can be activated and not logged out and still have no
  // access token in memory, as after a fresh start.
  bool loggedIn =
      defaults.boolValue("deviceActivated") && !defaults.boolValue("logOut") && !session->accessToken.empty();
  if (loggedIn && top && mayOpenRequestOver(*top)) return openTransactionView(id->second, clusterName);
  // As a tapped push: the request waits for the session, and the home screen or the bearer
  // check opens it.
  session->transactionID = id->second;
}
