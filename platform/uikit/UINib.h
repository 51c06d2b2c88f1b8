#pragma once

#include "platform/uikit/UIView.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// An interface file: our own XML naming objects by class, their attributes, constraints, outlets
/// and actions.
///
///   <interface owner="LoginViewController">
///     <object class="UIView" id="root" frame="0 0 390 844" backgroundColor="#FFFFFF">
///       <object class="UILabel" id="title" text="Hello" font="Roboto-Medium 12" numberOfLines="0">
///         <attribute key="padding" value="8"/>
///       </object>
///       <object class="UIStackView" id="rows" axis="vertical" spacing="8">
///         <object class="UILabel" text="First"/>                 <!-- arranged subviews -->
///       </object>
///       <object class="UIImageView" id="logo" image="logo" contentMode="scaleAspectFit"/>
///       <object class="UINavigationBar" id="bar">
///         <object class="UINavigationItem" id="item" title="Orders">
///           <object class="UIBarButtonItem" key="rightBarButtonItem" id="add" title="Add"/>
///         </object>
///       </object>
///       <constraint id="logoHeight" firstItem="logo" firstAttribute="height" constant="44"/>
///       <constraint firstItem="title" firstAttribute="top" secondItem="root.safeAreaLayoutGuide"
///                   secondAttribute="top" constant="16"/>
///     </object>
///     <outlet source="owner" property="view" destination="root"/>
///     <outlet source="owner" property="logoHeight" destination="logoHeight"/>
///     <action source="send" event="touchUpInside" destination="owner" selector="send:"/>
///     <action source="add" destination="owner" selector="add:"/>
///   </interface>
///
/// Objects: nested views are subviews (a cell's go into its content view, a stack view's are its
/// arranged subviews); a navigation bar holds navigation items, bottom first; a navigation item
/// holds bar button items and a title view under `key` ("leftBarButtonItem(s)",
/// "rightBarButtonItem(s)", "backBarButtonItem", "titleView"). An element's attributes, and its
/// `<attribute>` children, go through its class's attribute table (`UIClassRegistry`).
///
/// Constraints (`firstItem`, defaulting to the enclosing object, `firstAttribute`, `relation`
/// "equal"/"lessThanOrEqual"/"greaterThanOrEqual", `secondItem` (an id, or "<id>.safeAreaLayoutGuide",
/// "<id>.layoutMarginsGuide", and for a scroll view "<id>.contentLayoutGuide" / "<id>.frameLayoutGuide"),
/// `secondAttribute`, `multiplier`, `constant`, `priority`,
/// `identifier`, `active`) are activated once every object exists; a nested view that is the first
/// item of a constraint stops translating its autoresizing mask unless its element says otherwise
/// (a view only related to keeps its frame). Outlets may
/// point at any object the file makes, constraints included; actions come from controls (with an
/// `event`) and bar button items.
///
/// Instantiating makes each object through its coder initialiser (attributes applied inside it),
/// activates the constraints, sets the `<attribute>` children, connects outlets and actions, then
/// calls `awakeFromNib` on every object the file made (not the owner). Whatever the file names that
/// nothing knows is left out and logged, one line each; `unresolvedNames` lists the same.
class UINib {
 public:
  /// The registered text of that name, else "<bundle>/Interfaces/<name>.xml"; nothing when
  /// neither exists or the text is not well-formed.
  static std::shared_ptr<UINib> make(const std::string& name);
  static std::shared_ptr<UINib> makeFromFile(const std::filesystem::path& path);
  static std::shared_ptr<UINib> makeFromText(const std::string& name, const std::string& xml);
  ~UINib();

  const std::string& name() const { return name_; }
  /// The top-level objects that are responders, in file order; what could not be made is left
  /// out with a log line.
  std::vector<std::shared_ptr<UIResponder>> instantiate(const std::shared_ptr<UIResponder>& owner,
                                                        const std::map<std::string, std::string>& options = {});
  /// Every class, attribute (and value), placement, constraint part, outlet, action and element the
  /// file names that nothing knows, as "class X", "attribute X.key", "value X.key=text",
  /// "placement X in Y", "constraint <what>", "outlet X.property", "action X.selector" or
  /// "element name". `ownerClass` stands for "owner" when the file does not name one.
  std::vector<std::string> unresolvedNames(const std::string& ownerClass = {}) const;

 private:
  struct Document;
  UINib() = default;
  std::string name_;
  std::unique_ptr<Document> doc_;
};
