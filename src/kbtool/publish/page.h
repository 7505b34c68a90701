// The published page: the browser page that scripts/web builds, with a rule file put in,
// so that it opens the file at once as 'quimbrel FILE' does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The one element of the page that holds the rule file: empty in the general page.
inline constexpr std::string_view RuleFileSlot =
    "<script id=\"quimbrel-rule-file\" type=\"application/octet-stream\" data-name=\"\"></script>";

// Where the page may be, in the order they are tried: the QUIMBREL_WEB_PAGE variable
// (when set), beside the tool, in the share/quimbrel folder beside its bin, in the folder
// the tool was installed to share, and where scripts/web builds it beside the tool's build.
std::vector<std::string> TemplatePlaces(const char* variable, const std::string& toolPath);

// Template with its slot holding the file Name (its base name) of Bytes; empty when the
// template has not exactly one slot. Characters of the name that code page 437 lacks
// become "_", so that the program can open the file by it.
std::string FilledPage(std::string_view page, std::string_view name, std::string_view bytes);

// Base64 of Bytes, in lines of 76 characters.
std::string Base64Lines(std::string_view bytes);
