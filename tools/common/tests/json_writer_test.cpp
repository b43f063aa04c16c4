#include "tools/common/json_writer.h"

#include <gtest/gtest.h>

#include "tools/common/tests/json_reader.h"

namespace {

using namespace std::string_literals;

struct QuoteCase {
  const char *name;
  std::string value;
  std::string quoted;
};

const QuoteCase kQuotes[] = {
    {"plain", "C:\\Windows\\system32", "\"C:\\\\Windows\\\\system32\""},
    {"quotes", "\"Notification Packages\"", "\"\\\"Notification Packages\\\"\""},
    {"line ends and tab", "a\r\nb\tc", "\"a\\r\\nb\\tc\""},
    {"other control characters and DEL", "\x01\x1f\x7f"s + '\0',
     "\"\\u0001\\u001f\\u007f\\u0000\""},
    {"UTF-8 passes through", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\x91",
     "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\x91\""},
    // Bytes that are not UTF-8 are replaced, one each, so the text stays parseable.
    {"a code page 1252 byte", "caf\xE9", "\"caf\\ufffd\""},
    {"a cut sequence at the end", "a\xE2\x82", "\"a\\ufffd\\ufffd\""},
    {"an overlong form", "\xC0\xAF", "\"\\ufffd\\ufffd\""},
    {"an encoded surrogate", "\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
    {"past U+10FFFF", "\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
    {"empty", "", "\"\""},
};

TEST(JsonWriter, QuotesEveryStringParseably) {
  for (const QuoteCase &row : kQuotes) {
    SCOPED_TRACE(row.name);
    const std::string quoted = JsonQuoted(row.value);
    EXPECT_EQ(quoted, row.quoted);
    JsonValue value;
    std::string error;
    ASSERT_TRUE(ReadJson(quoted, &value, &error)) << error;
    EXPECT_EQ(value.kind, JsonValue::Kind::kString);
  }
}

TEST(JsonWriter, NestsObjectsWithTheirMembersInOrder) {
  JsonWriter json;
  json.BeginObject();
  json.Key("a");
  json.Number(18446744073709551615ull);
  json.Key("inner");
  json.BeginObject();
  json.EndObject();
  json.Key("b");
  json.BeginObject();
  json.Key("x");
  json.String("1");
  json.Key("y\n");
  json.String("2");
  json.EndObject();
  json.Key("c");
  json.String("");
  json.EndObject();
  EXPECT_EQ(json.text(),
            "{\"a\":18446744073709551615,\"inner\":{},"
            "\"b\":{\"x\":\"1\",\"y\\n\":\"2\"},\"c\":\"\"}");
  JsonValue value;
  std::string error;
  ASSERT_TRUE(ReadJson(json.text(), &value, &error)) << error;
  ASSERT_EQ(value.members.size(), 4u);
  EXPECT_EQ(value.Find("a")->number, 18446744073709551615ull);
  EXPECT_EQ(value.Find("b")->Find("y\n")->text, "2");
}

TEST(JsonWriter, WritesArraysTruthAndNothing) {
  JsonWriter json;
  json.BeginObject();
  json.Key("empty");
  json.BeginArray();
  json.EndArray();
  json.Key("names");
  json.BeginArray();
  json.String("scecli");
  json.String("Lex\"sieve");
  json.EndArray();
  json.Key("counts");
  json.BeginObject();
  json.Key("lf");
  json.Number(6);
  json.EndObject();
  json.Key("yes");
  json.Bool(true);
  json.Key("no");
  json.Bool(false);
  json.Key("unknown");
  json.Null();
  json.Key("nested");
  json.BeginArray();
  json.BeginArray();
  json.EndArray();
  json.Null();
  json.EndArray();
  json.EndObject();
  EXPECT_EQ(json.text(),
            "{\"empty\":[],\"names\":[\"scecli\",\"Lex\\\"sieve\"],\"counts\":{\"lf\":6},"
            "\"yes\":true,\"no\":false,\"unknown\":null,\"nested\":[[],null]}");
  JsonValue value;
  std::string error;
  ASSERT_TRUE(ReadJson(json.text(), &value, &error)) << error;
  ASSERT_EQ(value.Find("names")->items.size(), 2u);
  EXPECT_EQ(value.Find("names")->items[1].text, "Lex\"sieve");
  EXPECT_EQ(value.Find("yes")->kind, JsonValue::Kind::kBool);
  EXPECT_TRUE(value.Find("yes")->boolean);
  EXPECT_FALSE(value.Find("no")->boolean);
  EXPECT_EQ(value.Find("unknown")->kind, JsonValue::Kind::kNull);
  EXPECT_EQ(value.Find("nested")->items.size(), 2u);
}

// The reader the tests compare with must itself refuse what is not JSON.
TEST(JsonReader, RefusesWhatIsNotJson) {
  const char *rows[] = {"", "{", "{\"a\":1,}", "{\"a\" 1}", "{\"a\":1}x", "\"\x01\"", "\"\\ud800\"",
                        "{\"a\":1,\"a\":2}", "01", "1.5", "[1 2]", "\"\\q\""};
  for (const char *text : rows) {
    JsonValue value;
    std::string error;
    EXPECT_FALSE(ReadJson(text, &value, &error)) << text;
  }
  JsonValue value;
  std::string error;
  ASSERT_TRUE(ReadJson(" {\"k\": [true, null, \"\\ud83d\\udd11\"]} ", &value, &error)) << error;
  EXPECT_EQ(value.Find("k")->items[2].text, "\xF0\x9F\x94\x91");
}

}  // namespace
