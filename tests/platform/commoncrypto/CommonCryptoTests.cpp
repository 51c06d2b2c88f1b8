/*
 * Checks digests, HMACs, AES and PBKDF2 against published answers, then against the openssl
 * command where it is installed. Most tests walk a table of inputs and compare the output as
 * lower-case hex, so a failure prints readable bytes. Beyond the known answers they pin the status
 * codes for bad sizes, keys and tags, and what the output buffer holds after a refused decryption.
 * The tests share only the byte type and the hex reader, and just the openssl test needs an
 * Environment, for its files.
 */
#include "platform/commoncrypto/CommonCryptor.h"
#include "platform/commoncrypto/CommonDigest.h"
#include "platform/commoncrypto/CommonHMAC.h"
#include "platform/commoncrypto/CommonKeyDerivation.h"

#include "platform/foundation/Data.h"
#include "platform/foundation/Environment.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Reads two digits per byte, so "0b10" gives 0x0b, 0x10. An odd last digit is ignored, and a pair
// that does not begin as a number makes std::stoi throw.
Bytes fromHex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Runs each digest over "abc" and over the empty message, then repeats three of them through their
// contexts.
TEST(CommonDigestTest, KnownAnswersOneShotAndIncremental) {
  struct Case {
    const char* name;
    // The one-shot functions share this signature, so a single loop can call them all. They return
    // the buffer they were given, and the loop reads the digest through that result.
    unsigned char* (*oneShot)(const void*, CC_LONG, unsigned char*);
    size_t length;
    const char* abc;
    const char* empty;
  };
  const Case cases[] = {
      {"SHA-1", CC_SHA1, CC_SHA1_DIGEST_LENGTH, "a9993e364706816aba3e25717850c26c9cd0d89d",
       "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"SHA-224", CC_SHA224, CC_SHA224_DIGEST_LENGTH, "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7",
       "d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f"},
      {"SHA-256", CC_SHA256, CC_SHA256_DIGEST_LENGTH,
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"SHA-384", CC_SHA384, CC_SHA384_DIGEST_LENGTH,
       "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7",
       "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b"},
      {"SHA-512", CC_SHA512, CC_SHA512_DIGEST_LENGTH,
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce8"
       "0e2a9ac94fa54ca49f",
       "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a"
       "81a538327af927da3e"},
  };
  for (const Case& c : cases) {
    // Sized for the longest digest, SHA-512. Shorter ones fill only the front, so the comparison
    // stops at the row's length.
    unsigned char md[64];
    EXPECT_EQ(hexString({c.oneShot("abc", 3, md), c.length}), c.abc) << c.name;
    // A null pointer is accepted when the length is 0, and must give the digest of the empty
    // message.
    EXPECT_EQ(hexString({c.oneShot(nullptr, 0, md), c.length}), c.empty) << c.name;
  }
  unsigned char md[64];
  CC_SHA256_CTX sha256;
  CC_SHA256_Init(&sha256);
  // Splitting "abc" into "a" and "bc" must not change the digest, so the one-shot answer is
  // reused. The lookups go by row position: 0 is SHA-1, 2 is SHA-256 and 4 is SHA-512, and
  // reordering the table would break them.
  CC_SHA256_Update(&sha256, "a", 1);
  CC_SHA256_Update(&sha256, "bc", 2);
  CC_SHA256_Final(md, &sha256);
  EXPECT_EQ(hexString({md, 32}), cases[2].abc);
  // Final ends the context, so a later Update has to report failure with 0 until the context is
  // initialised again.
  EXPECT_EQ(CC_SHA256_Update(&sha256, "x", 1), 0) << "update after final";
  CC_SHA1_CTX sha1;
  CC_SHA1_Init(&sha1);
  CC_SHA1_Update(&sha1, "abc", 3);
  CC_SHA1_Final(md, &sha1);
  EXPECT_EQ(hexString({md, 20}), cases[0].abc);
  CC_SHA512_CTX sha512;
  CC_SHA512_Init(&sha512);
  CC_SHA512_Update(&sha512, "ab", 2);
  CC_SHA512_Update(&sha512, "c", 1);
  CC_SHA512_Final(md, &sha512);
  EXPECT_EQ(hexString({md, 64}), cases[4].abc);
}

// Covers three hash choices, with a key of 20 equal bytes and a short text key.
TEST(CommonHMACTest, KnownAnswers) {
  // RFC 4231 cases 1 and 2, RFC 2202 case 2.
  struct Case {
    CCHmacAlgorithm algorithm;
    Bytes key;
    // A std::string carries its own length, so the MAC covers the characters without the
    // terminating zero.
    std::string data;
    const char* expected;
  };
  const Case cases[] = {
      {kCCHmacAlgSHA256, Bytes(20, 0x0b), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {kCCHmacAlgSHA256, Bytes{'J', 'e', 'f', 'e'}, "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {kCCHmacAlgSHA1, Bytes{'J', 'e', 'f', 'e'}, "what do ya want for nothing?",
       "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {kCCHmacAlgSHA512, Bytes(20, 0x0b), "Hi There",
       "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f1"
       "702e696c203a126854"},
  };
  for (const Case& c : cases) {
    unsigned char mac[64];
    CCHmac(c.algorithm, c.key.data(), c.key.size(), c.data.data(), c.data.size(), mac);
    // CCHmac returns no length, so it is taken from the expected text: 64 hex digits mean 32
    // bytes, 40 mean 20 and 128 mean 64, which is also the size of the buffer.
    EXPECT_EQ(hexString({mac, std::string(c.expected).size() / 2}), c.expected);
  }
}

// Checks single blocks without padding first, then the padded form and its failure statuses.
TEST(CommonCryptorTest, AesKnownAnswersAndPadding) {
  // NIST SP 800-38A F.1.5 (ECB) and F.2.5 (CBC), AES-256, first block.
  const Bytes key = fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  const Bytes iv = fromHex("000102030405060708090a0b0c0d0e0f");
  const Bytes plain = fromHex("6bc1bee22e409f96e93d7e117393172a");
  struct Case {
    // Options of 0 mean CBC without padding. ECB has to be asked for and takes no IV, hence the
    // null pointer in its row.
    CCOptions options;
    const Bytes* iv;
    const char* expected;
  };
  for (const Case& c : {Case{kCCOptionECBMode, nullptr, "f3eed1bdb5d2a03c064b5a7e3db181f8"},
                        Case{0, &iv, "f58c4c04d6e5f1ba779eabfb5f7bfbd6"}}) {
    // Without padding the output is exactly as long as the input, so 16 bytes are enough in both
    // directions.
    Bytes out(16);
    size_t moved = 0;
    ASSERT_EQ(CCCrypt(kCCEncrypt, kCCAlgorithmAES, c.options, key.data(), key.size(), c.iv ? c.iv->data() : nullptr,
                      plain.data(), plain.size(), out.data(), out.size(), &moved),
              kCCSuccess);
    EXPECT_EQ(hexString(out), c.expected);
    Bytes back(16);
    ASSERT_EQ(CCCrypt(kCCDecrypt, kCCAlgorithmAES, c.options, key.data(), key.size(), c.iv ? c.iv->data() : nullptr,
                      out.data(), out.size(), back.data(), back.size(), &moved),
              kCCSuccess);
    EXPECT_EQ(back, plain);
  }

  // PKCS#7: a whole extra block for whole-block input; statuses for the edges.
  const std::string text = "sixteen bytes!!!";
  // The text is exactly 16 bytes, so padding adds a full block and the result takes 32. With a
  // partial last block the padding would only fill that block up.
  Bytes sealed(32);
  size_t moved = 0;
  ASSERT_EQ(CCCrypt(kCCEncrypt, kCCAlgorithmAES, kCCOptionPKCS7Padding, key.data(), key.size(), iv.data(), text.data(),
                    text.size(), sealed.data(), sealed.size(), &moved),
            kCCSuccess);
  EXPECT_EQ(moved, 32u);
  Bytes opened(32);
  ASSERT_EQ(CCCrypt(kCCDecrypt, kCCAlgorithmAES, kCCOptionPKCS7Padding, key.data(), key.size(), iv.data(),
                    sealed.data(), sealed.size(), opened.data(), opened.size(), &moved),
            kCCSuccess);
  // Decryption reports 16 bytes in moved although the buffer holds 32. The text has to be cut to
  // that count, or it would carry bytes that are not part of it.
  EXPECT_EQ(std::string(opened.begin(), opened.begin() + static_cast<long>(moved)), text);

  // One block is too small for the 32 bytes needed. The call fails but still puts the needed size
  // in moved, so a caller can allocate that much and try again.
  Bytes small(16);
  EXPECT_EQ(CCCrypt(kCCEncrypt, kCCAlgorithmAES, kCCOptionPKCS7Padding, key.data(), key.size(), iv.data(), text.data(),
                    text.size(), small.data(), small.size(), &moved),
            kCCBufferTooSmall);
  EXPECT_EQ(moved, 32u);
  // Five bytes are not a whole number of 16-byte blocks, and with padding off nothing fills the
  // gap.
  EXPECT_EQ(CCCrypt(kCCEncrypt, kCCAlgorithmAES, 0, key.data(), key.size(), iv.data(), "short", 5, small.data(),
                    small.size(), &moved),
            kCCAlignmentError);
  // AES keys are 16, 24 or 32 bytes long, so 31 is refused as a parameter and not cut or extended.
  EXPECT_EQ(CCCrypt(kCCEncrypt, kCCAlgorithmAES, 0, key.data(), 31, iv.data(), plain.data(), plain.size(), small.data(),
                    small.size(), &moved),
            kCCParamError);
  // A wrong key is noticed here only because the decrypted end is not valid padding. Random bytes
  // can pass that check by chance, so CBC does not authenticate its input. The inputs are fixed,
  // so this outcome is repeatable.
  const Bytes wrongKey(32, 1);
  EXPECT_EQ(CCCrypt(kCCDecrypt, kCCAlgorithmAES, kCCOptionPKCS7Padding, wrongKey.data(), wrongKey.size(), iv.data(),
                    sealed.data(), sealed.size(), opened.data(), opened.size(), &moved),
            kCCDecodeError);
}

// Encrypts one block, opens it again, then checks that a changed ciphertext and a short tag are
// refused.
TEST(CommonCryptorTest, GcmKnownAnswerAndAuthentication) {
  // The GCM paper's test case 14: AES-256, zero key, zero 96-bit IV, one zero block.
  const Bytes key(32, 0), iv(12, 0), plain(16, 0);
  // GCM keeps the ciphertext as long as the plaintext and writes the tag to a separate buffer. The
  // null pointer with length 0 in the calls means there is no additional data.
  Bytes cipher(16), tag(16);
  ASSERT_EQ(CCCryptorGCMOneshotEncrypt(kCCAlgorithmAES, key.data(), key.size(), iv.data(), iv.size(), nullptr, 0,
                                       plain.data(), plain.size(), cipher.data(), tag.data(), tag.size()),
            kCCSuccess);
  EXPECT_EQ(hexString(cipher), "cea7403d4d606b6e074ec5d3baf39d18");
  EXPECT_EQ(hexString(tag), "d0d1c8a799996bf0265b98b5d48ab919");
  Bytes back(16);
  EXPECT_EQ(CCCryptorGCMOneshotDecrypt(kCCAlgorithmAES, key.data(), key.size(), iv.data(), iv.size(), nullptr, 0,
                                       cipher.data(), cipher.size(), back.data(), tag.data(), tag.size()),
            kCCSuccess);
  EXPECT_EQ(back, plain);
  // One flipped bit is enough for the tag no longer to match, so decryption must report an error
  // even though the key, IV and tag are right.
  cipher[3] ^= 1;
  EXPECT_EQ(CCCryptorGCMOneshotDecrypt(kCCAlgorithmAES, key.data(), key.size(), iv.data(), iv.size(), nullptr, 0,
                                       cipher.data(), cipher.size(), back.data(), tag.data(), tag.size()),
            kCCDecodeError);
  // The inputs are as in the first call except for the tag length, so the refusal comes from
  // asking for 8 bytes.
  EXPECT_EQ(CCCryptorGCMOneshotEncrypt(kCCAlgorithmAES, key.data(), key.size(), iv.data(), iv.size(), nullptr, 0,
                                       plain.data(), plain.size(), cipher.data(), tag.data(), 8),
            kCCParamError);
}

// A failed decryption must also clear its output, so that a caller who overlooks the status does
// not read plaintext that was never authenticated.
TEST(CommonCryptorTest, GcmLeavesNoPlaintextOfAnUnauthenticInput) {
  const Bytes key(16, 7), iv(12, 9), aad{1, 2, 3};
  const std::string text = "the owner's document number 0123456789";
  // The text is 38 bytes, two blocks and a part of one, so clearing has to reach the partial block
  // too.
  const Bytes plain(text.begin(), text.end());
  Bytes cipher(plain.size()), tag(16);
  ASSERT_EQ(CCCryptorGCMOneshotEncrypt(kCCAlgorithmAES, key.data(), key.size(), iv.data(), iv.size(), aad.data(),
                                       aad.size(), plain.data(), plain.size(), cipher.data(), tag.data(), tag.size()),
            kCCSuccess);
  // Each copy differs from the good value in one bit, and each case below changes only one of
  // them. That way the tag and the additional data are shown to matter separately.
  Bytes badTag = tag, badAad = aad;
  badTag.back() ^= 1;
  badAad[0] ^= 1;
  for (const auto& [what, tagIn, aadIn] : {std::tuple{"tag", badTag, aad}, std::tuple{"data", tag, badAad}}) {
    // Filled with 0xAA beforehand, so the zeros expected below must have been written by the call.
    // An untouched buffer would fail just as leftover plaintext would.
    Bytes out(plain.size(), 0xAA);
    EXPECT_EQ(
        CCCryptorGCMOneshotDecrypt(kCCAlgorithmAES, key.data(), key.size(), iv.data(), iv.size(), aadIn.data(),
                                   aadIn.size(), cipher.data(), cipher.size(), out.data(), tagIn.data(), tagIn.size()),
        kCCDecodeError)
        << what;
    EXPECT_EQ(out, Bytes(plain.size(), 0)) << "changed " << what << ": the unauthenticated plaintext stayed";
  }
}

// Derives keys from one password and salt with three hash functions, then checks that bad
// parameters are refused.
TEST(CommonKeyDerivationTest, Pbkdf2KnownAnswers) {
  // RFC 6070 (SHA-1) and the matching published SHA-256 and SHA-512 vectors.
  struct Case {
    CCPseudoRandomAlgorithm prf;
    // One round shows that the first HMAC is set up correctly, and 4096 rounds show that the
    // results are chained and combined.
    unsigned rounds;
    // Equals the digest size of the row's hash, so each row derives exactly one PBKDF2 block.
    size_t length;
    const char* expected;
  };
  const Case cases[] = {
      {kCCPRFHmacAlgSHA1, 1, 20, "0c60c80f961f0e71f3a9b524af6012062fe037a6"},
      {kCCPRFHmacAlgSHA1, 4096, 20, "4b007901b765489abead49d926f721d065a429c1"},
      {kCCPRFHmacAlgSHA256, 1, 32, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
      {kCCPRFHmacAlgSHA256, 4096, 32, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
      {kCCPRFHmacAlgSHA512, 1, 64,
       "867f70cf1ade02cff3752599a3a53dc4af34c7a669815ae5d513554e1c8cf252c02d470a285a0501bad999bfe943c08f050235d7d68b1d"
       "a55e63f73b60a57fce"},
  };
  const std::string passwordText = "password";
  const std::string salt = "salt";
  for (const Case& c : cases) {
    Bytes out(c.length);
    ASSERT_EQ(CCKeyDerivationPBKDF(kCCPBKDF2, passwordText.data(), passwordText.size(),
                                   reinterpret_cast<const uint8_t*>(salt.data()), salt.size(), c.prf, c.rounds,
                                   out.data(), out.size()),
              kCCSuccess);
    // The hash and round count are printed with a failure because the rows have no name of their
    // own.
    EXPECT_EQ(hexString(out), c.expected) << c.prf << "/" << c.rounds;
  }
  Bytes out(32);
  // A round count of zero is refused. The call below uses one round and an unknown hash number, so
  // there the hash choice is at fault.
  EXPECT_EQ(CCKeyDerivationPBKDF(kCCPBKDF2, "p", 1, nullptr, 0, kCCPRFHmacAlgSHA256, 0, out.data(), out.size()),
            kCCParamError);
  EXPECT_EQ(CCKeyDerivationPBKDF(kCCPBKDF2, "p", 1, nullptr, 0, 99, 1, out.data(), out.size()), kCCParamError);
}

// What OpenSSL's `enc` command encrypts, we decrypt, and the other way round.
TEST(CommonCryptorTest, OpenSSLCommandLineAgrees) {
  auto environment = Environment::make();
  // Gives the command's exit code, or -1 if it did not exit normally, so a killed command cannot
  // pass for success. Its output is discarded to keep the test log readable.
  auto run = [](const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  // A machine without the command skips the test and does not fail it.
  if (run("openssl version") != 0) GTEST_SKIP() << "no openssl command";
  const auto dir = environment->containerPath();
  const std::string keyHex = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
  const std::string ivHex = "000102030405060708090a0b0c0d0e0f";
  // Both sides use the same hex text, the command line directly and the library through fromHex,
  // so the two keys cannot drift apart.
  const Bytes key = fromHex(keyHex), iv = fromHex(ivHex);
  const std::string text = "the owner's private key, wrapped";
  std::ofstream(dir / "plain", std::ios::binary) << text;
  // With -K and -iv the command takes the raw key and IV, so no passphrase is stretched and no
  // salt header precedes the ciphertext. It pads by PKCS#7 unless told otherwise, which is why
  // that option is used on our side.
  ASSERT_EQ(run("openssl enc -aes-256-cbc -K " + keyHex + " -iv " + ivHex + " -in " + (dir / "plain").string() +
                " -out " + (dir / "theirs").string()),
            0);
  std::ifstream in(dir / "theirs", std::ios::binary);
  const Bytes theirs((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Decryption never yields more than it is given, so a buffer of the ciphertext's size is enough.
  Bytes out(theirs.size());
  size_t moved = 0;
  ASSERT_EQ(CCCrypt(kCCDecrypt, kCCAlgorithmAES, kCCOptionPKCS7Padding, key.data(), key.size(), iv.data(),
                    theirs.data(), theirs.size(), out.data(), out.size(), &moved),
            kCCSuccess);
  EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<long>(moved)), text);

  // The text is 32 bytes, a whole number of blocks, so padding adds 16 and the result fills all
  // 48.
  Bytes ours(text.size() + 16);
  ASSERT_EQ(CCCrypt(kCCEncrypt, kCCAlgorithmAES, kCCOptionPKCS7Padding, key.data(), key.size(), iv.data(), text.data(),
                    text.size(), ours.data(), ours.size(), &moved),
            kCCSuccess);
  // Writes only the bytes that moved reports. The temporary stream closes at the end of the
  // statement, so the file is complete when openssl reads it.
  std::ofstream(dir / "ours", std::ios::binary)
      .write(reinterpret_cast<const char*>(ours.data()), static_cast<long>(moved));
  ASSERT_EQ(run("openssl enc -d -aes-256-cbc -K " + keyHex + " -iv " + ivHex + " -in " + (dir / "ours").string() +
                " -out " + (dir / "back").string()),
            0);
  std::ifstream back(dir / "back", std::ios::binary);
  // The whole file is compared, so padding left behind by the command would show up as extra
  // bytes.
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>()), text);
}

}  // namespace
