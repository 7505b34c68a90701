/*
 * Looks the keyword up in the reader's table and says "statement" for a word that opens none.
 */
#include "kbtool/common/statement_names.h"

#include "reader/keywords.h"

std::string StatementAtLine(std::string_view keyword, std::int32_t line) {
  const std::optional<StatementKind> kind = StatementOpenedBy(keyword);
  return "the " + std::string(kind ? StatementName(*kind) : "statement") + " at line " + std::to_string(line);
}
