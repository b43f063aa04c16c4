#include "tools/common/tests/json_reader.h"

namespace {

class Reader {
 public:
  explicit Reader(const std::string &text) : text_(text) {}

  bool Document(JsonValue *value) {
    if (!Value(value, 0)) return false;
    Blanks();
    return at_ == text_.size() || Fail("text after the value");
  }
  const std::string &error() const { return error_; }

 private:
  bool Fail(const std::string &what) {
    if (error_.empty()) error_ = what + " at byte " + std::to_string(at_);
    return false;
  }
  void Blanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' ||
                                  text_[at_] == '\r' || text_[at_] == '\t')) {
      ++at_;
    }
  }
  bool Literal(const char *word) {
    const std::string w(word);
    if (text_.compare(at_, w.size(), w) != 0) return Fail("unknown literal");
    at_ += w.size();
    return true;
  }
  bool Value(JsonValue *value, int depth) {
    if (depth > 64) return Fail("nested too deep");
    Blanks();
    if (at_ >= text_.size()) return Fail("end of text");
    const char c = text_[at_];
    if (c == '{') return Object(value, depth);
    if (c == '[') return Array(value, depth);
    if (c == '"') {
      value->kind = JsonValue::Kind::kString;
      return String(&value->text);
    }
    if (c == 't' || c == 'f') {
      value->kind = JsonValue::Kind::kBool;
      value->boolean = c == 't';
      return Literal(c == 't' ? "true" : "false");
    }
    if (c == 'n') return Literal("null");
    if (c >= '0' && c <= '9') return Number(value);
    return Fail("not a value");
  }
  bool Number(JsonValue *value) {
    value->kind = JsonValue::Kind::kNumber;
    if (text_[at_] == '0' && at_ + 1 < text_.size() && text_[at_ + 1] >= '0' &&
        text_[at_ + 1] <= '9') {
      return Fail("leading zero");
    }
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
      const uint64_t digit = uint64_t(text_[at_++] - '0');
      if (value->number > (UINT64_MAX - digit) / 10) return Fail("number too large");
      value->number = value->number * 10 + digit;
    }
    if (at_ < text_.size() && (text_[at_] == '.' || text_[at_] == 'e' || text_[at_] == 'E')) {
      return Fail("not a whole number");
    }
    return true;
  }
  bool Hex4(uint32_t *unit) {
    if (text_.size() - at_ < 4) return Fail("short \\u escape");
    *unit = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return Fail("bad \\u escape");
      *unit = *unit * 16 + uint32_t(digit);
    }
    return true;
  }
  static void Utf8(uint32_t code, std::string *out) {
    if (code < 0x80) {
      *out += char(code);
    } else if (code < 0x800) {
      *out += char(0xC0 | (code >> 6));
      *out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      *out += char(0xE0 | (code >> 12));
      *out += char(0x80 | ((code >> 6) & 0x3F));
      *out += char(0x80 | (code & 0x3F));
    } else {
      *out += char(0xF0 | (code >> 18));
      *out += char(0x80 | ((code >> 12) & 0x3F));
      *out += char(0x80 | ((code >> 6) & 0x3F));
      *out += char(0x80 | (code & 0x3F));
    }
  }
  bool String(std::string *out) {
    ++at_;  // the opening quote
    out->clear();
    while (at_ < text_.size()) {
      const unsigned char c = static_cast<unsigned char>(text_[at_++]);
      if (c == '"') return true;
      if (c < 0x20) return Fail("control character in a string");
      if (c != '\\') {
        *out += char(c);
        continue;
      }
      if (at_ >= text_.size()) break;
      const char escape = text_[at_++];
      switch (escape) {
        case '"': *out += '"'; break;
        case '\\': *out += '\\'; break;
        case '/': *out += '/'; break;
        case 'b': *out += '\b'; break;
        case 'f': *out += '\f'; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        case 't': *out += '\t'; break;
        case 'u': {
          uint32_t unit = 0;
          if (!Hex4(&unit)) return false;
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            uint32_t low = 0;
            if (text_.compare(at_, 2, "\\u") != 0) return Fail("lone high surrogate");
            at_ += 2;
            if (!Hex4(&low) || low < 0xDC00 || low > 0xDFFF) return Fail("bad low surrogate");
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return Fail("lone low surrogate");
          }
          Utf8(unit, out);
          break;
        }
        default: return Fail("unknown escape");
      }
    }
    return Fail("unterminated string");
  }
  bool Object(JsonValue *value, int depth) {
    value->kind = JsonValue::Kind::kObject;
    ++at_;
    Blanks();
    if (at_ < text_.size() && text_[at_] == '}') {
      ++at_;
      return true;
    }
    for (;;) {
      Blanks();
      if (at_ >= text_.size() || text_[at_] != '"') return Fail("member without a key");
      std::pair<std::string, JsonValue> member;
      if (!String(&member.first)) return false;
      for (const auto &other : value->members) {
        if (other.first == member.first) return Fail("key " + member.first + " twice");
      }
      Blanks();
      if (at_ >= text_.size() || text_[at_++] != ':') return Fail("no colon after a key");
      if (!Value(&member.second, depth + 1)) return false;
      value->members.push_back(std::move(member));
      Blanks();
      if (at_ >= text_.size()) return Fail("unterminated object");
      const char c = text_[at_++];
      if (c == '}') return true;
      if (c != ',') return Fail("no comma between members");
    }
  }
  bool Array(JsonValue *value, int depth) {
    value->kind = JsonValue::Kind::kArray;
    ++at_;
    Blanks();
    if (at_ < text_.size() && text_[at_] == ']') {
      ++at_;
      return true;
    }
    for (;;) {
      JsonValue item;
      if (!Value(&item, depth + 1)) return false;
      value->items.push_back(std::move(item));
      Blanks();
      if (at_ >= text_.size()) return Fail("unterminated array");
      const char c = text_[at_++];
      if (c == ']') return true;
      if (c != ',') return Fail("no comma between items");
    }
  }

  const std::string &text_;
  size_t at_ = 0;
  std::string error_;
};

}  // namespace

const JsonValue *JsonValue::Find(const std::string &key) const {
  for (const auto &member : members) {
    if (member.first == key) return &member.second;
  }
  return nullptr;
}

bool ReadJson(const std::string &text, JsonValue *value, std::string *error) {
  Reader reader(text);
  *value = JsonValue();
  if (reader.Document(value)) return true;
  *error = reader.error();
  return false;
}
