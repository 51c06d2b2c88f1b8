#pragma once

#include "platform/uikit/UITableViewCell.h"

#include <memory>
#include <string>

class UIImageView;
class UILabel_Animated_Table_Row;
class separator_full_witdh;

/// A certificate row of a SIM's certificate list ("ListCertCell"): the SIM and certificate icons,
/// the subject's common name, the forward arrow drawn in the text colour over the band of
/// `gradienCellView`. `version` holds the row's thumbprint. Its layer is a gradient layer without
/// colours of its own.
class ListCertCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  std::shared_ptr<CALayer> makeBackingLayer() const override;
  void layoutSubviews() override;

  std::weak_ptr<UILabel_Animated_Table_Row> lbl_subjectDN;
  std::weak_ptr<UIImageView> leftImage;
  std::string credentialID;
  std::string certStatus;
  std::string version;
  std::weak_ptr<UIImageView> forward;
  std::weak_ptr<UIImageView> image_cert;
  std::weak_ptr<UIView> gradienCellView;
  std::weak_ptr<separator_full_witdh> separator;
};
