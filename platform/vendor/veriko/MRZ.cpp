#include "platform/vendor/veriko/MRZ.h"

#include <algorithm>
#include <cctype>

std::optional<int> mrzCharacterValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c == '<') return 0;
  return std::nullopt;
}

std::optional<int> mrzCheckDigit(std::string_view field) {
  static const int weights[] = {7, 3, 1};
  int sum = 0;
  for (size_t i = 0; i < field.size(); ++i) {
    auto value = mrzCharacterValue(field[i]);
    if (!value) return std::nullopt;
    sum += *value * weights[i % 3];
  }
  return sum % 10;
}

char mrzLookAlikeDigit(char c) {
  switch (c) {
    case 'O':
    case 'D':
    case 'Q': return '0';
    case 'I': return '1';
    case 'Z': return '2';
    case 'S': return '5';
    case 'G': return '6';
    case 'B': return '8';
    default: return 0;
  }
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return c >= 'A' && c <= 'Z'; }

// What a position of the zone may hold. A character outside its position's alphabet is mended
// only when the alphabet leaves no doubt which character was meant: a letter in a digit-only
// position, a digit in a letter-only one. Everything else stays as read, so the check digits
// judge what the recogniser saw and not a guess that happens to pass.
enum class Slot : char {
  digit = 'd',           // dates, check digits, the citizen card's numbers
  letter = 'L',          // a letter and nothing else
  letterOrFiller = 'a',  // codes, states, names
  any = 'x',             // document numbers and optional data: letters, digits, fillers
  sex = 's',             // M, F or "<"
  checkOrFiller = 'c',   // the check of an optional field, "<" when that field is empty
  filler = '<',
};

std::string digitFor(char c) {
  char digit = mrzLookAlikeDigit(c);
  return digit ? std::string(1, digit) : std::string();
}

std::string lettersFor(char c) {
  switch (c) {
    case '0': return "ODQ";
    case '1': return "I";
    case '2': return "Z";
    case '5': return "S";
    case '6': return "G";
    case '8': return "B";
    default: return "";
  }
}

// The characters a read character may stand for in a slot; empty when it cannot be one.
std::string choices(char c, Slot slot) {
  switch (slot) {
    case Slot::digit: return isDigit(c) ? std::string(1, c) : digitFor(c);
    case Slot::checkOrFiller: return isDigit(c) || c == '<' ? std::string(1, c) : digitFor(c);
    case Slot::letter: return isLetter(c) ? std::string(1, c) : lettersFor(c);
    case Slot::letterOrFiller: return isLetter(c) || c == '<' ? std::string(1, c) : lettersFor(c);
    case Slot::any: return isLetter(c) || isDigit(c) || c == '<' ? std::string(1, c) : "";
    case Slot::sex: return c == 'M' || c == 'F' || c == '<' ? std::string(1, c) : "";
    case Slot::filler: return c == '<' ? "<" : "";
  }
  return "";
}

// Every reading of `field` under `pattern` (one slot letter per character); nothing when a
// character fits no reading, none at all when there are too many to tell apart.
std::optional<std::vector<std::string>> readings(std::string_view field, std::string_view pattern) {
  std::vector<std::string> out = {""};
  for (size_t i = 0; i < field.size(); ++i) {
    auto options = choices(field[i], Slot(pattern[i]));
    if (options.empty()) return std::nullopt;
    if (out.size() * options.size() > 64) return std::vector<std::string>{};
    std::vector<std::string> next;
    for (auto& prefix : out)
      for (char option : options) next.push_back(prefix + option);
    out = std::move(next);
  }
  return out;
}

bool checks(std::string_view field, char check) {
  if (check == '<') return std::all_of(field.begin(), field.end(), [](char c) { return c == '<'; });
  auto digit = mrzCheckDigit(field);
  return digit && check == char('0' + *digit);
}

int daysInMonth(int yy, int month) {
  static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The century is unknown here; 2000 was a leap year, so every YY divisible by 4 may hold 29-02.
  if (month == 2) return yy % 4 == 0 ? 29 : 28;
  return days[month - 1];
}

bool isDate(std::string_view yymmdd) {
  if (yymmdd.size() != 6 || !std::all_of(yymmdd.begin(), yymmdd.end(), isDigit)) return false;
  int yy = std::stoi(std::string(yymmdd.substr(0, 2)));
  int month = std::stoi(std::string(yymmdd.substr(2, 2)));
  int day = std::stoi(std::string(yymmdd.substr(4, 2)));
  return month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(yy, month);
}

std::string pattern(Slot slot, size_t length) { return std::string(length, char(slot)); }

MRZParseResult failure(MRZParseResult::Problem problem, std::string field = {}) {
  MRZParseResult result;
  result.problem = problem;
  result.field = std::move(field);
  return result;
}

// One field of the zone as the parser resolves it.
struct Resolved {
  std::string value;
  std::optional<MRZParseResult> failed;
};

// A field without a check digit of its own: it must have exactly one reading.
Resolved plain(std::string_view field, std::string_view slots, const char* name) {
  auto options = readings(field, slots);
  if (!options || options->size() != 1) return {"", failure(MRZParseResult::Problem::invalidField, name)};
  return {options->front(), std::nullopt};
}

// A field and its check digit: exactly one reading may pass the check.
Resolved checked(std::string_view field, std::string_view slots, char check, Slot checkSlot, const char* name) {
  auto options = readings(field, slots);
  auto checkOptions = choices(check, checkSlot);
  if (!options || options->empty() || checkOptions.size() != 1)
    return {"", failure(MRZParseResult::Problem::invalidField, name)};
  std::vector<std::string> passing;
  for (auto& option : *options)
    if (checks(option, checkOptions[0])) passing.push_back(option);
  if (passing.size() != 1) return {"", failure(MRZParseResult::Problem::checkDigit, name)};
  return {passing.front() + checkOptions[0], std::nullopt};
}

std::string words(std::string_view field) {
  std::string out;
  for (char c : field) {
    if (c != '<')
      out += c;
    else if (!out.empty() && out.back() != ' ')
      out += ' ';
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The states and organisations that issue travel documents, as their zones name them: the
// ISO 3166 codes and the few the zone format adds (D<< for Germany, the United Nations' UNO, the
// stateless XXA ...). Sorted, "<" before letters.
bool isStateCode(std::string_view code) {
  static const std::string_view codes[] = {
      "ABW", "AFG", "AGO", "AIA", "ALA", "ALB", "AND", "ANT", "ARE", "ARG", "ARM", "ASM", "ATA", "ATF", "ATG", "AUS",
      "AUT", "AZE", "BDI", "BEL", "BEN", "BES", "BFA", "BGD", "BGR", "BHR", "BHS", "BIH", "BLM", "BLR", "BLZ", "BMU",
      "BOL", "BRA", "BRB", "BRN", "BTN", "BVT", "BWA", "CAF", "CAN", "CCK", "CHE", "CHL", "CHN", "CIV", "CMR", "COD",
      "COG", "COK", "COL", "COM", "CPV", "CRI", "CUB", "CUW", "CXR", "CYM", "CYP", "CZE", "D<<", "DEU", "DJI", "DMA",
      "DNK", "DOM", "DZA", "ECU", "EGY", "ERI", "ESH", "ESP", "EST", "ETH", "EUE", "FIN", "FJI", "FLK", "FRA", "FRO",
      "FSM", "GAB", "GBD", "GBN", "GBO", "GBP", "GBR", "GBS", "GEO", "GGY", "GHA", "GIB", "GIN", "GLP", "GMB", "GNB",
      "GNQ", "GRC", "GRD", "GRL", "GTM", "GUF", "GUM", "GUY", "HKG", "HMD", "HND", "HRV", "HTI", "HUN", "IDN", "IMN",
      "IND", "IOT", "IRL", "IRN", "IRQ", "ISL", "ISR", "ITA", "JAM", "JEY", "JOR", "JPN", "KAZ", "KEN", "KGZ", "KHM",
      "KIR", "KNA", "KOR", "KWT", "LAO", "LBN", "LBR", "LBY", "LCA", "LIE", "LKA", "LSO", "LTU", "LUX", "LVA", "MAC",
      "MAF", "MAR", "MCO", "MDA", "MDG", "MDV", "MEX", "MHL", "MKD", "MLI", "MLT", "MMR", "MNE", "MNG", "MNP", "MOZ",
      "MRT", "MSR", "MTQ", "MUS", "MWI", "MYS", "MYT", "NAM", "NCL", "NER", "NFK", "NGA", "NIC", "NIU", "NLD", "NOR",
      "NPL", "NRU", "NTZ", "NZL", "OMN", "PAK", "PAN", "PCN", "PER", "PHL", "PLW", "PNG", "POL", "PRI", "PRK", "PRT",
      "PRY", "PSE", "PYF", "QAT", "REU", "RKS", "ROU", "RUS", "RWA", "SAU", "SDN", "SEN", "SGP", "SGS", "SHN", "SJM",
      "SLB", "SLE", "SLV", "SMR", "SOM", "SPM", "SRB", "SSD", "STP", "SUR", "SVK", "SVN", "SWE", "SWZ", "SXM", "SYC",
      "SYR", "TCA", "TCD", "TGO", "THA", "TJK", "TKL", "TKM", "TLS", "TON", "TTO", "TUN", "TUR", "TUV", "TWN", "TZA",
      "UGA", "UKR", "UMI", "UNA", "UNK", "UNO", "URY", "USA", "UTO", "UZB", "VAT", "VCT", "VEN", "VGB", "VIR", "VNM",
      "VUT", "WLF", "WSM", "XBA", "XCC", "XCE", "XCO", "XDC", "XEC", "XES", "XIM", "XMP", "XOM", "XPO", "XXA", "XXB",
      "XXC", "XXX", "YEM", "ZAF", "ZMB", "ZWE"};
  return std::binary_search(std::begin(codes), std::end(codes), code);
}

bool fillerLookAlike(char c) { return c == 'K' || c == 'R' || c == 'C' || c == 'E' || c == 'S'; }

// Primary and secondary identifiers, "<<" apart; after the secondary one only fillers. A long
// filler run is where recognisers stumble, reading some fillers as K, R, C, E or S: those never
// become part of a name. Letters of other shapes there, or a trailing name made only of such
// look-alikes, mean the run was misread and the names cannot be trusted.
bool splitNames(std::string_view field, MRZRecord& record) {
  auto separator = field.find("<<");
  if (separator == 0) return false;
  if (separator == std::string_view::npos) {
    record.surname = words(field);
    return !record.surname.empty();
  }
  record.surname = words(field.substr(0, separator));
  auto rest = field.substr(separator + 2);
  auto end = rest.find("<<");
  auto given = rest.substr(0, end);
  if (end != std::string_view::npos) {
    auto tail = rest.substr(end);
    if (!std::all_of(tail.begin(), tail.end(), [](char c) { return c == '<' || fillerLookAlike(c); })) return false;
  }
  record.givenNames = words(given);
  for (size_t start = 0; start < record.givenNames.size();) {
    auto stop = std::min(record.givenNames.find(' ', start), record.givenNames.size());
    auto word = std::string_view(record.givenNames).substr(start, stop - start);
    bool lookAlikes = std::all_of(word.begin(), word.end(), fillerLookAlike);
    bool oneLetter = std::all_of(word.begin(), word.end(), [&](char c) { return c == word[0]; });
    if (lookAlikes && (word.size() <= 2 || oneLetter)) return false;
    start = stop + 1;
  }
  return true;
}

std::string cleaned(const std::string& line) {
  std::string out;
  for (char c : line) {
    char u = char(std::toupper(static_cast<unsigned char>(c)));
    if (u != ' ') out += u;
  }
  return out;
}

}  // namespace

MRZParseResult parseMRZ(const std::vector<std::string>& rawLines) {
  using Problem = MRZParseResult::Problem;
  std::vector<std::string> lines;
  for (auto& line : rawLines) lines.push_back(cleaned(line));
  MRZRecord record;
  bool td3 = lines.size() == 2 && lines[0].size() == 44 && lines[1].size() == 44;
  bool td1 = lines.size() == 3 && lines[0].size() == 30 && lines[1].size() == 30 && lines[2].size() == 30;
  if (!td3 && !td1) return failure(Problem::format);
  record.format = td3 ? MRZFormat::TD3 : MRZFormat::TD1;
  std::string_view top = lines[0], middle = lines[1];
  auto repaired = lines;  // the views above stay on what was read

  // Document code and state open line 1: a passport's code is "P", an identity card's I, A or C.
  auto code = plain(top.substr(0, 2), "La", "documentCode");
  if (code.failed) return *code.failed;
  bool codeFits = td3 ? code.value[0] == 'P' : (code.value[0] == 'I' || code.value[0] == 'A' || code.value[0] == 'C');
  if (!codeFits) return failure(Problem::invalidField, "documentCode");
  // The state anchors the line: a code that names no state means the line is misread or shifted.
  auto state = plain(top.substr(2, 3), pattern(Slot::letterOrFiller, 3), "issuingState");
  if (state.failed) return *state.failed;
  if (!isStateCode(state.value)) return failure(Problem::invalidField, "issuingState");
  record.documentCode = words(code.value);
  record.issuingState = state.value;

  std::string_view numberField = td3 ? middle.substr(0, 9) : top.substr(5, 9);
  char numberCheck = td3 ? middle[9] : top[14];
  std::string_view dates = td3 ? middle.substr(13, 15) : middle.substr(0, 15);
  std::string_view nationalityField = td3 ? middle.substr(10, 3) : middle.substr(15, 3);
  std::string_view optional1 = td3 ? middle.substr(28, 14) : top.substr(15, 15);
  std::string_view names = td3 ? top.substr(5) : std::string_view(lines[2]);

  // Formats that fix the kind of each character: a Vietnamese identity card's numbers are digits;
  // a Vietnamese passport number is a letter and seven digits.
  bool vietnameseID = td1 && record.documentCode == "ID" && record.issuingState == "VNM";
  bool vietnamesePassport = td3 && record.issuingState == "VNM" && numberField[8] == '<';
  std::string numberSlots = pattern(Slot::any, 9);
  if (vietnameseID) numberSlots = pattern(Slot::digit, 9);
  if (vietnamesePassport) numberSlots = "L" + pattern(Slot::digit, 7) + "<";
  auto number = checked(numberField, numberSlots, numberCheck, Slot::digit, "documentNumber");
  if (number.failed) return *number.failed;
  record.documentNumberField = number.value.substr(0, 9);
  record.documentNumber = words(record.documentNumberField);
  if (record.documentNumber.empty() || record.documentNumber.find(' ') != std::string::npos)
    return failure(Problem::invalidField, "documentNumber");

  auto birth = checked(dates.substr(0, 6), pattern(Slot::digit, 6), dates[6], Slot::digit, "birthDate");
  if (birth.failed) return *birth.failed;
  auto sex = plain(dates.substr(7, 1), "s", "sex");
  if (sex.failed) return *sex.failed;
  auto expiry = checked(dates.substr(8, 6), pattern(Slot::digit, 6), dates[14], Slot::digit, "expiryDate");
  if (expiry.failed) return *expiry.failed;
  record.birthDate = birth.value.substr(0, 6);
  record.sex = sex.value;
  record.expiryDate = expiry.value.substr(0, 6);
  if (!isDate(record.birthDate)) return failure(Problem::invalidField, "birthDate");
  if (!isDate(record.expiryDate)) return failure(Problem::invalidField, "expiryDate");

  auto nationality = plain(nationalityField, pattern(Slot::letterOrFiller, 3), "nationality");
  if (nationality.failed) return *nationality.failed;
  if (!isStateCode(nationality.value)) return failure(Problem::invalidField, "nationality");
  record.nationality = nationality.value;

  std::string composite;
  std::string optionalSlots = pattern(Slot::any, optional1.size());
  if (td3) {
    auto optional = checked(optional1, optionalSlots, middle[42], Slot::checkOrFiller, "optionalData");
    if (optional.failed) return *optional.failed;
    record.optionalData1 = optional.value.substr(0, 14);
    composite = number.value + birth.value + expiry.value + optional.value;
    repaired[1] = number.value + record.nationality + birth.value + record.sex + expiry.value + optional.value +
                  std::string(1, middle[43]);
  } else {
    // A Vietnamese card carries its 12-digit number first in the optional data.
    if (vietnameseID && readings(optional1.substr(0, 12), pattern(Slot::digit, 12)) &&
        optional1.substr(12).find_first_not_of('<') == std::string_view::npos)
      optionalSlots = pattern(Slot::digit, 12) + "<<<";
    auto optional = plain(optional1, optionalSlots, "optionalData");
    if (optional.failed) return *optional.failed;
    auto optional2 = plain(middle.substr(18, 11), pattern(Slot::any, 11), "optionalData");
    if (optional2.failed) return *optional2.failed;
    record.optionalData1 = optional.value;
    record.optionalData2 = optional2.value;
    composite = number.value + optional.value + birth.value + expiry.value + optional2.value;
    repaired[0] = code.value + record.issuingState + number.value + optional.value;
    repaired[1] =
        birth.value + record.sex + expiry.value + record.nationality + optional2.value + std::string(1, middle[29]);
  }
  auto compositeCheck = choices(td3 ? middle[43] : middle[29], Slot::digit);
  if (compositeCheck.size() != 1) return failure(Problem::invalidField, "composite");
  if (!checks(composite, compositeCheck[0])) return failure(Problem::checkDigit, "composite");
  repaired[1].back() = compositeCheck[0];

  if (td1) {
    auto digits = record.optionalData1.substr(0, 12);
    if (std::all_of(digits.begin(), digits.end(), isDigit) &&
        record.optionalData1.substr(12).find_first_not_of('<') == std::string::npos)
      record.cardNumber = digits;
    // The card's own number is its 12-digit number's last nine: a zone where they differ was misread.
    if (vietnameseID && record.cardNumber && record.cardNumber->substr(3) != record.documentNumber)
      return failure(Problem::checkDigit, "cardNumber");
    // A Vietnamese card's optional data is its 12-digit number or nothing. A digit of the number
    // misread as a letter of the same weight (0 as A, K, U or "<") passes the composite check, and
    // without this the card would be taken for an older card with only the nine-digit number.
    if (vietnameseID && !record.cardNumber && record.optionalData1.find_first_not_of('<') != std::string::npos)
      return failure(Problem::invalidField, "optionalData");
  }

  auto nameSlots = pattern(Slot::letterOrFiller, names.size());
  auto nameField = plain(names, nameSlots, "names");
  if (nameField.failed) return *nameField.failed;
  if (!splitNames(nameField.value, record)) return failure(Problem::invalidField, "names");
  if (td3)
    repaired[0] = code.value + record.issuingState + nameField.value;
  else
    repaired[2] = nameField.value;

  record.lines = std::move(repaired);
  MRZParseResult result;
  result.record = std::move(record);
  // Where the fields that take letters and digits alike lie, as this zone's format reads them.
  auto mixed = [](std::string_view slots) {
    std::string out;
    for (char slot : slots) out += Slot(slot) == Slot::any ? 'x' : '.';
    return out;
  };
  if (td3)
    result.mixedPositions = {std::string(44, '.'),
                             mixed(numberSlots) + std::string(19, '.') + mixed(optionalSlots) + ".."};
  else
    result.mixedPositions = {std::string(5, '.') + mixed(numberSlots) + "." + mixed(optionalSlots),
                             std::string(18, '.') + std::string(11, 'x') + ".", std::string(30, '.')};
  return result;
}

std::string chipAccessKey(std::string documentNumber, const std::string& birth, const std::string& expiry) {
  while (documentNumber.size() < 9) documentNumber += '<';
  auto digit = [](const std::string& field) {
    auto d = mrzCheckDigit(field);
    return d ? std::string(1, char('0' + *d)) : std::string("<");
  };
  return documentNumber + digit(documentNumber) + birth + digit(birth) + expiry + digit(expiry);
}

std::optional<std::string> yymmddFromDisplayDate(const std::string& text) {
  if (text.size() != 10 || (text[2] != '-' && text[2] != '/') || text[5] != text[2]) return std::nullopt;
  for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (!isDigit(text[i])) return std::nullopt;
  int day = std::stoi(text.substr(0, 2)), month = std::stoi(text.substr(3, 2)), year = std::stoi(text.substr(6, 4));
  if (month < 1 || month > 12 || day < 1) return std::nullopt;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int days = month == 2 ? (leap ? 29 : 28) : daysInMonth(0, month);
  if (day > days) return std::nullopt;
  return text.substr(8, 2) + text.substr(3, 2) + text.substr(0, 2);
}

std::string displayDateFromYYMMDD(const std::string& yymmdd, bool isBirthDate, int currentYear) {
  if (yymmdd.size() != 6 || !std::all_of(yymmdd.begin(), yymmdd.end(), isDigit)) return "";
  int yy = std::stoi(yymmdd.substr(0, 2));
  int century = 2000;
  if (isBirthDate && yy > currentYear % 100) century = 1900;
  return yymmdd.substr(4, 2) + "/" + yymmdd.substr(2, 2) + "/" + std::to_string(century + yy);
}
