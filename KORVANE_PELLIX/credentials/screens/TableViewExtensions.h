#pragma once

#include "platform/quartzcore/CGGeometry.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <utility>

class UIButton;
class UIButtonOpenDropdown;
class UITableView;
class UITableViewCell;
class UIView;
struct IndexPath;

/// Queued on the main queue: scrolls `self` to row 0 of section 0 at the top, animated, when
/// that row exists (at the time it runs); nothing for an empty table or one already released.
void scrollToTop(UITableView& self);

/// Removes every constraint that names `self`: those its ancestors hold with it as either item,
/// and all of its own.
void removeAllConstraints(UIView& self);

// The profile and authority drop-downs of the upgrade and renewal screens.

/// A drop-down row's height.
inline constexpr CGFloat kDropDownRowHeight = 30;
/// A list's height: 30 points an entry, 120 for more than three.
CGFloat dropDownHeight(size_t entries);
/// A `CertProfileCell` row showing `text`, its selection in the highlight colour.
std::shared_ptr<UITableViewCell> dropDownCell(UITableView& table, IndexPath indexPath, const std::string& text);

/// An opener's arrows: the edition's "sort-enable" and "sort-disable" images.
void setOpenerImages(UIButtonOpenDropdown& opener);
/// An opener and the card holding its list.
using DropDown = std::pair<std::weak_ptr<UIButtonOpenDropdown>, std::weak_ptr<UIView>>;
/// The list of `sender`'s drop-down toggles and the others close; nothing for another button.
void toggleDropDown(const UIButton& sender, std::span<const DropDown> dropDowns);
/// Closes every open list whose card and opener both lie away from `point`.
void closeDropDownsAwayFrom(CGPoint point, std::span<const DropDown> dropDowns);
