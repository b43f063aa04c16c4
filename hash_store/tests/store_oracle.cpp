#include "hash_store/tests/store_oracle.h"

#include <algorithm>
#include <random>
#include <vector>

#include "tools/common/sha256.h"
#include "hash_store/hash_text.h"

namespace {

uint64_t Little(const std::string &bytes, size_t at, int size) {
  uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | uint8_t(bytes[at + size_t(i)]);
  return value;
}

// The CRC-32 of zlib, bit by bit, as its documentation states it.
uint64_t Crc32(const std::string &bytes, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= uint8_t(bytes[i]);
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc ^ 0xFFFFFFFFu;
}

std::string Got(const char *what, uint64_t got, uint64_t expected) {
  return std::string(what) + ": got " + std::to_string(got) + ", expected " +
         std::to_string(expected);
}

}  // namespace

std::string HexOf(const HashEntry &hash) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : hash.bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

std::string CheckStoreBytes(const std::string &bytes, const std::set<HashEntry> &hashes,
                            StoreFields *fields) {
  if (bytes.size() < 4096) return Got("size", bytes.size(), 4096);
  if (bytes.compare(0, 8, "LXSHASH1") != 0) return "no signature";
  if (Little(bytes, 8, 4) != 2) return Got("format version", Little(bytes, 8, 4), 2);
  if (Little(bytes, 12, 4) != 1) return Got("hash kind", Little(bytes, 12, 4), 1);

  // The self-check password names the digest of the hashes without its own.
  std::vector<HashEntry> given(hashes.begin(), hashes.end());
  const std::string password =
      "lexsieve-check-" + Sha256Hex(given.data(), given.size() * 16).substr(0, 16);
  std::set<HashEntry> all = hashes;
  all.insert(NtHashOf(std::u16string(password.begin(), password.end())));
  const std::vector<HashEntry> entries(all.begin(), all.end());
  const uint64_t n = entries.size();
  uint32_t bits = 0;
  while (bits < 26 && n > (uint64_t(64) << bits)) ++bits;
  const uint64_t index_end = 4096 + (uint64_t(16) << bits);
  const uint64_t entries_offset = (index_end + 4095) / 4096 * 4096;

  if (Little(bytes, 16, 8) != n) return Got("entry count", Little(bytes, 16, 8), n);
  if (Little(bytes, 24, 4) != bits) return Got("index bits", Little(bytes, 24, 4), bits);
  if (Little(bytes, 28, 4) != 0) return "reserved field at 28 not zero";
  if (Little(bytes, 32, 8) != 4096) return Got("index offset", Little(bytes, 32, 8), 4096);
  if (Little(bytes, 40, 8) != entries_offset) {
    return Got("entries offset", Little(bytes, 40, 8), entries_offset);
  }
  if (bytes.size() != entries_offset + 16 * n) {
    return Got("file size", bytes.size(), entries_offset + 16 * n);
  }
  const std::string digest = Sha256Hex(entries.data(), entries.size() * 16);
  std::string stored_digest;
  for (int i = 0; i < 32; ++i) {
    char two[3];
    snprintf(two, sizeof two, "%02x", uint8_t(bytes[48 + size_t(i)]));
    stored_digest += two;
  }
  if (stored_digest != digest) return "digest " + stored_digest + ", expected " + digest;
  if (Little(bytes, 80, 4) != password.size()) {
    return Got("self-check length", Little(bytes, 80, 4), password.size());
  }
  if (bytes.compare(84, 64, password + std::string(64 - password.size(), '\0')) != 0) {
    return "self-check password is not " + password;
  }
  if (Little(bytes, 208, 4) != 0) return Got("mode", Little(bytes, 208, 4), 0);
  if (Little(bytes, 212, 4) != Crc32(bytes, 212)) {
    return Got("header checksum", Little(bytes, 212, 4), Crc32(bytes, 212));
  }
  if (bytes.find_first_not_of('\0', 216) < 4096) return "reserved header bytes not zero";

  // Record i: the entries whose top bits are i.
  uint64_t first = 0;
  for (uint64_t record = 0; record < (uint64_t(1) << bits); ++record) {
    uint64_t end = first;
    while (end < n) {
      const uint32_t top = uint32_t(entries[end].bytes[0]) << 24 |
                           uint32_t(entries[end].bytes[1]) << 16 |
                           uint32_t(entries[end].bytes[2]) << 8 | entries[end].bytes[3];
      if ((bits == 0 ? 0 : top >> (32 - bits)) != record) break;
      ++end;
    }
    const size_t at = size_t(4096 + 16 * record);
    if (Little(bytes, at, 8) != first || Little(bytes, at + 8, 8) != end) {
      return "index record " + std::to_string(record) + ": got [" +
             std::to_string(Little(bytes, at, 8)) + ", " + std::to_string(Little(bytes, at + 8, 8)) +
             "), expected [" + std::to_string(first) + ", " + std::to_string(end) + ")";
    }
    first = end;
  }
  if (bytes.find_first_not_of('\0', index_end) < entries_offset) return "gap not zero";
  for (uint64_t i = 0; i < n; ++i) {
    if (bytes.compare(size_t(entries_offset + 16 * i), 16,
                      reinterpret_cast<const char *>(entries[i].bytes), 16) != 0) {
      return "entry " + std::to_string(i) + " is not " + HexOf(entries[i]);
    }
  }
  *fields = {Little(bytes, 148, 8), uint32_t(Little(bytes, 156, 4)), Little(bytes, 160, 8),
             Little(bytes, 168, 8), Little(bytes, 176, 8),           Little(bytes, 184, 8),
             Little(bytes, 192, 8), Little(bytes, 200, 8)};
  return "";
}

std::string CorpusText(size_t count, unsigned seed, std::set<HashEntry> *hashes) {
  std::mt19937_64 random(seed);
  std::vector<std::string> lines;
  while (hashes->size() < count) {
    HashEntry hash;
    for (unsigned char &byte : hash.bytes) byte = static_cast<unsigned char>(random());
    if (!hashes->insert(hash).second) continue;
    std::string hex = HexOf(hash);
    for (char &digit : hex) digit = char(toupper(digit));
    const std::string line = hex + ":" + std::to_string(random() % 100000) + "\r\n";
    lines.push_back(line);
    if (random() % 3 == 0) lines.push_back(line);
  }
  std::shuffle(lines.begin(), lines.end(), random);
  std::string text;
  for (const std::string &line : lines) text += line;
  return text;
}
