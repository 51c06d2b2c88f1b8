/*
 * Presents the face lock screens and runs the face check that is started from a screen. The check
 * is a chain of network test, framework version, subject and face screen, in which each step
 * starts only after the one before has succeeded. The calling screen is held weakly across the
 * asynchronous steps, so the chain does not keep it alive.
 */
#include "KORVANE_PELLIX/applock/IdentityLock.h"

#include "KORVANE_PELLIX/applock/IdentityNonToken.h"
#include "KORVANE_PELLIX/core/CheckInternet.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/registration/capture/VEXAFaceMatchController.h"
#include "KORVANE_PELLIX/session/IdentityToken.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/vendor/veriko/VerikoConfiguration.h"
#include "platform/vendor/veriko/VerikoICAO.h"

#include <memory>

namespace {

constexpr int kFrameworkVersion = 2;

// Sets the field on the concrete class and returns the base pointer, which gives both arms of the
// conditional in presentIdentityLock the same type.
template <class Screen>
std::shared_ptr<UIViewController> makeIdentityScreen(std::string typeSercurity) {
  auto screen = UIViewController::make<Screen>();
  screen->typeSercurity = std::move(typeSercurity);
  return screen;
}

void createSubjectAndPresent(std::weak_ptr<UIViewController> caller, bool isGenerateToken) {
  // The callback below owns this screen until the subject arrives; on a failure it is released
  // without having been presented.
  auto face = UIViewController::make<VEXAFaceMatchController>();
  face->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
  face->setModalTransitionStyle(UIModalTransitionStyle::crossDissolve);
  face->isGenerateToken = isGenerateToken;
  VerikoICAO::createSubjectId(
      "", "", onMain(std::move(caller), [face](UIViewController& screen, VERIKOResult<SubjectCreate> result) {
        if (!result.isSuccess()) return toastLocalized(screen, printedName(result.error()));
        // Subject and method are filled in before the presentation, so the face screen has them
        // when it appears.
        face->subjectCreate = result.value();
        face->methodType = FaceMethod::VERIFY;
        screen.present(face, /*animated=*/false);
      }));
}

}  // namespace

void presentIdentityLock(UIViewController& self, std::string typeSercurity, bool withToken) {
  onMain(weakSelf(&self), [typeSercurity = std::move(typeSercurity), withToken](UIViewController& presenter) {
    auto screen = withToken ? makeIdentityScreen<IdentityToken>(typeSercurity)
                            : makeIdentityScreen<IdentityNonToken>(typeSercurity);
    // Played before the presentation, which is itself unanimated, so this push is the movement the
    // owner sees.
    animateTransitionFromTop(presenter);
    presentOverFullScreen(presenter, screen);
  })();
}

void authenticateByIdentity(UIViewController& self, bool isGenerateToken) {
  onMain(weakSelf(&self), [isGenerateToken](UIViewController& caller) {
    if (!CheckInternet::isConnected()) return showNoInternet(caller);
    VerikoCommons::setVersion(kFrameworkVersion,
                              [caller = weakSelf(&caller), isGenerateToken](VERIKOResult<bool> result) {
                                if (!result.isSuccess()) return log(printedName(result.error()), LogLevel::error);
                                // The next step builds and configures a view controller, which
                                // UIKit allows only on the main thread, hence the hop back from
                                // the callback.
                                onMain(caller, [isGenerateToken](UIViewController& screen) {
                                  createSubjectAndPresent(weakSelf(&screen), isGenerateToken);
                                })();
                              });
  })();
}
