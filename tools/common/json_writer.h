// A JSON text written piece by piece, for the --json form of the health check. Strings are
// taken as UTF-8: well-formed sequences pass through, a byte that is not part of one becomes
// U+FFFD, and every control character and quote is escaped, so the output always parses.
#pragma once

#include <stdint.h>

#include <string>

class JsonWriter {
 public:
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The key of the next member of the object being written.
  void Key(const std::string &key);
  void String(const std::string &value);
  void Number(uint64_t value);
  void Bool(bool value);
  void Null();
  const std::string &text() const { return text_; }

 private:
  void BeforeValue();
  std::string text_;
  bool first_ = true;      // nothing written yet in the object or array being written
  bool after_key_ = false;
};

// value as a JSON string literal, quotes included.
std::string JsonQuoted(const std::string &value);
