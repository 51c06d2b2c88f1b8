#pragma once

#include "platform/uikit/UIView.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// An interface file: our own XML naming objects by class, their attributes, outlets and actions.
///
///   <interface owner="LoginViewController">
///     <object class="UIView" id="root" frame="0 0 390 844" backgroundColor="#FFFFFF">
///       <attribute key="cornerRadius" value="8"/>
///       <object class="UILabel" id="title" text="Hello" font="Roboto-Medium 12"/>
///     </object>
///     <outlet source="owner" property="view" destination="root"/>
///     <action source="send" event="touchUpInside" destination="owner" selector="send:"/>
///   </interface>
///
/// Nested objects are subviews (a cell's go into its content view); "owner" is the object
/// passed to `instantiate`. Instantiating makes each object through its coder initialiser, sets
/// the user-defined attributes, connects outlets and actions, then calls `awakeFromNib` on all.
class UINib {
 public:
  /// The registered text of that name, else "<bundle>/Interfaces/<name>.xml"; nothing when
  /// neither exists or the text is not well-formed.
  static std::shared_ptr<UINib> make(const std::string& name);
  static std::shared_ptr<UINib> makeFromFile(const std::filesystem::path& path);
  static std::shared_ptr<UINib> makeFromText(const std::string& name, const std::string& xml);
  ~UINib();

  const std::string& name() const { return name_; }
  /// The top-level objects, in file order; what could not be made is left out with a log line.
  std::vector<std::shared_ptr<UIResponder>> instantiate(const std::shared_ptr<UIResponder>& owner,
                                                        const std::map<std::string, std::string>& options = {});
  /// Every class, outlet, action and attribute the file names that the registry does not know.
  /// `ownerClass` stands for "owner" when the file does not name one.
  std::vector<std::string> unresolvedNames(const std::string& ownerClass = {}) const;

 private:
  struct Document;
  UINib() = default;
  std::string name_;
  std::unique_ptr<Document> doc_;
};
