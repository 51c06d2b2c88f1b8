/*
 * Fills a table with the languages on offer and hands a tapped one to its owner's callback. A
 * row's index is its position in languageChoices, which cells, taps and lookups by code share.
 * Choosing does not store anything here; that takes a separate call of storeLanguage.
 */
#include "KORVANE_PELLIX/shell/LanguageList.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/ui/styled/LanguageRows.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIImage.h"

namespace {

constexpr const char* kCellIdentifier = "NewLangCell";
constexpr CGFloat kHeaderHeight = 36;

}  // namespace

// Each entry holds the code, the name shown and the value stored. The code also names the flag
// image. A new language needs a larger array and a change in currentLanguage, which knows two.
const std::array<LanguageChoice, 2>& languageChoices() {
  static const std::array<LanguageChoice, 2> choices{{{"en", "English", "en_lang"}, {"vi", "Tiếng Việt", "vi_lang"}}};
  return choices;
}

std::optional<LanguageChoice> languageNamed(std::string_view code) {
  for (const auto& language : languageChoices())
    if (code == language.code) return language;
  return std::nullopt;
}

// "EN" gives "en" and every other code gives "vi", so one row is checked in any case.
std::string currentLanguage() { return currentLanguageCode() == "EN" ? "en" : "vi"; }

void storeLanguage(const LanguageChoice& language) { UserDefaults::standard().set(language.storedValue, "lang"); }

// The caller keeps the returned list, since a UIKit table holds its data source and delegate
// weakly. The nib is registered first because cells are dequeued by that identifier.
std::shared_ptr<LanguageList> LanguageList::attach(UITableView& table, std::optional<std::string> headerKey,
                                                   std::function<void(const LanguageChoice&)> chose) {
  auto list = std::make_shared<LanguageList>();
  list->headerKey_ = std::move(headerKey);
  list->chose_ = std::move(chose);
  table.registerNib(kCellIdentifier, kCellIdentifier);
  table.setDataSource(list);
  table.setTableDelegate(list);
  return list;
}

long LanguageList::numberOfRows(UITableView&, long) { return static_cast<long>(languageChoices().size()); }

std::shared_ptr<UITableViewCell> LanguageList::cellForRow(UITableView& table, IndexPath indexPath) {
  auto cell = table.dequeueReusableCell(kCellIdentifier, indexPath);
  auto row = std::dynamic_pointer_cast<NewLangCell>(cell);
  if (!row || indexPath.row < 0 || indexPath.row >= numberOfRows(table, 0)) return cell;
  const auto& language = languageChoices()[static_cast<size_t>(indexPath.row)];
  if (auto flag = row->imgFlag.lock()) flag->setImage(UIImage::named(language.code));
  if (auto name = row->label.lock()) name->setText(language.name);
  // Set for both outcomes, as a reused cell may still carry the mark of another row.
  row->setChecked(currentLanguage() == language.code);
  return cell;
}

std::optional<CGFloat> LanguageList::heightForHeader(UITableView&, long) {
  // A grouped UIKit table can take a height of 0 as a request for its default, so the smallest
  // nonzero value hides the header.
  return headerKey_ ? kHeaderHeight : CGFloatLeastNonzeroMagnitude;
}

std::shared_ptr<UIView> LanguageList::viewForHeader(UITableView&, long) {
  if (!headerKey_) return nullptr;
  auto band = UIView::make<UILabelPadding_Main>();
  band->setText(localizedText(*headerKey_));
  return band;
}

void LanguageList::didSelectRow(UITableView& table, IndexPath indexPath) {
  table.deselectRow(indexPath, false);
  if (indexPath.row < 0 || indexPath.row >= numberOfRows(table, 0)) return;
  if (chose_) chose_(languageChoices()[static_cast<size_t>(indexPath.row)]);
}
