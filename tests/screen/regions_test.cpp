/*
 * Checks pop-up windows, frames and cleared regions by drawing on a headless PC and comparing
 * screen snapshots, raw video bytes and heap use. Calls take columns and rows from 1, while video
 * memory counts from 0 and holds a character byte, then an attribute byte, for each cell. A window
 * goes through Init, Open, Close and Done in that order. Drawing state such as CurrentAttr and
 * VideoSegment is global, so InitScreen runs before anything is drawn.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/console.h"
#include "platform/headless/headless.h"
#include "platform/video.h"
#include "screen/regions.h"

namespace {

class RegionsTest : public ::testing::Test {
 protected:
  void SetUp() override { InitScreen(); }
  // Every cell different: characters 0..255 cycling, attributes from the position.
  void FillDistinct() {
    for (int i = 0; i < 2000; ++i) {
      // 7 and 13 are odd, so each byte takes all 256 values before repeating, and a shift by one
      // column or row shows: cell 0 holds 0 and 1, cell 80 just below it 48 and 17.
      pc.M.Video[i * 2] = static_cast<std::uint8_t>(i * 7);
      pc.M.Video[i * 2 + 1] = static_cast<std::uint8_t>(i * 13 + 1);
    }
  }
  // Built with the fixture, so the machine exists before SetUp calls InitScreen; gtest makes a new
  // one for each test.
  HeadlessPC pc;
};

TEST_F(RegionsTest, CellOffsetIsRowMajorTwoBytesACell) {
  EXPECT_EQ(CellOffset(0, 0), 0);
  EXPECT_EQ(CellOffset(79, 0), 158);
  // (5 * 80 + 5) * 2 = 810.
  EXPECT_EQ(CellOffset(5, 5), 810);
  EXPECT_EQ(CellOffset(79, 24), 3998);
}

TEST_F(RegionsTest, QuestionWindowOpensBlankFramedAndClosesRestoringEveryCell) {
  FillDistinct();
  Screen before = pc.Shot();
  PopupWindow w;
  w.Init(6, 6, 75, 18, 2, 1, 0, 1);
  // Init already takes the save buffer: rows 6 to 18 by columns 6 to 75, two bytes a cell, 1820
  // bytes.
  EXPECT_EQ(pc.HeapInUse(), 13u * 70 * 2);
  w.Open();
  Screen open = pc.Shot();
  std::string top = "┌";
  // 70 columns less the two corners.
  for (int i = 0; i < 68; ++i) top += "─";
  EXPECT_EQ(open.Text(6, 75, 6), top + "┐");
  EXPECT_EQ(open.Text(6, 6, 12), "│");
  EXPECT_EQ(open.Text(75, 75, 12), "│");
  EXPECT_EQ(open.Text(7, 74, 12), std::string(68, ' '));
  EXPECT_EQ(open.Char(6, 18), 0xC0);
  EXPECT_EQ(open.Char(75, 18), 0xD9);
  for (int y = 6; y <= 18; ++y)
    for (int x = 6; x <= 75; ++x) ASSERT_EQ(open.Attr(x, y), 0x20) << x << "," << y;
  // Nothing outside the rectangle moved.
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x)
      if (x < 6 || x > 75 || y < 6 || y > 18) {
        ASSERT_EQ(open.Char(x, y), before.Char(x, y));
        ASSERT_EQ(open.Attr(x, y), before.Attr(x, y));
      }
  w.Close();
  EXPECT_EQ(std::memcmp(pc.Shot().Cells, before.Cells, sizeof before.Cells), 0);
  w.Done(0);
  EXPECT_EQ(pc.HeapInUse(), 0u);
}

TEST_F(RegionsTest, InitKeepsTheLowThreeBitsOfTheBackground) {
  PopupWindow w;
  w.Init(2, 2, 10, 5, 10, 2, 15, 0);
  // 10 is binary 1010, and its low three bits give 2.
  EXPECT_EQ(w.Background, 2);
  // The fields count from 0, so column 2 is kept as 1 and row 5 as 4.
  EXPECT_EQ(w.Left, 1);
  EXPECT_EQ(w.Bottom, 4);
  w.Open();
  EXPECT_EQ(pc.Shot().Attr(2, 2), 0x2F);
  EXPECT_EQ(pc.Shot().Char(2, 2), 0xC9);
  // The frame has foreground 15, the blank inside foreground 0, both on background 2.
  EXPECT_EQ(pc.Shot().Attr(5, 3), 0x20);
}

TEST_F(RegionsTest, WithoutSaveUnderOpenBlanksAndCloseLeavesTheScreen) {
  FillDistinct();
  PopupWindow w;
  w.Init(10, 10, 20, 12, 3, 1, 14, 0);
  EXPECT_EQ(w.SaveBuffer, nullptr);
  EXPECT_EQ(pc.HeapInUse(), 0u);
  w.Open();
  Screen open = pc.Shot();
  w.Close();
  // With no saved cells to put back, Close must leave what Open drew.
  EXPECT_EQ(std::memcmp(pc.Shot().Cells, open.Cells, sizeof open.Cells), 0);
  w.Done(0);
  EXPECT_EQ(pc.HeapInUse(), 0u);
}

TEST_F(RegionsTest, StylesZeroAndFiveDrawNoFrame) {
  // Style 5 means no frame only for a window; DrawFrame itself draws solid blocks for it.
  for (int style : {0, 5}) {
    FillDistinct();
    PopupWindow w;
    w.Init(3, 3, 8, 6, 4, static_cast<std::uint8_t>(style), 15, 1);
    w.Open();
    Screen s = pc.Shot();
    for (int y = 3; y <= 6; ++y) {
      EXPECT_EQ(s.Text(3, 8, y), "      ") << style;
      EXPECT_EQ(s.Attr(3, y), 0x40) << style;
    }
    w.Close();
    w.Done(0);
  }
}

TEST_F(RegionsTest, FullScreenDoubleFrameDoesNotScroll) {
  SetTextWindow(1, 1, 80, 25);
  CurrentAttr = 0x17;
  GotoXY(1, 24);
  WriteText("row 24");
  GotoXY(1, 25);
  WriteText("status");
  // The frame reaches column 80, where ordinary text output could wrap; the texts in rows 24 and
  // 25 would move if the screen scrolled.
  DrawFrame(1, 1, 80, 23, 2, 0x1F);
  Screen s = pc.Shot();
  EXPECT_EQ(s.Char(1, 1), 0xC9);
  EXPECT_EQ(s.Char(80, 1), 0xBB);
  EXPECT_EQ(s.Char(80, 23), 0xBC);
  EXPECT_EQ(s.Char(1, 23), 0xC8);
  EXPECT_EQ(s.Char(40, 1), 0xCD);
  EXPECT_EQ(s.Char(40, 23), 0xCD);
  EXPECT_EQ(s.Char(1, 12), 0xBA);
  EXPECT_EQ(s.Char(80, 12), 0xBA);
  EXPECT_EQ(s.Attr(80, 23), 0x1F);
  EXPECT_EQ(s.Text(1, 6, 24), "row 24");
  EXPECT_EQ(s.Text(1, 6, 25), "status");
  EXPECT_EQ(s.Char(2, 2), ' ');
  EXPECT_EQ(s.Attr(2, 2), 0x07);  // the inside is not touched
  EXPECT_EQ(CurrentAttr, 0x17);
}

TEST_F(RegionsTest, NarrowFramesHaveOnlyTheirCornersOnTheShortSide) {
  struct Case {
    int x2, y2;
    std::string top, middle;
  };
  // Two columns by five rows, then five by two; the second has no middle row to check.
  for (const Case& k : {Case{11, 14, "┌┐", "││"}, Case{14, 11, "┌───┐", ""}}) {
    for (int i = 0; i < 2000; ++i) pc.M.Video[i * 2] = '.';
    DrawFrame(10, 10, static_cast<std::uint8_t>(k.x2), static_cast<std::uint8_t>(k.y2), 1, 0x07);
    Screen s = pc.Shot();
    EXPECT_EQ(s.Text(10, k.x2, 10), k.top);
    if (!k.middle.empty()) {
      EXPECT_EQ(s.Text(10, 11, 12), k.middle);
    }
    std::string bottom = k.top == "┌┐" ? "└┘" : "└───┘";
    EXPECT_EQ(s.Text(10, k.x2, k.y2), bottom);
  }
}

TEST_F(RegionsTest, FrameStylesUseTheirCharacters) {
  const char* tops[] = {"┌─┐", "╔═╗", "╒═╕", "╓─╖", "███"};
  const char* sides[] = {"│ │", "║ ║", "│ │", "║ ║", "█ █"};
  for (int style = 1; style <= 5; ++style) {
    DrawFrame(1, 1, 3, 3, static_cast<std::uint8_t>(style), 0x07);
    EXPECT_EQ(pc.Shot().Text(1, 3, 1), tops[style - 1]) << style;
    EXPECT_EQ(pc.Shot().Text(1, 3, 2), sides[style - 1]) << style;
  }
}

TEST_F(RegionsTest, ClearRegionBlanksWholeRowsWhateverTheWindow) {
  // The high byte is the first row and the low byte the last: 0x1114 is rows 17 to 20.
  for (auto [rows, first, last] : {std::tuple{0x0117, 1, 23}, {0x1114, 17, 20}}) {
    FillDistinct();
    Screen before = pc.Shot();
    // Narrower than the cleared rows, so clipping to the window would leave old cells at the
    // edges.
    SetTextWindow(3, 3, 77, 22);
    ClearRegion(static_cast<std::uint16_t>(rows), 0x17);
    Screen s = pc.Shot();
    for (int y = 1; y <= 25; ++y) {
      if (y >= first && y <= last) {
        EXPECT_EQ(s.Row(y), std::string(80, ' ')) << y;
        EXPECT_EQ(s.Attr(1, y), 0x17);
        EXPECT_EQ(s.Attr(80, y), 0x17);
      } else {
        EXPECT_EQ(std::memcmp(s.Cells + (y - 1) * 160, before.Cells + (y - 1) * 160, 160), 0) << y;
      }
    }
  }
}

TEST_F(RegionsTest, AttrAtCursorReadsTheCellUnderTheCursor) {
  pc.M.Video[(3 * 80 + 9) * 2 + 1] = 0x9E;
  GotoXY(10, 4);
  EXPECT_EQ(AttrAtCursor(), 0x9E);
}

TEST(VideoSegmentTest, MonochromeModeSevenUsesB000) {
  for (auto [mode, segment] : {std::pair{7, 0xB000}, {3, 0xB800}, {2, 0xB800}}) {
    HeadlessPC pc(HeadlessSetup{.VideoMode = static_cast<std::uint8_t>(mode)});
    InitScreen();
    EXPECT_EQ(VideoSegment, segment) << mode;
    PopupWindow w;
    w.Init(1, 1, 4, 4, 1, 1, 7, 1);
    // Written after Init, so Close can bring it back only if Open does the saving.
    pc.M.Video[(1 * 80 + 1) * 2] = 'Q';
    w.Open();
    w.Close();
    EXPECT_EQ(pc.M.Video[(1 * 80 + 1) * 2], 'Q');
    w.Done(0);
  }
}

}  // namespace
