/*
 * Lists the places where the general page may be and puts a rule file into it. FilledPage replaces
 * the slot with a script element that carries the name as an attribute and the bytes as Base64.
 * The name passes through PageName and then HtmlAttribute; the Base64 text needs no escaping, as
 * its alphabet has no markup characters.
 */
#include "kbtool/publish/page.h"

#include <filesystem>

#include "platform/cp437.h"

namespace {

std::string HtmlAttribute(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// The name the page gives the file: its own, with each character that code page 437 lacks
// (and so the program could not name) made "_"; bytes that are not UTF-8 are taken as
// code page 437 characters.
std::string PageName(std::string_view name) {
  // The loop below decodes without checking for errors, so it relies on this test.
  if (!IsValidUtf8(name)) return Cp437ToUtf8(name);
  std::string out;
  while (!name.empty()) {
    char32_t u;
    const int length = DecodeUtf8(name, u);
    // For example, é is in code page 437 and stays, while the euro sign is not and becomes "_".
    AppendUtf8(out, UnicodeToCp437(u) < 0 ? U'_' : u);
    name.remove_prefix(static_cast<std::size_t>(length));
  }
  return out;
}

}  // namespace

std::vector<std::string> TemplatePlaces(const char* variable, const std::string& toolPath) {
  std::vector<std::string> places;
  // A variable that is set but empty counts as not set.
  if (variable && *variable) places.emplace_back(variable);
  if (!toolPath.empty()) {
    const std::filesystem::path bin = std::filesystem::path(toolPath).parent_path();
    places.push_back((bin / "quimbrel.html").string());
    places.push_back((bin.parent_path() / "share" / "quimbrel" / "quimbrel.html").string());
  }
#ifdef QUIMBREL_DATA_DIR
  places.push_back(QUIMBREL_DATA_DIR "/quimbrel/quimbrel.html");
#endif
#ifdef QUIMBREL_BUILT_PAGE
  places.push_back(QUIMBREL_BUILT_PAGE);
#endif
  return places;
}

std::string Base64Lines(std::string_view bytes) {
  static constexpr char Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  constexpr std::size_t GroupsALine = 19;  // 76 characters
  std::string out;
  out.reserve(bytes.size() / 3 * 4 + bytes.size() / 57 + 8);
  for (std::size_t i = 0, groups = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 3; ++k) v = v << 8 | (k < n ? static_cast<std::uint8_t>(bytes[i + k]) : 0);
    // n bytes fill n + 1 digits and "=" pads the rest: the single byte "M" (77) gives digits 19
    // and 16, so "TQ==".
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? Digits[(v >> (18 - 6 * k)) & 63] : '=';
    // 57 bytes make a full line. A last line that is shorter gets no line break.
    if (++groups == GroupsALine) {
      out += '\n';
      groups = 0;
    }
  }
  return out;
}

std::string FilledPage(std::string_view page, std::string_view name, std::string_view bytes) {
  const std::size_t at = page.find(RuleFileSlot);
  // The second search starts one character on, so any further slot is found and the page refused.
  // A page already filled is refused too, as its element no longer matches the slot.
  if (at == std::string_view::npos || page.find(RuleFileSlot, at + 1) != std::string_view::npos) return {};
  std::string filled(page.substr(0, at));
  filled += "<script id=\"quimbrel-rule-file\" type=\"application/octet-stream\" data-name=\"";
  filled += HtmlAttribute(PageName(name));
  filled += "\">\n";
  filled += Base64Lines(bytes);
  filled += "</script>";
  filled += page.substr(at + RuleFileSlot.size());
  return filled;
}
