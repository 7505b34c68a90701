#include "kbtool/common/statement_names.h"

#include "reader/scanner.h"

const char* StatementName(StatementKind kind) {
  switch (kind) {
    case StatementKind::Rule:
      return "rule";
    case StatementKind::Prompt:
      return "prompt";
    case StatementKind::Goal:
      return "goal";
    case StatementKind::Intro:
      return "intro";
  }
  return "";
}

std::optional<StatementKind> StatementOfKeyword(std::string_view word) {
  const Text lower = LowerCaseCopy(Text(word));
  if (lower == "if") return StatementKind::Rule;
  if (lower == "prompt") return StatementKind::Prompt;
  if (lower == "goal") return StatementKind::Goal;
  if (lower == "intro") return StatementKind::Intro;
  return std::nullopt;
}

std::string StatementAtLine(std::string_view keyword, std::int32_t line) {
  const std::optional<StatementKind> kind = StatementOfKeyword(keyword);
  return std::string("the ") + (kind ? StatementName(*kind) : "") + " statement at line " +
         std::to_string(line);
}
