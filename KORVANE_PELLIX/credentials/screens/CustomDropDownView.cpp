/*
 * Lets the table lay itself out first, then switches mask translation off.
 */
#include "KORVANE_PELLIX/credentials/screens/CustomDropDownView.h"

void CustomDropDownView::layoutSubviews() {
  UITableView::layoutSubviews();
  setTranslatesAutoresizingMaskIntoConstraints(false);
}
