// What the device encrypts, opened by an independent implementation: the OpenSSL command line,
// given only the device's key or the owner's code.
#include "KORVANE_PELLIX/crypto/SwKeyConvert.h"
#include "KORVANE_PELLIX/crypto/VexaECDSAHelper.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/crypto/VexaRSAHelper.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/SecKeyInternal.h"  // the enclave key's private part, which nothing exports
#include "tests/KORVANE_PELLIX/crypto/CryptoTestSupport.h"
#include "tests/platform/security/OpenSSLKeys.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

using Block = std::array<uint8_t, 16>;

// Multiplication in GF(2^128) as GCM defines it (the first bit is the most significant of byte 0).
Block multiply(const Block& x, const Block& y) {
  Block z{};
  Block v = y;
  for (int i = 0; i < 128; ++i) {
    // Bit i of x, counted from the top of byte 0: i = 9 reads byte 1 shifted right by 6. Where it
    // is set, the current multiple of y is added, and addition in this field is XOR.
    if ((x[i / 8] >> (7 - i % 8)) & 1)
      for (size_t k = 0; k < 16; ++k) z[k] ^= v[k];
    const bool carry = v[15] & 1;
    // Shifts the whole block right by one bit. Going from the last byte down keeps v[k - 1]
    // unshifted until its low bit has been taken over.
    for (size_t k = 15; k > 0; --k) v[k] = static_cast<uint8_t>((v[k] >> 1) | (v[k - 1] << 7));
    v[0] >>= 1;
    // The bit that fell off the end stands for x^128, which the field replaces by 1 + x + x^2 +
    // x^7, written 0xE1 in this bit order.
    if (carry) v[0] ^= 0xE1;
  }
  return z;
}

// GHASH of `bytes` padded to whole blocks, then the block of the two bit lengths given.
Block ghash(const Block& h, const Data& bytes, uint64_t firstLengthBits, uint64_t secondLengthBits) {
  Data input = bytes;
  // Rounds up to whole blocks: 20 bytes become 32, while 16 stay 16 and 0 stay 0.
  input.resize((input.size() + 15) / 16 * 16, 0);
  // Both lengths go in as 8 bytes, high byte first, and so fill exactly one more block.
  for (uint64_t length : {firstLengthBits, secondLengthBits})
    for (int shift = 56; shift >= 0; shift -= 8) input.push_back(static_cast<uint8_t>(length >> shift));
  Block y{};
  for (size_t at = 0; at < input.size(); at += 16) {
    for (size_t k = 0; k < 16; ++k) y[k] ^= input[at + k];
    // Each block is mixed into the running value before the multiplication, so the result depends
    // on the order of the blocks.
    y = multiply(y, h);
  }
  return y;
}

// Drives the openssl command through two fixed files in one directory. Each run overwrites them,
// so a result is read into memory before the next run and two runs must not overlap.
class CommandLine {
 public:
  explicit CommandLine(fs::path dir) : dir_(std::move(dir)) {}

  /// `openssl ...` with "{in}" and "{out}" standing for files holding `input` and the result.
  std::optional<Data> run(const std::string& arguments, const Data& input = {}) {
    const fs::path in = dir_ / "in.bin", out = dir_ / "out.bin";
    writeFile(in, input);
    // A result left by an earlier run must not be taken for this one's.
    fs::remove(out);
    std::string command = "openssl " + arguments;
    for (const auto& [name, path] : {std::pair{std::string("{in}"), in}, std::pair{std::string("{out}"), out}})
      for (size_t at; (at = command.find(name)) != std::string::npos;) command.replace(at, name.size(), path.string());
    // The leading :: picks the free function, as the bare name would find this method. A failed
    // command marks the test as failed and still returns, so callers have to check for an empty
    // result.
    if (::run(command) != 0) {
      ADD_FAILURE() << command;
      return std::nullopt;
    }
    return readFileBytes(out);
  }

  /// AES-GCM without additional data, opened with the command line's AES alone (its `enc` has
  /// no AEAD mode): the plaintext by AES-CTR from J0 + 1, the tag checked by GHASH over the
  /// AES-ECB of the zero block and of J0.
  std::optional<Data> openGCM(const Data& key, const Data& iv, const Data& sealed) {
    if (sealed.size() < 16) return std::nullopt;
    // A 16-byte key selects AES-128 and other sizes fall to AES-256. Callers pass 16 or 32 bytes.
    const std::string aes = key.size() == 16 ? "aes-128" : "aes-256";
    const std::string k = " -K " + hexString(key);
    auto encryptBlock = [&](const Block& block) -> std::optional<Block> {
      // Without -nopad the command would add a block of padding, and the size check below would
      // refuse the 32 bytes.
      auto out = run("enc -" + aes + "-ecb -nopad" + k + " -in {in} -out {out}", Data(block.begin(), block.end()));
      if (!out || out->size() != 16) return std::nullopt;
      Block result;
      std::copy(out->begin(), out->end(), result.begin());
      return result;
    };
    const auto h = encryptBlock(Block{});
    if (!h) return std::nullopt;
    Block j0{};
    // A 12-byte IV is used as it stands, followed by a 32-bit counter of 1. Other lengths are
    // hashed, with their bit count in the last block: 16 bytes give 128.
    if (iv.size() == 12) {
      std::copy(iv.begin(), iv.end(), j0.begin());
      j0[15] = 1;
    } else {
      j0 = ghash(*h, iv, 0, iv.size() * 8);
    }
    Block counter = j0;
    // Adds one to the last four bytes as a big-endian number. A byte that wraps to 0 carries into
    // the one before it, so 00 00 00 FF becomes 00 00 01 00. The first 12 bytes stay untouched, as
    // GCM counts in 32 bits.
    for (int k = 15; k >= 12 && ++counter[static_cast<size_t>(k)] == 0; --k) {}
    const Data ciphertext(sealed.begin(), sealed.end() - 16);
    const Data tag(sealed.end() - 16, sealed.end());
    auto plaintext = run("enc -d -" + aes + "-ctr" + k + " -iv " + hexString(Data(counter.begin(), counter.end())) +
                             " -in {in} -out {out}",
                         ciphertext);
    const auto mask = encryptBlock(j0);
    if (!plaintext || !mask) return std::nullopt;
    // With no additional data its length is 0. The hash is then masked with the encrypted J0 to
    // give the expected tag.
    Block expected = ghash(*h, ciphertext, 0, ciphertext.size() * 8);
    for (size_t i = 0; i < 16; ++i) expected[i] ^= (*mask)[i];
    if (Data(expected.begin(), expected.end()) != tag) return std::nullopt;
    return plaintext;
  }

 private:
  fs::path dir_;
};

// Skips each test when the command cannot be run.
class CommandLineInteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::run("openssl version") != 0) GTEST_SKIP() << "no openssl command";
  }
  std::shared_ptr<Environment> environment = makeDevice();
  // Takes its directory from environment, which therefore has to be declared before it.
  CommandLine openssl{environment->containerPath()};
};

// Rebuilds the decryption of a stored entry from the blob and the device's private key: ECDH, key
// derivation, then AES-GCM.
TEST_F(CommandLineInteropTest, TheKeyStoresBlobOpensWithTheDeviceKey) {
  const std::string value = "0123456789-owner-document";
  ASSERT_TRUE(VexaKeystore::shared()->store(value, "owner_cccd"));
  const Data blob = UserDefaults::standard().data(VexaKeystore::storageKey("owner_cccd")).value();
  // The entry is a 65-byte uncompressed point, the ciphertext and a 16-byte tag: 65 + 25 + 16 =
  // 106 bytes for this value.
  ASSERT_GT(blob.size(), 65u + 16u);
  const Data point(blob.begin(), blob.begin() + 65);
  const Data sealed(blob.begin() + 65, blob.end());

  const fs::path dir = environment->containerPath();
  writePEM(VexaECDSAHelper::shared()->deviceKey()->impl().pkey.get(), /*privateKey=*/true, dir / "device.pem");
  // The ephemeral point as a SubjectPublicKeyInfo on P-256.
  Data peer = {0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01,
               0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00};
  peer.insert(peer.end(), point.begin(), point.end());
  writeFile(dir / "peer.der", peer);

  const auto shared = openssl.run("pkeyutl -derive -inkey " + (dir / "device.pem").string() + " -peerkey " +
                                  (dir / "peer.der").string() + " -peerform DER -out {out}");
  ASSERT_TRUE(shared);
  // The ephemeral point also goes in as shared info, so both sides must feed in the same bytes.
  // The 32 bytes that come out are split into a 16-byte key and a 16-byte IV.
  const auto derived = openssl.run("kdf -keylen 32 -kdfopt digest:SHA256 -kdfopt hexsecret:" + hexString(*shared) +
                                   " -kdfopt hexinfo:" + hexString(point) + " -binary -out {out} X963KDF");
  ASSERT_TRUE(derived && derived->size() == 32);
  const Data key(derived->begin(), derived->begin() + 16), iv(derived->begin() + 16, derived->end());
  EXPECT_EQ(openssl.openGCM(key, iv, sealed), dataFromString(value));

  Data tampered = sealed;
  // The CTR command still succeeds on changed ciphertext, so it is the tag comparison that has to
  // turn this into an empty result.
  tampered[0] ^= 1;
  EXPECT_EQ(openssl.openGCM(key, iv, tampered), std::nullopt) << "our own GCM check must hold";
}

// Opens the wrapped private key from what the owner and the device know: code, user name and
// device identifier.
TEST_F(CommandLineInteropTest, TheRecoveryWrapOpensWithTheCodeUserAndDevice) {
  auto helper = VexaRSAHelper::shared();
  EXPECT_TRUE(helper->generateKeyPair());
  VexaAuthData authData;
  authData.hashAlgorithmOID = "2.16.840.1.101.3.4.2.1";
  authData.challenge = base64EncodedString(Data(32, 3));
  const std::string code = "1234-5678-9012", user = "alice", uuid = "7E1C4B2A-9D3F-4E5A-8B6C-1D2E3F4A5B6C";
  const auto first = helper->calculateKakForFirstActivate(authData, code, user, uuid);
  ASSERT_TRUE(first.kakPrivateEncrypted && first.kakPublicKey);
  const Data blob = dataFromBase64(*first.kakPrivateEncrypted).value();
  // The blob starts with the 12-byte IV and carries no salt. The salt is rebuilt below as user, a
  // bar and the identifier, so a change to either one makes the wrap impossible to open.
  const Data iv(blob.begin(), blob.begin() + 12), sealed(blob.begin() + 12, blob.end());

  // The round count is written out and not taken from the device code, so a change of the count
  // there shows up here as a wrap that no longer opens.
  const auto key =
      openssl.run("kdf -keylen 32 -kdfopt digest:SHA256 -kdfopt hexpass:" + hexString(dataFromString(code)) +
                  " -kdfopt hexsalt:" + hexString(dataFromString(user + "|" + uuid)) +
                  " -kdfopt iter:600000 -binary -out {out} PBKDF2");
  ASSERT_TRUE(key);
  const auto pkcs1 = openssl.openGCM(*key, iv, sealed);
  ASSERT_TRUE(pkcs1);
  // The unwrapped bytes are the RSA private key whose public half the service registered.
  const auto publicKey = openssl.run("rsa -inform DER -in {in} -pubout -outform DER -out {out}", *pkcs1);
  ASSERT_TRUE(publicKey);
  EXPECT_EQ(base64EncodedString(*publicKey), *first.kakPublicKey);
}

}  // namespace
