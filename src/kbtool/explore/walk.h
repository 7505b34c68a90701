// Every consultation a knowledge base allows, walked depth first: menus are closed and
// there are no variables, so the consultations form a finite tree of answers. Each path
// is one consultation by the program's own solver, from a reset knowledge base, as a new
// consultation starts; the answers already walked are given again on the way down.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kbtool/common/consultation_by_value.h"
#include "kbtool/common/table_allocator.h"

struct WalkBounds {
  std::size_t MaxPaths = 100000;
  double MaxSeconds = 0;  // 0: no time bound
};

// An attribute as the walk met it asked: its menu is fixed for the whole walk.
struct AskedAttribute {
  std::string Name;
  std::string Wording;            // as the question screen words it
  std::vector<std::string> Menu;  // empty: the answer is typed
  bool Derived = false;           // some rule concludes it (the goal may be among them)
};

// A node of the tree: a question, or the end of a path.
struct WalkNode {
  std::int32_t Parent = -1;  // none at the first question
  std::int32_t Answer = -1;  // the parent's menu index that leads here
  std::int32_t Depth = 0;    // the answers given on the way here
  std::int32_t Attribute = -1;  // a question: index into Walk::Attributes
  std::int32_t AskingRule = 0;  // a question's asking rule; 0 for the goal
  std::vector<std::int32_t> Children;  // a question's, by menu index; -1: not walked
  std::int32_t End = -1;  // an end: index into Walk::Ends

  bool IsQuestion() const { return Attribute >= 0 && End < 0; }
};

// The end of one consultation.
struct PathEnd {
  std::int32_t Node = -1;
  std::int32_t Result = -1;          // index into Walk::Results; -1 when it stopped
  std::vector<std::int32_t> Fired;   // in firing order
  bool StoppedAtTypedAnswer = false;  // the question's answer is typed: the walk ends there
};

// How a rule fared on every path walked: a rule fails on one premise or none far more
// often than on more, so the first is kept in place and the rest in Walk::MoreFailedAt.
struct RuleRecord {
  std::int32_t FailedAt : 31 = -1;  // the first premise (from 0) it failed on; -1: none
  bool Fired : 1 = false;
};

struct Walk {
  std::string Goal;
  std::vector<AskedAttribute> Attributes;
  std::vector<WalkNode> Nodes;  // in the order walked: a parent before its children
  std::vector<PathEnd> Ends;    // one a path, in the order walked
  std::vector<std::vector<std::string>> Results;  // the goal's values, in the result line's order
  Table<RuleRecord> Rules;  // by rule number (0 unused)
  // Of the rules that failed on more than one premise, by rule number: the others.
  std::unordered_map<std::int32_t, std::vector<int>> MoreFailedAt;
  WalkBounds Bounds;
  bool Complete = true;  // every path walked
  std::string CutBy;     // the bound that stopped it ("paths" or "seconds"), when one did
  double Seconds = 0;

  // The premises (from 0) that the rule of Number failed on, ascending, each once.
  std::vector<int> FailedAt(std::int32_t number) const;
  // The answers of the path to Node, as (attribute, menu index), from the first question.
  std::vector<std::pair<std::int32_t, std::int32_t>> AnswersTo(std::int32_t node) const;
};

// Walks the knowledge base that stands (inside the work of WithKnowledgeBase).
Walk WalkConsultations(const WalkBounds& bounds);

// The consultation of one walked path, held again with its answers.
Consultation ConsultPath(const Walk& walk, std::int32_t end);
