#include "platform/foundation/Data.h"

Data dataFromString(std::string_view text) { return Data(text.begin(), text.end()); }

std::string stringFromBytes(const Data& data) { return std::string(data.begin(), data.end()); }
