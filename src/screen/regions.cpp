/*
 * Draws frames, clears rows and runs pop-up windows on an 80-column text screen, partly through
 * the console and the BIOS, partly by copying video memory. VideoSegment starts as the colour
 * segment, so a monochrome screen needs InitScreen before a retrace wait or a copy. A pop-up goes
 * through Init, Open, Close and Done: Init takes the save buffer, Open fills it before drawing,
 * Close writes it back and Done releases it.
 */
#include "screen/regions.h"

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/video.h"

std::uint16_t VideoSegment = ColourSegment;

const std::uint8_t FrameChars[5][6] = {
    {0xC4, 0xB3, 0xDA, 0xBF, 0xD9, 0xC0},
    {0xCD, 0xBA, 0xC9, 0xBB, 0xBC, 0xC8},
    {0xCD, 0xB3, 0xD5, 0xB8, 0xBE, 0xD4},
    {0xC4, 0xBA, 0xD6, 0xB7, 0xBD, 0xD3},
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},
};

void WaitRetrace() {
  if (VideoSegment != ColourSegment) return;
  while ((PortRead(StatusPort) & RetraceBit) == 0) {
  }
}

namespace {

void WriteAt(int x, int y, std::uint8_t c) {
  GotoXY(x, y);
  WriteChar(static_cast<char>(c));
}

}  // namespace

void InitScreen() { VideoSegment = BiosVideoMode() == 7 ? MonoSegment : ColourSegment; }

// A row is 80 cells of two bytes, so column 5, row 5 gives 5 * 160 + 10 = 810.
std::uint16_t CellOffset(std::uint8_t x, std::uint8_t y) {
  return static_cast<std::uint16_t>(y * 160 + 2 * x);
}

void DrawFrame(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
               std::uint8_t style, std::uint8_t attr) {
  std::uint8_t saved = CurrentAttr;
  CurrentAttr = attr;
  const std::uint8_t* f = FrameChars[style - 1];
  for (int c = x1 + 1; c <= x2 - 1; ++c) {
    WriteAt(c, y1, f[0]);
    WriteAt(c, y2, f[0]);
  }
  for (int r = y1 + 1; r <= y2 - 1; ++r) {
    WriteAt(x1, r, f[1]);
    WriteAt(x2, r, f[1]);
  }
  WriteAt(x1, y1, f[2]);
  WriteAt(x2, y1, f[3]);
  WriteAt(x2, y2, f[4]);
  WriteAt(x1, y2, f[5]);
  CurrentAttr = saved;
}

void ClearRegion(std::uint16_t rows, std::uint8_t attr) {
  // BIOS rows count from 0: Rows = 0316h, rows 3 to 22, becomes 2 to 21.
  BiosScrollUp(0, attr, static_cast<std::uint8_t>((rows >> 8) - 1), 0,
               static_cast<std::uint8_t>((rows & 0xFF) - 1), 79);
}

std::uint8_t AttrAtCursor() { return BiosReadCharAttr().Attr; }

void PopupWindow::Init(std::uint8_t left, std::uint8_t top, std::uint8_t right,
                       std::uint8_t bottom, std::uint8_t background, std::uint8_t frameStyle,
                       std::uint8_t frameColour, std::uint8_t saveUnder) {
  Left = left - 1;
  Top = top - 1;
  Right = right - 1;
  Bottom = bottom - 1;
  // Three bits keep 16 * Background at 112 or less, clear of the attribute's top bit.
  Background = background & 7;
  FrameStyle = frameStyle;
  FrameColour = frameColour;
  SaveUnder = saveUnder;
  SaveBuffer = nullptr;
  if (SaveUnder == 1) SaveBuffer = static_cast<std::uint8_t*>(HeapAlloc(SaveBytes()));
}

unsigned PopupWindow::SaveBytes() const { return (Bottom - Top + 1) * (Right - Left + 1) * 2; }

void PopupWindow::CopyRows(bool save) {
  unsigned length = (Right - Left + 1) * 2;
  std::uint16_t offset = CellOffset(Left, Top);
  // The buffer holds the rows packed, so position grows by the window's width in bytes while
  // offset grows by a full screen row.
  unsigned position = 0;
  for (int row = Top; row <= Bottom; ++row) {
    WaitRetrace();
    if (save) {
      VideoRead(VideoSegment, offset, SaveBuffer + position, length);
    } else {
      VideoWrite(VideoSegment, offset, SaveBuffer + position, length);
    }
    position += length;
    offset = static_cast<std::uint16_t>(offset + 160);
  }
}

void PopupWindow::Open() {
  if (SaveUnder) CopyRows(true);
  BiosScrollUp(0, static_cast<std::uint8_t>(16 * Background), Top, Left, Bottom, Right);
  // The added 1 turns the stored corners back into DrawFrame's positions from 1.
  if (FrameStyle >= 1 && FrameStyle <= 4)
    DrawFrame(Left + 1, Top + 1, Right + 1, Bottom + 1, FrameStyle,
              static_cast<std::uint8_t>(FrameColour + 16 * Background));
}

void PopupWindow::Close() {
  if (SaveUnder) CopyRows(false);
}

void* PopupWindow::operator new(std::size_t size) { return HeapAlloc(size); }

void PopupWindow::operator delete(void* block, std::size_t size) { HeapRelease(block, size); }

// The size is worked out again from the corners, so they must not change after Init. A nonzero
// release is only for a window made with new.
void PopupWindow::Done(std::uint8_t release) {
  if (SaveUnder == 1 && SaveBuffer) HeapRelease(SaveBuffer, SaveBytes());
  SaveBuffer = nullptr;
  if (release) delete this;
}
