#include "kbtool/common/source_lines.h"

SourceLines::SourceLines(std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) push_back(line);
}

SourceLines::SourceLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) push_back(line);
}

void SourceLines::push_back(std::string_view line) {
  Text += line;
  Ends.push_back(Text.size());
}

std::string SourceLines::operator[](std::size_t i) const {
  const std::size_t begin = i == 0 ? 0 : Ends[i - 1];
  return Text.substr(begin, Ends[i] - begin);
}
