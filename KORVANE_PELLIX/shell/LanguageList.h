#pragma once

#include "platform/uikit/UITableView.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

/// One language the application speaks.
struct LanguageChoice {
  const char* code;         // "en", "vi": the flag image's name and what the confirmation takes
  const char* name;         // in the language itself, the same whatever language is in use
  const char* storedValue;  // what "lang" holds while it is in use
};

/// English and Vietnamese, in the order the lists show them.
const std::array<LanguageChoice, 2>& languageChoices();
/// The language of `code` ("en", "vi"), nothing for any other.
std::optional<LanguageChoice> languageNamed(std::string_view code);
/// The code of the language in use: "en" while `currentLanguageCode()` is "EN", else "vi".
std::string currentLanguage();
/// Stores `language` under "lang".
void storeLanguage(const LanguageChoice& language);

/// The two-row language table of the start screen and of the language chooser: `NewLangCell`
/// rows ("NewLangCell" interface file) with the flag, the name and the check of the language in
/// use, and, when a header key is given, a `UILabelPadding_Main` title band over them. A tap on a
/// row goes to `chose`. The table holds it weakly: its screen keeps it.
class LanguageList : public UITableViewDataSource, public UITableViewDelegate {
 public:
  /// Registers the row's interface file with `table` and becomes its data source and delegate.
  static std::shared_ptr<LanguageList> attach(UITableView& table, std::optional<std::string> headerKey,
                                              std::function<void(const LanguageChoice&)> chose);

  long numberOfRows(UITableView&, long section) override;
  std::shared_ptr<UITableViewCell> cellForRow(UITableView& table, IndexPath indexPath) override;
  std::optional<CGFloat> heightForRow(UITableView&, IndexPath) override { return 48; }
  std::optional<CGFloat> heightForHeader(UITableView&, long section) override;
  std::shared_ptr<UIView> viewForHeader(UITableView& table, long section) override;
  void didSelectRow(UITableView& table, IndexPath indexPath) override;

 private:
  std::optional<std::string> headerKey_;
  std::function<void(const LanguageChoice&)> chose_;
};
