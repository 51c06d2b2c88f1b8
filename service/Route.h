#pragma once

#include "service/TokenInfo.h"
#include "service/Values.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace standin {

// A path of the service as a route file adds it: how the caller authenticates, the body it
// sends, and the handler that answers.

/// How a path expects the caller to authenticate, beyond the signature.
enum class TokenForm {
  none,    // no X-Amz-Security-Token
  bearer,  // "Bearer " + a token the stand-in issued
  basic,   // "Basic " + Base64 of prefix ":" id ":" password
};
enum class Presence { absent, present, optional };

enum class JSONType { string, integer, boolean, number, object, array, any };
struct Field {
  std::string name;
  JSONType type = JSONType::string;
  bool required = true;
};

/// What a handler sees of one request that passed every check.
struct Call {
  std::string path;  // the REST path, after the service path
  JSON body;
  std::map<std::string, std::string> headers;  // lower-case names
  /// The token form of the route that the request matched, and for the bearer form its scope.
  TokenForm tokenForm = TokenForm::none;
  std::string tokenScope;
  std::optional<TokenInfo> token;  // bearer form
  std::string basicPrefix, basicId, basicPassword;
  double now = 0;
  std::vector<std::string> warnings;  // unknown members and the like
  /// From "requestID" (version "-" system version "-" vendor identifier, maybe after a blank).
  std::string vendorID;
};

struct Reply {
  int status = 200;
  JSON body = JSON::object();
};

class StandIn;
using Handler = std::function<Reply(Call&, StandIn&)>;

/// A further way into a route: a token form and, for the bearer form, the token scope.
struct TokenOption {
  TokenForm token = TokenForm::bearer;
  std::string scope = "session";
};

/// A REST path: its token form, client identifier rule, body schema and handler. Adding a path
/// of the service is one of these.
///
/// A bearer token must be of the route's scope and alive, and its owner and device in good
/// standing (3208 to 3213 otherwise). A Basic token names a device ("DEVICE_UUID") or an owner
/// ("USERNAME"), whose standing is checked the same way (3211 to 3213). A route of the scope
/// "refresh" takes an empty bearer token as an unknown one (3209): the phone sends "Bearer "
/// alone when it has none stored.
struct Route {
  Route() = default;
  Route(TokenForm token, std::string scope, Presence clientUUID, std::vector<Field> schema, Handler handler,
        std::vector<TokenOption> alsoAccepts = {})
      : token(token),
        scope(std::move(scope)),
        clientUUID(clientUUID),
        schema(std::move(schema)),
        handler(std::move(handler)),
        alsoAccepts(std::move(alsoAccepts)) {}

  TokenForm token = TokenForm::bearer;
  std::string scope = "session";  // the token scope a bearer route accepts
  Presence clientUUID = Presence::optional;
  std::vector<Field> schema;
  Handler handler;
  /// Further forms the path takes, tried after the first in order; `Call::tokenForm` and
  /// `Call::tokenScope` tell the handler which one matched.
  std::vector<TokenOption> alsoAccepts;
};

}  // namespace standin
