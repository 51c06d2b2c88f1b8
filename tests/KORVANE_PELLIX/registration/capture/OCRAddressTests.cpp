#include "KORVANE_PELLIX/registration/capture/OCRAddress.h"

#include "KORVANE_PELLIX/registration/service/AddressMatching.h"
#include "platform/foundation/Environment.h"

#include <gtest/gtest.h>

namespace {

// Over the shipped catalogue: Hà Nội (01) with Ba Đình (001) and its wards, Quận 1 (760) of
// Thành phố Hồ Chí Minh (79) with its wards.
struct OCRAddressTest : ::testing::Test {
  std::shared_ptr<Environment> env = Environment::make();
};

TEST_F(OCRAddressTest, AddressesAreMatchedAgainstTheCatalogue) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"TP. HỒ CHÍ MINH", "HỒ CHÍ MINH"},
      {"Đà Nẵng", "ĐÀ NẴNG"},
      {"TỈNH", std::nullopt},
      {"Tp. ", ""},  // the type words leave a blank, which names no province
      {"12 Nguyễn Huệ, Quận 1, Atlantis", ""},
      // The house number goes with the street part's digits and punctuation, and the blank after
      // it with the trimming.
      {"12/3 Lê Lợi, Phường Phúc Xá, Quận Ba Đình, Thành phố Hà Nội", "LÊ LỢI, PHÚC XÁ, BA ĐÌNH, HÀ NỘI"},
      {"  12 Phan Đình Phùng , Phúc Xá, Ba Đình, Hà Nội", "PHAN ĐÌNH PHÙNG, PHÚC XÁ, BA ĐÌNH, HÀ NỘI"},
      {"Số 5 ngõ 7, Kim Mã, Ba Đình, Hà Nội", "SỐ  NGÕ, KIM MÃ, BA ĐÌNH, HÀ NỘI"},
      // Without a district found there are no wards to look in.
      {"Phường Bến Nghé, Hồ Chí Minh", "HỒ CHÍ MINH"},
      {"Ba Đình Hà Nội", "BA ĐÌNH, HÀ NỘI"},
      // A numbered district is its type word and its number: both stay, the longer number wins.
      {"Quận 1, TP Hồ Chí Minh", "QUẬN 1, HỒ CHÍ MINH"},
      {"12 Harbour Street, Quận 1, TP Hồ Chí Minh", "HARBOUR STREET, QUẬN 1, HỒ CHÍ MINH"},
      {"Quận 10, Hồ Chí Minh", "QUẬN 10, HỒ CHÍ MINH"},
      {"Quận  12,Hồ Chí Minh", "QUẬN 12, HỒ CHÍ MINH"},
      {"Phường 14, Quận 3, Hồ Chí Minh", "PHƯỜNG 14, QUẬN 3, HỒ CHÍ MINH"},
      {"Quận Bình Thạnh, Hồ Chí Minh", "BÌNH THẠNH, HỒ CHÍ MINH"},
  };
  for (const auto& [address, expected] : cases) EXPECT_EQ(normalizeOCRAddress(address), expected) << address;
}

TEST_F(OCRAddressTest, TheLastMatchInCatalogueOrderWins) {
  // In catalogue order Hà Giang comes before Hà Nội, whatever the order in the text.
  for (const char* address : {"Hà Giang, Hà Nội", "Hà Nội, Hà Giang"}) {
    auto province = findProvince(address);
    ASSERT_TRUE(province) << address;
    EXPECT_EQ(province->name, "HÀ NỘI") << address;
  }
  EXPECT_EQ(findProvince("TP.HỒ CHÍ MINH")->id, "79");
  EXPECT_EQ(findProvince("thành phố hồ chí minh")->id, "79") << "folded: case and accents aside";
  EXPECT_FALSE(findProvince("Atlantis"));
  EXPECT_EQ(findDistrict("01", "quan ba dinh")->id, "001");
  EXPECT_FALSE(findDistrict("79", "Ba Đình"));
}

TEST_F(OCRAddressTest, AWardLeavesWhatIsNotItsName) {
  struct Case {
    const char* district;
    const char* text;
    std::optional<std::string> ward;
    std::optional<std::string> rest;
  };
  const Case cases[] = {
      {"001", "SỐ 5 PHÚC XÁ", "PHÚC XÁ", "SỐ 5 "},
      {"001", "phường phúc xá", "PHÚC XÁ", ""},  // the upper-case name is not in the text
      {"001", "NOWHERE", std::nullopt, "NOWHERE"},
      {"002", "PHÚC XÁ", std::nullopt, std::nullopt},  // a district without wards
  };
  for (const auto& c : cases) {
    auto [ward, rest] = findWard(c.district, c.text);
    EXPECT_EQ(ward ? std::optional<std::string>(ward->name) : std::nullopt, c.ward) << c.text;
    EXPECT_EQ(rest, c.rest) << c.text;
  }
}

}  // namespace
