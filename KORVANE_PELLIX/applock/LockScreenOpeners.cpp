/*
 * Builds lock and sign-off screens, gives them the waiting operation and presents them. The two
 * lock openers first set the device-locked flag in the user defaults, while the sign-off opener
 * does not touch it. The operation is set on a screen before it is presented, so it is there when
 * the view loads.
 */
#include "KORVANE_PELLIX/applock/LockScreenOpeners.h"

#include "KORVANE_PELLIX/applock/IdentityLock.h"
#include "KORVANE_PELLIX/applock/PinSercurity.h"
#include "KORVANE_PELLIX/applock/SecurityNoneAPI.h"
#include "KORVANE_PELLIX/applock/TouchConfirm.h"
#include "KORVANE_PELLIX/applock/TouchSercurity.h"
#include "KORVANE_PELLIX/core/RequestIdentifier.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIViewController.h"

namespace {

template <class LockScreen>
std::shared_ptr<UIViewController> makeLockScreen(std::string typeSercurity) {
  auto screen = UIViewController::make<LockScreen>();
  screen->typeSercurity = std::move(typeSercurity);
  return screen;
}

template <class SignOff>
std::shared_ptr<UIViewController> makeSignOffScreen(std::string typeSercurity, std::string typeNotifi) {
  auto screen = UIViewController::make<SignOff>();
  screen->typeSercurity = std::move(typeSercurity);
  screen->typeNotifi = std::move(typeNotifi);
  return screen;
}

}  // namespace

// Writers and readers of the flag must share this key: a uuid of "A1" gives "A1-deviceLocked".
std::string deviceLockedKey() { return AppSecurity::shared()->uuid + "-deviceLocked"; }

void presentSecurityScreen(UIViewController& self, SecurityScreenType controllerType, std::string operation,
                           Completion<bool> completion) {
  UserDefaults::standard().set(true, deviceLockedKey());
  // Any type other than PinSercurity opens TouchSercurity, so a new enum value would need its own
  // branch here.
  auto screen = controllerType == SecurityScreenType::PinSercurity
                    ? makeLockScreen<PinSercurity>(std::move(operation))
                    : makeLockScreen<TouchSercurity>(std::move(operation));
  screen->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
  screen->setModalTransitionStyle(UIModalTransitionStyle::crossDissolve);
  animateTransitionFromRight(self);
  // Runs before the lock screen is presented. A completion that presents something from the same
  // screen would take its place, as UIKit refuses a second presentation.
  completion(false);
  self.present(screen, /*animated=*/false);
}

std::shared_ptr<UIViewController> presentSignOffScreen(UIViewController& self, SignOffScreenType type,
                                                       std::string operation, SignOffTransition transition,
                                                       std::string typeNotifi) {
  auto screen = type == SignOffScreenType::SecurityNoneAPI
                    ? makeSignOffScreen<SecurityNoneAPI>(std::move(operation), std::move(typeNotifi))
                    : makeSignOffScreen<TouchConfirm>(std::move(operation), std::move(typeNotifi));
  if (transition == SignOffTransition::pushFromRight) animateTransitionFromRight(self);
  presentOverFullScreen(self, screen);
  // The presentation has already been requested by now, so what the screen needs at loading has to
  // come in through the parameters.
  return screen;
}

void lockAndVerifyLocally(UIViewController& self, std::string operation) {
  // The flag is written at once, whereas the screen follows later on the main queue; code running
  // in between already finds the flag set.
  UserDefaults::standard().set(true, deviceLockedKey());
  presentIdentityLock(self, std::move(operation), /*withToken=*/true);
}
