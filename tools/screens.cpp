// Pictures of the program's own screens: runs Quimbrel on the headless machine with an
// example knowledge base and a fixed key script, and writes each snapshot as an SVG file.
//
//   quimbrel_screens OUTDIR      (run from the repository's top directory)

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "control/startup.h"
#include "platform/cp437.h"
#include "platform/headless/headless.h"

namespace {

constexpr int CellWidth = 10, CellHeight = 20;

// The sixteen colours of the PC's text modes.
const char* const Palette[16] = {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa",
                                 "#aa5500", "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff",
                                 "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

void Rect(std::string& svg, double x, double y, double w, double h, const char* fill,
          double opacity = 1) {
  svg += "<rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(w) + "\" height=\"" +
         Num(h) + "\" fill=\"" + fill + "\"";
  if (opacity < 1) svg += " fill-opacity=\"" + Num(opacity) + "\"";
  svg += "/>";
}

// Shades and blocks as rectangles, so that neighbouring cells meet without gaps.
bool DrawBlock(std::string& svg, std::uint8_t c, int x, int y, const char* colour) {
  double opacity = c == 0xDB ? 1 : c == 0xB2 ? 0.75 : c == 0xB1 ? 0.5 : c == 0xB0 ? 0.25 : 0;
  if (opacity == 0) return false;
  Rect(svg, x, y, CellWidth, CellHeight, colour, opacity);
  return true;
}

// The frame characters as lines from the cell's centre to the edges that they join.
struct Arms {
  int Horizontal, Vertical;  // -1 left/up, +1 right/down, 2 both ways, 0 none
  bool Double;
};

bool FrameArms(std::uint8_t c, Arms& arms) {
  switch (c) {
    case 0xC4:
      arms = {2, 0, false};
      return true;
    case 0xB3:
      arms = {0, 2, false};
      return true;
    case 0xDA:
      arms = {1, 1, false};
      return true;
    case 0xBF:
      arms = {-1, 1, false};
      return true;
    case 0xD9:
      arms = {-1, -1, false};
      return true;
    case 0xC0:
      arms = {1, -1, false};
      return true;
    case 0xCD:
      arms = {2, 0, true};
      return true;
    case 0xBA:
      arms = {0, 2, true};
      return true;
    case 0xC9:
      arms = {1, 1, true};
      return true;
    case 0xBB:
      arms = {-1, 1, true};
      return true;
    case 0xBC:
      arms = {-1, -1, true};
      return true;
    case 0xC8:
      arms = {1, -1, true};
      return true;
  }
  return false;
}

bool DrawFrame(std::string& svg, std::uint8_t c, int x, int y, const char* colour) {
  Arms a;
  if (!FrameArms(c, a)) return false;
  double cx = x + CellWidth / 2.0, cy = y + CellHeight / 2.0;
  double left = x, right = x + CellWidth, top = y, bottom = y + CellHeight;
  std::vector<double> offsets = a.Double ? std::vector<double>{-2, 2} : std::vector<double>{0};
  std::string d;
  auto move = [&](char op, double px, double py) {
    d += op;
    d += Num(px);
    d += ' ';
    d += Num(py);
  };
  for (double o : offsets) {
    if (a.Horizontal == 2) move('M', left, cy + o), move('L', right, cy + o);
    if (a.Vertical == 2) move('M', cx + o, top), move('L', cx + o, bottom);
    if (a.Horizontal != 2 && a.Vertical != 2) {
      // A corner: the outer line turns round the inner one.
      double ex = a.Horizontal > 0 ? right : left, ey = a.Vertical > 0 ? bottom : top;
      double px = cx - a.Horizontal * o, py = cy - a.Vertical * o;
      move('M', ex, py);
      move('L', px, py);
      move('L', px, ey);
    }
  }
  svg += "<path d=\"" + d + "\" stroke=\"" + colour + "\" stroke-width=\"1.5\" fill=\"none\"/>";
  return true;
}

std::string Escaped(const std::string& utf8) {
  std::string out;
  for (char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string ToSvg(const Screen& s) {
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(80 * CellWidth) +
                    "\" height=\"" + Num(25 * CellHeight) +
                    "\" font-family=\"DejaVu Sans Mono, Menlo, Consolas, monospace\" "
                    "font-size=\"16\">";
  for (int y = 1; y <= 25; ++y) {
    int top = (y - 1) * CellHeight;
    for (int x = 1; x <= 80;) {
      int bg = (s.Attr(x, y) >> 4) & 7, end = x;
      while (end < 80 && ((s.Attr(end + 1, y) >> 4) & 7) == bg) ++end;
      Rect(svg, (x - 1) * CellWidth, top, (end - x + 1) * CellWidth, CellHeight, Palette[bg]);
      x = end + 1;
    }
    for (int x = 1; x <= 80;) {
      std::uint8_t c = s.Char(x, y);
      const char* fg = Palette[s.Attr(x, y) & 15];
      int left = (x - 1) * CellWidth;
      if (c == ' ' || c == 0 || DrawBlock(svg, c, left, top, fg) ||
          DrawFrame(svg, c, left, top, fg)) {
        ++x;
        continue;
      }
      // A word: the characters up to the next blank, drawing character or colour change.
      std::string word;
      int end = x;
      Arms unused;
      while (end <= 80) {
        std::uint8_t w = s.Char(end, y);
        if (w == ' ' || w == 0 || (s.Attr(end, y) & 15) != (s.Attr(x, y) & 15) ||
            FrameArms(w, unused) || w == 0xDB || (w >= 0xB0 && w <= 0xB2))
          break;
        word += static_cast<char>(w);
        ++end;
      }
      int n = end - x;
      svg += "<text x=\"" + Num(left) + "\" y=\"" + Num(top + 15) + "\" fill=\"" + fg +
             "\" textLength=\"" + Num(n * CellWidth) + "\" lengthAdjust=\"spacingAndGlyphs\">" +
             Escaped(Cp437ToUtf8(word)) + "</text>";
      x = end;
    }
  }
  return svg + "</svg>\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: quimbrel_screens OUTDIR\n";
    return 2;
  }
  std::string outdir = argv[1];

  HeadlessSetup setup;
  setup.Now = {{2026, 3, 5, 4}, {9, 41, 7, 0}};
  using namespace keys;
  // The welcome screen with the file name typed, then one consultation of the car example:
  // the first question, its explanation, the result and the third rule of the reasoning.
  Script script = Type("examples/car.rules") +
                  Script{Snap(), Enter(), Ticks(18 * 12), Down(),    Snap(),  Up(),    Enter(),
                         Snap(), Enter(), Down(),         Enter(),   Down(),  Enter(), Down(),
                         Down(), Enter(), Snap(),         Char('y'), Enter(), Enter(), Snap()};
  // The rest of the reasoning, and no other consultation.
  script = script + Script{Enter(), Enter(), Enter(), Char('n')};
  RunResult r = RunHeadless(setup, script, ProgramMain);

  const char* names[] = {"welcome", "question", "explanation", "result", "reasoning"};
  for (std::size_t i = 0; i < r.Snapshots.size() && i < std::size(names); ++i) {
    std::string path = outdir + "/" + names[i] + ".svg";
    std::ofstream(path) << ToSvg(r.Snapshots[i]);
    std::cout << path << "\n";
  }
  if (r.Snapshots.size() < std::size(names)) {
    std::cerr << "quimbrel_screens: only " << r.Snapshots.size() << " of " << std::size(names)
              << " screens were reached" << (r.Failure.empty() ? "" : ": " + r.Failure) << "\n";
    return 1;
  }
  return 0;
}
