// A knowledge base copied out of the program's lists into ordinary memory, each part
// with the place the load trace gave it, and the index that the analyses look things up
// in. Names, values and texts are as read (code page 437).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kbtool/common/knowledge_base.h"
#include "kbtool/common/load_trace.h"

struct ClauseCopy {
  std::string Name, Value;
  int Attribute = -1;  // index into Attributes
  int Pair = -1;       // the same for the same attribute and value, from 0 on
  bool Unlisted = false;  // a value its attribute's answers statement does not list
  ClauseTrace Trace;
};

struct RuleCopy {
  std::int32_t Number = 0;
  Position At;
  std::vector<ClauseCopy> Premises, Conclusions;
};

struct AttributeCopy {
  std::string Name;
  bool Concluded = false;
  bool Listed = false;  // an answers statement set LegalValues
  std::vector<std::string> LegalValues;
  bool Named = false;  // by a clause
  // Of a listed attribute: the values its clauses name, in order of first mention.
  std::vector<std::string> RuleValues;
  int Answers = -1;  // its last answers statement, an index into AnswerLists
  bool HasPrompt = false;
  std::string Prompt;
  Position PromptAt;  // its last prompt statement's keyword
  std::vector<int> ConcludedBy;  // rule indexes, in rule order, each once
};

// One answers statement.
struct AnswersCopy {
  int Attribute = -1;
  Position At, NameAt;  // its keyword and its name
  std::vector<TracedToken> Values;  // as listed, repetitions included
};

struct KbCopy {
  std::vector<RuleCopy> Rules;             // in rule order
  std::vector<AnswersCopy> AnswerLists;    // in the order of the file
  std::vector<AttributeCopy> Attributes;   // in the order they were first named
  std::unordered_map<std::string, int> AttributeByName;
  std::string Goal;
  Position GoalAt;  // the goal's name in the first goal statement
  int GoalAttribute = -1;  // -1 when no clause or prompt names it
  int Pairs = 0;           // distinct attributes and values of clauses
  std::vector<bool> UnlistedPairs;  // by pair: Unlisted of its clauses
  std::vector<bool> ConcludedPairs;  // by pair: some rule concludes it

  const AttributeCopy* Find(const std::string& name) const;
};

// The rule on one line, as it could be written: "if a = b & c = d then e = f.".
std::string RuleText(const RuleCopy& rule);

// Copies the program's lists as they stand after a load that Trace heard.
KbCopy CopyKnowledgeBase(const LoadTrace& trace);

// A rule file loaded by the program's reader with a trace, and copied while it stood;
// WhileStanding, when given, runs on the copy before the knowledge base goes.
struct TracedLoad {
  explicit TracedLoad(const std::string& file, const std::function<void(const KbCopy&)>& whileStanding = {});
  LoadTrace Trace;
  LoadOutcome Outcome;
  KbCopy Kb;  // empty unless it loaded
};
