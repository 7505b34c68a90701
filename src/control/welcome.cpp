#include "control/welcome.h"

#include "control/startup.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/dos.h"

std::uint16_t Hours = 0, Minutes = 0, Seconds = 0, TickCount = 0;
InterruptHandler PreviousTickHandler = nullptr;

namespace {

const char* const MonthNames[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                    "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

constexpr char LightShade = '\xB0', MediumShade = '\xB2', FullBlock = '\xDB';
constexpr int BoxInterior = 59;
constexpr int TicksPerSecond = 18;
constexpr int LongestDate = 9;                            // 24-DEC-97
constexpr std::uint8_t StatusRow = 24, ClockColumn = 69;  // from 0

Text Repeat(char c, int n) {
  Text t;
  for (int i = 0; i < n; ++i) t += c;
  return t;
}

// Centred in the box; an odd blank goes before the text.
Text Centred(const Text& t) {
  int before = (BoxInterior - t.Length() + 1) / 2;
  return Repeat(' ', before) + t + Repeat(' ', BoxInterior - t.Length() - before);
}

Text BoxRow(const Text& interior) {
  return Repeat(MediumShade, 9) + Text::Char(LightShade) + Text::Char(FullBlock) + interior +
         Text::Char(FullBlock) + Repeat(MediumShade, 9);
}

// The box's interior on rows 4 to 12.
Text Interior(int row) {
  switch (row) {
    case 5:
      return Centred("Welcome to " + TitleText);
    case 7:
      return Centred(Text("Version ") + VersionText);
    case 11:
      return Centred("Help can be found in the accompanying file Syntax.txt");
    default:
      return Repeat(' ', BoxInterior);
  }
}

// Each row is exactly 80 characters: its last one moves the cursor to the next row.
void WriteBanner() {
  WriteText(Repeat(MediumShade, 80));
  WriteText(Repeat(MediumShade, 80));
  WriteText(Repeat(MediumShade, 10) + Repeat(FullBlock, 61) + Repeat(MediumShade, 9));
  for (int row = 4; row <= 12; ++row) WriteText(BoxRow(Interior(row)));
  WriteText(Repeat(MediumShade, 9) + Text::Char(LightShade) + Repeat(FullBlock, 61) +
            Repeat(MediumShade, 9));
  WriteText(Repeat(MediumShade, 9) + Repeat(LightShade, 60) + Repeat(MediumShade, 11));
  WriteText(Repeat(MediumShade, 80));
  WriteText(Repeat(MediumShade, 80));
}

Text TwoDigits(int n) {
  return Text::Char(static_cast<char>('0' + n / 10)) + Text::Char(static_cast<char>('0' + n % 10));
}

// At midnight the new date goes over the old one on the status line, whatever window and
// colour the main flow is using; a shorter date blanks what is left of the longer one.
void ShowDateAgain() {
  TextWindowRect window = GetTextWindow();
  std::uint8_t attr = CurrentAttr;
  SetTextWindow(1, 1, 80, 25);
  CurrentAttr = MainAttr;
  GotoXY(1, 25);
  ShowDate();
  while (WhereX() <= LongestDate) WriteChar(' ');
  SetTextWindow(window.Left + 1, window.Top + 1, window.Right + 1, window.Bottom + 1);
  CurrentAttr = attr;
}

}  // namespace

void ShowWelcome() {
  ClearWindow();
  WriteBanner();
  GotoXY(1, 25);
  ShowDate();
  GotoXY(16, 25);
  WriteText(TitleText);
  WriteRight(VersionText, 7);
  DosTime now = DosGetTime();
  Hours = static_cast<std::uint16_t>(now.Hour);
  Minutes = static_cast<std::uint16_t>(now.Minute);
  Seconds = static_cast<std::uint16_t>(now.Second);
  ShowClock();
  TickCount = 0;
  PreviousTickHandler = GetIntVec(TimerTickVector);
  SetIntVec(TimerTickVector, ClockTick);
}

void ShowDate() {
  DosDate today = DosGetDate();
  WriteNumber(today.Day);
  WriteText("-");
  WriteText(MonthNames[today.Month - 1]);
  WriteText("-");
  WriteNumber(today.Year % 100);
}

void ShowClock() {
  BiosSetCursorPosition(StatusRow, ClockColumn);
  Text clock = TwoDigits(Hours) + ":" + TwoDigits(Minutes) + ":" + TwoDigits(Seconds);
  for (int i = 0; i < clock.Length(); ++i) BiosTeletype(clock[i]);
}

// The machine runs every tick under its lock, so the handler never meets the main flow
// half-way through a service; all it must give back is the cursor (and, at midnight,
// the window and colour it borrows).
void ClockTick() {
  CursorState cursor = BiosReadCursor();
  CallPreviousTick(PreviousTickHandler);
  if (++TickCount != TicksPerSecond) return;
  if (++Seconds == 60) {
    Seconds = 0;
    if (++Minutes == 60) {
      Minutes = 0;
      if (++Hours == 24) {
        Hours = 0;
        ShowDateAgain();
      }
    }
  }
  TickCount = 0;
  ShowClock();
  BiosSetCursorPosition(cursor.Row, cursor.Column);
}

void CallPreviousTick(InterruptHandler handler) {
  if (handler) handler();
}
