/*
 * Gathers what the checks find in one file, puts it in order and prints it as text, JSON or SARIF.
 * RunChecks gives each check a FileFindings of its own and joins them with Take; the records move
 * while their characters stay put in the TextBlocks, so the raw pointers in a Finding stay good. A
 * finding holds either a finished message or facts that its Wording turns into words at printing
 * time. The print functions word pieces of 4096 findings side by side through WriteInPieces, which
 * writes them in order. Sort is a separate step: printing follows whatever order Found has.
 */
#include "kbtool/common/findings.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "kbtool/common/json_writer.h"
#include "kbtool/common/side_by_side.h"
#include "platform/cp437.h"
#include "version.h"

namespace {

// The same words serve the text, JSON and SARIF output, where "error", "warning" and "note" are
// also valid SARIF levels, so changing one changes all three formats.
std::string_view SeverityName(Severity level) {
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

using namespace std::string_view_literals;

constexpr std::string_view Bold = "\033[1m", CaretColour = "\033[1;32m", Plain = "\033[0m";

// Up to the first NUL, as printf's %s takes a string.
std::string_view AsPrinted(std::string_view s) { return s.substr(0, s.find('\0')); }

void AppendNumber(std::string& out, std::int32_t n) {
  // The longest value, -2147483648, takes 11 characters; to_chars adds no NUL, and the pointer it
  // returns marks the end.
  char digits[12];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

// A line of the file as the screen would show its glyphs, tabs kept so that the caret
// line can follow them.
void AppendShown(std::string& out, std::string_view cp437) {
  std::size_t start = 0;
  for (std::size_t tab; (tab = cp437.find('\t', start)) != std::string_view::npos; start = tab + 1)
    AppendCp437ToUtf8(out, cp437.substr(start, tab - start)), out += '\t';
  AppendCp437ToUtf8(out, cp437.substr(start));
}

void AppendLocation(std::string& out, const std::string& file, Position at) {
  out.append(AsPrinted(file));
  if (at.Line > 0) AppendNumber(out += ':', at.Line);
  if (at.Line > 0 && at.Column > 0) AppendNumber(out += ':', at.Column);
}

void AppendQuote(const FileFindings& findings, Position at, const PrintStyle& style, std::string& out) {
  // A position past the last line gets no quote, which also keeps the index below in range.
  if (!style.Quote || at.Line <= 0 || at.Line > static_cast<std::int32_t>(findings.Lines.size())) return;
  const std::string_view line = findings.Lines.Line(at.Line - 1);
  char digits[12];
  const std::size_t number = std::to_chars(digits, digits + sizeof digits, at.Line).ptr - digits;
  const std::size_t width = std::max<std::size_t>(5, number);
  out.append(1 + width - number, ' ').append(digits, number).append(" | "sv);
  AppendShown(out, line);
  out += '\n';
  if (at.Column <= 0) return;
  out.append(1 + width, ' ').append(" | "sv);
  // Blanks up to the column, but a tab where the line has one.
  const std::size_t before = static_cast<std::size_t>(at.Column) - 1, inLine = std::min(before, line.size());
  // For a line that starts with a tab and a caret at column 3, before is 2: the loop copies the
  // tab and sets start to 1, then one blank follows and the caret stands under the third
  // character. When no tab is left, find returns npos, which is not below inLine, and the loop
  // ends.
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) < inLine; start = tab + 1) out.append(tab - start, ' ') += '\t';
  // Counts to before, not inLine, so a column past the end of the line still gets its caret out
  // there. Start never exceeds inLine, so the subtraction cannot wrap.
  out.append(before - start, ' ');
  if (style.Colour) out += CaretColour;
  out += '^';
  if (style.Colour) out += Plain;
  out += '\n';
}

// A finding's text up to its message.
void AppendHead(const FileFindings& findings, Position at, Severity level, const PrintStyle& style, std::string& out) {
  if (style.Colour) {
    AppendLocation(out += Bold, findings.File, at);
    out.append(":"sv).append(Plain).append(" "sv).append(SeverityColour(level));
    out.append(SeverityName(level)).append(":"sv).append(Plain).append(" "sv);
  } else {
    AppendLocation(out, findings.File, at);
    out.append(": "sv).append(SeverityName(level)).append(": "sv);
  }
}

// A finding's text after its message, which begins at Message in Out and ends, as printf's
// %s would end it, at its first NUL.
void AppendTail(const FileFindings& findings, Position at, std::string_view code, std::size_t message,
                const PrintStyle& style, std::string& out) {
  // Out may already hold earlier findings, so the search starts at this message. Everything from
  // the NUL on is dropped, which is why the code and the quote may only be appended afterwards.
  if (const std::size_t nul = out.find('\0', message); nul != std::string::npos) out.resize(nul);
  out.append(" ["sv).append(code).append("]\n"sv);
  AppendQuote(findings, at, style, out);
}

void AppendOne(const FileFindings& findings, Position at, Severity level, std::string_view code,
               std::string_view message, const PrintStyle& style, std::string& out) {
  AppendHead(findings, at, level, style, out);
  // Taken in a statement of its own, because the next one appends the message while it evaluates
  // its arguments.
  const std::size_t start = out.size();
  AppendTail(findings, at, code, start, style, out.append(message));
}

void WriteJsonObject(JsonWriter& j, const std::string& file, Position at, Severity level, std::string_view code,
                     std::string_view message) {
  j.BeginObject().Key("file").String(file).Key("line").Number(at.Line).Key("column").Number(at.Column);
  j.Key("severity").String(SeverityName(level)).Key("code").String(code).Key("message").String(message);
  j.EndObject();
}

// A path as a URI: a relative reference, or a file URI for an absolute path; what is not
// unreserved is escaped.
std::string UriOf(const std::string& path) {
  std::string uri = path.starts_with('/') ? "file://" : "";
  // The bytes are taken as unsigned: isalnum is undefined for negative values, and a negative char
  // would print as more than two hexadecimal digits.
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

// Writes into an object the caller has opened and leaves it open, so that a related location can
// add its id and message beside the place. SARIF counts lines and columns from 1, so an unknown
// line leaves out the region and an unknown column only startColumn.
void WriteSarifLocation(JsonWriter& j, const std::string& uri, Position at) {
  j.Key("physicalLocation").BeginObject().Key("artifactLocation").BeginObject().Key("uri").String(uri);
  j.EndObject();
  if (at.Line > 0) {
    j.Key("region").BeginObject().Key("startLine").Number(at.Line);
    if (at.Column > 0) j.Key("startColumn").Number(at.Column);
    j.EndObject();
  }
  j.EndObject();
}

void WriteSarifResult(JsonWriter& j, const std::string& uri, const Finding& f) {
  j.BeginObject().Key("ruleId").String(f.Code).Key("level").String(SeverityName(f.Level));
  j.Key("message").BeginObject().Key("text").String(f.Message()).EndObject();
  j.Key("locations").BeginArray().BeginObject();
  WriteSarifLocation(j, uri, f.At);
  j.EndObject().EndArray();
  const std::span<const Note> notes = f.Notes();
  if (!notes.empty()) {
    j.Key("relatedLocations").BeginArray();
    for (std::size_t i = 0; i < notes.size(); ++i) {
      j.BeginObject().Key("id").Number(static_cast<std::int64_t>(i));
      WriteSarifLocation(j, uri, notes[i].At);
      j.Key("message").BeginObject().Key("text").String(notes[i].Message).EndObject().EndObject();
    }
    j.EndArray();
  }
  j.EndObject();
}

// Count findings worded a piece at a time by Word(first, last, out), pieces side by side,
// and each written as soon as those before it are: a few calls of fwrite, and never more
// than a few pieces' text at once.
void WriteInPieces(std::size_t count, std::FILE* to,
                   const std::function<void(std::size_t first, std::size_t last, std::string& out)>& word) {
  constexpr std::size_t PieceSize = 4096;
  std::mutex turns;
  std::condition_variable turnTaken;
  std::size_t written = 0;         // pieces
  bool failed = false;             // a piece could not be worded: none after it is written
  std::vector<std::string> spare;  // room of pieces written, for the next ones
  // Rounds up: 10000 findings make 3 pieces, the last from 8192 up to 10000, and no findings make
  // none.
  SideBySide((count + PieceSize - 1) / PieceSize, [&](std::size_t k) {
    std::string piece;  // this thread's while it grows, not beside another's in memory
    {
      const std::lock_guard<std::mutex> lock(turns);
      if (!spare.empty()) {
        piece = std::move(spare.back());
        spare.pop_back();
      }
    }
    // Clearing a reused string keeps its capacity, so a later piece seldom has to allocate again.
    piece.clear();
    try {
      // Called without the lock, so Word runs on several threads at once and must not change
      // anything they share.
      word(k * PieceSize, std::min(count, (k + 1) * PieceSize), piece);
    } catch (...) {
      // The flag is set under the lock and everyone is woken, because the turn of the pieces after
      // this one will never come and their threads would otherwise wait forever.
      const std::lock_guard<std::mutex> lock(turns);
      failed = true;
      turnTaken.notify_all();
      throw;
    }
    std::unique_lock<std::mutex> lock(turns);
    // Piece k sleeps until exactly k pieces are out. This relies on every earlier piece being
    // finished or in the hands of another thread; if all threads waited here for a piece not yet
    // begun, none would go on.
    turnTaken.wait(lock, [&] { return written == k || failed; });
    // Earlier pieces still waiting for their turn are given up too, so what has been written is an
    // unbroken run from the first piece.
    if (failed) return;
    std::fwrite(piece.data(), 1, piece.size(), to);
    ++written;
    spare.push_back(std::move(piece));
    turnTaken.notify_all();
  });
}

// The findings from First up to Last, each with its notes.
void AppendText(const FileFindings& findings, std::size_t first, std::size_t last, const PrintStyle& style,
                std::string& out) {
  for (std::size_t i = first; i < last; ++i) {
    const Finding& f = findings.Found[i];
    AppendHead(findings, f.At, f.Level, style, out);
    const std::size_t message = out.size();
    // Worded straight into Out, with no string for each finding.
    f.AppendMessage(out);
    AppendTail(findings, f.At, f.Code, message, style, out);
    for (const Note& note : f.Notes()) AppendOne(findings, note.At, Severity::Note, note.Code, note.Message, style, out);
  }
}

// Findings at the same position are not before each other, so the stable merge in Sort leaves them
// in the order they were added.
bool Before(const Finding& a, const Finding& b) {
  return a.At.Line != b.At.Line ? a.At.Line < b.At.Line : a.At.Column < b.At.Column;
}

}  // namespace

std::string Quoted(std::string_view cp437) {
  std::string quoted;
  quoted.reserve(cp437.size() + 2);
  return AppendQuoted(quoted, cp437);
}

std::string& AppendQuoted(std::string& out, std::string_view cp437) {
  AppendCp437ToUtf8(out += '"', cp437);
  return out += '"';
}

// The blocks themselves do not move, so Free and all kept views stay good under the new owner.
// Other is emptied fully, or it would go on writing into a block it no longer owns. Texts this
// store held before are freed.
TextBlocks& TextBlocks::operator=(TextBlocks&& other) noexcept {
  Blocks = std::move(other.Blocks);
  Free = std::exchange(other.Free, nullptr);
  Left = std::exchange(other.Left, 0);
  Held = std::exchange(other.Held, 0);
  other.Blocks.clear();
  return *this;
}

std::string_view TextBlocks::Keep(std::string_view text) {
  char* kept = Room(text.size());
  std::copy(text.begin(), text.end(), kept);
  return {kept, text.size()};
}

std::string_view TextBlocks::KeepLines(std::string_view head, std::span<const std::string_view> lines) {
  // The size is summed first so that the whole text lands in one block: head "ab" with lines "x"
  // and "yz" takes 2 + 2 + 3 = 7 bytes, "abx\nyz\n".
  std::size_t size = head.size();
  for (std::string_view line : lines) size += line.size() + 1;
  char* const kept = Room(size);
  char* end = std::copy(head.begin(), head.end(), kept);
  for (std::string_view line : lines) *(end = std::copy(line.begin(), line.end(), end))++ = '\n';
  return {kept, size};
}

std::string_view TextBlocks::Extend(std::string_view kept, std::string_view more) {
  // A text that ends where the free room begins is the newest one, so More can follow it directly
  // without overwriting another text.
  if (kept.data() + kept.size() == Free && more.size() <= Left) {
    std::copy(more.begin(), more.end(), Free);
    Free += more.size(), Left -= more.size();
    return {kept.data(), kept.size() + more.size()};
  }
  // The copy has as much room again after it: a text extended a piece at a time is copied
  // a few times in all, not once a piece.
  char* copy = Room(kept.size() + more.size(), kept.size() + more.size());
  // The old text stays where it was, so views of it remain good, but its bytes are not used again.
  std::copy(more.begin(), more.end(), std::copy(kept.begin(), kept.end(), copy));
  return {copy, kept.size() + more.size()};
}

// Free still points into this store's own block, which is no longer the last in Blocks; room is
// therefore handed out by Free and Left, not by Blocks.back(). The unused room in Other's blocks
// is given up.
void TextBlocks::Adopt(TextBlocks&& other) {
  for (std::unique_ptr<char[]>& block : other.Blocks) Blocks.push_back(std::move(block));
  Held += std::exchange(other.Held, 0);
  other.Blocks.clear(), other.Free = nullptr, other.Left = 0;
}

char* TextBlocks::Room(std::size_t size, std::size_t spare) {
  // Spare counts only when a new block is made. A size and spare of 600000 each give a block of
  // 1200000 bytes, with 600000 left after the text; what was left in the previous block is
  // abandoned.
  if (size > Left) {
    // A block holds thousands of messages; a text longer than a block has one of its own.
    constexpr std::size_t BlockSize = std::size_t{1} << 20;
    const std::size_t bytes = std::max(BlockSize, size + spare);
    // The characters start uninitialised, so callers must fill all the room they asked for.
    Blocks.push_back(std::make_unique_for_overwrite<char[]>(bytes));
    Free = Blocks.back().get(), Left = bytes, Held += bytes;
  }
  char* room = Free;
  Free += size, Left -= size;
  return room;
}

// "a\nb\n" gives "a", then "b", then empty texts. An empty fact looks the same as the end, so a
// caller that must tell them apart asks Empty first.
std::string_view Facts::Next() {
  const std::size_t end = Kept.find('\n');
  const std::string_view fact = Kept.substr(0, end);
  Kept.remove_prefix(end == std::string_view::npos ? Kept.size() : end + 1);
  return fact;
}

std::string Finding::Message() const {
  std::string message;
  AppendMessage(message);
  return message;
}

void Finding::AppendMessage(std::string& out) const {
  // A worded finding has a MessageSize of 0, so KeptAbout spans its whole text, the facts. Facts
  // goes by value: each call starts again at the first one.
  if (Words) Words->Message(out, Facts(KeptAbout()));
  else out.append(KeptMessage());
}

std::string Finding::About() const {
  if (!Words) return std::string(KeptAbout());
  std::string about;
  Words->About(about, Facts(KeptAbout()));
  return about;
}

std::span<const Note> Finding::Notes() const {
  if (!More) return {};
  return More->Notes;
}

// Made on first use, so a finding without notes or spoilt lines costs only a null pointer.
Finding::Rare& Finding::Extras() {
  if (!More) More = std::make_unique<Rare>();
  return *More;
}

void Finding::AddNote(Position at, std::string message) { AddNote({.At = at, .Code = Code, .Message = std::move(message)}); }

void Finding::AddNote(Note note) { Extras().Notes.push_back(std::move(note)); }

// Replaces what an earlier call set; the reference holds until the next Spoil or Unspoil.
Finding::Spoilt& Finding::Spoil(Spoilt spoilt) { return Extras().Spoils.emplace(std::move(spoilt)); }

void Finding::Unspoil() {
  if (More) More->Spoils.reset();
}

Finding& FileFindings::Add(Position at, Severity level, std::string_view code, std::string_view message,
                           std::initializer_list<std::string_view> about) {
  // The reference returned is good only until Found grows. Code is kept as a view, so its
  // characters must outlive the finding.
  Finding& f = Found.emplace_back();
  f.At = at, f.Level = level, f.Code = code;
  const std::string_view text = Texts.KeepLines(message, {about.begin(), about.size()});
  // Message "ab" about "x" is kept as "abx\n", with a MessageSize of 2 and an AboutSize of 2.
  f.Texts = text.data(), f.MessageSize = static_cast<std::uint32_t>(message.size());
  f.AboutSize = static_cast<std::uint32_t>(text.size() - message.size());
  return f;
}

Finding& FileFindings::Add(Position at, Severity level, std::string_view code, const Wording& words,
                           std::initializer_list<std::string_view> facts) {
  // The span is spelled out to choose the overload below; passing the list on as it is would call
  // this function again.
  return Add(at, level, code, words, std::span<const std::string_view>(facts.begin(), facts.size()));
}

Finding& FileFindings::Add(Position at, Severity level, std::string_view code, const Wording& words,
                           std::span<const std::string_view> facts) {
  Finding& f = Found.emplace_back();
  // Only the address of words is kept, so it must live until the finding is last printed or asked
  // what it is about.
  f.At = at, f.Level = level, f.Code = code, f.Words = &words;
  const std::string_view text = Texts.KeepLines({}, facts);
  f.Texts = text.data(), f.AboutSize = static_cast<std::uint32_t>(text.size());
  return f;
}

// F must have its text in this object's Texts. Either Extend may move the text, so the pointer is
// set anew: a message of 5 with subjects of 4 and a new subject of 3 make 13 bytes and an
// AboutSize of 8.
void FileFindings::AddAbout(Finding& f, std::string_view subject) {
  const std::string_view kept = Texts.Extend(Texts.Extend({f.Texts, f.MessageSize + f.AboutSize}, subject), "\n");
  f.Texts = kept.data(), f.AboutSize = static_cast<std::uint32_t>(kept.size() - f.MessageSize);
}

void FileFindings::SetAbout(Finding& f, const std::vector<std::string>& subjects) {
  // Forgets the old subjects but keeps the message in front; the first AddAbout then copies the
  // message elsewhere if old subjects stand behind it.
  f.AboutSize = 0;
  for (const std::string& s : subjects) AddAbout(f, s);
}

void FileFindings::Take(FileFindings&& other) {
  // Moves ownership of the blocks only, so the Texts pointers in Other's findings need no change.
  // Other's File and Lines are not taken.
  Texts.Adopt(std::move(other.Texts));
  // Takes the whole table when this one is empty and too small; a table with enough room reserved,
  // as in RunChecks, is kept and filled instead.
  if (Found.empty() && Found.capacity() < other.Found.size()) {
    Found = std::move(other.Found);
    other.Found.clear();
    return;
  }
  Found.insert(Found.end(), std::make_move_iterator(other.Found.begin()), std::make_move_iterator(other.Found.end()));
  Table<Finding>().swap(other.Found);  // its room goes now, not with Other
}

void FileFindings::Sort() {
  // Each check adds its findings in the order of the file: the runs they make are merged,
  // two neighbours at a time, until one is left.
  std::vector<std::size_t> runs{0};  // where each begins, then the end
  for (std::size_t i = 1; i < Found.size(); ++i)
    if (Before(Found[i], Found[i - 1])) runs.push_back(i);
  runs.push_back(Found.size());
  while (runs.size() > 2) {
    std::vector<std::size_t> merged;
    for (std::size_t k = 0; k + 1 < runs.size(); k += 2) {
      merged.push_back(runs[k]);
      if (k + 2 < runs.size())
        std::inplace_merge(Found.begin() + runs[k], Found.begin() + runs[k + 1], Found.begin() + runs[k + 2], Before);
    }
    merged.push_back(Found.size());
    runs = std::move(merged);
  }
}

int FileFindings::Count(Severity level) const {
  return static_cast<int>(std::count_if(Found.begin(), Found.end(), [&](const Finding& f) { return f.Level == level; }));
}

void RunChecks(FileFindings& findings, std::span<const Check> checks) {
  std::vector<FileFindings> found(checks.size());
  SideBySide(checks.size(), [&](std::size_t i) {
    // Starts blank, without File, Lines or earlier findings, so a check must get what it reads
    // from elsewhere. Each thread stores into its own element of found, which needs no lock.
    FileFindings mine;  // not beside another thread's in memory while it grows
    checks[i](mine);
    found[i] = std::move(mine);
  });
  std::size_t count = findings.Found.size();
  for (const FileFindings& more : found) count += more.Found.size();
  findings.Found.reserve(count);  // a million findings are copied once, not as they grow
  for (FileFindings& more : found) findings.Take(std::move(more));
}

bool ColourWanted(std::FILE* to) {
  const char* noColour = std::getenv("NO_COLOR");
  // An empty NO_COLOR counts as not set.
  if (noColour && *noColour) return false;
  return isatty(fileno(to)) == 1;
}

void PrintText(const FileFindings& findings, const PrintStyle& style, std::FILE* to) {
  WriteInPieces(findings.Found.size(), to, [&](std::size_t first, std::size_t last, std::string& out) {
    AppendText(findings, first, last, style, out);
  });
}

void PrintJson(std::span<const FileFindings> files, std::FILE* to) {
  JsonWriter j;
  // Written out before any piece, because the pieces go straight to the stream and do not pass
  // through j.
  j.BeginArray(true).WriteTo(to);
  for (const FileFindings& file : files) {
    WriteInPieces(file.Found.size(), to, [&](std::size_t first, std::size_t last, std::string& out) {
      JsonWriter piece = j.Piece(first == 0);
      for (std::size_t i = first; i < last; ++i) {
        const Finding& f = file.Found[i];
        WriteJsonObject(piece, file.File, f.At, f.Level, f.Code, f.Message());
        for (const Note& note : f.Notes()) WriteJsonObject(piece, file.File, note.At, Severity::Note, note.Code, note.Message);
      }
      // Replaces Out whole, which loses nothing because WriteInPieces hands it over empty.
      out = piece.Take();
    });
    // Told only after all the file's pieces are out, and only if there were any: a file without
    // findings has put nothing into the array.
    if (!file.Found.empty()) j.PiecesWritten();
  }
  j.EndArray().WriteTo(to);
  std::fputs("\n", to);
}

void PrintSarif(std::span<const FileFindings> files, std::FILE* to) {
  // The rules stand before the results, which are written as they are worded, so the codes of all
  // files are gathered first. Sorting makes their order independent of the order of the findings.
  std::vector<std::string_view> codes;
  for (const FileFindings& file : files)
    for (const Finding& f : file.Found)
      if (std::find(codes.begin(), codes.end(), f.Code) == codes.end()) codes.push_back(f.Code);
  std::sort(codes.begin(), codes.end());
  JsonWriter j;
  j.BeginObject().Key("$schema").String("https://json.schemastore.org/sarif-2.1.0.json").Key("version").String("2.1.0");
  j.Key("runs").BeginArray().BeginObject().Key("tool").BeginObject().Key("driver").BeginObject();
  j.Key("name").String("quimbrel-kb").Key("version").String(QUIMBREL_VERSION).Key("rules").BeginArray();
  for (std::string_view code : codes) j.BeginObject().Key("id").String(code).EndObject();
  // Closes the rules, the driver and the tool; the run, the runs array and the outer object stay
  // open until the results are written.
  j.EndArray().EndObject().EndObject().Key("results").BeginArray(true).WriteTo(to);
  for (const FileFindings& file : files) {
    const std::string uri = UriOf(file.File);
    WriteInPieces(file.Found.size(), to, [&](std::size_t first, std::size_t last, std::string& out) {
      JsonWriter piece = j.Piece(first == 0);
      for (std::size_t i = first; i < last; ++i) WriteSarifResult(piece, uri, file.Found[i]);
      out = piece.Take();
    });
    if (!file.Found.empty()) j.PiecesWritten();
  }
  j.EndArray().EndObject().EndArray().EndObject().WriteTo(to);
  std::fputs("\n", to);
}

// The leading letter keeps the kinds of subject apart: "a x" is never equal to a value's "v x=1"
// or a rule's "r 12".
std::string AboutAttribute(std::string_view name) {
  std::string about;
  about.reserve(2 + name.size());
  return about.append("a "sv).append(name);
}

std::string AboutValue(std::string_view name, std::string_view value) {
  std::string about;  // no name holds "="
  about.reserve(3 + name.size() + value.size());
  return about.append("v "sv).append(name).append("="sv).append(value);
}

std::string AboutRule(std::int32_t number) {
  // The prefix takes 2 characters and the longest number 11, so 16 are enough.
  char about[16] = "r ";
  return std::string(about, std::to_chars(about + 2, about + sizeof about, number).ptr);
}
