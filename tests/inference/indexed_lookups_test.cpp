// The index beside the knowledge base's lists gives exactly the answers that walking the
// lists gave: on a table of knowledge bases, whole consultations show the same screens at
// every key wait, fire the same rules and leave the same heap totals as the program did
// before the index. The expected values were recorded from the list-walking program
// (set QUIMBREL_RECORD=1 to print them afresh from the program under test).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "inference/rule_run.h"

namespace {

// What one key wait shows: the screen's hash, the fired rules and the heap's totals.
std::uint64_t ScreenHash(const Screen& s) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&](std::uint8_t b) {
    h ^= b;
    h *= 1099511628211ull;
  };
  for (std::uint8_t b : s.Cells) mix(b);
  mix(static_cast<std::uint8_t>(s.CursorColumn));
  mix(static_cast<std::uint8_t>(s.CursorRow));
  mix(s.CursorVisible ? 1 : 0);
  return h;
}

std::string Fired() {
  std::string s;
  for (int n : FiredNumbers()) s += std::to_string(n) + ",";
  return s;
}

struct Observed {
  std::vector<std::uint64_t> Screens;  // at each key wait, then the final screen
  std::string FiredAtWaits;            // the fired rules at each key wait, "|" after each
  std::vector<std::size_t> HeapAtWaits;  // bytes in use at each key wait
  std::size_t BlocksAtLastWait = 0, Peak = 0, AtEnd = 0;
  int ExitCode = -1;
  std::vector<std::string> Shown;  // for the record: what each wait showed, in short
};

// The first rows of the window and of the pop-up, trimmed: to read the record by.
std::string InShort(const Screen& s) {
  std::string shown;
  for (int y : {3, 4, 8, 9}) {
    std::string row = s.Text(3, 77, y);
    row.erase(row.find_last_not_of(' ') + 1);
    shown += row + " / ";
  }
  return shown;
}

// Runs the keys with an observation before each of them.
Observed Observe(const std::string& rules, const Script& keysToPress) {
  Observed o;
  Script script;
  auto note = keys::Do([&](Machine& m) {
    o.Screens.push_back(ScreenHash(Screen::Of(m)));
    o.FiredAtWaits += Fired() + "|";
    o.HeapAtWaits.push_back(m.ProgramHeap.BytesInUse());
    o.BlocksAtLastWait = m.ProgramHeap.BlocksInUse();
    o.Peak = m.ProgramHeap.PeakBytes();
    o.Shown.push_back(InShort(Screen::Of(m)));
  });
  for (const Step& step : keysToPress) {
    if (step.What == Step::Press) script.push_back(note);
    script.push_back(step);
  }
  RunResult r = RunRules(rules, script);
  EXPECT_EQ(r.Failure, "");
  o.Screens.push_back(ScreenHash(r.Final));
  o.AtEnd = r.HeapInUse;
  o.ExitCode = r.ExitCode;
  return o;
}

std::string Repeated(int count, const std::function<std::string(int)>& line) {
  std::string s;
  for (int i = 1; i <= count; ++i) s += line(i);
  return s;
}

struct Case {
  const char* Name;
  std::string Rules;
  Script Keys;
};

Script Times(int n, const Step& step) { return Script(static_cast<std::size_t>(n), step); }

const Script Why = {keys::Enter(), keys::Char(' ')};  // Enter at row 1: the explanation
const Script Reasoning = {keys::Char('y')};
const Script Another = {keys::Char('y')};

std::vector<Case> Cases() {
  return {
      {"an attribute concluded by many rules, the 33rd holding",
       "goal (g)\nif s = yes then k = x33.\n" +
           Repeated(40, [](int n) { return "if k = x" + std::to_string(n) + " then g = r" + std::to_string(n) + ".\n"; }),
       Why + Pick(1) + Reasoning + Times(2, keys::Char(' ')) + Finish()},
      {"every rule for the goal fails: the goal is asked among forty values",
       "goal (g)\nif s = yes then h = z.\n" +
           Repeated(40, [](int n) { return "if s = no then g = r" + std::to_string(n) + ".\n"; }),
       Pick(1) + Why + Script{keys::PgDn(), keys::PgDn(), keys::PgDn(), keys::PgUp()} + Pick(4) + Reasoning +
           Script{keys::Char(' ')} + Finish()},
      {"a rule with several conclusions, one of them twice",
       "if s = x then m = hi & k = first & m = lo & k = first & g2 = q.\n"
       "if m = lo & k = first then g = done.\nif s = x then k = second.\ngoal (g)\n",
       Pick(1) + Reasoning + Times(2, keys::Char(' ')) + Finish()},
      {"a rule that fires twice",
       "if x = a & z = b then y = early.\nif s = go then x = a & y = late.\n"
       "if z = c then q = r.\ngoal (y)\n",
       Pick(1) + Why + Pick(2) + Reasoning + Times(2, keys::Char(' ')) + Finish()},
      {"a cycle",
       "if b = y then a = x.\nif a = x then b = y.\nif c = one then b = y.\n"
       "if a = w then c = one.\ngoal (a)\n",
       Why + Pick(1) + Reasoning + Times(2, keys::Char(' ')) + Another + Pick(1) + Finish()},
      {"names that differ only in case",
       "prompt (Colour) = Which Colour?\nif Colour = Red then Kind = warm.\n"
       "if colour = red then kind = cool.\nif COLOUR = red then kind = loud.\n"
       "if Kind = warm & colour = Red then kind = odd.\nif COLOUR = blue then x = y.\ngoal (kind)\n",
       Pick(2) + Why + Pick(1) + Reasoning + Times(1, keys::Char(' ')) + Another + Pick(2) + Pick(2) + Pick(1) +
           Reasoning + Times(2, keys::Char(' ')) + Finish()},
      {"many values asserted, tested and shown",
       "if s = x then " +
           Repeated(30, [](int n) { return std::string(n > 1 ? "\n& " : "") + "tag = t" + std::to_string(n % 23); }) +
           ".\nif tag = t40 then g = no.\nif tag = t17 & tag = t0 then g = yes.\n"
           "if tag = t1 then tag = t99.\ngoal (g)\n",
       Pick(1) + Reasoning + Times(2, keys::Char(' ')) + Another + Pick(1) + Finish()},
      {"a chain of 500 rules beside its twin in capitals, whose rules come first",
       "goal (x1)\n" +
           Repeated(500, [](int n) {
             const std::string k = std::to_string(n), next = std::to_string(n + 1);
             return "if X" + next + " = n then X" + k + " = n.\nif x" + next + " = y then x" + k + " = y.\n";
           }),
       Why + Pick(1) + Finish()},
      {"a goal that no rule concludes, asked at once",
       "if s = x then t = y.\ngoal (nothing)\n",
       keys::Type("anything") + Script{keys::Enter()} + Reasoning + Script{keys::Char(' ')} + Finish()},
      {"the drink advisor, two consultations",
       R"(! Drink advisor !
intro = Answer a few questions about your dinner.
goal (drink)
prompt (main course) = What is the main course, roughly?
if main course = fish & sauce = cream then colour = white.
IF main course = beef THEN colour = red.
if main course = fish & sauce = tomato then colour = red.
if colour = white then drink = dry white wine.
if colour = red then drink = red wine & strength = full.
if main course = salad then drink = water.
)",
       Script{keys::Char(' ')} + Pick(1) + Why + Pick(2) + Reasoning + Times(2, keys::Char(' ')) + Another +
           Script{keys::Char(' ')} + Pick(2) + Reasoning + Times(2, keys::Char(' ')) + Finish()},
  };
}

struct Expected {
  std::vector<std::uint64_t> Screens;
  std::string FiredAtWaits;
  std::vector<std::size_t> HeapAtWaits;
  std::size_t BlocksAtLastWait, Peak, AtEnd;
  int ExitCode;
};

// Recorded from the program before the index (QUIMBREL_RECORD=1 prints these).
const std::vector<Expected> Recorded = {
#include "indexed_lookups_expected.inc"
};

void Print(const Observed& o) {
  std::printf("    {{");
  for (std::size_t k = 0; k < o.Screens.size(); ++k) std::printf("%s0x%016llxull", k ? ", " : "", (unsigned long long)o.Screens[k]);
  std::printf("},\n     \"%s\",\n     {", o.FiredAtWaits.c_str());
  for (std::size_t k = 0; k < o.HeapAtWaits.size(); ++k) std::printf("%s%zu", k ? ", " : "", o.HeapAtWaits[k]);
  std::printf("},\n     %zu, %zu, %zu, %d},\n", o.BlocksAtLastWait, o.Peak, o.AtEnd, o.ExitCode);
}

TEST(IndexedLookups, SameScreensFiredRulesAndHeapAsTheWalks) {
  const std::vector<Case> cases = Cases();
  const bool record = std::getenv("QUIMBREL_RECORD") != nullptr;
  if (!record) {
    ASSERT_EQ(Recorded.size(), cases.size());
  }
  for (std::size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(cases[k].Name);
    const Observed o = Observe(cases[k].Rules, cases[k].Keys);
    if (record) {
      std::printf("    // %s (exit %d)\n", cases[k].Name, o.ExitCode);
      for (const std::string& shown : o.Shown) std::printf("    //   %s\n", shown.c_str());
      Print(o);
      continue;
    }
    const Expected& e = Recorded[k];
    EXPECT_EQ(o.Screens, e.Screens);
    EXPECT_EQ(o.FiredAtWaits, e.FiredAtWaits);
    EXPECT_EQ(o.HeapAtWaits, e.HeapAtWaits);
    EXPECT_EQ(o.BlocksAtLastWait, e.BlocksAtLastWait);
    EXPECT_EQ(o.Peak, e.Peak);
    EXPECT_EQ(o.AtEnd, e.AtEnd);
    EXPECT_EQ(o.ExitCode, e.ExitCode);
  }
}

}  // namespace
