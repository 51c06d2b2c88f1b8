#pragma once

class UIView;

/// Removes every constraint that refers to `self` from each of its ancestors, then `self`'s own
/// constraints, so a screen can lay the view out anew. Stack views' and guides' generated
/// constraints stay. Main thread.
void removeAllConstraints(UIView& self);
