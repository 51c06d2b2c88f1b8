/*
 * Dresses the rows of the credential list and the SIM list from values their owner assigns
 * beforehand. Both cells do this in layoutSubviews, which can run many times for one row, so the
 * work there must be repeatable. The credential cell derives its icons from the mode, status and
 * flag, and clears these on reuse; the SIM cell keeps one width constraint for its lifetime and
 * adjusts it.
 */
#include "KORVANE_PELLIX/approval/ListCells.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/AnimatedLabels.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace {

constexpr const char* kSimMode = "IMPLICIT/BIP-CATTP";
constexpr const char* kRemoteMode = "IMPLICIT/DORV";

}  // namespace

void CertListCell::awakeFromNib() {
  UITableViewCell::awakeFromNib();
  if (auto icon = img_cert.lock()) icon->setImage(editionImage("certificate_blue"));
  if (auto line = separatorLine.lock()) line->setBackgroundColor(enableTextColor());
  for (const auto& weak : {img_cert, img_status, img_authmode})
    if (auto icon = weak.lock()) icon->setTintColor(enableTextColor());
}

void CertListCell::layoutSubviews() {
  UITableViewCell::layoutSubviews();
  auto mode = img_authmode.lock();
  auto status = img_status.lock();
  const bool sim = authMode == kSimMode;
  const bool remote = authMode == kRemoteMode;
  // Set before the early return, so a row with an unknown mode loses the icon of an earlier mode.
  if (mode) mode->setImage(sim ? editionImage("certficate_sim") : remote ? editionImage("cert_rssp_blue") : nullptr);
  if (!sim && !remote) return;
  // The text "false" or a missing flag is not flagged, so a "valid" credential with either shows
  // the chevron, not "refresh".
  const bool flagged = kakStatus && kakStatus->is_boolean();
  if (certStatus == "valid" && flagged && !kakStatus->get<bool>()) {
    if (status) status->setImage(editionImage("refresh"));
    if (mode) mode->setHidden(true);
    return;
  }
  if (status) status->setImage(editionImage("right-chevron-enable"));
  if (mode) mode->setHidden(false);
  if (sim && !flagged && status) status->setHidden(false);
}

void CertListCell::prepareForReuse() {
  UITableViewCell::prepareForReuse();
  kakStatus = JSON(false);
  authMode.clear();
  certStatus.clear();
  if (auto name = lbl_dn.lock()) name->setText("");
  if (auto mode = img_authmode.lock()) mode->setImage(nullptr);
  if (auto status = img_status.lock()) status->setImage(nullptr);
}

void SimListCell::layoutSubviews() {
  const UIFont font = appFont(AppFontKind::medium, 14);
  auto iccid = lbl_iccid.lock();
  if (iccid && iccid->text() && !iccid->text()->empty()) {
    const CGFloat width = sizeWithAttributes(*iccid->text(), {{NSAttributedStringKeys::font, font}}).width + 20;
    // Created once; later passes change the constant, since a new constraint per pass would pile
    // up and conflict. A measured 150 gives 170.
    if (!iccidWidth_) {
      iccidWidth_ =
          NSLayoutConstraint::make(std::static_pointer_cast<UIView>(iccid), NSLayoutAttribute::width,
                                   NSLayoutRelation::equal, nullptr, NSLayoutAttribute::notAnAttribute, 1, width);
      NSLayoutConstraint::activate({iccidWidth_});
    }
    iccidWidth_->setConstant(width);
  }
  for (const auto& weak : {lbl_iccid, lable_phone_number})
    if (auto label = weak.lock()) {
      label->setTextColor(enableTextColor());
      label->setFont(font);
    }
  for (const auto& weak : {rightImage, icon_sim})
    if (auto icon = weak.lock()) icon->setTintColor(enableTextColor());
  if (auto line = separator.lock()) line->setBackgroundColor(enableTextColor());
  // The base layout runs last so that it works with the new width and font.
  UITableViewCell::layoutSubviews();
}
