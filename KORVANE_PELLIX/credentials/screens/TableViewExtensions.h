#pragma once

class UITableView;

/// Queued on the main queue: scrolls `self` to row 0 of section 0 at the top, animated, when
/// that row exists (at the time it runs); nothing for an empty table or one already released.
void scrollToTop(UITableView& self);
