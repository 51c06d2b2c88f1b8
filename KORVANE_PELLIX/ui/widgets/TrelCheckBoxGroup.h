#pragma once

#include "platform/foundation/NSHashTable.h"

#include <memory>
#include <vector>

class TrelCheckBox;

/// Check boxes gathered into a radio-style set: choosing one turns it on and the others off, each
/// with its animation. The members are held weakly (a box released elsewhere leaves by itself),
/// while each member holds its group. The selection is never stored: it is read from the members.
/// The group receives no taps; a tapped box only asks it about `mustHaveSelection`.
class TrelCheckBoxGroup : public std::enable_shared_from_this<TrelCheckBoxGroup> {
 public:
  /// Each box joins in the order given, as by `addCheckBoxToGroup`.
  static std::shared_ptr<TrelCheckBoxGroup> make(const std::vector<std::shared_ptr<TrelCheckBox>>& checkBoxes = {});

  /// Assigning it replaces the members and does nothing else.
  NSHashTable<TrelCheckBox> checkBoxes = NSHashTable<TrelCheckBox>::weakObjects();

  bool contains(const std::shared_ptr<TrelCheckBox>& checkBox) const { return checkBoxes.contains(checkBox); }
  /// Once only: the box leaves the group it was in and joins turned off, without animation.
  void addCheckBoxToGroup(const std::shared_ptr<TrelCheckBox>& checkBox);
  /// The box keeps its state; taps no longer consult the group.
  void removeCheckBoxFromGroup(const std::shared_ptr<TrelCheckBox>& checkBox);

  /// A member that is on (any of them when taps turned on several), or nothing.
  std::shared_ptr<TrelCheckBox> selectedCheckBox() const;
  /// Animates only the members whose state changes; sends no value-changed event. A box that is
  /// no member turns every member off. Nothing with `mustHaveSelection` chooses the first member.
  void setSelectedCheckBox(const std::shared_ptr<TrelCheckBox>& checkBox);
  bool mustHaveSelection() const { return mustHaveSelection_; }
  /// True chooses the first member when none is on.
  void setMustHaveSelection(bool value);

 private:
  bool mustHaveSelection_ = false;
};
