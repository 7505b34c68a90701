// Bytes written to the terminal per screen change: the first full frame, one bar move in
// a menu, one second of the clock, one cleared consultation window. The figures are the
// counters; the time is that of rendering one such frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "control/startup.h"
#include "platform/console.h"
#include "platform/headless/headless.h"
#include "platform/terminal/renderer.h"

namespace {

Frame FrameOf(const Screen& s) {
  Frame f;
  std::memcpy(f.Cells, s.Cells, sizeof f.Cells);
  f.CursorColumn = s.CursorColumn - 1;
  f.CursorRow = s.CursorRow - 1;
  f.CursorVisible = s.CursorVisible;
  return f;
}

// The rule file of the smallest example, found from this source file's place.
std::string Umbrella() {
  std::string here = __FILE__;
  return here.substr(0, here.rfind("/bench/")) + "/examples/umbrella.rules";
}

Frame Run(const Script& keys, bool withFile = true) {
  HeadlessSetup setup;
  if (withFile) setup.Args = {Umbrella()};
  return FrameOf(RunHeadless(setup, keys, ProgramMain).Final);
}

struct Screens {
  Frame Welcome, Question, BarMoved, NextQuestion, ClockBefore, ClockAfter, Cleared;
};

const Screens& TheScreens() {
  static const Screens screens = [] {
    Screens s;
    s.Welcome = Run({}, false);
    s.Question = Run({});
    s.BarMoved = Run({keys::Down()});
    s.NextQuestion = Run({keys::Down(), keys::Enter()});
    HeadlessSetup setup;
    setup.Args = {Umbrella()};
    RunResult clock = RunHeadless(setup, {keys::Snap(), keys::Ticks(18), keys::Snap()}, ProgramMain);
    s.ClockBefore = FrameOf(clock.Snapshots[0]);
    s.ClockAfter = FrameOf(clock.Snapshots[1]);
    // The question's window cleared, as before each new screen of the consultation.
    HeadlessPC pc;
    std::memcpy(pc.M.Video, s.Question.Cells, sizeof pc.M.Video);
    CurrentAttr = MainAttr;
    SetTextWindow(3, 3, 77, 22);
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
  Change(state, TheScreens().Question, TheScreens().Cleared);
}
void BM_NextQuestion(benchmark::State& state) { Change(state, TheScreens().Question, TheScreens().NextQuestion); }

}  // namespace

BENCHMARK(BM_FirstFullFrameWelcome);
BENCHMARK(BM_FirstFullFrameQuestion);
BENCHMARK(BM_BarMove);
BENCHMARK(BM_BarMoveTrueColour);
BENCHMARK(BM_ClockSecond);
BENCHMARK(BM_ClearedConsultationWindow);
BENCHMARK(BM_NextQuestion);
