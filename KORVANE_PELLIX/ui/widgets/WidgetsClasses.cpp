#include "KORVANE_PELLIX/core/ApplicationClasses.h"
#include "KORVANE_PELLIX/ui/widgets/DropDown.h"
#include "KORVANE_PELLIX/ui/widgets/DropDownCell.h"
#include "KORVANE_PELLIX/ui/widgets/IOSDropDown.h"
#include "KORVANE_PELLIX/ui/widgets/MarqueeLabel.h"
#include "KORVANE_PELLIX/ui/widgets/SelectedRowView.h"
#include "platform/uikit/UIClassRegistry.h"

namespace {

void registerDropDowns(UIClassRegistry& registry) {
  registry.registerClass<DropDownCell, UITableViewCell>().outlet("optionLabel", &DropDownCell::optionLabel);
  registry.registerClass<SelectedRowView, UIView>();

  auto& list = registry.registerClass<DropDown, UIView>();
  list.property("cellHeight", &DropDown::setCellHeight)
      .property("tableViewBackgroundColor", &DropDown::setTableViewBackgroundColor)
      .property("selectionBackgroundColor", &DropDown::setSelectionBackgroundColor)
      .property("separatorColor", &DropDown::setSeparatorColor)
      .property("cornerRadius", &DropDown::setCornerRadius)
      .property("shadowColor", &DropDown::setShadowColor)
      .property("shadowOffset", &DropDown::setShadowOffset)
      .property("shadowOpacity", &DropDown::setShadowOpacity)
      .property("shadowRadius", &DropDown::setShadowRadius)
      .property("animationduration", &DropDown::setAnimationduration)
      .property("textColor", &DropDown::setTextColor)
      .property("textFont", &DropDown::setTextFont);
  // The operations reachable by selector; their results come through `DropDown::perform`.
  for (const char* selector :
       {"show", "clearSelection", "dismissableViewTapped", "keyboardUpdate", "startListeningToKeyboard"})
    list.actions[selector] = [selector = std::string(selector)](const UINibObject& self, const UINibObject&) {
      if (auto dropDown = self.as<DropDown>()) dropDown->perform(selector);
    };

  registry.registerClass<Arrow, UIView>();
  registry.registerClass<IOSDropDown, UITextField>()
      .property("rowHeight", &IOSDropDown::setRowHeight)
      .property("rowBackgroundColor", &IOSDropDown::setRowBackgroundColor)
      .property("selectedRowColor", &IOSDropDown::setSelectedRowColor)
      .property("hideOptionsWhenSelect", &IOSDropDown::setHideOptionsWhenSelect)
      .property("isSearchEnable", &IOSDropDown::setIsSearchEnable)
      .property("borderColor", &IOSDropDown::setBorderColor)
      .property("listHeight", &IOSDropDown::setListHeight)
      .property("borderWidth", &IOSDropDown::setBorderWidth)
      .property("cornerRadius", &IOSDropDown::setCornerRadius)
      .property("arrowSize", &IOSDropDown::setArrowSize)
      .property("arrowColor", &IOSDropDown::setArrowColor)
      .property("checkMarkEnabled", &IOSDropDown::setCheckMarkEnabled)
      .property("handleKeyboard", &IOSDropDown::setHandleKeyboard)
      .action("touchAction", &IOSDropDown::touchAction);
}

}  // namespace

void registerWidgetsClasses() {
  auto& registry = UIClassRegistry::shared();
  registry.registerClass<MarqueeLabel, UILabel>();
  registerDropDowns(registry);
}
