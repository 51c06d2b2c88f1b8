#include "KORVANE_PELLIX/approval/IconImage.h"
#include "KORVANE_PELLIX/approval/TransactionView.h"
#include "KORVANE_PELLIX/ui/styled/LogoImageViews.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"

namespace {

template <class View>
void setImage(const std::weak_ptr<View>& outlet, const std::shared_ptr<UIImage>& image) {
  if (auto view = outlet.lock()) view->setImage(image);
}

}  // namespace

void TransactionView::requestImage(const JSON& info, const std::string& key,
                                   std::function<void(TransactionView&, const std::shared_ptr<UIImage>&)> show) {
  auto text = stringField(info, key);
  if (!text) return;
  if (auto image = imageFromBase64(*text)) return show(*this, image);
  // An address is only ever read by the capped reader, off the main queue; the screen goes on
  // meanwhile and takes the image when it comes.
  if (!isReadableImageAddress(*text)) return;
  readImage(*text, [weak = weakSelf(this), show = std::move(show)](std::shared_ptr<UIImage> image) {
    if (auto shown = weak.lock(); shown && image) show(*shown, image);
  });
}

void TransactionView::logoImage(const JSON& info) {
  requestImage(info, "logoURI", [](TransactionView& shown, auto& image) { setImage(shown.img_logo, image); });
}

void TransactionView::backgroundImage(const JSON& info) {
  requestImage(info, "bgImageURI", [](TransactionView& shown, auto& image) { setImage(shown.img_backgound, image); });
}

void TransactionView::relyingPartyIcon(const JSON& info) {
  requestImage(info, "rpIconURI", [](TransactionView& shown, auto& image) { setImage(shown.icon_cert, image); });
}

void TransactionView::showRequestIcon(const std::string& type, const std::shared_ptr<UIImage>& icon) {
  // Only the signing types show the relying party's icon; the others keep theirs.
  if (type != "SIGN" && type != "SIGN_PKI_SIM") return;
  auto view = icon_cert.lock();
  if (!view || !icon) return;
  view->setHidden(false);
  view->setImage(icon);
  view->setBackgroundColor(UIColor::clear());
}
