#pragma once

#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

#include <map>
#include <optional>

enum class UIButtonType { custom, system, detailDisclosure, infoLight, infoDark, contactAdd, close };

/// A control showing a title and an image per state; a state without its own value shows the
/// normal one. The title label and image view are made on first use; the title truncates in the
/// middle unless told otherwise.
class UIButton : public UIControl {
 public:
  template <class T = UIButton>
  static std::shared_ptr<T> button(UIButtonType type, CGRect frame = {}) {
    auto b = UIView::make<T>(frame);
    b->buttonType_ = type;
    if (type == UIButtonType::system) b->setTitleColor(UIColor::systemBlue(), UIControlStateNormal);
    return b;
  }
  using UIControl::UIControl;
  bool ownsSingleTap() const override { return true; }
  UIButtonType buttonType() const { return buttonType_; }

  std::shared_ptr<UILabel> titleLabel();
  std::shared_ptr<UIImageView> imageView();

  void setTitle(std::optional<std::string> title, unsigned state);
  std::optional<std::string> title(unsigned state) const;
  void setTitleColor(std::optional<UIColor> color, unsigned state);
  std::optional<UIColor> titleColor(unsigned state) const;
  void setAttributedTitle(std::optional<NSAttributedString> title, unsigned state);
  std::optional<NSAttributedString> attributedTitle(unsigned state) const;
  void setImage(std::shared_ptr<UIImage> image, unsigned state);
  std::shared_ptr<UIImage> image(unsigned state) const;
  void setBackgroundImage(std::shared_ptr<UIImage> image, unsigned state);
  std::shared_ptr<UIImage> backgroundImage(unsigned state) const;

  std::optional<std::string> currentTitle() const { return title(state()); }
  UIColor currentTitleColor() const;
  std::shared_ptr<UIImage> currentImage() const { return image(state()); }
  std::shared_ptr<UIImage> currentBackgroundImage() const { return backgroundImage(state()); }
  std::optional<NSAttributedString> currentAttributedTitle() const { return attributedTitle(state()); }

  UIEdgeInsets contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(UIEdgeInsets i);
  UIEdgeInsets titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(UIEdgeInsets i);
  UIEdgeInsets imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(UIEdgeInsets i);
  bool adjustsImageWhenHighlighted() const { return adjustsHighlighted_; }
  void setAdjustsImageWhenHighlighted(bool a) { adjustsHighlighted_ = a; }
  bool adjustsImageWhenDisabled() const { return adjustsDisabled_; }
  void setAdjustsImageWhenDisabled(bool a) { adjustsDisabled_ = a; }

  virtual CGRect contentRect(const CGRect& bounds) const;
  virtual CGRect titleRect(const CGRect& contentRect) const;
  virtual CGRect imageRect(const CGRect& contentRect) const;

  void layoutSubviews() override;
  /// The title and image, plus the content insets: without insets of its own a shown title is
  /// padded 6 points above and below, as the phone's classic buttons are.
  CGSize intrinsicContentSize() const override;
  /// A wrapping title (`numberOfLines` not 1) makes the button as tall as its lines at `width`.
  std::optional<CGSize> intrinsicContentSizeAtWidth(CGFloat width) const override;
  CGSize sizeThatFits(CGSize) const override { return intrinsicContentSize(); }
  bool initWithCoder(NSCoder& coder) override;

 protected:
  void stateDidChange() override;

 private:
  template <class V>
  static std::optional<V> lookup(const std::map<unsigned, V>& m, unsigned state) {
    if (auto it = m.find(state); it != m.end()) return it->second;
    // Highlighted while selected falls back to selected, then everything to normal.
    if (state & UIControlStateSelected)
      if (auto it = m.find(UIControlStateSelected); it != m.end()) return it->second;
    if (auto it = m.find(UIControlStateNormal); it != m.end()) return it->second;
    return std::nullopt;
  }
  void refresh();
  /// The title on one line, or wrapped within `room` when it wraps and needs more.
  CGSize titleSize(CGFloat room = 0) const;
  UIEdgeInsets effectiveContentInsets() const;
  CGSize imageSize() const;

  UIButtonType buttonType_ = UIButtonType::custom;
  std::shared_ptr<UILabel> titleLabel_;
  std::shared_ptr<UIImageView> imageView_;
  std::shared_ptr<UIImageView> backgroundView_;
  std::map<unsigned, std::optional<std::string>> titles_;
  std::map<unsigned, UIColor> titleColors_;
  std::map<unsigned, NSAttributedString> attributedTitles_;
  std::map<unsigned, std::shared_ptr<UIImage>> images_;
  std::map<unsigned, std::shared_ptr<UIImage>> backgroundImages_;
  UIEdgeInsets contentInsets_, titleInsets_, imageInsets_;
  bool adjustsHighlighted_ = true;
  bool adjustsDisabled_ = true;
};
