/*
 * Builds JSON text by appending to one string, with two flags instead of a stack of open
 * containers. Each value passes through BeforeValue, which writes the comma due before it, while
 * Key writes its own comma and has the value after it skip one. The caller keeps the nesting: each
 * Begin needs its End, and each key one value.
 */
#include "tools/common/json_writer.h"

namespace {

const char kReplacement[] = "\\ufffd";

// The length of the well-formed UTF-8 sequence at text[at], or 0 when there is none.
size_t SequenceLength(const std::string &text, size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  size_t length = 0;
  uint32_t minimum = 0, code = 0;
  // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 only code points past
  // U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, minimum = 0x80, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, minimum = 0x800, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, minimum = 0x10000, code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC gives 0x2, 0x82, then 0x20AC.
    code = (code << 6) | (next & 0x3F);
  }
  // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not UTF-8.
  if (code < minimum || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

}  // namespace

std::string JsonQuoted(const std::string &value) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (size_t i = 0; i < value.size();) {
    const unsigned char byte = static_cast<unsigned char>(value[i]);
    if (byte >= 0x80) {
      const size_t length = SequenceLength(value, i);
      if (length == 0) {
        out += kReplacement;
        // Only one byte is skipped, so a valid character right after a broken sequence survives; a
        // cut-off E2 82 gives two replacements.
        ++i;
      } else {
        out.append(value, i, length);
        i += length;
      }
      continue;
    }
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 15];
        } else {
          out += static_cast<char>(byte);
        }
    }
    ++i;
  }
  return out + "\"";
}

void JsonWriter::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!first_) text_ += ",";
  first_ = false;
}

void JsonWriter::BeginObject() {
  BeforeValue();
  text_ += "{";
  first_ = true;
}

void JsonWriter::EndObject() {
  text_ += "}";
  // The closed object is itself a value in its parent, so whatever follows needs a comma, even
  // after an empty object.
  first_ = false;
}

void JsonWriter::BeginArray() {
  BeforeValue();
  text_ += "[";
  first_ = true;
}

void JsonWriter::EndArray() {
  text_ += "]";
  first_ = false;
}

void JsonWriter::Key(const std::string &key) {
  if (!first_) text_ += ",";
  first_ = false;
  text_ += JsonQuoted(key) + ":";
  after_key_ = true;
}

void JsonWriter::String(const std::string &value) {
  BeforeValue();
  text_ += JsonQuoted(value);
}

void JsonWriter::Number(uint64_t value) {
  BeforeValue();
  // Written in full digits; a reader that stores numbers as doubles loses precision above 2^53.
  text_ += std::to_string(value);
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  text_ += value ? "true" : "false";
}

void JsonWriter::Null() {
  BeforeValue();
  text_ += "null";
}
