#pragma once

#include <optional>
#include <string>

class ASN1Object;

/// One GeneralName as a line of text, chosen by the tag number alone (the class is not looked
/// at): otherName's value, e-mail, DNS name, URI, IP address in dotted decimal, directory name,
/// registered OID. Nothing for x400Address, ediPartyName and every shape it does not know.
std::optional<std::string> generalNameText(const ASN1Object& name);
