#include "KORVANE_PELLIX/program/ProgramSteps.h"

#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "KORVANE_PELLIX/program/CameraPicture.h"
#include "KORVANE_PELLIX/program/DemoSeeding.h"
#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/URL.h"
#include "platform/localauthentication/LAContext.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UITestDriver.h"
#include "platform/usernotifications/UNUserNotificationCenter.h"
#include "platform/vendor/specimens/DemoDocuments.h"
#include "platform/vendor/specimens/MRZImage.h"
#include "platform/vendor/veriko/VerikoBackend.h"

#include <sstream>
#include <vector>

namespace {

using Outcome = LocalAuthenticationStandIn::Outcome;

// Splits at white space; runs of blanks give no empty words, and a blank text gives no words at
// all.
std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

std::optional<std::string> push(const std::string& argument, UITestDriver& driver) {
  auto parts = words(argument);
  // Only the last word can mean the tap, and it is taken off before the others are counted: "T1
  // tap" is a tapped push without a cluster, "T1 c1 tap" one with cluster c1, and "tap" alone gets
  // the usage text.
  bool tapped = !parts.empty() && parts.back() == "tap";
  if (tapped) parts.pop_back();
  if (parts.empty() || parts.size() > 2) return "push <transactionID> [<cluster>] [tap]";
  JSON payload{{"transactionID", parts[0]}};
  if (parts.size() == 2) payload["x-cluster-name"] = parts[1];
  UserNotificationsStandIn::shared()->deliverRemote(payload, tapped);
  driver.runUntilIdle();
  return std::nullopt;
}

std::optional<std::string> biometrics(const std::string& argument, UITestDriver& driver) {
  const char* title = nullptr;
  // An outcome without an error is the successful match, so "match" sets only the title.
  Outcome outcome;
  if (argument == "match") {
    title = kBiometricMatch;
  } else if (argument == "fail") {
    title = kBiometricNoMatch;
    outcome.error = LAError::authenticationFailed;
  } else if (argument == "cancel") {
    title = kBiometricCancel;
    outcome.error = LAError::userCancel;
  } else {
    return "biometrics match|fail|cancel";
  }
  // A prompt already on screen has to be answered by its button, since a queued outcome would wait
  // for the next one. An alert without that button is some other alert: it is left alone and the
  // outcome is queued.
  if (auto alert = driver.topAlert()) {
    for (const auto& action : alert->actions())
      if (action->title() == title) {
        driver.tapAlertAction(title);
        return std::nullopt;
      }
  }
  LocalAuthenticationStandIn::shared()->enqueue(outcome);
  return std::nullopt;
}

std::optional<std::string> camera(const std::string& argument, UITestDriver& driver) {
  if (argument.empty()) return "camera <PNG file>";
  // `show` returns the reason when it cannot use the file, and the script gets that reason
  // unchanged.
  if (auto why = CameraPicture::shared()->show(argument)) return why;
  driver.runUntilIdle();
  return std::nullopt;
}

std::optional<std::string> document(const std::string& argument, UITestDriver& driver) {
  auto parts = words(argument);
  // A second word other than "known" is refused with the usage text, so a misspelling does not
  // pass as an unknown holder.
  const bool known = parts.size() == 2 && parts[1] == "known";
  if (parts.empty() || parts.size() > 2 || (parts.size() == 2 && !known))
    return "document card|passport|card-front|card-back|passport-page [known]";
  if (auto why = showDemoDocument(parts[0], known)) return why;
  driver.runUntilIdle();
  return std::nullopt;
}

// What the service last sent `to` (of `kind`, when one is named), as the person reads it off
// their messages or mail: the demo service's outbox, newest last. Nothing, and `why`, when none.
std::optional<std::string> lastSent(const std::optional<std::string>& control, const std::string& to,
                                    const std::optional<std::string>& kind, std::string& why) {
  if (!control) {
    why = "needs the service's control port (--control URL)";
    return std::nullopt;
  }
  // Everything but letters and digits is escaped, so an address or phone number stays one query
  // value: the plus of "+84" goes out as %2B, where a bare plus could be read as a blank.
  auto recipient = addingPercentEncoding(to, CharacterSet::alphanumerics());
  auto outbox = recipient ? askControl("GET", *control + "/outbox?to=" + *recipient, std::nullopt, &why) : std::nullopt;
  if (!outbox || !outbox->is_array()) {
    why = "no outbox for " + to + ": " + why;
    return std::nullopt;
  }
  // Walks from the newest entry back and passes over those of another kind or without a code, so a
  // later notice that carries no code does not hide the code before it.
  for (auto item = outbox->rbegin(); item != outbox->rend(); ++item)
    if (!kind || stringField(*item, "kind") == *kind)
      if (auto sent = stringField(*item, "code")) return sent;
  why = "nothing was sent to " + to;
  return std::nullopt;
}

std::optional<std::string> code(const std::optional<std::string>& control, const std::string& argument,
                                UITestDriver& driver) {
  if (argument.empty() || words(argument).size() != 1) return "code <owner>";
  std::string why;
  auto sent = lastSent(control, argument, std::nullopt, why);
  if (!sent) return "code: " + why;
  // Only the digits are typed: a code sent as "12-34 56" goes in as 123456.
  std::string digits;
  for (char c : *sent)
    if (c >= '0' && c <= '9') digits.push_back(c);
  if (!driver.type(digits)) return "nothing takes typing";
  return std::nullopt;
}

// The kind the service files a registration's initial password under in the outbox.
constexpr const char* kInitialPasswordMail = "initialPassword";

// The initial password a registration mails to the new owner, typed as it is.
std::optional<std::string> password(const std::optional<std::string>& control, const std::string& argument,
                                    UITestDriver& driver) {
  if (argument.empty() || words(argument).size() != 1) return "password <address or phone number>";
  std::string why;
  auto sent = lastSent(control, argument, kInitialPasswordMail, why);
  if (!sent) return "password: " + why;
  if (!driver.type(*sent)) return "nothing takes typing";
  return std::nullopt;
}

// The person reads the identity service's code off the message banner.
std::optional<std::string> message(const std::string& argument, UITestDriver& driver) {
  if (argument.empty() || words(argument).size() != 1) return "message <phone number or address>";
  auto code = VerikoBackend::shared()->lastCode(argument);
  if (!code) return "no code was sent to " + argument;
  if (!driver.type(*code)) return "nothing takes typing";
  return std::nullopt;
}

// Changes only A to Z. The bytes of accented letters in UTF-8 stay as they are, so those letters
// must be given in the case the screen uses.
std::string lowercased(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The rows a screen hides (the SIM list's, the password change's, the forgot-password button)
// shown again, so a script walks a built screen through the handler its row already has.
std::optional<std::string> unhide(const std::string& argument, UITestDriver& driver) {
  if (argument.empty()) return "unhide <text>|<identifier>";
  UITestDriver::Query byText, byIdentifier;
  byText.text = argument;
  byIdentifier.identifier = argument;
  // The queries must take in hidden views, as these are the ones looked for.
  byText.visibleOnly = byIdentifier.visibleOnly = false;
  auto views = driver.findAll(byText);
  // Exact text goes first, then text that differs only in case, then the identifier; a later way
  // is tried only when the earlier ones found no view.
  if (views.empty()) {
    UITestDriver::Query every;
    every.visibleOnly = false;
    const std::string wanted = lowercased(argument);
    for (const auto& view : driver.findAll(every))
      if (auto text = UITestDriver::textOf(*view); text && lowercased(*text) == wanted) views.push_back(view);
  }
  if (views.empty()) views = driver.findAll(byIdentifier);
  bool shown = false;
  for (const auto& view : views) {
    // A view stays invisible while anything around it is hidden, so the walk goes up to the root
    // and shows each hidden view on the way.
    for (auto at = view; at; at = at->superview())
      if (at->isHidden()) {
        at->setHidden(false);
        shown = true;
      }
  }
  // Views that were found but not hidden also end here, so a script learns that its step changed
  // nothing.
  if (!shown) return "nothing hidden shows \"" + argument + "\"";
  driver.layout();
  driver.runUntilIdle();
  return std::nullopt;
}

}  // namespace

std::optional<std::string> showDemoDocument(const std::string& kind, bool known) {
  // The zone held up to the zone's scanner, or a side photographed whole for the photo road.
  const bool zone = kind == "card" || kind == "passport";
  auto side = zone ? std::nullopt : renderDemoSide(kind);
  if (!zone && !side)
    return "a demo document is a card or a passport, or a side: card-front, card-back or passport-page, not " + kind;
  const auto held = demoDocument(kind == "passport" || kind == "passport-page");
  // The name keeps zones and sides apart: "card" is written to demo-card-zone.png, "card-front" to
  // demo-card-front.png.
  auto path = Environment::current().containerPath() / ("demo-" + kind + (zone ? "-zone.png" : ".png"));
  if (!writeData(zone ? renderZone(held.zone, 40) : *side, path)) return "cannot write " + path.string();
  if (auto why = CameraPicture::shared()->show(path, zone ? CameraPicture::documentSide : CameraPicture::wholePicture))
    return why;
  auto framework = VerikoBackend::shared();
  framework->placeChip(held.chip);
  // The holder of the photographed document is the face the portrait's face check sees.
  if (!zone) {
    const auto& face = held.chip.contents.faceImage;
    FaceOutcome matched;
    // The face is taken from the very chip placed above, so the photographed side and the chip
    // agree on the holder. For a zone the face outcome is left as it was.
    matched.faceImages = {base64EncodedString(Data(face.begin(), face.end()))};
    framework->setFaceOutcome(matched);
  }
  // Without `known` nothing is taken back: this code does not remove a holder that an earlier call
  // added.
  if (known) framework->addIdentity(held.identity);
  return std::nullopt;
}

void installBiometricPrompt() {
  LocalAuthenticationStandIn::shared()->setPromptHandler(
      [](const LocalAuthenticationStandIn::Evaluation& evaluation, std::function<void(Outcome)> answer) {
        auto top = topmostViewController(keyWindowRootViewController());
        // With no screen to carry the alert the evaluation is answered at once, as it would
        // otherwise wait for a button nobody can tap.
        if (!top) return answer(Outcome{LAError::systemCancel});
        auto alert = UIAlertController::make("Biometrics", evaluation.localizedReason, UIAlertControllerStyle::alert);
        // Each button keeps its own copies of `answer` and its outcome, because the tap comes
        // after this handler has returned.
        auto give = [answer](Outcome outcome) { return [answer, outcome](UIAlertAction&) { answer(outcome); }; };
        alert->addAction(UIAlertAction::make(kBiometricMatch, UIAlertActionStyle::default_, give(Outcome{})));
        alert->addAction(UIAlertAction::make(kBiometricNoMatch, UIAlertActionStyle::default_,
                                             give(Outcome{LAError::authenticationFailed})));
        alert->addAction(
            UIAlertAction::make(kBiometricCancel, UIAlertActionStyle::cancel, give(Outcome{LAError::userCancel})));
        top->present(alert, /*animated=*/false);
        // A screen in the middle of a transition takes no alert: the prompt goes away.
        if (!alert->presentingViewController()) answer(Outcome{LAError::systemCancel});
      });
}

// `code` and `password` are wrapped to hand them the control address, captured by copy because the
// steps outlive this call. Without an address both steps still exist and report that they need
// one.
std::map<std::string, ScriptPlayer::Step> programSteps(std::optional<std::string> control) {
  return {{"push", push},
          {"biometrics", biometrics},
          {"camera", camera},
          {"document", document},
          {"unhide", unhide},
          {"message", message},
          {"code",
           [control](const std::string& argument, UITestDriver& driver) { return code(control, argument, driver); }},
          {"password", [control](const std::string& argument, UITestDriver& driver) {
             return password(control, argument, driver);
           }}};
}
