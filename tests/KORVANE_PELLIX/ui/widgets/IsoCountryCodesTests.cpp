/*
 * Checks a fixed table of countries from two sides: the answers its lookups give, and the contents
 * of its rows. The lookup tests compare names only, with an empty optional for no match. The
 * contents are checked by gathering rows that share a calling code, currency or continent and
 * comparing them with groups written out as text, then by comparing numeric and alpha-3 codes with
 * an installed standards file. The alpha-2 code identifies a row throughout, and the order of rows
 * counts as well as their presence. Other tests cover flag building and the sharing of one table
 * between threads.
 */
#include "KORVANE_PELLIX/ui/widgets/IsoCountryCodes.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/String.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace {

// Keeps "no row" as an empty optional, so a failed lookup can be compared directly with an
// expected nullopt and never looks like an empty name.
std::optional<std::string> nameOf(const std::optional<IsoCountryInfo>& row) {
  if (!row) return std::nullopt;
  return row->name;
}

// Keeps the order of the rows, so comparisons on the result also check the order in which they
// were returned.
std::vector<std::string> namesOf(const std::vector<IsoCountryInfo>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) out.push_back(row.name);
  return out;
}

TEST(IsoCountryCodesTest, LookupsAnswerByCodeNameNumberCurrencyAndCallingCode) {
  auto env = Environment::make();
  struct Case {
    const char* what;
    // One pointer type serves the three lookup functions, so each case can name its own and a
    // single loop runs them all.
    std::optional<IsoCountryInfo> (*find)(std::string_view);
    const char* argument;
    std::optional<std::string> name;
  };
  // The cases mark the limits of each search. A numeric code must have its zeros: "004" is found
  // and "4" is not. An exact name wins over longer names containing it, as with "guinea".
  // Otherwise a part of a name answers only if it is long enough and fits one country: "switz"
  // does, "land" fits many, and "uga" is too short although Uganda contains it.
  const Case cases[] = {
      {"alpha-2 in lower case", IsoCountryCodes::lookup, "vn", "Vietnam"},
      {"alpha-2", IsoCountryCodes::lookup, "VN", "Vietnam"},
      {"alpha-3 in lower case", IsoCountryCodes::lookup, "vnm", "Vietnam"},
      {"numeric", IsoCountryCodes::lookup, "704", "Vietnam"},
      {"numeric without its zeros", IsoCountryCodes::lookup, "4", std::nullopt},
      {"numeric with its zeros", IsoCountryCodes::lookup, "004", "Afghanistan"},
      {"alpha-3", IsoCountryCodes::lookup, "GBR", "United Kingdom"},
      {"no such code", IsoCountryCodes::lookup, "UK", std::nullopt},
      {"blanks are not trimmed", IsoCountryCodes::lookup, " VN", std::nullopt},
      {"accents folded", IsoCountryCodes::matchName, "reunion", "R\u00e9union"},
      {"case folded", IsoCountryCodes::matchName, "VIETNAM", "Vietnam"},
      {"a blank is no fold", IsoCountryCodes::matchName, "viet nam", std::nullopt},
      {"one exact name among four that contain it", IsoCountryCodes::matchName, "guinea", "Guinea"},
      {"one name contains it", IsoCountryCodes::matchName, "switz", "Switzerland"},
      {"many names contain it", IsoCountryCodes::matchName, "land", std::nullopt},
      {"too short to search inside names", IsoCountryCodes::matchName, "uga", std::nullopt},
      {"decomposed accents", IsoCountryCodes::matchName, "Co\u0302te d'ivoire", "C\u00f4te d'Ivoire"},
      {"nothing", IsoCountryCodes::matchName, "", std::nullopt},
      {"numeric", IsoCountryCodes::countryWithNumeric, "246", "Finland"},
      {"numeric needs its three digits", IsoCountryCodes::countryWithNumeric, "24", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(nameOf(c.find(c.argument)), c.name) << c.what << ": " << c.argument;

  EXPECT_EQ(namesOf(IsoCountryCodes::countriesWithCallingCode("+1")),
            (std::vector<std::string>{"Canada", "United States", "United States Minor Outlying Islands"}));
  // The plus sign is part of the stored code, so the bare digit matches nothing.
  EXPECT_TRUE(IsoCountryCodes::countriesWithCallingCode("1").empty());
  auto euro = namesOf(IsoCountryCodes::countriesWithCurrency("EUR"));
  // An assertion, because front and back below need a list that isn't empty. The count agrees with
  // the EUR group further down, which runs from AD to ES.
  ASSERT_EQ(euro.size(), 31u);
  EXPECT_EQ(euro.front(), "Andorra");
  EXPECT_EQ(euro.back(), "Spain");
  // Currency codes are compared with their case, unlike the alpha codes in lookup.
  EXPECT_TRUE(IsoCountryCodes::countriesWithCurrency("eur").empty());
}

TEST(IsoCountryCodesTest, FlagsShiftEveryScalarToTheRegionalIndicators) {
  // Letters are made upper case before the shift. "V" is U+0056 and becomes U+1F1FB, a step of
  // 0x1F1A5; a small "v" moved by the same step would land on U+1F21B.
  EXPECT_EQ(IsoCountries::flagEmoji("vn"), "\U0001F1FB\U0001F1F3");
  EXPECT_EQ(IsoCountries::flagEmoji("GB"), "\U0001F1EC\U0001F1E7");
  EXPECT_EQ(IsoCountries::flagEmoji(""), std::nullopt);
  EXPECT_EQ(IsoCountries::flagEmoji("1"), "\U0001F1D6") << "a digit moves too and is no flag";
  // The same step would take this last code point to 0x12F1A4, past the end of Unicode, so there
  // is no result.
  EXPECT_EQ(IsoCountries::flagEmoji("\U0010FFFF"), std::nullopt) << "beyond Unicode";
}

TEST(IsoCountryCodesTest, TheTableIsBuiltOnceForEveryThread) {
  const std::vector<IsoCountryInfo>* seen[4] = {};
  std::vector<std::thread> threads;
  // Each thread writes only its own array element, and the joins come before the reads, so the
  // test needs no lock. Comparing addresses shows that all threads got the same object, not equal
  // copies.
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = &IsoCountries::countryList(); });
  for (auto& t : threads) t.join();
  for (auto* list : seen) EXPECT_EQ(list, &IsoCountries::countryList());
}

// The table's groups, value then the alpha-2 codes in table order ("-" stands for the empty
// continent): each value must be carried by exactly these rows.
const char* const callingGroups =
    "+1 CA US UM; +20 EG; +211 SS; +212 MA EH; +213 DZ; +216 TN; +218 LY; +220 GM; +221 SN; +222 MR; "
    "+223 ML; +224 GN; +225 CI; +226 BF; +227 NE; +228 TG; +229 BJ; +230 MU; +231 LR; +232 SL; "
    "+233 GH; +234 NG; +235 TD; +236 CF; +237 CM; +238 CV; +239 ST; +240 GQ; +241 GA; +242 BS CG; "
    "+243 CD; +244 AO; +245 GW; +246 BB IO; +248 SC; +249 SD; +250 RW; +251 ET; +252 SO; +253 DJ; "
    "+254 KE; +255 TZ; +256 UG; +257 BI; +258 MZ; +260 ZM; +261 MG; +262 YT RE; +263 ZW; +264 AI NA; "
    "+265 MW; +266 LS; +267 BW; +268 AG SZ; +269 KM; +27 ZA; +284 VG; +290 SH; +291 ER; +297 AW; "
    "+298 FO; +299 GL; +30 GR; +31 NL; +32 BE; +33 FR; +34 ES; +340 VI; +345 KY; +350 GI; +351 PT; "
    "+352 LU; +353 IE; +354 IS; +355 AL; +356 MT; +357 CY; +358 AX FI; +359 BG; +36 HU; +370 LT; "
    "+371 LV; +372 EE; +373 MD; +374 AM; +375 BY; +376 AD; +377 MC; +378 SM; +379 VA; +380 UA; "
    "+381 RS; +382 ME; +385 HR; +386 SI; +387 BA; +389 MK; +39 IT; +40 RO; +41 CH; +420 CZ; +421 SK; "
    "+423 LI; +43 AT; +44 GG IM JE GB; +441 BM; +45 DK; +46 SE; +47 BV NO SJ; +473 GD; +48 PL; "
    "+49 DE; +500 FK GS; +501 BZ; +502 GT; +503 SV; +504 HN; +505 NI; +506 CR; +507 PA; +508 PM; "
    "+509 HT; +51 PE; +52 MX; +53 CU; +54 AR; +55 BR; +56 CL; +57 CO; +58 VE; +590 GP BL MF; "
    "+591 BO; +592 GY; +593 EC; +594 GF; +595 PY; +596 MQ; +597 SR; +598 UY; +599 BQ CW SX; +60 MY; "
    "+61 AU CX CC HM; +62 ID; +63 PH; +64 NZ; +649 TC; +65 SG; +66 TH; +664 MS; +670 MP TL; +671 GU; "
    "+672 AQ NF; +673 BN; +674 NR; +675 PG; +676 TO; +677 SB; +678 VU; +679 FJ; +680 PW; +681 WF; "
    "+682 CK; +683 NU; +684 AS; +685 WS; +686 KI; +687 NC; +688 TV; +689 PF TF; +690 TK; +691 FM; "
    "+692 MH; +7 KZ RU; +758 LC; +767 DM; +784 VC; +787 PR; +809 DO; +81 JP; +82 KR; +84 VN; "
    "+850 KP; +852 HK; +853 MO; +855 KH; +856 LA; +86 CN; +868 TT; +869 KN; +872 PN; +876 JM; "
    "+880 BD; +886 TW; +90 TR; +91 IN; +92 PK; +93 AF; +94 LK; +95 MM; +960 MV; +961 LB; +962 JO; "
    "+963 SY; +964 IQ; +965 KW; +966 SA; +967 YE; +968 OM; +970 PS; +971 AE; +972 IL; +973 BH; "
    "+974 QA; +975 BT; +976 MN; +977 NP; +98 IR; +992 TJ; +993 TM; +994 AZ; +995 GE; +996 KG; "
    "+998 UZ";
// Codes follow the table's row order, not the alphabet, so LI stands before CH under CHF. The
// literals join into one string, and each line but the last must keep its closing "; ", or two
// neighbouring groups would be read as one.
const char* const currencyGroups =
    "AED AE; AFN AF; ALL AL; AMD AM; ANG CW SX; AOA AO; ARS AR; AUD AQ AU CX CC HM KI NR NF; AWG AW; "
    "AZN AZ; BAM BA; BBD BB; BDT BD; BGN BG; BHD BH; BIF BI; BMD BM; BND BN; BOB BO; BRL BR; BSD BS; "
    "BTN BT; BWP BW; BYR BY; BZD BZ; CAD CA; CDF CD; CHF LI CH; CLP CL; CNY CN; COP CO; CRC CR; "
    "CUP CU; CVE CV; CZK CZ; DJF DJ; DKK DK FO GL; DOP DO; DZD DZ; EGP EG; ETB ER ET; "
    "EUR AD AT BE CY EE FI FR GF TF DE GR GP VA IE IT LV LU MT MQ YT MC ME NL PT RE BL MF PM SM SI ES; "
    "FIM AX; FJD FJ; FKP FK; GBP GS GB; GEL GE; GGP GG; GHS GH; GIP GI; GMD GM; GNF GN; GTQ GT; "
    "GYD GY; HKD HK; HNL HN; HRK HR; HTG HT; HUF HU; IDR ID TL; ILS IL; IMP IM; INR IN; IQD IQ; "
    "IRR IR; ISK IS; JEP JE; JMD JM; JOD JO PS; JPY JP; KES KE; KGS KG; KHR KH; KMF KM; KPW KP; "
    "KRW KR; KWD KW; KYD KY; KZT KZ; LAK LA; LBP LB; LKR LK; LRD LR; LSL LS; LTL LT; LYD LY; "
    "MAD MA EH; MDL MD; MGA MG; MKD MK; MMK MM; MNT MN; MOP MO; MRO MR; MUR MU; MVR MV; MWK MW; "
    "MXN MX; MYR MY; MZN MZ; NAD NA; NGN NG; NIO NI; NOK BV NO SJ; NPR NP; NZD CK NZ NU PN TK; "
    "OMR OM; PAB PA; PEN PE; PGK PG; PHP PH; PKR PK; PLN PL; PYG PY; QAR QA; RON RO; RSD RS; RUB RU; "
    "RWF RW; SAR SA; SBD SB; SCR SC; SDG SD; SEK SE; SGD SG; SHP SH; SKK SK; SLL SL; SOS SO; SRD SR; "
    "SSP SS; STD ST; SVC SV; SYP SY; SZL SZ; THB TH; TJS TJ; TMM TM; TND TN; TOP TO; TRY TR; TTD TT; "
    "TVD TV; TWD TW; TZS TZ; UAH UA; UGX UG; USD AS BQ IO EC GU MH FM MP PW PR TC US UM VG VI; "
    "UYU UY; UZS UZ; VEF VE; VND VN; VUV VU; WST WS; XAF CM CF TD CG GQ GA; "
    "XCD AI AG DM GD MS KN LC VC; XOF BJ BF CI GW ML NE SN TG; XPF PF NC WF; YER YE; ZAR ZA; ZMW ZM; "
    "ZWD ZW";
// The first word of a group is always the continent, even where it is also a country code. In "AS
// AF AM", AS is the continent and AF is a country in it.
const char* const continentGroups =
    "- BQ CW SX SS; "
    "AF DZ AO BJ BW BF BI CM CV CF TD KM CG CD CI DJ EG GQ ER ET GA GM GH GN GW KE LS LR LY MG MW ML MR MU YT MA MZ NA "
    "NE NG RE RW SH ST SN SC SL SO ZA SD SZ TZ TG TN UG EH ZM ZW; "
    "AN AQ BV TF HM GS; "
    "AS AF AM AZ BH BD BT IO BN KH CN CX CC CY GE HK IN ID IR IQ IL JP JO KZ KP KR KW KG LA LB MO MY MV MN MM NP OM PK "
    "PS PH QA SA SG LK SY TW TJ TH TL TM AE UZ VN YE; "
    "EU AX AL AD AT BY BE BA BG HR CZ DK EE FO FI FR DE GI GR GG VA HU IS IE IM IT JE LV LI LT LU MK MT MD MC ME NL NO "
    "PL PT RO RU SM RS SK SI ES SJ SE CH TR UA GB; "
    "NA AI AG AW BS BB BZ BM CA KY CR CU DM DO SV GL GD GP GT HT HN JM MQ MX MS NI PA PR BL KN LC MF PM VC TT TC US VG "
    "VI; "
    "OC AS AU CK FJ PF GU KI MH FM NR NC NZ NU NF MP PW PG PN WS SB TK TO TV UM VU WF; "
    "SA AR BO BR CL CO EC FK GF GY PY PE SR UY VE";

// The member pointer picks the field to group by, so one function serves calling codes, currencies
// and continents. Rows are visited in table order, which fixes the order of the codes in each
// group. A row whose field is empty goes under the empty key.
std::map<std::string, std::vector<std::string>> groupsOf(const std::vector<IsoCountryInfo>& list,
                                                         std::string IsoCountryInfo::*field) {
  std::map<std::string, std::vector<std::string>> out;
  for (const auto& row : list) out[row.*field].push_back(row.alpha2);
  return out;
}

// Reads the group text into the same shape that groupsOf builds, so the two maps can be compared
// whole. "+1 CA US UM" becomes the key "+1" with the list CA, US, UM.
std::map<std::string, std::vector<std::string>> groupsIn(const char* text) {
  std::map<std::string, std::vector<std::string>> out;
  for (const auto& group : components(text, "; ")) {
    // Reading by words skips any run of blanks, so the spacing between codes doesn't matter.
    std::istringstream words(group);
    std::string value, code;
    words >> value;
    // The dash is needed because an empty value can't be written as a word; clearing it gives the
    // key that groupsOf uses for rows with no continent.
    if (value == "-") value.clear();
    while (words >> code) out[value].push_back(code);
  }
  return out;
}

TEST(IsoCountryCodesTest, TheCommittedTableHoldsItsGroupsAndTheStandardsCodes) {
  const auto& list = IsoCountries::countryList();
  // Must stop the test on failure, since rows 39 and 40 are read by index below.
  ASSERT_EQ(list.size(), 249u);
  std::set<std::string> codes;
  // Insert reports false for a code already in the set, so a repeated row is named in the failure.
  for (const auto& row : list) EXPECT_TRUE(codes.insert(row.alpha2).second) << "twice: " << row.alpha2;
  EXPECT_EQ(list[39].alpha2, "CA");
  EXPECT_EQ(list[40].alpha2, "CV") << "Cabo Verde follows Canada";

  // Whole maps are compared, so a missing row, an extra row, a changed value or a different order
  // within a group each fails.
  EXPECT_EQ(groupsOf(list, &IsoCountryInfo::calling), groupsIn(callingGroups));
  EXPECT_EQ(groupsOf(list, &IsoCountryInfo::currency), groupsIn(currencyGroups));
  EXPECT_EQ(groupsOf(list, &IsoCountryInfo::continent), groupsIn(continentGroups));

  // Numeric and alpha-3 codes as Debian's iso-codes data gives them (its names differ on purpose).
  std::ifstream file("/usr/share/iso-codes/json/iso_3166-1.json");
  ASSERT_TRUE(file) << "iso-codes is not installed (scripts/deps.sh installs it)";
  std::stringstream text;
  text << file.rdbuf();
  auto standard = JSONSerialization::jsonObject(text.str());
  ASSERT_TRUE(standard);
  auto entries = arrayField(*standard, "3166-1");
  ASSERT_TRUE(entries);
  std::map<std::string, std::pair<std::string, std::string>> byAlpha2;
  // Entries without an alpha-2 code are skipped. A missing numeric or alpha-3 code is stored as
  // empty text, so it shows up as a mismatch below instead of being passed over.
  for (const auto& entry : *entries)
    if (auto alpha2 = stringField(entry, "alpha_2"))
      byAlpha2[*alpha2] = {stringField(entry, "numeric").value_or(""), stringField(entry, "alpha_3").value_or("")};
  // The comparison starts from the table's rows, so an entry found only in the standards file
  // causes no failure here.
  for (const auto& row : list) {
    auto found = byAlpha2.find(row.alpha2);
    // Stops before the iterator is used, because reading through end() would be undefined.
    ASSERT_NE(found, byAlpha2.end()) << row.alpha2;
    // The pair holds the numeric code first and the alpha-3 code second, in the order it was
    // filled above.
    EXPECT_EQ(row.numeric, found->second.first) << row.alpha2;
    EXPECT_EQ(row.alpha3, found->second.second) << row.alpha2;
  }
}

}  // namespace
