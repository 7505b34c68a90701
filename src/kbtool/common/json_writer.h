// The tool's one way of writing JSON: built value by value (objects, arrays, strings,
// numbers and booleans), with the commas between them taken care of. Strings are given
// in UTF-8.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Text as a JSON string, quotes included.
std::string JsonString(std::string_view utf8);

class JsonWriter {
 public:
  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  // OneALine: each element on a line of its own, for arrays that a reader scans by eye.
  JsonWriter& BeginArray(bool oneALine = false);
  JsonWriter& EndArray();
  JsonWriter& Key(std::string_view key);  // the next value is this member's
  JsonWriter& String(std::string_view utf8);
  JsonWriter& Number(std::int64_t n);
  JsonWriter& Bool(bool b);
  JsonWriter& Null();

  const std::string& Json() const { return Out; }
  // Writes what is built so far and forgets it: a long array goes out a block at a time.
  void WriteTo(std::FILE* to);
  std::size_t Size() const { return Out.size(); }
  // What is built so far, handed over and forgotten.
  std::string Take();

  // A writer of further elements of the array open here, for a long array built in pieces
  // side by side: AtStart for the piece that comes first. Each piece is written out in
  // turn after what this one wrote, and PiecesWritten tells this one they were.
  JsonWriter Piece(bool atStart) const;
  void PiecesWritten();

 private:
  void BeforeValue();
  JsonWriter& Open(char bracket);
  JsonWriter& Close(char bracket);
  std::string Out;
  struct Container {
    bool First = true;  // nothing written in it yet
    bool OneALine = false;
  };
  std::vector<Container> Open_;
  bool AfterKey = false;
};
