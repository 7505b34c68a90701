/*
 * Builds JSON text by appending to Out. First holds one flag for each open object or array,
 * telling whether its next item is still the first. Keys and values both pass through BeforeValue,
 * which alone places commas, so each Begin call needs its matching End call to pop the flag.
 */
#include "kbtool/json_writer.h"

#include <cstdio>

// A value that follows its key takes no comma, since Key has already placed the pair's: in
// {"a":1,"b":2} the comma comes with "b". At the top level First is empty and nothing is written.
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

JsonWriter& JsonWriter::BeginObject() {
  BeforeValue();
  Out += '{';
  First.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  Out += '}';
  First.pop_back();
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  BeforeValue();
  Out += '[';
  First.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  Out += ']';
  First.pop_back();
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  BeforeValue();
  Out += JsonQuoted(key);
  Out += ':';
  AfterKey = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view utf8) {
  BeforeValue();
  Out += JsonQuoted(utf8);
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

std::string JsonQuoted(std::string_view utf8) {
  std::string quoted = "\"";
  for (char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (u < 0x20 || u == 0x7F) {
      // Holds the longest result exactly: backslash, u, four digits and the terminator make seven
      // bytes.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}
