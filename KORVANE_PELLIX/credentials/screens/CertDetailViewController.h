#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/JSON.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CustomUIView;
class CustomizeStackViewCertDetail;
class UIBarButtonItem;
class UILabel;
class UILabelPadding_Main;
class UINavigationBar;
class UIStackView;

/// The X.509 details of one certificate as the service parses them: `inputString` names it (a
/// credential's identifier, a number, or a certificate's thumbprint, a text) and is sent as it
/// is. The reply's sections become headed rows in one stack, in a fixed order; separators run
/// between the rows and at the stack's ends but never touch a header. A refused session goes to
/// the "parse_509" gate, which parses again. Made with its plain initialiser. Main thread.
class CertDetailViewController : public UIViewController, public UIScrollViewDelegate {
 public:
  CertDetailViewController(UIFactoryKey key);

  std::weak_ptr<UIScrollView> scrollView;
  std::optional<JSON> inputString;
  std::shared_ptr<CustomizeStackViewCertDetail> stackView;
  std::optional<std::string> transactionID;
  std::optional<std::string> navigationItemTitle;
  std::weak_ptr<CustomUIView> viewMain;
  std::weak_ptr<UINavigationBar> navigationBar;

  std::shared_ptr<UILabelPadding_Main> lbl_subject_name, lbl_issuer_main, lbl, lbl_Serial_main, lbl_valid_period,
      lbl_pubKey_info_main, lbl_subject_Cert_authority_main, lbl_subjectKey_main, lbl_main, lbl_auth_key_identifier,
      lbl_distribuition_option, lbl_key_usage, lbl_ext_key_usage, lbl_signature, lbl_fingerprint, lbl_no_comment;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  UIStatusBarStyle preferredStatusBarStyle() const override { return UIStatusBarStyle::lightContent; }

  /// The completion of the parse: the reply to `handleParseReply` on the main queue. Also what
  /// the lock screens resume "parse_509" with.
  Completion<Data> parseCompletion();
  void handleParseReply(const Data& reply);
  /// The rows of a reply whose "error" is 0.
  void showCertificate(const JSON& reply);
  /// A label beside its value; nothing for an empty value.
  void addRow(const std::string& label, const std::string& value);
  /// A label above its value, for the long hexadecimal values; nothing for an empty value.
  void addStackedRow(const std::string& label, const std::string& value);
  void showParseError(const std::string& message);
  /// The same parse again: the gate's retry.
  void retryParse509();
  void backClick(UIBarButtonItem& sender);

  /// The sixteen headers in their order in the stack.
  std::vector<std::shared_ptr<UILabelPadding_Main>> headers() const;

 private:
  /// The stacked rows' value labels, drawn again once laid out (see viewDidLayoutSubviews).
  std::vector<std::weak_ptr<UILabel>> stackedValues_;
  void addHeader(const std::shared_ptr<UILabelPadding_Main>& header, bool fullWidth);
  void addCriticalRow(bool critical);
  void addNameSection(const std::shared_ptr<UILabelPadding_Main>& header, const JSON& reply, const char* key,
                      bool fullWidth);
};

/// Removes from `stack` the separator lines directly above and below `header`; a neighbour that
/// is no separator stays.
void removeSeparatorLines(const std::shared_ptr<UIView>& header, UIStackView& stack);
