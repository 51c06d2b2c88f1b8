#pragma once

#include <memory>

class UIStackView;
class UIView;

/// Appends `view` to `self`'s arranged subviews and pins its leading and trailing edges to the
/// stack's, so it spans the stack's whole width whatever the stack's alignment.
void addArrangedSubviewFullWidth(UIStackView& self, const std::shared_ptr<UIView>& view);
