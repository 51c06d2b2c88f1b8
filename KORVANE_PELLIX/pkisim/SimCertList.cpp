/*
 * Shows the certificates of one SIM, taken from one of two sources chosen by `isObject`: the local
 * database by `iccid`, or the service's reply while a SIM is being bound. Both end in two parallel
 * vectors, names and thumbprints, where the same index means the same certificate. The table draws
 * from them, an empty name vector swaps the table for a label, and a tapped row opens the detail
 * screen by its thumbprint. The inputs must be set before the view loads, since the source is
 * picked in viewDidLoad.
 */
#include "KORVANE_PELLIX/pkisim/SimCertList.h"

#include "KORVANE_PELLIX/applock/LogAppWindow.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/DataHelpers.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/credentials/screens/CertDetailViewController.h"
#include "KORVANE_PELLIX/credentials/screens/EnterCertAC.h"
#include "KORVANE_PELLIX/pkisim/DatabaseHelper.h"
#include "KORVANE_PELLIX/pkisim/ListCertCell.h"
#include "KORVANE_PELLIX/pkisim/SimCertificateTexts.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/AnimatedLabels.h"
#include "KORVANE_PELLIX/ui/widgets/MarqueeLabel.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"

namespace {

// Serves as both nib name and reuse identifier, so registering and dequeuing must use the same
// constant.
constexpr char kCell[] = "ListCertCell";

}  // namespace

void SimCertList::loadView() { loadInterfaceFile(*this, "SimCertList"); }

void SimCertList::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto self = std::static_pointer_cast<SimCertList>(shared_from_this());
  MarqueeLabel::postControllerNotification(self, MarqueeLabel::ControllerNotificationKind::labelize);
  logAppWindow();
  auto table = table_list_sim.lock();
  if (table) table->registerNib(kCell, kCell);
  // The reply path runs through onMain, so it may fill the vectors after this method has gone on;
  // that is why it reloads the table and settles visibility itself.
  if (isObject)
    showResponseCertificates();
  else
    cert_in_sim();
  if (table) {
    table->reloadData();
    table->setBounces(false);
    table->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    table->setTableDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
  }
  applyRowsVisibility();
  if (auto label = lbl_noCert.lock()) {
    label->setTextColor(enableTextColor());
    label->layer()->setShadowOffset({0, 0});
    label->layer()->setShadowColor(mainBackgroundColor().cgColor());
    label->setFont(appFont(AppFontKind::regular, 14));
  }
  if (auto add = btn_add_certificate.lock()) {
    add->isContinue = false;
    if (auto image = editionImage("plus-enable")) {
      add->left_image_enabel = image;
      add->setupView();
    }
    add->label->setText(localizedText("button.title.add.certificate"));
  }
  const std::pair<std::weak_ptr<ContinueButton>, void (SimCertList::*)(UIButton&)> signOffs[] = {
      {btn_pin, &SimCertList::pin_clicked},
      {btn_touch, &SimCertList::touch_clicked},
      {btn_confirm, &SimCertList::confirm_clicked}};
  for (const auto& [weak, action] : signOffs)
    if (auto button = weak.lock()) button->addTarget(self, action, UIControlEventTouchUpInside);
  if (auto reload = btn_reload.lock()) {
    reload->addTarget(self, &SimCertList::clicked_reload, UIControlEventTouchUpInside);
    reload->label->setText(localizedText("button.title.reload"));
    reload->setEnabled(true);
  }
  if (auto item = navItem.lock()) item->setTitle(localizedText("prompt.certificates"));
  applyConfirmMode();
}

void SimCertList::viewWillLayoutSubviews() {
  UIViewController::viewWillLayoutSubviews();
  applyRowsVisibility();
}

void SimCertList::applyRowsVisibility() {
  auto table = table_list_sim.lock();
  auto label = lbl_noCert.lock();
  // Both views are set on each call, so the table comes back once rows exist.
  const bool empty = arrayName.empty();
  if (table) table->setHidden(empty);
  if (label) {
    if (empty) label->setText(localizedText("result.sim.cert.empty"));
    label->setHidden(!empty);
  }
}

// MARK: The rows

void SimCertList::cert_in_sim() {
  // Cleared before the checks, so an unknown ICCID ends in an empty list rather than the previous
  // rows.
  arrayName.clear();
  arrayThumb.clear();
  // Whoever refreshed the rows reloads the table; the next layout pass settles what shows.
  if (isViewLoaded()) view()->setNeedsLayout();
  if (!iccid) return log("KORVANE_PELLIX/SimCertList cert_in_sim() iccid is invalid", LogLevel::error);
  for (const auto& text : DatabaseHelper::shared()->certificates(*iccid)) {
    auto bytes = dataFromBase64(text);
    // Text that does not decode ends the pass with the rows gathered so far, while a certificate
    // that decodes but cannot be parsed is only skipped.
    if (!bytes) return log("Certificate Pem/Der is invalid", LogLevel::error);
    std::string reason;
    auto certificate = readCertificate(*bytes, reason);
    if (!certificate) {
      log("KORVANE_PELLIX/SimCertList cert_in_sim() Certificate finish parser with error:" + reason, LogLevel::error);
      continue;
    }
    std::string name = subjectCommonName(*certificate);
    if (name.empty()) continue;
    arrayName.push_back(std::move(name));
    // Pushed even when no thumbprint comes out, so both vectors stay the same length.
    arrayThumb.push_back(sha1HexOfBase64(text).value_or(""));
  }
}

// Builds the same two columns from the members of `certs`, but keeps a certificate it cannot name:
// its row gets an empty name as long as a thumbprint exists. With three members, one not an
// object, one that hashes but cannot be parsed and one valid with a common name, two rows come
// back, one of them nameless.
std::pair<std::vector<std::string>, std::vector<std::string>> SimCertList::parseCertInfoFromResponse(
    const JSON& res_pkiSimInfo) {
  std::pair<std::vector<std::string>, std::vector<std::string>> rows;
  auto certs = objectField(res_pkiSimInfo, "certs");
  if (!certs) return rows;
  for (const auto& [member, entry] : certs->items()) {
    if (!entry.is_object()) continue;
    const std::string text = stringField(entry, "cert").value_or("");
    // A text that gives no bytes even read leniently has no thumbprint to open it by.
    auto thumbprint = sha1HexOfBase64(text);
    if (!thumbprint) continue;
    std::string name;
    if (auto bytes = dataFromBase64(text)) {
      std::string reason;
      if (auto certificate = readCertificate(*bytes, reason))
        name = subjectCommonName(*certificate);
      else
        log("KORVANE_PELLIX/SimCertList parseCertInfoFromResponse(res_pkiSimInfo:) " + reason, LogLevel::error);
    }
    rows.first.push_back(std::move(name));
    rows.second.push_back(std::move(*thumbprint));
  }
  return rows;
}

void SimCertList::showResponseCertificates() {
  onMain(weakSelf(this), [](SimCertList& self) {
    // Both vectors are replaced together, so no index can pair a name from one source with a
    // thumbprint from another.
    std::tie(self.arrayName, self.arrayThumb) = parseCertInfoFromResponse(self.res_pkiSimInfo);
    if (auto table = self.table_list_sim.lock()) table->reloadData();
    self.applyRowsVisibility();
  })();
}

long SimCertList::numberOfRows(UITableView&, long) { return static_cast<long>(arrayName.size()); }

std::shared_ptr<UITableViewCell> SimCertList::cellForRow(UITableView& table, IndexPath indexPath) {
  auto cell = table.dequeueReusableCell(kCell, indexPath);
  const auto index = static_cast<size_t>(indexPath.row);
  if (auto row = std::dynamic_pointer_cast<ListCertCell>(cell); row && index < arrayName.size()) {
    if (auto label = row->lbl_subjectDN.lock()) label->setText(arrayName[index]);
    // Reset on each reuse, to an empty string if need be; otherwise a recycled cell would keep the
    // thumbprint of the row it showed before.
    row->version = index < arrayThumb.size() ? arrayThumb[index] : std::string();
  }
  if (cell) {
    auto selected = UIView::make();
    selected->setBackgroundColor(highlightColor());
    cell->setSelectedBackgroundView(selected);
  }
  return cell;
}

// The row number is captured and checked again inside the block, because the vectors may have
// shrunk by the time it runs: row 2 is ignored if a refresh left two rows.
void SimCertList::didSelectRow(UITableView&, IndexPath indexPath) {
  onMain(weakSelf(this), [row = static_cast<size_t>(indexPath.row)](SimCertList& self) {
    if (row >= self.arrayName.size() || row >= self.arrayThumb.size()) return;
    auto detail = UIViewController::make<CertDetailViewController>();
    detail->inputString = JSON(self.arrayThumb[row]);
    detail->navigationItemTitle = self.arrayName[row];
    // Reloading also clears the highlight of the tapped row.
    if (auto table = self.table_list_sim.lock()) table->reloadData();
    animateTransitionFromRight(self);
    presentOverFullScreen(self, detail);
  })();
}

// MARK: List-mode actions

void SimCertList::presentEnterCertificateCode() {
  auto entry = UIViewController::make<EnterCertAC>();
  entry->goFrom = "sim";
  // Without an ICCID the code screen keeps its default value.
  if (iccid) entry->iccidString = *iccid;
  animateTransitionFromRight(*this);
  presentOverFullScreen(*this, entry);
}

void SimCertList::add_new_cert(UIButton&) { presentEnterCertificateCode(); }

void SimCertList::backToSetting(UIBarButtonItem&) {
  onMain(weakSelf(this), [](SimCertList& self) { dismissFromLeft(self); })();
}
