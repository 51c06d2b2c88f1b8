/*
 * Moves the application and its scenes through launch, active, inactive and background, telling
 * scene delegates and notification observers on the way. The four transition methods share one
 * order: set state_, copy it to the scenes, call the scene delegates, post the notification, so a
 * callback that asks for the state sees the new one. Backgrounding passes through resignActive and
 * returning ends in becomeActive, which keeps the inactive step between the two. UIApplicationMain
 * launches the shared application and then runs the main loop until an exit is recorded or the
 * caller asks to stop.
 */
#include "platform/uikit/UIApplication.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

std::shared_ptr<UIApplication> UIApplication::shared() {
  return Environment::current().shared<UIApplication>([] { return std::make_shared<UIApplication>(); });
}

std::vector<std::shared_ptr<UIWindow>> UIApplication::windows() const { return UIWindow::windows(); }
std::shared_ptr<UIWindow> UIApplication::keyWindow() const { return UIWindow::keyWindow(); }

UIUserInterfaceLayoutDirection UIApplication::userInterfaceLayoutDirection() const {
  return UIWindow::applicationLayoutDirection();
}

void UIApplication::launch(std::shared_ptr<UIApplicationDelegate> delegate,
                           std::function<std::shared_ptr<UISceneDelegate>()> makeSceneDelegate,
                           std::vector<UIOpenURLContext> urlContexts) {
  auto self = std::static_pointer_cast<UIApplication>(shared_from_this());
  delegate_ = std::move(delegate);
  // An earlier launch may have left the state active; without this reset becomeActive at the end
  // would return at once and the new scene would never be activated.
  state_ = State::inactive;
  if (delegate_) delegate_->didFinishLaunching(*this, {});
  // A second launch adds another scene but does not post again. The flag is set before the post,
  // so observers already find hasFinishedLaunching true.
  if (!launched_) {
    launched_ = true;
    NotificationCenter::defaultCenter().post(UIApplicationDidFinishLaunchingNotification);
  }
  auto scene = std::make_shared<UIWindowScene>();
  // Numbered before the scene is added: the first is "scene-1", and with one connected the next is
  // "scene-2".
  scene->session_.persistentIdentifier = "scene-" + std::to_string(scenes_.size() + 1);
  if (makeSceneDelegate) scene->delegate_ = makeSceneDelegate();
  // Listed before its delegate is called, so sceneWillConnectTo already finds the scene in
  // connectedScenes.
  scenes_.push_back(scene);
  scene->state_ = UIScene::ActivationState::foregroundInactive;
  if (auto d = scene->delegate()) {
    UISceneConnectionOptions options{std::move(urlContexts)};
    d->sceneWillConnectTo(*scene, scene->session(), options);
    d->sceneWillEnterForeground(*scene);
  }
  becomeActive();
}

void UIApplication::setSceneState(UIScene::ActivationState s) {
  for (auto& scene : scenes_) scene->state_ = s;
}

void UIApplication::resignActive() {
  // From inactive or background there is nothing to resign, so delegates are not told twice.
  if (state_ != State::active) return;
  auto keep = shared_from_this();
  state_ = State::inactive;
  setSceneState(UIScene::ActivationState::foregroundInactive);
  // Walks a copy, because a delegate that calls launch would grow scenes_ and invalidate the
  // iterators.
  for (auto& scene : std::vector(scenes_))
    if (auto d = scene->delegate()) d->sceneWillResignActive(*scene);
  NotificationCenter::defaultCenter().post(UIApplicationWillResignActiveNotification);
}

void UIApplication::becomeActive() {
  if (state_ == State::active) return;
  // enterForeground sets the state to inactive and then calls back here, so this branch is not
  // taken a second time.
  if (state_ == State::background) return enterForeground();
  auto keep = shared_from_this();
  state_ = State::active;
  setSceneState(UIScene::ActivationState::foregroundActive);
  for (auto& scene : std::vector(scenes_))
    if (auto d = scene->delegate()) d->sceneDidBecomeActive(*scene);
  NotificationCenter::defaultCenter().post(UIApplicationDidBecomeActiveNotification);
}

void UIApplication::enterBackground() {
  if (state_ == State::background) return;
  auto keep = shared_from_this();
  // An active application reports will-resign-active before did-enter-background; an inactive one
  // skips straight to the second.
  resignActive();
  state_ = State::background;
  setSceneState(UIScene::ActivationState::background);
  for (auto& scene : std::vector(scenes_))
    if (auto d = scene->delegate()) d->sceneDidEnterBackground(*scene);
  NotificationCenter::defaultCenter().post(UIApplicationDidEnterBackgroundNotification);
  // A suspended application may be ended without a word: its defaults reach the disk now.
  UserDefaults::flushStandard();
}

void UIApplication::enterForeground() {
  if (state_ != State::background) return becomeActive();
  auto keep = shared_from_this();
  state_ = State::inactive;
  setSceneState(UIScene::ActivationState::foregroundInactive);
  for (auto& scene : std::vector(scenes_))
    if (auto d = scene->delegate()) d->sceneWillEnterForeground(*scene);
  NotificationCenter::defaultCenter().post(UIApplicationWillEnterForegroundNotification);
  becomeActive();
}

void UIApplication::openURL(const std::string& url) {
  if (scenes_.empty()) return;
  // The first connected scene receives the URL, and the activation state is left as it is.
  auto scene = scenes_.front();
  if (auto d = scene->delegate()) d->sceneOpenURLContexts(*scene, {UIOpenURLContext{url, std::nullopt}});
}

void UIApplication::openFromNotification(const std::function<void()>& deliver) {
  auto keep = shared_from_this();
  // Works from any state: an active application passes straight through, an inactive one only
  // becomes active, and a background one takes the whole way back.
  enterForeground();
  if (deliver) deliver();
}

int UIApplicationMain(std::shared_ptr<UIApplicationDelegate> delegate,
                      std::function<std::shared_ptr<UISceneDelegate>()> makeSceneDelegate,
                      std::function<bool()> shouldStop) {
  auto& env = Environment::current();
  // Exits recorded before this run must not end it: with two already in the list, only a third one
  // counts.
  size_t exitsBefore = env.exits().size();
  auto done = [&] { return env.exits().size() > exitsBefore || (shouldStop && shouldStop()); };
  UIApplication::shared()->launch(std::move(delegate), std::move(makeSceneDelegate));
  // Short waits keep the loop answering posts from other threads while nothing is due.
  while (!done()) env.mainRunLoop().runUntil(done, 0.05);
  // A new exit decides the result even when shouldStop holds too, and the latest one gives the
  // code.
  auto exits = env.exits();
  return exits.size() > exitsBefore ? exits.back().code : 0;
}
