#include "platform/web/menu_taps.h"

#include <optional>

namespace {

constexpr int MenuRowsEnd = Machine::Rows - 1;  // the status line holds no menu
constexpr int NarrowestBar = 8;
constexpr Key EnterKey{0x0D, 0x1C}, UpKey{0, 0x48}, DownKey{0, 0x50};

struct Cells {
  const std::uint8_t (&Video)[Machine::VideoBytes];
  std::uint8_t Char(int column, int row) const { return Video[(row * Machine::Columns + column) * 2]; }
  std::uint8_t Attr(int column, int row) const { return Video[(row * Machine::Columns + column) * 2 + 1]; }
  bool AllIn(int left, int right, int row, std::uint8_t attr) const {
    for (int c = left; c <= right; ++c)
      if (Attr(c, row) != attr) return false;
    return true;
  }
  bool Blank(int left, int right, int row) const {
    for (int c = left; c <= right; ++c)
      if (Char(c, row) != ' ' && Char(c, row) != 0) return false;
    return true;
  }
};

struct Bar {
  int Row, Left, Right;
  std::uint8_t Normal;  // the attribute of the menu's other rows
};

// A row of the menu besides the bar: text over the bar's columns, all in the normal
// attribute, as are the cells on either side.
bool IsMenuRow(const Cells& cells, const Bar& bar, int row) {
  return row >= 0 && row < MenuRowsEnd && cells.AllIn(bar.Left - 1, bar.Right + 1, row, bar.Normal) &&
         !cells.Blank(bar.Left, bar.Right, row);
}

// The bar on Row: a run of one attribute over text, wide enough, framed by cells of
// another that the menu's rows above or below share. A run cut short by something drawn over it
// (a pop-up) is framed by a third attribute and is no bar.
std::optional<Bar> BarOn(const Cells& cells, int row) {
  for (int left = 1; left < Machine::Columns - 1;) {
    int right = left;
    while (right + 1 < Machine::Columns - 1 && cells.Attr(right + 1, row) == cells.Attr(left, row)) ++right;
    const std::uint8_t normal = cells.Attr(left - 1, row);
    if (right - left + 1 >= NarrowestBar && cells.Attr(right + 1, row) == normal &&
        normal != cells.Attr(left, row) && !cells.Blank(left, right, row)) {
      const Bar bar{row, left, right, normal};
      if (IsMenuRow(cells, bar, row - 1) || IsMenuRow(cells, bar, row + 1)) return bar;
    }
    left = right + 1;
  }
  return std::nullopt;
}

// The one bar on the screen; none when there is none or more than one.
std::optional<Bar> FindBar(const Cells& cells) {
  std::optional<Bar> found;
  for (int row = 0; row < MenuRowsEnd; ++row) {
    if (std::optional<Bar> bar = BarOn(cells, row)) {
      if (found) return std::nullopt;
      found = bar;
    }
  }
  return found;
}

}  // namespace

std::vector<Key> MenuTapKeys(const std::uint8_t (&video)[Machine::VideoBytes], int row) {
  const Cells cells{video};
  const std::optional<Bar> bar = FindBar(cells);
  if (!bar) return {};
  const int step = row < bar->Row ? -1 : 1;
  for (int r = bar->Row + step; r != row + step && row != bar->Row; r += step)
    if (!IsMenuRow(cells, *bar, r)) return {};
  std::vector<Key> keys(static_cast<std::size_t>(row < bar->Row ? bar->Row - row : row - bar->Row),
                        step < 0 ? UpKey : DownKey);
  keys.push_back(EnterKey);
  return keys;
}
