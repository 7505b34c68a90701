// JSON built value by value: objects, arrays, strings, numbers and booleans, with the
// commas between them taken care of. Strings are given in UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class JsonWriter {
 public:
  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  JsonWriter& Key(std::string_view key);  // the next value is this member's
  JsonWriter& String(std::string_view utf8);
  JsonWriter& Number(std::int64_t n);
  JsonWriter& Bool(bool b);
  JsonWriter& Null();

  const std::string& Json() const { return Out; }

 private:
  void BeforeValue();
  JsonWriter& Open(char bracket);
  JsonWriter& Close(char bracket);
  std::string Out;
  std::vector<bool> First;  // per open container: nothing written in it yet
  bool AfterKey = false;
};
