#pragma once

#include "platform/uikit/UITableViewCell.h"

#include <memory>

class UILabelPadding;

/// The one-line row of the profile and certificate-authority drop-downs. Laid out by the
/// interface file "CertProfileCell", under the same reuse identifier: its `label` 30 points high,
/// "Roboto-Medium" 12 in the enable colour. The screens set the text.
class CertProfileCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  void awakeFromNib() override;

  std::weak_ptr<UILabelPadding> label;
};
