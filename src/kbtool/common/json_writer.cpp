/*
 * Builds JSON text in one growing buffer. Values and keys first go through BeforeValue, which
 * reads the innermost entry of a stack of open containers to place commas and line breaks; a key
 * sets a flag so that its value gets neither. Begin and End calls must pair up, since closing
 * reads and pops that stack.
 */
#include "kbtool/common/json_writer.h"

#include <charconv>
#include <cstdio>

namespace {

// Text as a JSON string, quotes included, at the end of Out: what needs no escape goes
// over in runs.
void AppendJsonString(std::string& out, std::string_view utf8) {
  out += '"';
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t end = i;
    for (; end < utf8.size(); ++end) {
      const auto u = static_cast<unsigned char>(utf8[end]);
      if (u < 0x20 || u == 0x7F || u == '"' || u == '\\') break;
    }
    out.append(utf8.data() + i, end - i);
    if (end == utf8.size()) break;
    const char c = utf8[end];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
      out += escaped;
    }
    i = end + 1;
  }
  out += '"';
}

}  // namespace

std::string JsonString(std::string_view utf8) {
  std::string out;
  AppendJsonString(out, utf8);
  return out;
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
  // An empty array stays [] even when one a line; with 1 in it, the bracket follows "\n  1\n".
  if (Open_.back().OneALine && !Open_.back().First) Out += '\n';
  Out += bracket;
  Open_.pop_back();
  return *this;
}

void JsonWriter::WriteTo(std::FILE* to) {
  std::fwrite(Out.data(), 1, Out.size(), to);
  // Open_ stays as it is, so the next element still gets its comma.
  Out.clear();
}

JsonWriter JsonWriter::Piece(bool atStart) const {
  JsonWriter piece;
  // The piece holds the array's state but not its bracket. When First is false its text starts
  // with a comma: 3 and 4 give ",3,4".
  piece.Open_.push_back({.First = atStart && Open_.back().First, .OneALine = Open_.back().OneALine});
  return piece;
}

// Without this, an element added after pieces had filled an empty array would lack its comma.
void JsonWriter::PiecesWritten() { Open_.back().First = false; }

std::string JsonWriter::Take() {
  std::string out = std::move(Out);
  // A moved-from string has unspecified contents, so it is emptied explicitly.
  Out.clear();
  return out;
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
  AppendJsonString(Out, key);
  Out += ':';
  AfterKey = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view utf8) {
  BeforeValue();
  AppendJsonString(Out, utf8);
  return *this;
}

JsonWriter& JsonWriter::Number(std::int64_t n) {
  BeforeValue();
  // The longest value, -9223372036854775808, takes 20 characters, so to_chars always has room.
  char digits[24];
  Out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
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
