#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "hash_store/nt_hash.h"

namespace {

std::string Hex(const unsigned char *bytes, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

std::string Md4Hex(const std::string &message, size_t chunk) {
  Md4State state;
  Md4Start(state);
  for (size_t at = 0; at < message.size(); at += chunk) {
    const size_t size = message.size() - at < chunk ? message.size() - at : chunk;
    Md4Add(state, reinterpret_cast<const unsigned char *>(message.data()) + at, uint32_t(size));
  }
  unsigned char digest[kMd4DigestSize];
  Md4Finish(state, digest);
  return Hex(digest, sizeof digest);
}

struct Vector {
  const char *message;
  const char *digest;
};

// The test suite of RFC 1320, appendix A.5.
const Vector kRfcVectors[] = {
    {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
    {"a", "bde52cb31de33e46245e05fbdbd6fb24"},
    {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
    {"message digest", "d9130a8164549fe818874806e1c7014b"},
    {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "043f8582f241db351ce627e153e7f0e4"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "e33b4ddc9c38f2199c3e7b164fcc0536"},
};

TEST(Md4, RfcVectorsWholeAndInEveryChunkSize) {
  for (const Vector &vector : kRfcVectors) {
    const std::string message = vector.message;
    for (size_t chunk = 1; chunk <= message.size() + 1; ++chunk) {
      SCOPED_TRACE("message \"" + message + "\" added " + std::to_string(chunk) + " at a time");
      EXPECT_EQ(Md4Hex(message, chunk), vector.digest);
    }
  }
}

TEST(Md4, WipeLeavesOnlyZeros) {
  Md4State state;
  Md4Start(state);
  const unsigned char secret[] = "secret";
  Md4Add(state, secret, 6);
  Md4Wipe(state);
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&state);
  for (size_t i = 0; i < sizeof state; ++i) EXPECT_EQ(bytes[i], 0) << "byte " << i;
}

// MD4 of the file, as openssl's legacy provider computes it: an implementation of its own.
std::string OpensslMd4(const std::u16string &units) {
  char path[] = "/tmp/lexsieve-nt-hash-XXXXXX";
  const int descriptor = mkstemp(path);
  if (descriptor < 0) return "cannot create a temporary file";
  std::string bytes;
  for (char16_t unit : units) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  const bool written = write(descriptor, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  close(descriptor);
  std::string digest = written ? "" : "cannot write a temporary file";
  const std::string command =
      std::string("openssl dgst -md4 -provider legacy -provider default -r ") + path;
  if (FILE *pipe = popen(command.c_str(), "r")) {
    char line[256] = {};
    if (fgets(line, sizeof line, pipe) != nullptr) digest += std::string(line).substr(0, 32);
    if (pclose(pipe) != 0) digest = "openssl failed: " + digest;
  }
  unlink(path);
  return digest;
}

struct Password {
  const char *what;
  std::u16string units;
};

TEST(NtHash, KnownPasswordsAgreeWithOpenssl) {
  const Password kPasswords[] = {
      {"empty", u""},
      {"ASCII", u"password"},
      {"ASCII of 64 bytes as UTF-16, one MD4 block", u"0123456789abcdef0123456789abcdef"},
      {"ASCII of 28 units, the padding in a block of its own", u"abcdefghijklmnopqrstuvwxyz12"},
      {"accented", u"Mot de passe \u00e9t\u00e9 Stra\u00dfe"},
      {"outside the Basic Multilingual Plane", u"pass\U0001F511word"},
      {"an unpaired surrogate, hashed as the unit it is", u"a\xd800z"},
  };
  for (const Password &password : kPasswords) {
    SCOPED_TRACE(password.what);
    Md4State state;
    NtHash hash;
    ComputeNtHash(reinterpret_cast<const uint16_t *>(password.units.data()),
                  uint32_t(password.units.size()), state, hash);
    EXPECT_EQ(Hex(hash, sizeof hash), OpensslMd4(password.units));
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&state);
    for (size_t i = 0; i < sizeof state; ++i) ASSERT_EQ(bytes[i], 0) << "state byte " << i;
  }
}

}  // namespace
