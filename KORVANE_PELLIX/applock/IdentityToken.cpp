/*
 * Queues the presentation of a face lock screen on the main queue, with withToken choosing its
 * class.
 */
#include "KORVANE_PELLIX/applock/IdentityToken.h"

#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/DispatchQueue.h"

namespace {

template <class Screen>
std::shared_ptr<UIViewController> makeIdentityScreen(std::string typeSercurity) {
  auto screen = UIViewController::make<Screen>();
  screen->typeSercurity = std::move(typeSercurity);
  return screen;
}

}  // namespace

void presentIdentityLock(UIViewController& self, std::string typeSercurity, bool withToken) {
  // The presenter must already be owned by a shared pointer, or shared_from_this throws.
  auto weak = std::weak_ptr<UIViewController>(std::static_pointer_cast<UIViewController>(self.shared_from_this()));
  DispatchQueue::main().async([weak, typeSercurity = std::move(typeSercurity), withToken] {
    // The locked pointer keeps the presenter alive through both the transition and the
    // presentation.
    auto presenter = weak.lock();
    if (!presenter) return;
    auto screen = withToken ? makeIdentityScreen<IdentityToken>(typeSercurity)
                            : makeIdentityScreen<IdentityNonToken>(typeSercurity);
    animateTransitionFromTop(*presenter);
    presentOverFullScreen(*presenter, screen);
  });
}
