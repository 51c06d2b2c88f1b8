/*
 * Shows one certificate as a scrolling stack of headed rows. viewDidLoad sends the certificate
 * text to CertificateHelper, and the JSON reply reaches handleParseReply, which by its error code
 * draws the rows, has the user authenticate again before a retry, resets the activation or shows a
 * toast. showCertificate then walks through the sections of the reply and adds headers and rows to
 * stackView, which must already be inside the scroll view. The header labels exist from
 * construction on and join the stack when their section is drawn. Callbacks hold the controller
 * weakly, so a reply that comes after the screen has gone is dropped.
 */
#include "KORVANE_PELLIX/credentials/screens/CertDetailViewController.h"

#include "KORVANE_PELLIX/applock/ReauthenticationGate.h"
#include "KORVANE_PELLIX/core/DataHelpers.h"
#include "KORVANE_PELLIX/core/DateHelpers.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/credentials/service/CertificateHelper.h"
#include "KORVANE_PELLIX/registration/entry/StackViewFullWidth.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/ui/infrastructure/OTPTextFormat.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/UILabelPadding_Right.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/AnimatedLabels.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "KORVANE_PELLIX/ui/styled/StackViews.h"
#include "KORVANE_PELLIX/ui/styled/TextHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UINavigationBar.h"

#include <algorithm>
#include <cctype>

namespace {

/// The labels of the name keys, in the order the rows follow; "UID" carries its own name.
const std::pair<const char*, const char*> kNameKeys[] = {
    {"UID", nullptr},
    {"CN", "label.certificate.subject.cn"},
    {"T", "label.certificate.subject.title"},
    {"E", "label.certificate.subject.email"},
    {"telephoneNumber", "label.certificate.subject.telephonenumber"},
    {"OU", "label.certificate.subject.ou"},
    {"O", "label.certificate.subject.o"},
    {"L", "label.certificate.subject.locality"},
    {"ST", "label.certificate.subject.st"},
    {"C", "label.certificate.subject.c"},
};

// A missing key and a value of another type, null included, both count as no section, so the
// caller simply leaves that part out. The result is a copy, independent of the reply.
std::optional<JSON> sectionOf(const JSON& reply, const char* key) {
  auto at = reply.find(key);
  if (at == reply.end() || !at->is_object()) return std::nullopt;
  return *at;
}

// Splits a run of digits for reading: "0A1B2C" becomes "0A 1B 2C".
std::string pairs(const std::string& text) { return insertingSeparator(text, " ", 2); }

std::string upper(std::string text) {
  // The parameter is an unsigned char because std::toupper is undefined for negative values other
  // than EOF.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

/// The Base64 `data` as upper-case hexadecimal in pairs; nothing when it does not decode.
std::optional<std::string> hexPairs(const std::optional<std::string>& data) {
  if (!data) return std::nullopt;
  // Line breaks inside the Base64 are skipped rather than making it fail. "Cv8=" decodes to the
  // bytes 0x0A and 0xFF and ends up as "0A FF".
  auto bytes = dataFromBase64(*data, Base64DecodingOptions::ignoreUnknownCharacters);
  if (!bytes) return std::nullopt;
  return pairs(upper(hexString(*bytes)));
}

std::optional<std::string> dateText(const JSON& reply, const char* key) {
  // Formatted in the device's zone once: shifting the moment as well would show it twice shifted.
  auto texts = serviceTimestampTexts(stringField(reply, key));
  if (!texts) return std::nullopt;
  return texts->first;
}

std::string yesNo(bool value) {
  return localizedText(value ? "label.certificate.yes.value" : "label.certificate.no.value");
}

}  // namespace

// The labels are made before any view is loaded, so the other methods use them without a null
// check. A new header label has to be added both here and in headers().
CertDetailViewController::CertDetailViewController(UIFactoryKey key)
    : UIViewController(key), stackView(UIView::make<CustomizeStackViewCertDetail>()) {
  // Loops over the addresses of the members, as the loop assigns to them; a loop over the
  // pointers' values would fill copies and leave the members null.
  for (auto* header : {&lbl_subject_name, &lbl_issuer_main, &lbl, &lbl_Serial_main, &lbl_valid_period,
                       &lbl_pubKey_info_main, &lbl_subject_Cert_authority_main, &lbl_subjectKey_main, &lbl_main,
                       &lbl_auth_key_identifier, &lbl_distribuition_option, &lbl_key_usage, &lbl_ext_key_usage,
                       &lbl_signature, &lbl_fingerprint, &lbl_no_comment})
    *header = UIView::make<UILabelPadding_Main>();
}

// The same sixteen labels the constructor makes. showCertificate uses the list to remove the
// separator lines around headers, so a label missing here would keep its lines.
std::vector<std::shared_ptr<UILabelPadding_Main>> CertDetailViewController::headers() const {
  return {lbl_subject_name,
          lbl_issuer_main,
          lbl,
          lbl_Serial_main,
          lbl_valid_period,
          lbl_pubKey_info_main,
          lbl_subject_Cert_authority_main,
          lbl_subjectKey_main,
          lbl_main,
          lbl_auth_key_identifier,
          lbl_distribuition_option,
          lbl_key_usage,
          lbl_ext_key_usage,
          lbl_signature,
          lbl_fingerprint,
          lbl_no_comment};
}

void CertDetailViewController::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void CertDetailViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto scroll = scrollView.lock();
  if (scroll) scroll->setBounces(false);
  // The parse may start before the stack is in place: handleParseReply queues the drawing on the
  // main queue, so it runs after this method has returned.
  CertificateHelper::shared()->parseX509(selfController(), inputString, parseCompletion());

  if (auto bar = navigationBar.lock()) {
    auto title = UIView::make<UILabel_Animated_Nav_Bar>();
    title->setText(navigationItemTitle);
    title->setTranslatesAutoresizingMaskIntoConstraints(false);
    bar->addSubview(title);
    // Trailing constants count to the right, so the inset at that end is negative: on a bar 375
    // points wide the title gets 375 - 40 - 40 = 295.
    NSLayoutConstraint::activate({title->leadingAnchor().constraintEqualTo(bar->leadingAnchor(), 40),
                                  title->trailingAnchor().constraintEqualTo(bar->trailingAnchor(), -40),
                                  title->topAnchor().constraintEqualTo(bar->topAnchor()),
                                  title->bottomAnchor().constraintEqualTo(bar->bottomAnchor())});
  }

  if (scroll) {
    // The cast relies on selfController() being this very object. The scroll view gets a weak
    // reference, so it does not keep its own controller alive.
    scroll->setDelegate(
        std::weak_ptr<UIScrollViewDelegate>(std::static_pointer_cast<CertDetailViewController>(selfController())));
    stackView->setAxis(NSLayoutConstraintAxis::vertical);
    // Centre alignment does not stretch the arranged views to the stack's width, which is why the
    // row and header methods pin theirs horizontally.
    stackView->setAlignment(UIStackViewAlignment::center);
    stackView->setSpacing(0);
    stackView->setDistribution(UIStackViewDistribution::fill);
    // The stack joins the scroll view before it is pinned: constraints between views without a
    // common ancestor raise an exception when activated.
    scroll->addSubview(stackView);
    pinSubviewToEdges(*stackView, *scroll);
  }

  // lbl and lbl_main are not in this table; showCertificate gives them their text when it draws
  // their sections.
  const std::pair<std::shared_ptr<UILabelPadding_Main>, const char*> texts[] = {
      {lbl_subject_name, "label.certificate.subject.name"},
      {lbl_issuer_main, "label.certificate.issuer.name"},
      {lbl_Serial_main, "label.certificate.serial"},
      {lbl_valid_period, "label.certificate.valid.period"},
      {lbl_pubKey_info_main, "label.certificate.puk.info"},
      {lbl_subject_Cert_authority_main, "label.certificate.auth.info.access"},
      {lbl_subjectKey_main, "label.certificate.subject.key.id"},
      {lbl_auth_key_identifier, "label.certificate.auth.key.id"},
      {lbl_distribuition_option, "label.certificate.crl.dis.point"},
      {lbl_key_usage, "label.certificate.key.usage"},
      {lbl_ext_key_usage, "label.certificate.ext.key.usage"},
      {lbl_signature, "label.certificate.signature"},
      {lbl_fingerprint, "label.certificate.fingerprint"},
  };
  for (const auto& [header, key] : texts) header->setText(localizedText(key));
  // This header is a blank gap above the version row. It holds a space because a label without
  // text has no line height of its own.
  lbl_no_comment->setText(std::string(" "));
}

void CertDetailViewController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  // A value label first drawn before the stack gave it its height keeps that empty drawing when
  // its bounds grow: it draws again at its laid-out size.
  for (const auto& weak : stackedValues_)
    if (auto label = weak.lock()) label->setNeedsDisplay();
}

// MARK: The parse

Completion<Data> CertDetailViewController::parseCompletion() {
  // The weak reference lets the user leave while the parse is running: the completion neither
  // keeps the controller alive nor calls one that is gone.
  return Completion<Data>("CertDetailViewController.handleParseReply", [weak = weakSelf(this)](Data reply) {
    onMain(weak, &CertDetailViewController::handleParseReply)(std::move(reply));
  });
}

// Parses the same text with a fresh completion, so the second reply goes through handleParseReply
// as well and may ask for authentication again.
void CertDetailViewController::retryParse509() {
  CertificateHelper::shared()->parseX509(selfController(), inputString, parseCompletion());
}

void CertDetailViewController::handleParseReply(const Data& data) {
  // Bare values such as a string or a number decode too; as they are not objects, they leave both
  // fields unset and end at the check below.
  auto decoded = JSONSerialization::jsonObject(data, JSONReadingOptions::fragmentsAllowed);
  std::optional<int64_t> code;
  std::optional<std::string> description;
  if (decoded && decoded->is_object()) {
    code = integerField(*decoded, "error");
    description = stringField(*decoded, "errorDescription");
  }
  // Both fields are required, even for success: a reply with error 0 but no "errorDescription"
  // stops the spinner and draws nothing.
  if (!code || !description) return hideSpinner(*this);
  auto weak = weakSelf(this);
  // The block owns a copy of the reply, since `decoded` is gone by the time the main queue runs
  // it.
  if (*code == 0)
    return DispatchQueue::main().async([weak, reply = *decoded] {
      if (auto self = weak.lock()) self->showCertificate(reply);
    });
  // Both ends of the range belong to it: 3210 still leads to authentication, 3211 falls through to
  // the next test.
  if (*code >= 3207 && *code <= 3210)
    return DispatchQueue::main().async([weak] {
      auto self = weak.lock();
      if (!self) return;
      // The retry captures the weak reference rather than `self`, so a pending authentication does
      // not hold on to a closed screen.
      reauthParse509(*self, Completion<>("CertDetailViewController.retryParse509", [weak] {
        if (auto again = weak.lock()) again->retryParse509();
      }));
    });
  if (*code >= 3211 && *code <= 3213)
    return DispatchQueue::main().async([weak, message = *description] {
      if (auto self = weak.lock()) resetActivationState(self->selfController(), message);
    });
  // All remaining codes end here, for example 1, 3214 or a negative one, and show the message of
  // the reply.
  DispatchQueue::main().async([weak, message = *description] {
    if (auto self = weak.lock()) self->showParseError(message);
  });
}

void CertDetailViewController::showParseError(const std::string& message) {
  hideSpinner(*this);
  makeToast(*view(), message, HRToastConfig{});
}

// MARK: The rows

void CertDetailViewController::addHeader(const std::shared_ptr<UILabelPadding_Main>& header, bool fullWidth) {
  // In full-width mode the helper both adds and sizes the header. In the other mode it is added
  // first and pinned afterwards, as the pins need it inside the stack.
  if (fullWidth) return addArrangedSubviewFullWidth(*stackView, header);
  stackView->addArrangedSubview(header);
  pinHorizontallyTo(*header, *stackView);
}

void CertDetailViewController::addRow(const std::string& label, const std::string& value) {
  // An empty value adds nothing, so no label stands alone. Callers rely on this and pass values
  // without testing them for emptiness.
  if (value.empty()) return;
  auto row = UIView::make<CustomizeStackViewHorizontal>();
  auto left = UIView::make<UILabelPadding>();
  auto right = UIView::make<UILabelPadding_Right>();
  left->setText(label);
  right->setText(value);
  // Zero means no limit on lines: long values wrap, and the joined list of URIs shows one below
  // the other.
  right->setNumberOfLines(0);
  row->addArrangedSubview(left);
  row->addArrangedSubview(right);
  stackView->addArrangedSubview(row);
  pinHorizontally(*row, *stackView);
  row->setTranslatesAutoresizingMaskIntoConstraints(false);
  left->setTranslatesAutoresizingMaskIntoConstraints(false);
  right->setTranslatesAutoresizingMaskIntoConstraints(false);
  // The label takes its text's width plus both insets, as a share of the panel's width.
  const CGFloat textWidth =
      sizeWithAttributes(label, {{NSAttributedStringKeys::font, appFont(AppFontKind::regular, 14)}}).width;
  auto main = viewMain.lock();
  // Before the first layout, or when viewMain is gone, its width is not available; the
  // controller's own view then stands in.
  const CGFloat panel = main && main->bounds().size.width > 0 ? main->bounds().size.width : view()->bounds().size.width;
  // A label text 110 points wide on a panel of 375 gives (110 + 40) / 375 = 0.4. A text wider than
  // the panel is held at 1, the whole row, and with no known width the row is split in half.
  const CGFloat share = panel > 0 ? std::min<CGFloat>(1, (textWidth + 20 + 20) / panel) : 0.5;
  // The share is a multiplier of the row's width, not a fixed number of points, so the split
  // follows when the row changes width.
  NSLayoutConstraint::activate({left->widthAnchor().constraintEqualTo(row->widthAnchor(), share, 0),
                                right->trailingAnchor().constraintEqualTo(row->trailingAnchor())});
}

// Puts the value below its label instead of beside it, which gives long hexadecimal texts the
// width of the row.
void CertDetailViewController::addStackedRow(const std::string& label, const std::string& value) {
  if (value.empty()) return;
  auto row = UIView::make<CustomizeStackViewVertical>();
  auto top = UIView::make<UILabelPadding_inVertical_top>();
  auto bottom = UIView::make<UILabelPadding_inVertical_bot>();
  top->setText(label);
  bottom->setText(value);
  bottom->setNumberOfLines(0);
  // The value label does not follow its bounds: it wraps at the stack's width inside its insets,
  // so long hexadecimal values get the lines they need.
  const CGFloat width =
      stackView->bounds().size.width > 0 ? stackView->bounds().size.width : view()->bounds().size.width;
  // With a stack 375 points wide the text wraps at 355. Widths up to 20 are left out, as they
  // would give a wrapping width of zero or less.
  if (width > 20) bottom->setPreferredMaxLayoutWidth(width - 20);
  row->addArrangedSubview(top);
  row->addArrangedSubview(bottom);
  // Remembered so that viewDidLayoutSubviews can have the label drawn again once its final size is
  // known.
  stackedValues_.push_back(bottom);
  stackView->addArrangedSubview(row);
  pinHorizontally(*row, *stackView);
  row->setTranslatesAutoresizingMaskIntoConstraints(false);
  // The casts give both labels one common type, which the braced list needs. Inside the loop
  // `label` is the view, not the text parameter.
  for (const auto& label : {std::static_pointer_cast<UIView>(top), std::static_pointer_cast<UIView>(bottom)}) {
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    NSLayoutConstraint::activate({label->trailingAnchor().constraintEqualTo(row->trailingAnchor())});
  }
}

void CertDetailViewController::addCriticalRow(bool critical) {
  addRow(localizedText("label.certificate.critial"), yesNo(critical));
}

void CertDetailViewController::addNameSection(const std::shared_ptr<UILabelPadding_Main>& header, const JSON& reply,
                                              const char* key, bool fullWidth) {
  // Added before the section is looked up, so the subject and issuer headers appear even when the
  // reply lacks their names; the other sections add theirs after the lookup.
  addHeader(header, fullWidth);
  auto names = sectionOf(reply, key);
  if (!names) return;
  // The table decides the order and the selection: rows follow it whatever the order in the reply,
  // and a name key that is not in it is not shown.
  for (const auto& [name, labelKey] : kNameKeys) {
    auto at = names->find(name);
    if (at == names->end()) continue;
    // A null label key means the name is shown as it is, which applies to "UID".
    const std::string label = labelKey ? localizedText(labelKey) : std::string(name);
    if (at->is_string()) {
      addRow(label, at->get<std::string>());
    } else if (at->is_array()) {
      // A name may occur more than once: two "OU" strings give two rows with the same label.
      // Entries that are not strings are skipped.
      for (const auto& each : *at)
        if (each.is_string()) addRow(label, each.get<std::string>());
    }
  }
}

// The order of the blocks below is the order on screen. Rows are added without clearing the stack
// first, so this expects one that is still empty.
void CertDetailViewController::showCertificate(const JSON& reply) {
  addNameSection(lbl_subject_name, reply, "subject", /*fullWidth=*/true);
  addNameSection(lbl_issuer_main, reply, "issuer", /*fullWidth=*/true);

  if (auto names = sectionOf(reply, "subjectAlternativeName")) {
    lbl->setText(localizedText("label.certificate.subject.alternative.name"));
    addHeader(lbl, /*fullWidth=*/true);
    // Gives the non-empty strings of one list, or an empty list when the key is missing or is not
    // an array, so the loops below need no checks of their own.
    auto strings = [&](const char* key) {
      std::vector<std::string> out;
      auto at = names->find(key);
      if (at == names->end() || !at->is_array()) return out;
      for (const auto& each : *at)
        if (each.is_string() && !each.get<std::string>().empty()) out.push_back(each.get<std::string>());
      return out;
    };
    // Email entries must also pass isValidEmail; the other three kinds are shown as they come.
    for (const auto& email : strings("emails"))
      if (isValidEmail(email)) addRow(localizedText("label.certificate.san.email"), email);
    for (const auto& [key, label] :
         {std::pair{"dns", "label.certificate.san.dns"}, std::pair{"ips", "label.certificate.san.ips"},
          std::pair{"others", "label.certificate.san.other"}})
      for (const auto& each : strings(key)) addRow(localizedText(label), each);
  }

  if (auto serial = stringField(reply, "serial")) {
    addHeader(lbl_Serial_main, /*fullWidth=*/false);
    // The serial is already text in the reply and is just split into pairs, unlike the key and
    // signature data, which are decoded from Base64 first.
    addStackedRow(localizedText("label.certificate.serial"), pairs(*serial));
  }

  if (auto from = dateText(reply, "validFrom")) {
    addHeader(lbl_valid_period, /*fullWidth=*/false);
    addRow(localizedText("label.certificate.not.before"), *from);
  }
  if (auto to = dateText(reply, "validTo")) addRow(localizedText("label.certificate.not.after"), *to);

  const std::string none = localizedText("label.certificate.none.value");
  if (auto key = sectionOf(reply, "publicKeyInfo")) {
    addHeader(lbl_pubKey_info_main, /*fullWidth=*/false);
    if (auto algorithm = stringField(*key, "algorithm"))
      addRow(localizedText("label.certificate.pki.algorithm"), *algorithm);
    // This row appears even when the reply has no parameters, with the text for none; a missing
    // algorithm or size leaves its row out.
    addRow(localizedText("label.certificate.pki.parameters"), stringField(*key, "prameters").value_or(none));
    if (auto size = integerField(*key, "size"))
      addRow(localizedText("label.certificate.pki.key.size"), std::to_string(*size));
    // Data that does not decode as Base64 leaves its row out and the rest of the section stands.
    if (auto data = hexPairs(stringField(*key, "data")))
      addStackedRow(localizedText("label.certificate.pki.key.data"), *data);
  }

  if (auto access = sectionOf(reply, "authorityInformationAccess")) {
    addHeader(lbl_subject_Cert_authority_main, /*fullWidth=*/false);
    // Here a missing flag is shown as "no"; the sections below use criticalIfBoolean, which leaves
    // the row out instead.
    addCriticalRow(boolField(*access, "critical").value_or(false));
    const std::pair<const char*, const char*> methods[] = {
        {"ocspAccessMethod", "Online Certificate Status Protocol (OCSP)"},
        {"caIssuerAccessMethod", "Certificate Authority Issuers"}};
    // Each access method found gives two rows, its name and then its URI. The names come straight
    // from the table and are not localized.
    for (const auto& [key, method] : methods)
      if (auto uri = stringField(*access, key)) {
        addRow(localizedText("label.certificate.access.method"), method);
        addRow(localizedText("label.certificate.caia.uri"), *uri);
      }
  }

  auto criticalIfBoolean = [&](const JSON& section) {
    if (auto critical = boolField(section, "critical")) addCriticalRow(*critical);
  };
  if (auto identifier = sectionOf(reply, "subjectKeyIdentifier")) {
    addHeader(lbl_subjectKey_main, /*fullWidth=*/false);
    criticalIfBoolean(*identifier);
    if (auto id = stringField(*identifier, "keyIdentity"))
      addStackedRow(localizedText("label.certificate.ski.key.id"), pairs(*id));
  }

  if (auto constraints = sectionOf(reply, "basicContraints")) {
    lbl_main->setText(localizedText("label.certificate.basic.constraints"));
    addHeader(lbl_main, /*fullWidth=*/true);
    criticalIfBoolean(*constraints);
    if (auto ca = boolField(*constraints, "isCA")) addRow(localizedText("label.certificate.bc.cert.auth"), yesNo(*ca));
  }

  if (auto identifier = sectionOf(reply, "authorityKeyIdentifier")) {
    addHeader(lbl_auth_key_identifier, /*fullWidth=*/false);
    criticalIfBoolean(*identifier);
    if (auto id = stringField(*identifier, "keyIdentity"))
      addStackedRow(localizedText("label.certificate.aki.key.id"), pairs(*id));
  }

  if (auto points = sectionOf(reply, "crlDistributionPoints")) {
    addHeader(lbl_distribuition_option, /*fullWidth=*/false);
    criticalIfBoolean(*points);
    const std::string label = localizedText("label.certificate.cpd.uri");
    auto uris = points->find("uris");
    const bool allStrings = uris != points->end() && uris->is_array() &&
                            std::all_of(uris->begin(), uris->end(), [](const JSON& each) { return each.is_string(); });
    // Separates two cases: a missing list, or one with an entry that is not a string, shows the
    // text for none, while an empty list passes std::all_of and adds no row.
    if (!allStrings) {
      addRow(label, none);
    } else if (!uris->empty()) {
      std::string joined;
      // All URIs share one row, a line each: "a" and "b" become "a\nb". The test for an empty text
      // keeps a line break from the start.
      for (const auto& each : *uris) joined += (joined.empty() ? "" : "\n") + each.get<std::string>();
      addRow(label, joined);
    }
  }

  const std::tuple<const char*, std::shared_ptr<UILabelPadding_Main>, const char*> usages[] = {
      {"keyUsage", lbl_key_usage, "label.certificate.ku.usage"},
      {"extendedKeyUsage", lbl_ext_key_usage, "label.certificate.eku.usage.purpose"}};
  // Both usage sections have the same layout, so the table holds what differs. "display" is shown
  // as the reply words it.
  for (const auto& [key, header, label] : usages)
    if (auto usage = sectionOf(reply, key)) {
      addHeader(header, /*fullWidth=*/false);
      criticalIfBoolean(*usage);
      if (auto display = stringField(*usage, "display")) addRow(localizedText(label), *display);
    }

  if (auto signature = sectionOf(reply, "signature")) {
    addHeader(lbl_signature, /*fullWidth=*/false);
    if (auto algorithm = stringField(*signature, "algorithm"))
      addRow(localizedText("label.certificate.signature.algorithm"), *algorithm);
    addRow(localizedText("label.certificate.signature.parameters"),
           stringField(*signature, "parameters").value_or(none));
    if (auto data = hexPairs(stringField(*signature, "data")))
      addStackedRow(localizedText("label.certificate.signature.data"), *data);
  }

  if (auto prints = sectionOf(reply, "fingerPrints")) {
    addHeader(lbl_fingerprint, /*fullWidth=*/false);
    // The digests arrive as text too and are split into pairs without decoding.
    if (auto sha256 = stringField(*prints, "sha256"))
      addStackedRow(localizedText("label.certificate.fingerprint.sha256"), pairs(*sha256));
    if (auto sha1 = stringField(*prints, "sha1"))
      addStackedRow(localizedText("label.certificate.fingerprint.sha1"), pairs(*sha1));
  }

  if (auto version = integerField(reply, "version")) {
    addHeader(lbl_no_comment, /*fullWidth=*/true);
    addRow(localizedText("label.certificate.version"), std::to_string(*version));
  }

  // Comes after the last row, as it works on what the stack holds by then, and before the loop
  // below, which takes the lines next to headers out again.
  addSeparators(*stackView, 0, /*noSpacing=*/true);
  for (const auto& header : headers())
    if (header->superview()) removeSeparatorLines(header, *stackView);
  hideSpinner(*this);
  // Shown last, so the finished list appears at once rather than row by row.
  if (auto scroll = scrollView.lock()) scroll->setHidden(false);
}

void CertDetailViewController::backClick(UIBarButtonItem&) { dismissFromLeft(*this); }

// Removes the separator directly above and directly below `header`, as far as they exist: row,
// line, header, line, row becomes row, header, row. A header that is not in the stack changes
// nothing.
void removeSeparatorLines(const std::shared_ptr<UIView>& header, UIStackView& stack) {
  auto arranged = stack.arrangedSubviews();
  auto at = std::find(arranged.begin(), arranged.end(), header);
  if (at == arranged.end()) return;
  std::vector<std::shared_ptr<UIView>> lines;
  // The position is tested before stepping back, as the first view has no neighbour above. The tag
  // tells a separator from a row, so a neighbouring row is left in place.
  if (at != arranged.begin() && (*std::prev(at))->tag() == kStackSeparatorTag) lines.push_back(*std::prev(at));
  if (std::next(at) != arranged.end() && (*std::next(at))->tag() == kStackSeparatorTag) lines.push_back(*std::next(at));
  // Taking a view from its superview also drops it from the stack's arranged views, so no second
  // call is needed.
  for (const auto& line : lines) line->removeFromSuperview();
}
