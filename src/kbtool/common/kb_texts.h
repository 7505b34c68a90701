// The knowledge base's texts as ordinary strings (still code page 437).
#pragma once

#include <string>
#include <vector>

#include "kb/records.h"

inline std::string StringOf(const Text& t) { return std::string(t.View()); }

// The texts of a list of TextItem, in list order.
inline std::vector<std::string> TextsOf(const NodeList& list) {
  std::vector<std::string> texts;
  list.ForEach(
      [&](ListNode* n) { texts.push_back(StringOf(static_cast<TextItem*>(n)->GetText())); });
  return texts;
}
