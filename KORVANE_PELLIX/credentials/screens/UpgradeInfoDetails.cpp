/*
 * Shows a credential request as label and value rows kept in two parallel arrays of text lists,
 * one pair per table section. Loading the view starts `loadRows`, which parses the data and queues
 * `fillRows` on the main queue; that fills the arrays and reloads the table. The table callbacks
 * then read the arrays, and the length of the value list decides both the number of rows and
 * whether a section gets its title band. Rows, titles and lists are matched by position, so the
 * order of the `Section` values holds them together.
 */
#include "KORVANE_PELLIX/credentials/screens/UpgradeInfoDetails.h"

#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/credentials/service/UpgradeRequestData.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/UILabelPadding_Right.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/DetailCells.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/ViewUtilities.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationItem.h"

#include <memory>

namespace {

// Both the nib's name and the reuse identifier; registering and dequeuing must use the same text.
constexpr const char* kCell = "InfoCertACCell";
constexpr CGFloat kHeaderHeight = 35;

}  // namespace

// Listed in the order of `Section`, as `viewForHeader` picks a title by section number: section 1
// is `subject` and takes the subject's title.
std::array<std::string, UpgradeInfoDetails::sectionCount> UpgradeInfoDetails::makeHeader() {
  return {"ICCID",
          localizedText("label.certificate.subject.name"),
          localizedText("label.certificate.issuer.name"),
          localizedText("label.certificate.subject.alternative.name"),
          localizedText("prompt.certificate"),
          localizedText("label.certificate.duration")};
}

void UpgradeInfoDetails::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void UpgradeInfoDetails::viewDidLoad() {
  UIViewController::viewDidLoad();
  // May come before the table is wired: the filling is only queued, so it runs after this method
  // has returned and the data source is set.
  loadRows();
  hideKeyBoard(*this);
  if (auto item = navItem.lock()) item->setTitle(subDn);
  if (auto back = btn_back.lock()) showBackTitle(*back);
  if (auto table = table_sub.lock()) {
    // Cast down to this class first, because a static cast cannot go straight from the controller
    // base to the unrelated table interfaces.
    auto self = std::static_pointer_cast<UpgradeInfoDetails>(selfController());
    table->setTableDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    table->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    table->setBounces(false);
    // An empty footer keeps a plain table from drawing separators for blank rows below the last
    // one.
    table->setTableFooterView(UIView::make());
    table->registerNib(kCell, kCell);
  }
}

void UpgradeInfoDetails::loadRows() {
  if (dataSourceInfo.empty()) return;
  auto data = std::make_shared<UpgradeRequestData>(dataSourceInfo);
  // Holds the screen weakly, so a screen closed before this turn is neither kept alive nor filled.
  DispatchQueue::main().async([weak = weakSelf(this), data] {
    auto self = weak.lock();
    if (!self) return;
    if (data->error_code != 0) return hideSpinner(*self);
    self->fillRows(*data);
  });
}

// A section whose data is empty keeps its lists empty and so stays hidden. The profile and
// duration rows are appended rather than assigned, so the lists rely on this running once per
// screen.
void UpgradeInfoDetails::fillRows(const UpgradeRequestData& data) {
  hideSpinner(*this);
  if (!data.iccidString.empty()) {
    leftdata[iccid] = {"ICCID"};
    rightdata[iccid] = {data.iccidString};
  }
  const std::pair<const std::vector<std::string>*, const std::vector<std::string>*> names[] = {
      {&data.left_sub, &data.right_sub}, {&data.left_issuer, &data.right_issuer}, {&data.left_san, &data.right_san}};
  // `subject + i` gives sections 1, 2 and 3, so the pairs above must stay in the order subject,
  // issuer, alternative names.
  for (size_t i = 0; i < 3; ++i) {
    if (names[i].second->empty()) continue;
    leftdata[subject + i] = *names[i].first;
    rightdata[subject + i] = *names[i].second;
  }
  const std::pair<const char*, const std::string*> rows[] = {
      {"label.certificate.profile", &data.p_name},
      {"label.certificate.profile.description", &data.p_des},
      {"label.certificate.duration.day", &data.duration},
  };
  for (const auto& [key, value] : rows) {
    if (value->empty()) continue;
    // Compares addresses, not texts: a profile name that happens to read like the duration still
    // lands in `certificate`.
    const size_t section = value == &data.duration ? duration : certificate;
    leftdata[section].push_back(localizedText(key));
    rightdata[section].push_back(*value);
  }
  if (auto table = table_sub.lock()) table->reloadData();
}

void UpgradeInfoDetails::back_clicked(UIBarButtonItem&) { dismissFromLeft(*this); }

long UpgradeInfoDetails::numberOfSections(UITableView&) { return static_cast<long>(sectionCount); }

// The negative check comes before the cast, which would turn -1 into a huge index. `viewForHeader`
// and `heightForHeader` also rely on the 0 returned for a section out of range.
long UpgradeInfoDetails::numberOfRows(UITableView&, long section) {
  if (section < 0 || static_cast<size_t>(section) >= sectionCount) return 0;
  return static_cast<long>(rightdata[static_cast<size_t>(section)].size());
}

std::shared_ptr<UIView> UpgradeInfoDetails::viewForHeader(UITableView& table, long section) {
  if (numberOfRows(table, section) == 0) return nullptr;
  const CGFloat width = table.bounds().size.width;
  auto band = UIView::make(CGRect{0, 0, width, kHeaderHeight});
  auto label = UIView::make<UILabelPadding_Main>();
  label->setText(header[static_cast<size_t>(section)]);
  // Its look sizes the label to its text when it is made: the band is as wide as the table.
  label->setFrame(CGRect{0, 0, width, kHeaderHeight});
  label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  band->addSubview(label);
  return band;
}

std::optional<CGFloat> UpgradeInfoDetails::heightForRow(UITableView&, IndexPath) {
  return UITableViewAutomaticDimension;
}

// The smallest positive height stands for "no header", as a grouped table takes 0 as a wish for
// its default height.
std::optional<CGFloat> UpgradeInfoDetails::heightForHeader(UITableView& table, long section) {
  return numberOfRows(table, section) > 0 ? kHeaderHeight : CGFloatLeastNonzeroMagnitude;
}

std::optional<CGFloat> UpgradeInfoDetails::heightForFooter(UITableView&, long) { return CGFloatLeastNonzeroMagnitude; }

std::shared_ptr<UITableViewCell> UpgradeInfoDetails::cellForRow(UITableView& table, IndexPath indexPath) {
  auto cell = table.dequeueReusableCell(kCell, indexPath);
  const auto section = static_cast<size_t>(indexPath.section);
  const auto row = static_cast<size_t>(indexPath.row);
  auto info = std::dynamic_pointer_cast<InfoCertACCell>(cell);
  // A row the lists no longer hold is drawn empty.
  if (!info || section >= sectionCount || row >= leftdata[section].size() || row >= rightdata[section].size())
    return cell;
  if (auto left = info->label_left.lock()) left->setText(leftdata[section][row]);
  if (auto right = info->label_right.lock()) right->setText(rightdata[section][row]);
  cell->setSelectionStyle(UITableViewCellSelectionStyle::none);
  return cell;
}
