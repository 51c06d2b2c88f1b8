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

namespace {

char toDigit(char c) {
  switch (c) {
    case 'O': return '0';
    case 'I': return '1';
    case 'B': return '8';
    case 'S': return '5';
    case 'Z': return '2';
    default: return c;
  }
}

char toLetter(char c) {
  switch (c) {
    case '0': return 'O';
    case '1': return 'I';
    case '8': return 'B';
    case '5': return 'S';
    case '2': return 'Z';
    default: return c;
  }
}

std::string digits(std::string s) {
  for (auto& c : s) c = toDigit(c);
  return s;
}

std::string letters(std::string s) {
  for (auto& c : s) c = toLetter(c);
  return s;
}

std::string withoutFillers(std::string s) {
  while (!s.empty() && s.back() == '<') s.pop_back();
  std::string out;
  for (char c : s) out += c == '<' ? ' ' : c;
  // Inner fillers separate words; collapse to single blanks.
  std::string collapsed;
  for (char c : out)
    if (!(c == ' ' && (collapsed.empty() || collapsed.back() == ' '))) collapsed += c;
  while (!collapsed.empty() && collapsed.back() == ' ') collapsed.pop_back();
  return collapsed;
}

bool checks(std::string_view field, char check) {
  auto digit = mrzCheckDigit(field);
  if (!digit) return false;
  if (check == '<') return std::all_of(field.begin(), field.end(), [](char c) { return c == '<'; });
  return check == char('0' + *digit);
}

// A field of letters and digits: try the look-alike swaps until its check digit holds.
std::optional<std::string> repairAlphanumeric(const std::string& field, char check) {
  if (checks(field, check)) return field;
  std::vector<size_t> ambiguous;
  for (size_t i = 0; i < field.size(); ++i)
    if (toDigit(field[i]) != field[i] || toLetter(field[i]) != field[i]) ambiguous.push_back(i);
  if (ambiguous.size() > 10) return std::nullopt;
  for (size_t mask = 1; mask < (size_t(1) << ambiguous.size()); ++mask) {
    std::string candidate = field;
    for (size_t bit = 0; bit < ambiguous.size(); ++bit) {
      if (!(mask & (size_t(1) << bit))) continue;
      char& c = candidate[ambiguous[bit]];
      c = std::isdigit(static_cast<unsigned char>(c)) ? toLetter(c) : toDigit(c);
    }
    if (checks(candidate, check)) return candidate;
  }
  return std::nullopt;
}

void splitNames(const std::string& field, MRZRecord& record) {
  auto separator = field.find("<<");
  std::string surname = separator == std::string::npos ? field : field.substr(0, separator);
  std::string given = separator == std::string::npos ? "" : field.substr(separator + 2);
  record.surname = withoutFillers(letters(surname));
  record.givenNames = withoutFillers(letters(given));
}

std::string cleaned(const std::string& line) {
  std::string out;
  for (char c : line) {
    char u = char(std::toupper(static_cast<unsigned char>(c)));
    if (u == ' ') continue;
    // Readers often see the filler as a K or a guillemet-like mark; those are kept as read.
    out += u;
  }
  return out;
}

MRZParseResult failure(MRZParseResult::Problem problem, std::string field = {}) {
  MRZParseResult result;
  result.problem = problem;
  result.field = std::move(field);
  return result;
}

}  // namespace

MRZParseResult parseMRZ(const std::vector<std::string>& rawLines) {
  std::vector<std::string> lines;
  for (auto& line : rawLines) lines.push_back(cleaned(line));
  MRZRecord record;
  std::string numberField, numberCheck, birth, birthCheck, expiry, expiryCheck, composite, compositeCheck;
  std::string optionalCheck;
  if (lines.size() == 2 && lines[0].size() == 44 && lines[1].size() == 44) {
    record.format = MRZFormat::TD3;
    const auto& l1 = lines[0];
    std::string l2 = lines[1];
    record.documentCode = withoutFillers(letters(l1.substr(0, 2)));
    record.issuingState = letters(l1.substr(2, 3));
    splitNames(l1.substr(5), record);
    numberField = l2.substr(0, 9);
    numberCheck = digits(l2.substr(9, 1));
    record.nationality = letters(l2.substr(10, 3));
    birth = digits(l2.substr(13, 6));
    birthCheck = digits(l2.substr(19, 1));
    record.sex = l2.substr(20, 1);
    expiry = digits(l2.substr(21, 6));
    expiryCheck = digits(l2.substr(27, 1));
    record.optionalData1 = l2.substr(28, 14);
    optionalCheck = digits(l2.substr(42, 1));
    compositeCheck = digits(l2.substr(43, 1));
    if (!checks(record.optionalData1, optionalCheck[0])) {
      auto repaired = repairAlphanumeric(record.optionalData1, optionalCheck[0]);
      if (!repaired) return failure(MRZParseResult::Problem::checkDigit, "optionalData");
      record.optionalData1 = *repaired;
    }
  } else if (lines.size() == 3 && lines[0].size() == 30 && lines[1].size() == 30 && lines[2].size() == 30) {
    record.format = MRZFormat::TD1;
    const auto& l1 = lines[0];
    const auto& l2 = lines[1];
    record.documentCode = withoutFillers(letters(l1.substr(0, 2)));
    record.issuingState = letters(l1.substr(2, 3));
    numberField = l1.substr(5, 9);
    numberCheck = digits(l1.substr(14, 1));
    record.optionalData1 = l1.substr(15, 15);
    birth = digits(l2.substr(0, 6));
    birthCheck = digits(l2.substr(6, 1));
    record.sex = l2.substr(7, 1);
    expiry = digits(l2.substr(8, 6));
    expiryCheck = digits(l2.substr(14, 1));
    record.nationality = letters(l2.substr(15, 3));
    record.optionalData2 = l2.substr(18, 11);
    compositeCheck = digits(l2.substr(29, 1));
    splitNames(lines[2], record);
  } else {
    return failure(MRZParseResult::Problem::format);
  }

  auto number = repairAlphanumeric(numberField, numberCheck[0]);
  if (!number) return failure(MRZParseResult::Problem::checkDigit, "documentNumber");
  record.documentNumberField = *number;
  record.documentNumber = withoutFillers(*number);
  if (!checks(birth, birthCheck[0])) return failure(MRZParseResult::Problem::checkDigit, "birthDate");
  if (!checks(expiry, expiryCheck[0])) return failure(MRZParseResult::Problem::checkDigit, "expiryDate");
  record.birthDate = birth;
  record.expiryDate = expiry;
  if (record.sex == "0" || record.sex == "P") record.sex = record.sex == "0" ? "<" : "F";

  if (record.format == MRZFormat::TD3) {
    composite = record.documentNumberField + numberCheck + birth + birthCheck + expiry + expiryCheck +
                record.optionalData1 + optionalCheck;
    lines[1] = record.documentNumberField + numberCheck + record.nationality + birth + birthCheck + record.sex +
               expiry + expiryCheck + record.optionalData1 + optionalCheck + compositeCheck;
  } else {
    composite = record.documentNumberField + numberCheck + record.optionalData1 + birth + birthCheck + expiry +
                expiryCheck + record.optionalData2;
    lines[0] = lines[0].substr(0, 5) + record.documentNumberField + numberCheck + record.optionalData1;
    lines[1] = birth + birthCheck + record.sex + expiry + expiryCheck + record.nationality + record.optionalData2 +
               compositeCheck;
  }
  if (!checks(composite, compositeCheck[0])) return failure(MRZParseResult::Problem::checkDigit, "composite");

  if (record.format == MRZFormat::TD1) {
    std::string run;
    for (char c : record.optionalData1 + "<") {
      if (std::isdigit(static_cast<unsigned char>(c))) {
        run += c;
        continue;
      }
      if (run.size() >= 12) break;
      run.clear();
    }
    if (run.size() >= 12) record.cardNumber = run.substr(0, 12);
  }
  record.lines = lines;
  MRZParseResult result;
  result.record = std::move(record);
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
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
  int day = std::stoi(text.substr(0, 2)), month = std::stoi(text.substr(3, 2));
  if (day < 1 || day > 31 || month < 1 || month > 12) return std::nullopt;
  return text.substr(8, 2) + text.substr(3, 2) + text.substr(0, 2);
}

std::string displayDateFromYYMMDD(const std::string& yymmdd, bool isBirthDate, int currentYear) {
  if (yymmdd.size() != 6 || !std::all_of(yymmdd.begin(), yymmdd.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return "";
  int yy = std::stoi(yymmdd.substr(0, 2));
  int century = 2000;
  if (isBirthDate && yy > currentYear % 100) century = 1900;
  return yymmdd.substr(4, 2) + "/" + yymmdd.substr(2, 2) + "/" + std::to_string(century + yy);
}
