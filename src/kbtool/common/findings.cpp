#include "kbtool/common/findings.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "kbtool/common/json_writer.h"
#include "platform/cp437.h"
#include "version.h"

namespace {

const char* SeverityName(Severity level) {
  switch (level) {
    case Severity::Error: return "error";
    case Severity::Warning: return "warning";
    case Severity::Note: return "note";
  }
  return "";
}

const char* SeverityColour(Severity level) {
  switch (level) {
    case Severity::Error: return "\033[1;31m";
    case Severity::Warning: return "\033[1;35m";
    case Severity::Note: return "\033[1;36m";
  }
  return "";
}

constexpr const char* Bold = "\033[1m";
constexpr const char* CaretColour = "\033[1;32m";
constexpr const char* Plain = "\033[0m";

// A line of the file as the screen would show its glyphs, tabs kept so that the caret
// line can follow them.
std::string Shown(const std::string& cp437) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t tab; (tab = cp437.find('\t', start)) != std::string::npos; start = tab + 1)
    out += Cp437ToUtf8(std::string_view(cp437).substr(start, tab - start)) + "\t";
  return out + Cp437ToUtf8(std::string_view(cp437).substr(start));
}

std::string Location(const std::string& file, Position at) {
  std::string s = file;
  if (at.Line > 0) (s += ':') += std::to_string(at.Line);
  if (at.Line > 0 && at.Column > 0) (s += ':') += std::to_string(at.Column);
  return s;
}

void PrintQuote(const FileFindings& findings, Position at, const PrintStyle& style, std::FILE* to) {
  if (!style.Quote || at.Line <= 0 || at.Line > static_cast<std::int32_t>(findings.Lines.size())) return;
  const std::string& line = findings.Lines[at.Line - 1];
  const std::string number = std::to_string(at.Line);
  const int width = std::max(5, static_cast<int>(number.size()));
  std::fprintf(to, " %*s | %s\n", width, number.c_str(), Shown(line).c_str());
  if (at.Column <= 0) return;
  std::string pad;
  for (std::int32_t i = 0; i + 1 < at.Column; ++i)
    pad += i < static_cast<std::int32_t>(line.size()) && line[i] == '\t' ? '\t' : ' ';
  std::fprintf(to, " %*s | %s%s^%s\n", width, "", pad.c_str(), style.Colour ? CaretColour : "",
               style.Colour ? Plain : "");
}

void PrintOne(const FileFindings& findings, const Finding& f, const PrintStyle& style, std::FILE* to) {
  const std::string where = Location(findings.File, f.At);
  if (style.Colour) {
    std::fprintf(to, "%s%s:%s %s%s:%s %s [%s]\n", Bold, where.c_str(), Plain, SeverityColour(f.Level),
                 SeverityName(f.Level), Plain, f.Message.c_str(), f.Code.c_str());
  } else {
    std::fprintf(to, "%s: %s: %s [%s]\n", where.c_str(), SeverityName(f.Level), f.Message.c_str(), f.Code.c_str());
  }
  PrintQuote(findings, f.At, style, to);
}

void WriteJsonObject(JsonWriter& j, const std::string& file, const Finding& f) {
  j.BeginObject().Key("file").String(file).Key("line").Number(f.At.Line).Key("column").Number(f.At.Column);
  j.Key("severity").String(SeverityName(f.Level)).Key("code").String(f.Code).Key("message").String(f.Message);
  j.EndObject();
}

// A path as a URI: a relative reference, or a file URI for an absolute path; what is not
// unreserved is escaped.
std::string UriOf(const std::string& path) {
  std::string uri = path.starts_with('/') ? "file://" : "";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri;
}

void WriteSarifLocation(JsonWriter& j, const std::string& file, Position at) {
  j.Key("physicalLocation").BeginObject().Key("artifactLocation").BeginObject().Key("uri").String(UriOf(file));
  j.EndObject();
  if (at.Line > 0) {
    j.Key("region").BeginObject().Key("startLine").Number(at.Line);
    if (at.Column > 0) j.Key("startColumn").Number(at.Column);
    j.EndObject();
  }
  j.EndObject();
}

void WriteSarifResult(JsonWriter& j, const std::string& file, const Finding& f) {
  j.BeginObject().Key("ruleId").String(f.Code).Key("level").String(SeverityName(f.Level));
  j.Key("message").BeginObject().Key("text").String(f.Message).EndObject();
  j.Key("locations").BeginArray().BeginObject();
  WriteSarifLocation(j, file, f.At);
  j.EndObject().EndArray();
  if (!f.Notes.empty()) {
    j.Key("relatedLocations").BeginArray();
    for (std::size_t i = 0; i < f.Notes.size(); ++i) {
      j.BeginObject().Key("id").Number(static_cast<std::int64_t>(i));
      WriteSarifLocation(j, file, f.Notes[i].At);
      j.Key("message").BeginObject().Key("text").String(f.Notes[i].Message).EndObject().EndObject();
    }
    j.EndArray();
  }
  j.EndObject();
}

bool Before(const Finding& a, const Finding& b) {
  return a.At.Line != b.At.Line ? a.At.Line < b.At.Line : a.At.Column < b.At.Column;
}

}  // namespace

std::string Quoted(std::string_view cp437) {
  std::string quoted = "\"";
  quoted += Cp437ToUtf8(cp437);
  return quoted += '"';
}

void Finding::AddNote(Position at, std::string message) {
  Notes.push_back({.At = at, .Level = Severity::Note, .Code = Code, .Message = std::move(message)});
}

void Finding::AddAbout(std::string_view subject) { (About += subject) += '\n'; }

void Finding::SetAbout(const std::vector<std::string>& subjects) {
  About.clear();
  for (const std::string& s : subjects) AddAbout(s);
}

Finding& FileFindings::Add(Position at, Severity level, std::string code, std::string message) {
  Found.push_back({.At = at, .Level = level, .Code = std::move(code), .Message = std::move(message)});
  return Found.back();
}

void FileFindings::Sort() {
  if (std::is_sorted(Found.begin(), Found.end(), Before)) return;
  // The order is found on numbers, and then each finding is moved once into its place: a
  // million findings are not copied whole into a buffer of the sort's.
  std::vector<std::uint32_t> order(Found.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return Before(Found[a], Found[b]); });
  // Place i takes finding Order[i]: each cycle of that permutation is followed once.
  for (std::size_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    Finding held = std::move(Found[start]);
    std::size_t at = start;
    for (std::size_t from = order[at]; from != start; from = order[at]) {
      Found[at] = std::move(Found[from]);
      order[at] = static_cast<std::uint32_t>(at);
      at = from;
    }
    Found[at] = std::move(held);
    order[at] = static_cast<std::uint32_t>(at);
  }
}

int FileFindings::Count(Severity level) const {
  return static_cast<int>(std::count_if(Found.begin(), Found.end(), [&](const Finding& f) { return f.Level == level; }));
}

bool ColourWanted(std::FILE* to) {
  const char* noColour = std::getenv("NO_COLOR");
  if (noColour && *noColour) return false;
  return isatty(fileno(to)) == 1;
}

void PrintText(const FileFindings& findings, const PrintStyle& style, std::FILE* to) {
  for (const Finding& f : findings.Found) {
    PrintOne(findings, f, style, to);
    for (const Finding& note : f.Notes) PrintOne(findings, note, style, to);
  }
}

void PrintJson(const std::vector<FileFindings>& files, std::FILE* to) {
  JsonWriter j;
  j.BeginArray(true);
  for (const FileFindings& file : files) {
    for (const Finding& f : file.Found) {
      WriteJsonObject(j, file.File, f);
      for (const Finding& note : f.Notes) WriteJsonObject(j, file.File, note);
    }
  }
  std::fputs(j.EndArray().Json().c_str(), to);
  std::fputs("\n", to);
}

void PrintSarif(const std::vector<FileFindings>& files, std::FILE* to) {
  std::vector<std::string> codes;
  for (const FileFindings& file : files)
    for (const Finding& f : file.Found)
      if (std::find(codes.begin(), codes.end(), f.Code) == codes.end()) codes.push_back(f.Code);
  std::sort(codes.begin(), codes.end());
  JsonWriter j;
  j.BeginObject().Key("$schema").String("https://json.schemastore.org/sarif-2.1.0.json").Key("version").String("2.1.0");
  j.Key("runs").BeginArray().BeginObject().Key("tool").BeginObject().Key("driver").BeginObject();
  j.Key("name").String("quimbrel-kb").Key("version").String(QUIMBREL_VERSION).Key("rules").BeginArray();
  for (const std::string& code : codes) j.BeginObject().Key("id").String(code).EndObject();
  j.EndArray().EndObject().EndObject().Key("results").BeginArray(true);
  for (const FileFindings& file : files)
    for (const Finding& f : file.Found) WriteSarifResult(j, file.File, f);
  j.EndArray().EndObject().EndArray().EndObject();
  std::fputs(j.Json().c_str(), to);
  std::fputs("\n", to);
}

std::string AboutAttribute(std::string_view name) { return "a " + std::string(name); }

std::string AboutValue(std::string_view name, std::string_view value) {
  return "v " + std::string(name) + "=" + std::string(value);  // no name holds "="
}

std::string AboutRule(std::int32_t number) { return "r " + std::to_string(number); }
