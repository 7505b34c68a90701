// Screen regions: video memory addressing, cleared rows, frames and pop-up windows.
#pragma once

#include <cstddef>
#include <cstdint>

extern std::uint16_t VideoSegment;

// Sets VideoSegment from the video mode the console found.
void InitScreen();

// On a colour adapter, waits for the vertical retrace before video memory is written.
void WaitRetrace();

// Byte offset of the cell at column X, row Y (both from 0).
std::uint16_t CellOffset(std::uint8_t x, std::uint8_t y);

// The six characters of a frame style: horizontal, vertical, top-left, top-right,
// bottom-right, bottom-left.
extern const std::uint8_t FrameChars[5][6];

// A frame with corners (X1, Y1) and (X2, Y2), positions from 1 in the text window.
void DrawFrame(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
               std::uint8_t style, std::uint8_t attr);

// Blanks the rows from the high byte of Rows to its low byte (from 1), all 80 columns.
void ClearRegion(std::uint16_t rows, std::uint8_t attr);

// The attribute of the cell under the cursor.
std::uint8_t AttrAtCursor();

// A rectangle of the screen that can be shown over what is there and taken away again.
class PopupWindow {
 public:
  std::uint8_t Left = 0, Top = 0, Right = 0, Bottom = 0;  // from 0, frame included
  std::uint8_t Background = 0;
  std::uint8_t FrameStyle = 0;
  std::uint8_t FrameColour = 0;
  std::uint8_t SaveUnder = 0;
  std::uint8_t* SaveBuffer = nullptr;

  // Corners in screen positions from 1.
  void Init(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
            std::uint8_t background, std::uint8_t frameStyle, std::uint8_t frameColour,
            std::uint8_t saveUnder);
  void Open();
  void Close();
  virtual void Done(std::uint8_t release);
  virtual ~PopupWindow() = default;

  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size);

 private:
  unsigned SaveBytes() const;
  void CopyRows(bool save);
};
