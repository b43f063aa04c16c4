// A small strict JSON reader for the tests: reads the status object back, so that what a script
// would read can be compared with the lines. Objects keep their members in order.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kObject, kArray } kind = Kind::kNull;
  bool boolean = false;
  uint64_t number = 0;  // whole numbers only: the status object has no others
  std::string text;     // UTF-8
  std::vector<std::pair<std::string, JsonValue>> members;
  std::vector<JsonValue> items;

  // The member of that name, or null when there is none.
  const JsonValue *Find(const std::string &key) const;
};

// The value that text holds, whole; false with *error set when it is not JSON.
bool ReadJson(const std::string &text, JsonValue *value, std::string *error);
