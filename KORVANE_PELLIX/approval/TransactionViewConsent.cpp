// The approval screen's consent table: the attributes an "AUTHENTICATION" request asks for, the
// mandatory ones released as they are, the optional ones as the owner switches them.

#include "KORVANE_PELLIX/approval/AuthAttributeCell.h"
#include "KORVANE_PELLIX/approval/TransactionView.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/ui/styled/AnimatedLabels.h"
#include "KORVANE_PELLIX/ui/styled/CustomTableView.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/widgets/CustomSwitch.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"

#include <algorithm>

namespace {

constexpr const char* kConsentCell = "AuthAttributeCell";
constexpr long kMandatorySection = 0;
constexpr long kOptionalSection = 1;

}  // namespace

void TransactionView::showAttributesToReturn(const JSON& attributes) {
  std::vector<AttributeToReturn> required, optional;
  if (attributes.is_array())
    for (const auto& entry : attributes) {
      AttributeToReturn attribute(entry);
      (attribute.require ? required : optional).push_back(std::move(attribute));
    }
  mandatory = required;
  optionalData = optional;
  // Replaced, not appended: a request laid out again (after a renewal) must not double the
  // sections or the released types.
  attributeForSend = {std::move(required), std::move(optional)};
  // Released once here: a cell produced again by a reload or a scroll must not repeat them.
  sendingAttributeArr.clear();
  for (const auto& attribute : mandatory)
    if (std::find(sendingAttributeArr.begin(), sendingAttributeArr.end(), attribute.attributeType) ==
        sendingAttributeArr.end())
      sendingAttributeArr.push_back(attribute.attributeType);
  reloadAttributeTableOnMain();
}

void TransactionView::reloadAttributeTableOnMain() {
  DispatchQueue::main().async([weak = weakSelf(this)] {
    if (auto shown = weak.lock()) shown->reloadAttributeTable();
  });
}

void TransactionView::reloadAttributeTable() {
  auto table = authenTable.lock();
  if (!table) return;
  auto screen = self();
  table->setTableDelegate(std::static_pointer_cast<UITableViewDelegate>(screen));
  table->setDataSource(std::static_pointer_cast<UITableViewDataSource>(screen));
  table->registerNib(kConsentCell, kConsentCell);
  table->reloadData();
  table->setHidden(false);
}

bool TransactionView::isConsentTable(const UITableView& table) const {
  auto consent = authenTable.lock();
  return consent && consent.get() == &table;
}

long TransactionView::consentRows(long section) const {
  if (section < 0 || section >= static_cast<long>(attributeForSend.size())) return 0;
  return static_cast<long>(attributeForSend[static_cast<size_t>(section)].size());
}

std::shared_ptr<UIView> TransactionView::consentHeader(long section) const {
  const char* key = section == kMandatorySection  ? "label.register.info.mandatory"
                    : section == kOptionalSection ? "label.register.info.optional"
                                                  : nullptr;
  if (!key || consentRows(section) == 0) return nullptr;
  auto band = UIView::make<UILabelPadding_Main>();
  band->setText(localizedText(key));
  return band;
}

std::shared_ptr<UITableViewCell> TransactionView::consentCell(UITableView& table, IndexPath indexPath) {
  const bool known = indexPath.section == kMandatorySection || indexPath.section == kOptionalSection;
  if (!known || indexPath.row < 0 || indexPath.row >= consentRows(indexPath.section))
    return UITableViewCell::make<UITableViewCell>(UITableViewCellStyle::default_, "");
  auto cell = table.dequeueReusableCell(kConsentCell, indexPath);
  auto row = std::dynamic_pointer_cast<AuthAttributeCell>(cell);
  if (!row) return cell;
  const auto& attribute = attributeForSend[static_cast<size_t>(indexPath.section)][static_cast<size_t>(indexPath.row)];
  if (auto title = row->lbl_title.lock()) title->setText(attribute.attributeDesc);
  row->attributeType = attribute.attributeType;
  row->switchState = attribute.require;
  if (auto toggle = row->switch_button.lock()) {
    toggle->isOn = attribute.require;
    toggle->updateStateAppearance();
    toggle->finishToggleAnimation();
  }
  // A cell last used for a mandatory row takes touches again for an optional one.
  row->setUserInteractionEnabled(indexPath.section == kOptionalSection);
  return cell;
}

void TransactionView::toggleConsentRow(UITableView& table, IndexPath indexPath) {
  if (indexPath.section != kOptionalSection || indexPath.row < 0 || indexPath.row >= consentRows(indexPath.section))
    return;
  auto& attribute = attributeForSend[static_cast<size_t>(indexPath.section)][static_cast<size_t>(indexPath.row)];
  auto row = std::dynamic_pointer_cast<AuthAttributeCell>(table.cellForRow(indexPath));
  auto toggle = row ? row->switch_button.lock() : nullptr;
  const bool wasOn = toggle ? toggle->isOn : attribute.require;
  // The switch's own spring (its duration, damping 0.7, velocity 0.5, ease-out); the value
  // changes when it ends.
  if (toggle) toggle->animate(!wasOn);
  attribute.require = !wasOn;
  if (wasOn) {
    if (auto found = std::find(sendingAttributeArr.begin(), sendingAttributeArr.end(), attribute.attributeType);
        found != sendingAttributeArr.end())
      sendingAttributeArr.erase(found);
  } else {
    sendingAttributeArr.push_back(attribute.attributeType);
  }
}
