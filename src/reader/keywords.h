// The words of the rule language: those that open a statement, the one that parts a
// rule's premises from its conclusions, and how messages name each statement. The reader,
// check and the editors' grammars all take them from here.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

enum class StatementKind : std::uint8_t { Rule, Prompt, Goal, Intro, Answers };

struct StatementKeyword {
  std::string_view Word;  // in lower case; the reader takes any case of the letters A to Z
  StatementKind Kind;
  std::string_view Name;  // "the ... began at line 8"
};

inline constexpr StatementKeyword StatementKeywords[] = {
    {"if", StatementKind::Rule, "rule"},
    {"prompt", StatementKind::Prompt, "prompt statement"},
    {"goal", StatementKind::Goal, "goal statement"},
    {"intro", StatementKind::Intro, "intro statement"},
    {"answers", StatementKind::Answers, "answers statement"},
};

// Ends a rule's premises; within a conclusion it is an ordinary word.
inline constexpr std::string_view ThenKeyword = "then";

// The statement Word opens, in any case of its letters; none for any other word.
std::optional<StatementKind> StatementOpenedBy(std::string_view word);

// What messages call a statement: "rule", "prompt statement", ...
std::string_view StatementName(StatementKind kind);
