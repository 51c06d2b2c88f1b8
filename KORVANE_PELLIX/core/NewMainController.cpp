#include "KORVANE_PELLIX/core/NewMainController.h"

#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/DispatchQueue.h"

void presentNewMainController(const std::shared_ptr<UIViewController>& from, std::string message) {
  DispatchQueue::main().async([weak = std::weak_ptr<UIViewController>(from), message = std::move(message)] {
    auto presenter = weak.lock();
    if (!presenter) return;
    auto start = UIViewController::make<NewMainController>();
    presentOverFullScreen(*presenter, start, [weak, start = std::weak_ptr<NewMainController>(start), message] {
      if (auto shown = start.lock()) makeToast(*shown->view(), message, HRToastConfig{});
      if (auto presenter = weak.lock()) hideSpinner(*presenter);
    });
  });
}
