/*
 * Gives a navigation bar its title look by assigning one complete set of attributes, which
 * replaces the bar's earlier title attributes instead of merging with them.
 */
#include "KORVANE_PELLIX/ui/styled/NavigationBarStyle.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UINavigationBar.h"

void applyTitleStyle(UINavigationBar& self) {
  self.setTitleTextAttributes({{NSAttributedStringKeys::foregroundColor, mainBackgroundColor()},
                               {NSAttributedStringKeys::font, appFont(AppFontKind::medium, 16)},
                               {NSAttributedStringKeys::underlineStyle, NSUnderlineStyle::none}});
}
