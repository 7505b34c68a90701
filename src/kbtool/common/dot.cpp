/*
 * The code page 437 form converts first and then shares the one escaping loop with the other.
 */
#include "kbtool/common/dot.h"

#include "platform/cp437.h"

std::string DotString(const std::string& cp437) { return DotUtf8String(Cp437ToUtf8(cp437)); }

std::string DotUtf8String(const std::string& utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}
