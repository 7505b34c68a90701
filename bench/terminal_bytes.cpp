// Bytes written to the terminal per screen change: the first full frame, one bar move in
// a menu, one second of the clock, one cleared consultation window. The figures are the
// counters; the time is that of rendering one such frame.
#include <benchmark/benchmark.h>

#include <cstring>

#include "control/startup.h"
#include "control/welcome.h"
#include "platform/console.h"
#include "platform/headless/headless.h"
#include "platform/terminal/renderer.h"
#include "screen/keyboard.h"
#include "screen/regions.h"

namespace {

Frame FrameOf(const Screen& s) {
  Frame f;
  std::memcpy(f.Cells, s.Cells, sizeof f.Cells);
  f.CursorColumn = s.CursorColumn - 1;
  f.CursorRow = s.CursorRow - 1;
  f.CursorVisible = s.CursorVisible;
  return f;
}

// The screens of a consultation: the welcome screen, then a question with its menu.
struct Screens {
  Frame Welcome, Question, BarMoved, ClockBefore, ClockAfter, Cleared;
};

const Screens& TheScreens() {
  static const Screens screens = [] {
    Screens s;
    HeadlessPC pc;
    CurrentAttr = MainAttr;
    ShowWelcome();
    s.Welcome = FrameOf(pc.Shot());
    ClearRegion(0x0117, MainAttr);
    DrawFrame(1, 1, 80, 23, 2, 0x1F);
    SetTextWindow(3, 3, 77, 22);
    WriteLine("What is the sky like?");
    WriteLine();
    WriteLine("0 - explanation");
    WriteLine("1 - grey");
    WriteLine("2 - clear");
    HideCursor();
    pc.Feed({keys::Snap(), keys::Down(), keys::Snap(), keys::Enter()});
    SelectFromMenu(2, 4, 62, 5, 0x71, 0x17, 3, 1);
    s.Question = FrameOf(pc.Back.Snapshots[0]);
    s.BarMoved = FrameOf(pc.Back.Snapshots[1]);
    s.ClockBefore = FrameOf(pc.Shot());
    for (int i = 0; i < 18; ++i) pc.M.Tick();
    s.ClockAfter = FrameOf(pc.Shot());
    ClearWindow();
    s.Cleared = FrameOf(pc.Shot());
    return s;
  }();
  return screens;
}

void FirstFrame(benchmark::State& state, const Frame& f) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    Renderer r(ColourMode::Standard);
    bytes = r.Render(f).size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// Bytes of the change from A to B; the time is that of rendering A and B in turn.
void Change(benchmark::State& state, const Frame& a, const Frame& b, ColourMode mode = ColourMode::Standard) {
  Renderer r(mode);
  r.Render(a);
  std::size_t bytes = r.Render(b).size();
  for (auto _ : state) {
    benchmark::DoNotOptimize(r.Render(a));
    benchmark::DoNotOptimize(r.Render(b));
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_FirstFullFrameWelcome(benchmark::State& state) { FirstFrame(state, TheScreens().Welcome); }
void BM_FirstFullFrameQuestion(benchmark::State& state) { FirstFrame(state, TheScreens().Question); }
void BM_BarMove(benchmark::State& state) { Change(state, TheScreens().Question, TheScreens().BarMoved); }
void BM_BarMoveTrueColour(benchmark::State& state) {
  Change(state, TheScreens().Question, TheScreens().BarMoved, ColourMode::TrueColour);
}
void BM_ClockSecond(benchmark::State& state) { Change(state, TheScreens().ClockBefore, TheScreens().ClockAfter); }
void BM_ClearedConsultationWindow(benchmark::State& state) {
  Change(state, TheScreens().ClockAfter, TheScreens().Cleared);
}

}  // namespace

BENCHMARK(BM_FirstFullFrameWelcome);
BENCHMARK(BM_FirstFullFrameQuestion);
BENCHMARK(BM_BarMove);
BENCHMARK(BM_BarMoveTrueColour);
BENCHMARK(BM_ClockSecond);
BENCHMARK(BM_ClearedConsultationWindow);
