// The screens of a headless run for a script of browser keys: what the web page must show
// for the same keys (the browser tests compare the two, cell by cell).
//
//   quimbrel_key_screens [--now YYYY-MM-DDTHH:MM:SS] RULEFILE KEY...
//
// Each KEY is a DOM key name ("ArrowDown", "Enter", "y"), made a PC key as the web back
// end makes it, or "tap:ROW" (from 0), made the keys a tap on that row makes. The rule
// file is opened by its base name in its folder, as the page opens it. Prints, for each
// wait for a key and at the end: "screen", then 25 rows of glyphs, 25 rows of attributes
// in hex, and "cursor COLUMN ROW VISIBLE" (from 0).

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "control/startup.h"
#include "platform/headless/headless.h"
#include "platform/web/browser_keys.h"
#include "platform/web/menu_taps.h"

namespace {

void Print(const Screen& s) {
  std::cout << "screen\n";
  for (int y = 1; y <= 25; ++y) std::cout << s.Row(y) << "\n";
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", s.Attr(x, y));
      std::cout << hex;
    }
    std::cout << "\n";
  }
  std::cout << "cursor " << s.CursorColumn - 1 << " " << s.CursorRow - 1 << " " << s.CursorVisible << "\n";
}

// The PC keys a step of the script makes, from the screen the program left.
std::vector<Key> KeysOf(const Machine& m, const std::string& key) {
  if (key.rfind("tap:", 0) == 0) return MenuTapKeys(m.Video, std::stoi(key.substr(4)));
  KeyModifiers mods;
  std::string name = key;
  if (name.rfind("Control+", 0) == 0) {
    mods.Ctrl = true;
    name = name.substr(8);
  }
  const BrowserInput input = BrowserKey(name, mods);
  if (input.What == BrowserInput::Press) return {input.K};
  return {};
}

// Steps of the script are made at the wait they are for: a tap's keys depend on the
// screen. Each wait is snapped; then the step's keys, then the next wait.
void FeedStep(HeadlessPC& pc, const std::vector<std::string>& keys, std::size_t next) {
  using namespace keys;
  Script steps{Snap()};
  if (next < keys.size()) {
    steps.push_back(Do([&pc, &keys, next](Machine& m) {
      Script pressed;
      if (keys[next].rfind("Control+c", 0) == 0 || keys[next] == "Cancel") pressed.push_back(Break());
      for (const Key& k : KeysOf(m, keys[next])) pressed.push_back(Press(k.Char, k.Scan));
      pc.Back.Pending.insert(pc.Back.Pending.begin(), pressed.begin(), pressed.end());
      FeedStep(pc, keys, next + 1);
    }));
  }
  // Whatever the step pressed comes first, then this wait's snap of the next step.
  pc.Back.Pending.insert(pc.Back.Pending.end(), steps.begin(), steps.end());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  HeadlessSetup setup;
  if (args.size() >= 2 && args[0] == "--now") {
    int y, mo, d, h, mi, s;
    if (std::sscanf(args[1].c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6) {
      std::cerr << "quimbrel_key_screens: --now takes YYYY-MM-DDTHH:MM:SS\n";
      return 2;
    }
    setup.Now = {{y, mo, d, 0}, {h, mi, s, 0}};
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) {
    std::cerr << "usage: quimbrel_key_screens [--now YYYY-MM-DDTHH:MM:SS] RULEFILE KEY...\n";
    return 2;
  }
  const std::filesystem::path file = std::filesystem::absolute(args[0]);
  setup.Args = {file.filename().string()};
  setup.WorkingDirectory = file.parent_path().string();

  const std::vector<std::string> keys(args.begin() + 1, args.end());
  HeadlessPC pc(setup);
  FeedStep(pc, keys, 0);
  int code = -1;
  bool ended = false;
  try {
    code = RunProgram(pc.M, ProgramMain);
    ended = true;
  } catch (const ScriptExhausted&) {
    // still waiting for a key after the last: its screen is the last snapshot
  } catch (const std::exception& e) {
    std::cerr << "quimbrel_key_screens: " << e.what() << "\n";
    return 1;
  }
  for (const Screen& s : pc.Back.Snapshots) Print(s);
  if (ended) Print(pc.Shot());
  std::cout << "exit " << code << "\n";
  return 0;
}
