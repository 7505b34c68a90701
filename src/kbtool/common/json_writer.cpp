#include "kbtool/common/json_writer.h"

#include "kbtool/common/json.h"

void JsonWriter::BeforeValue() {
  if (AfterKey) {
    AfterKey = false;
    return;
  }
  if (!First.empty()) {
    if (!First.back()) Out += ',';
    First.back() = false;
  }
}

JsonWriter& JsonWriter::Open(char bracket) {
  BeforeValue();
  Out += bracket;
  First.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::Close(char bracket) {
  Out += bracket;
  First.pop_back();
  return *this;
}

JsonWriter& JsonWriter::BeginObject() { return Open('{'); }
JsonWriter& JsonWriter::EndObject() { return Close('}'); }
JsonWriter& JsonWriter::BeginArray() { return Open('['); }
JsonWriter& JsonWriter::EndArray() { return Close(']'); }

JsonWriter& JsonWriter::Key(std::string_view key) {
  BeforeValue();
  Out += JsonString(key);
  Out += ':';
  AfterKey = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view utf8) {
  BeforeValue();
  Out += JsonString(utf8);
  return *this;
}

JsonWriter& JsonWriter::Number(std::int64_t n) {
  BeforeValue();
  Out += std::to_string(n);
  return *this;
}

JsonWriter& JsonWriter::Bool(bool b) {
  BeforeValue();
  Out += b ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  Out += "null";
  return *this;
}
