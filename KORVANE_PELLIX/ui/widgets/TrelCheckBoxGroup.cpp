/*
 * Gives a set of check boxes a radio-style selection by walking the weakly held members and
 * switching them one by one. Membership is recorded in two places, the group's table and the box's
 * own `group`, and joining and leaving update both.
 */
#include "KORVANE_PELLIX/ui/widgets/TrelCheckBoxGroup.h"

#include "KORVANE_PELLIX/ui/widgets/TrelCheckBox.h"

std::shared_ptr<TrelCheckBoxGroup> TrelCheckBoxGroup::make(const std::vector<std::shared_ptr<TrelCheckBox>>& boxes) {
  auto group = std::make_shared<TrelCheckBoxGroup>();
  for (auto& box : boxes) group->addCheckBoxToGroup(box);
  return group;
}

void TrelCheckBoxGroup::addCheckBoxToGroup(const std::shared_ptr<TrelCheckBox>& box) {
  if (!box || contains(box)) return;
  if (auto old = box->group; old && old->contains(box)) {
    old->checkBoxes.remove(box);
    box->group.reset();
  }
  checkBoxes.add(box);
  box->setOn(false, /*animated=*/false);
  // `shared_from_this` needs a group already owned by a shared_ptr, as `make` provides.
  box->group = shared_from_this();
}

void TrelCheckBoxGroup::removeCheckBoxFromGroup(const std::shared_ptr<TrelCheckBox>& box) {
  if (!box || !contains(box)) return;
  checkBoxes.remove(box);
  box->group.reset();
}

std::shared_ptr<TrelCheckBox> TrelCheckBoxGroup::selectedCheckBox() const {
  for (auto& box : checkBoxes.allObjects())
    if (box->on()) return box;
  return nullptr;
}

void TrelCheckBoxGroup::setSelectedCheckBox(const std::shared_ptr<TrelCheckBox>& chosen) {
  auto members = checkBoxes.allObjects();
  // The first member stands in for the missing choice, so the second call passes this line and
  // runs the loop.
  if (!chosen && mustHaveSelection_ && !members.empty()) return setSelectedCheckBox(members.front());
  for (auto& box : members) {
    bool wanted = chosen && box == chosen;
    if (box->on() != wanted) box->setOn(wanted, /*animated=*/true);
  }
}

void TrelCheckBoxGroup::setMustHaveSelection(bool value) {
  mustHaveSelection_ = value;
  if (!value || selectedCheckBox()) return;
  auto members = checkBoxes.allObjects();
  if (!members.empty()) setSelectedCheckBox(members.front());
}
