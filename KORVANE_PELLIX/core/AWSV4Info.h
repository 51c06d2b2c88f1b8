#pragma once

#include <memory>
#include <string>

/// The service configuration, from the bundle's property list "vexaapi". Every field is text.
/// The signing keys are configuration: they come from the list and are never logged.
struct AWSV4Info {
  std::string mainURL;              // "url", without a trailing "/"
  std::string servicePath;          // "servicePath", without a trailing "/"
  std::string link;                 // mainURL + servicePath; every REST path is appended to it
  std::string host;                 // "host"; the host (and port) of `link` when the list has none
  std::string region;               // "region"
  std::string service;              // "service"
  std::string apiKey;               // "apiKey", sent as "X-Api-key"
  std::string kAccess;              // "accessKey"
  std::string kSecret;              // "secretKey"
  std::string dorvVer;              // "version": "X-Version-Dorv", "dorvVersion", head of requestIdentifier
  std::string termLink;             // mainURL + "/en/terms" or "/vi/terms", by the language at load
  std::string privacyLink;          // mainURL + "/en/privacy" or "/vi/privacy"
  std::string helpLink;             // mainURL + "/en/faq" or "/vi/faq"
  std::string paymentTerminalCode;  // "paymentTerminalCode": the merchant's code at the payment gateway

  /// The record of this process, read once on first use; null (logged once at ERROR) when
  /// "vexaapi" is missing or malformed, and then signed calls send nothing.
  static std::shared_ptr<const AWSV4Info> shared();
  /// The shared record if it has been read already; never reads (the logger uses it).
  static std::shared_ptr<const AWSV4Info> sharedIfLoaded();
};
