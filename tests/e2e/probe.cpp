// A test program on the terminal back end. "screen" draws a screen of every glyph and
// several attributes, then shows each key it reads; "ticks" counts timer ticks on row 25.
// Keys: Ctrl-Q ends with code 0, Ctrl-W with code 1, Ctrl-T hides or shows the cursor,
// Ctrl-E fails inside the program (an exception no one catches).
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/terminal/terminal.h"
#include "platform/video.h"
#include "screen/regions.h"

extern char** environ;

namespace {

void Poke(int column, int row, std::uint8_t c, std::uint8_t attr) {  // from 1
  std::uint16_t at = CellOffset(static_cast<std::uint8_t>(column - 1), static_cast<std::uint8_t>(row - 1));
  VideoPoke(ColourSegment, at, c);
  VideoPoke(ColourSegment, static_cast<std::uint16_t>(at + 1), attr);
}

void PokeText(int column, int row, const std::string& text, std::uint8_t attr) {
  for (std::size_t i = 0; i < text.size(); ++i)
    Poke(column + static_cast<int>(i), row, static_cast<std::uint8_t>(text[i]), attr);
}

void ProbeEnd() {
  CurrentAttr = 0x07;
  WriteLine("Probe ended");
}

std::string Hex(int value) {
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02x", value);
  return digits;
}

void DrawScreen() {
  ClearRegion(0x0117, 0x17);
  DrawFrame(1, 1, 80, 23, 2, 0x1F);
  for (int code = 0; code < 256; ++code) Poke(3 + code % 64, 3 + code / 64, static_cast<std::uint8_t>(code), 0x17);
  const std::uint8_t samples[] = {0x07, 0x17, 0x1F, 0x20, 0x71, 0x8E, 0x4C, 0x06};
  for (std::size_t i = 0; i < sizeof samples; ++i) Poke(3 + 2 * static_cast<int>(i), 8, 'A', samples[i]);
  PokeText(1, 24, "row 24", 0x07);
  PokeText(1, 25, std::string(79, '-') + "Z", 0x30);
  SetTextWindow(3, 10, 77, 22);
  CurrentAttr = 0x17;
}

void ShowKeys() {
  std::string log;
  for (int count = 1;; ++count) {
    Key k = BiosReadKey();
    if (k.Char == 0x11) Halt(0);
    if (k.Char == 0x17) Halt(1);
    if (k.Char == 0x05) throw std::runtime_error("the probe failed");
    if (k.Char == 0x14) {
      CursorState c = BiosReadCursor();
      BiosSetCursorShape(static_cast<std::uint8_t>(c.Start ^ 0x20), c.End);
    }
    log += Hex(k.Char) + Hex(k.Scan) + " ";
    if (log.size() > 40) log.erase(0, log.size() - 40);
    PokeText(3, 9, "keys " + std::to_string(count) + " " + log, 0x17);
  }
}

int tickCount = 0;
void CountTick() {
  ++tickCount;
  PokeText(1, 25, "ticks " + std::to_string(tickCount), 0x07);
}

void Probe() {
  SetExitHandler(ProbeEnd);
  Text mode = ParamStr(1);
  if (mode == Text("ticks")) SetIntVec(TimerTickVector, CountTick);
  else DrawScreen();
  ShowKeys();
}

}  // namespace

int main(int argc, char** argv) { return RunOnTerminal(argc, argv, 0, Probe); }
