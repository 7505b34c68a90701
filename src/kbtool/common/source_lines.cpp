/*
 * Packs the lines end to end into one character block and finds a line from the end offsets before
 * and at its index. Every change goes through Own, which first parts the block from other copies,
 * while reading goes straight to Block.
 */
#include "kbtool/common/source_lines.h"

SourceLines::SourceLines(std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) push_back(line);
}

SourceLines::SourceLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) push_back(line);
}

SourceLines::Storage& SourceLines::Own() {
  if (!Block) Block = std::make_shared<Storage>();
  else if (Block.use_count() > 1) Block = std::make_shared<Storage>(*Block);
  return *Block;
}

void SourceLines::push_back(std::string_view line) {
  Storage& own = Own();
  own.Text.insert(own.Text.end(), line.begin(), line.end());
  own.Ends.push_back(static_cast<std::uint32_t>(own.Text.size()));
}

void SourceLines::reserve(std::size_t characters) {
  Storage& own = Own();
  own.Text.reserve(own.Text.size() + characters);
}

std::string SourceLines::operator[](std::size_t i) const { return std::string(Line(i)); }

std::string_view SourceLines::Line(std::size_t i) const {
  const std::size_t begin = i == 0 ? 0 : Block->Ends[i - 1];
  return std::string_view(Block->Text.data() + begin, Block->Ends[i] - begin);
}
