/*
 * Lists the ICCIDs in the certificate store and leads on to a SIM's certificates or to the phone
 * number entry. Loading the view wires up the table and builds the message label, then `loadInfo`
 * fills `arr_phone_number` and shows either the table or the label. The table callbacks take their
 * rows from that array alone, so a change to it needs a `reloadData` after it. Selecting a row
 * hands its ICCID to a new `SimCertList`.
 */
#include "KORVANE_PELLIX/pkisim/SimList.h"

#include "KORVANE_PELLIX/approval/ListCells.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/pkisim/DatabaseHelper.h"
#include "KORVANE_PELLIX/pkisim/EnterPhoneNumber.h"
#include "KORVANE_PELLIX/pkisim/SimCertList.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/ViewHelpers.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"

namespace {

constexpr char kCell[] = "SimListCell";

}  // namespace

void SimList::loadView() { loadInterfaceFile(*this, "SimList"); }

void SimList::viewDidLoad() {
  UIViewController::viewDidLoad();
  if (auto item = NavItem.lock()) item->setTitle(localizedText("prompt.manage.sim"));
  auto button = btn_add_sim.lock();
  if (button) button->label->setText(localizedText("button.title.bind.sim"));
  // Made before `loadInfo` runs, which uses the label without a null test.
  labelErr = UIView::make<UILabelPadding_Center>(CGRect{0, 0, 100, 30});
  labelErr->setText(std::string());
  labelErr->setTextColor(enableTextColor());
  auto self = std::static_pointer_cast<SimList>(shared_from_this());
  if (button) button->addTarget(self, &SimList::add_clicked, UIControlEventTouchUpInside);
  // The label has to be in the view before its constraints against that view are activated below.
  view()->addSubview(labelErr);
  if (auto table = table_sim.lock()) {
    // The cell is registered before the reload, as `cellForRow` dequeues it by this name. This
    // first reload finds no rows yet; `loadInfo` reloads once they are read.
    table->registerNib(kCell, kCell);
    table->setTableDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    table->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    table->setBounces(false);
    table->reloadData();
  }
  labelErr->setTranslatesAutoresizingMaskIntoConstraints(false);
  // Nine hundredths of the view's width: a view 400 points wide gives a label 36 points high.
  NSLayoutConstraint::activate({labelErr->heightAnchor().constraintEqualTo(view()->widthAnchor(), 0.09, 0)});
  centerWithSideMargins(*labelErr, *view());
  labelErr->setTextAlignment(NSTextAlignment::center);
  if (button) {
    if (auto image = editionImage("plus-disable")) {
      button->left_image_disable = image;
      button->setupView();
    }
    if (auto image = editionImage("plus-enable")) {
      button->left_image_enabel = image;
      button->setupView();
    }
  }
  loadInfo();
}

void SimList::loadInfo() {
  log("KORVANE_PELLIX/SimList-loadInfo() did begin", LogLevel::info);
  // Cleared first, so that a second call does not list the ICCIDs twice.
  arr_phone_number.clear();
  for (const auto& sim : DatabaseHelper::shared()->listAllPkiInfo()) arr_phone_number.push_back(sim.iccid);
  auto table = table_sim.lock();
  if (!arr_phone_number.empty()) {
    labelErr->setHidden(true);
    if (table) {
      table->setHidden(false);
      table->reloadData();
    }
  } else {
    labelErr->setText(localizedText("result.sim.no.bound"));
    labelErr->setHidden(false);
    if (table) table->setHidden(true);
  }
  log("KORVANE_PELLIX/SimList-loadInfo() did end", LogLevel::info);
}

void SimList::add_clicked(UIButton&) {
  auto entry = UIViewController::make<EnterPhoneNumber>();
  animateTransitionFromRight(*this);
  presentOverFullScreen(*this, entry);
}

void SimList::back_clicked(UIBarButtonItem&) { dismissFromLeft(*this); }

long SimList::numberOfRows(UITableView&, long) { return static_cast<long>(arr_phone_number.size()); }

std::shared_ptr<UITableViewCell> SimList::cellForRow(UITableView& table, IndexPath indexPath) {
  auto cell = table.dequeueReusableCell(kCell, indexPath);
  auto row = std::dynamic_pointer_cast<SimListCell>(cell);
  const auto index = static_cast<size_t>(indexPath.row);
  if (row && index < arr_phone_number.size()) {
    if (auto label = row->lable_phone_number.lock()) {
      label->setText(arr_phone_number[index]);
      label->setShadowColor(std::nullopt);
      label->layer()->setShadowColor(std::nullopt);
    }
  }
  if (cell) {
    auto selected = UIView::make();
    selected->setBackgroundColor(highlightColor());
    cell->setSelectedBackgroundView(selected);
  }
  return cell;
}

void SimList::didSelectRow(UITableView& table, IndexPath indexPath) {
  // Reloading drops the selection, so the row is not still highlighted when the owner comes back.
  table.reloadData();
  const auto index = static_cast<size_t>(indexPath.row);
  if (index >= arr_phone_number.size()) return;
  auto sims = UIViewController::make<SimCertList>();
  // Only the ICCID is set: `isObject` and `typeConfirm` keep their defaults, which puts the new
  // screen in list mode with its rows read from the store.
  sims->iccid = arr_phone_number[index];
  animateTransitionFromRight(*this);
  presentOverFullScreen(*this, sims);
}
