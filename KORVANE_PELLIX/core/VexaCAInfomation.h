#pragma once

#include <string>

/// Contact and legal data of the certificate authority, in one language. A field whose key the
/// property list lacks is "".
struct VexaCAInfomation {
  std::string company;
  std::string address;
  std::string taxcode;
  std::string email;
  std::string hotline;
  std::string term;           // address of the terms page
  std::string faq;            // address of the help page
  std::string privacy;        // address of the privacy page
  std::string resetPassword;  // plist key "resetPasswordMessage"
};
