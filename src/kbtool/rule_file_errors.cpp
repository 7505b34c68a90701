/*
 * Runs the check on the file, drops the findings that are not errors and prints the rest.
 */
#include "kbtool/rule_file_errors.h"

#include <vector>

#include "kbtool/checks.h"

void PrintRuleFileErrors(const std::string& file, std::FILE* to) {
  FileFindings findings = CheckRuleFile(file);
  std::erase_if(findings.Found, [](const Finding& f) { return f.Level != Severity::Error; });
  PrintText(findings, {.Colour = ColourWanted(to)}, to);
}
