#pragma once

#include <string>
#include <string_view>

/// "84" followed by the last nine characters of `phone` (all of them when there are fewer):
/// "0912345678" and "84912345678" both give "84912345678".
std::string phoneToMsisdn(std::string_view phone);
