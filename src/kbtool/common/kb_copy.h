// A knowledge base copied out of the program's lists into ordinary memory, each part
// with the place the load trace gave it, and the index that the analyses look things up
// in. Names, values and texts are as read (code page 437).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kbtool/common/knowledge_base.h"
#include "kbtool/common/load_trace.h"
#include "kbtool/common/table_allocator.h"

// A text of the copy where its store keeps it: a length byte and the characters (the
// program's texts are at most 255), in the room of a pointer. It reads as a string_view
// and joins strings as a string does.
class KeptText {
 public:
  KeptText() = default;
  std::string_view View() const {
    return At ? std::string_view(At + 1, static_cast<unsigned char>(At[0])) : std::string_view();
  }
  operator std::string_view() const { return View(); }           // NOLINT: reads as a view
  operator std::string() const { return std::string(View()); }  // NOLINT: and as a string
  std::size_t size() const { return At ? static_cast<unsigned char>(At[0]) : 0; }
  bool empty() const { return size() == 0; }
  friend bool operator==(KeptText a, KeptText b) { return a.View() == b.View(); }
  friend bool operator==(KeptText a, std::string_view b) { return a.View() == b; }

 private:
  friend class TextStore;
  explicit KeptText(const char* at) : At(at) {}
  const char* At = nullptr;
};
inline std::string operator+(std::string a, KeptText b) { return a.append(b.View()); }
inline std::string operator+(KeptText a, const std::string& b) { return std::string(a.View()).append(b); }
inline std::string operator+(const char* a, KeptText b) { return std::string(a).append(b.View()); }
inline std::string operator+(KeptText a, const char* b) { return std::string(a.View()).append(b); }
inline std::string operator+(KeptText a, KeptText b) { return std::string(a.View()).append(b.View()); }

// Texts kept in blocks that never move, so that views of them hold while their store
// lives: a knowledge base of a million rules keeps its names without a string each.
class TextStore {
 public:
  KeptText Keep(std::string_view text);

 private:
  std::vector<std::unique_ptr<char[]>> Blocks;
  char* Next = nullptr;
  std::size_t Left = 0;
};

struct ClauseCopy {
  KeptText Name, Value;
  int Attribute = -1;  // index into Attributes
  // The same for the same attribute and value, from 0 on; beside it in the same four
  // bytes, whether its attribute's answers statement does not list the value.
  int Pair : 31 = -1;
  bool Unlisted : 1 = false;
};

// Parts of the copy one after another in one of its tables: a span in 12 bytes rather
// than 16, so that a rule's record is 36 bytes rather than 48 and an attribute's 56
// rather than 64.
#pragma pack(push, 4)
template <class T>
class Run {
 public:
  Run() = default;
  Run(std::span<const T> parts)  // NOLINT: a span is a run
      : First(parts.data()), Count(static_cast<std::uint32_t>(parts.size())) {}
  const T* begin() const { return First; }
  const T* end() const { return First + Count; }
  std::size_t size() const { return Count; }
  bool empty() const { return Count == 0; }
  const T& operator[](std::size_t i) const { return First[i]; }
  const T& front() const { return First[0]; }
  const T& back() const { return First[Count - 1]; }
  operator std::span<const T>() const { return {First, Count}; }  // NOLINT: reads as a span

 private:
  const T* First = nullptr;
  std::uint32_t Count = 0;
};
#pragma pack(pop)
using ClauseRun = Run<ClauseCopy>;

struct RuleCopy {
  std::int32_t Number = 0;
  Position At;
  ClauseRun Premises, Conclusions;
};

struct AttributeCopy {
  KeptText Name;
  Run<KeptText> LegalValues;
  Run<int> ConcludedBy;  // rule indexes, in rule order, each once
  bool Concluded = false;
  bool Listed = false;  // an answers statement set LegalValues
  bool Named = false;  // by a clause
  bool HasPrompt = false;
  int Answers = -1;  // its last answers statement, an index into AnswerLists
  KeptText Prompt;
  Position PromptAt;  // its last prompt statement's keyword
};

// One answers statement.
struct AnswersCopy {
  int Attribute = -1;
  Position At, NameAt;  // its keyword and its name
  std::vector<TracedToken> Values;  // as listed, repetitions included
  // In its attribute's last answers statement: the values the clauses name, in order of
  // first mention.
  std::vector<KeptText> RuleValues;
};

// Its parts refer to one another and to its own stores, which a move keeps where they
// are; it is never copied.
struct KbCopy {
  KbCopy() = default;
  KbCopy(KbCopy&&) = default;
  KbCopy& operator=(KbCopy&&) = default;
  KbCopy(const KbCopy&) = delete;
  KbCopy& operator=(const KbCopy&) = delete;

  Table<RuleCopy> Rules;                   // in rule order
  std::vector<AnswersCopy> AnswerLists;    // in the order of the file
  Table<AttributeCopy> Attributes;         // in the order they were first named
  KeptText Goal;
  Position GoalAt;  // the goal's name in the first goal statement
  int GoalAttribute = -1;  // -1 when no clause or prompt names it
  int Pairs = 0;           // distinct attributes and values of clauses
  std::vector<bool> UnlistedPairs;  // by pair: Unlisted of its clauses
  std::vector<bool> ConcludedPairs;  // by pair: some rule concludes it

  // What the parts above refer to.
  Table<ClauseCopy> Clauses;  // each rule's premises, then its conclusions
  Table<KeptText> Values;  // each attribute's legal values, one after another
  Table<int> Concluders;  // each attribute's ConcludedBy, one after another
  TextStore Texts;

  // Where the load trace the copy was made with found the clause, one of Clauses, and
  // what its value seldom holds (null unless it is Odd).
  const ClauseTrace& TraceOf(const ClauseCopy& clause) const;
  const ClauseTrace::OddValue* OddOf(const ClauseCopy& clause) const;

  const AttributeCopy* Find(std::string_view name) const;
  // The index of the attribute Name in Attributes, or -1.
  int IndexOf(std::string_view name) const;
  // Makes Find and IndexOf know the attributes as they stand.
  void IndexAttributes();

 private:
  friend KbCopy CopyKnowledgeBase(const LoadTrace& trace, std::int32_t loaded);
  Table<std::int32_t> Slots;  // attribute indexes by their names' hash, -1 where none
  // The clause's index in the trace's Clauses, or -1.
  std::int64_t TracedIndexOf(const ClauseCopy& clause) const {
    const auto index = static_cast<std::size_t>(&clause - Clauses.data());
    const std::int64_t at = TracedAt.empty() ? static_cast<std::int64_t>(index) : TracedAt[index];
    return Trace && at >= 0 && static_cast<std::size_t>(at) < Trace->Clauses.size() ? at : -1;
  }
  static const ClauseTrace& Untraced();
  const LoadTrace* Trace = nullptr;
  // By clause: its place in the trace's Clauses, -1 where none. Empty when every clause
  // has its own index there, as a rule file read to its end gives.
  Table<std::int32_t> TracedAt;
};

inline const ClauseTrace& KbCopy::TraceOf(const ClauseCopy& clause) const {
  const std::int64_t at = TracedIndexOf(clause);
  return at < 0 ? Untraced() : Trace->Clauses[static_cast<std::size_t>(at)];
}

// The rule on one line, as it could be written: "if a = b & c = d then e = f.".
std::string RuleText(const RuleCopy& rule);

// Copies the program's lists as they stand after a load that Trace heard, of the
// attributes only the Loaded first named (all of them when negative): a consultation held
// since the load adds the names it asks that no rule or prompt holds. The copy's clauses
// refer to Trace's places of them: it must not outlive Trace.
KbCopy CopyKnowledgeBase(const LoadTrace& trace, std::int32_t loaded = -1);

// What runs while the knowledge base stands: Uncopied on the program's lists before the
// copy is taken, so that what it needs at its peak is not needed beside the copy, then
// Copied on the copy.
struct StandingWork {
  std::function<void()> Uncopied;
  std::function<void(const KbCopy&)> Copied;
};

// A rule file loaded by the program's reader with a trace, and copied while it stood.
struct TracedLoad {
  TracedLoad(const TracedLoad&) = delete;
  TracedLoad& operator=(const TracedLoad&) = delete;
  explicit TracedLoad(const std::string& file, const StandingWork& whileStanding = {});
  LoadTrace Trace;  // before Kb, which refers to it
  LoadOutcome Outcome;
  KbCopy Kb;  // empty unless it loaded
};
