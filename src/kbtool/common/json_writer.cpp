#include "kbtool/common/json_writer.h"

#include <cstdio>

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

void JsonWriter::BeforeValue() {
  if (AfterKey) {
    AfterKey = false;
    return;
  }
  if (Open_.empty()) return;
  Container& in = Open_.back();
  if (!in.First) Out += ',';
  if (in.OneALine) Out += "\n  ";
  in.First = false;
}

JsonWriter& JsonWriter::Open(char bracket) {
  BeforeValue();
  Out += bracket;
  Open_.push_back({});
  return *this;
}

JsonWriter& JsonWriter::Close(char bracket) {
  if (Open_.back().OneALine && !Open_.back().First) Out += '\n';
  Out += bracket;
  Open_.pop_back();
  return *this;
}

void JsonWriter::WriteTo(std::FILE* to) {
  std::fwrite(Out.data(), 1, Out.size(), to);
  Out.clear();
}

JsonWriter& JsonWriter::BeginObject() { return Open('{'); }
JsonWriter& JsonWriter::EndObject() { return Close('}'); }
JsonWriter& JsonWriter::BeginArray(bool oneALine) {
  Open('[');
  Open_.back().OneALine = oneALine;
  return *this;
}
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
