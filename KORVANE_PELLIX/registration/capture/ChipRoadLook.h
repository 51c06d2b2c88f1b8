#pragma once

#include "platform/quartzcore/CGGeometry.h"

#include <memory>
#include <string>
#include <vector>

class UIImage;
class UIImageView;
class UINavigationBar;
class UITableView;
class UIViewController;

// The look the registration screens share.

/// The screen's own bar: a dark bar (`enableTextColor`), a white tint, `title` on its top item and
/// the title style of `applyTitleStyle`.
void styleRegistrationBar(UINavigationBar& bar, const std::string& title);
/// The bar's items drawn in its tint: an image item shows in the tint whatever its asset's colour,
/// so a dark arrow reads on the dark bar. Main thread.
void templateBackArrow(UINavigationBar& bar);
/// The asset `name` drawn in `enableTextColor`.
void showTintedImage(UIImageView& view, const std::string& name);

/// The titles of a chip's rows on the review and the confirmation form, localised, in row order:
/// the holder's and the document's, of a card and of a passport.
std::vector<std::string> cardHolderTitles();
std::vector<std::string> cardDocumentTitles();
std::vector<std::string> passportHolderTitles();
std::vector<std::string> passportDocumentTitles();

/// The document's photograph as `table`'s header: `image` fitted 150 by 200, centred in a white
/// band `width` wide. Main thread.
void setDocumentPhotoHeader(UITableView& table, CGFloat width, std::shared_ptr<UIImage> image);

/// How the chip road moves on after a screen: dismisses `top` and then `unwind` - 1 screens
/// below it, each once the one above has gone, remembering each presenter before it goes; then
/// presents `next` from the last presenter (over full screen, cross-dissolve, unanimated). Stops
/// where a screen or presenter is gone. Main thread.
void unwindThenPresent(const std::shared_ptr<UIViewController>& top, int unwind,
                       std::shared_ptr<UIViewController> next);
