// A rule file and a key script in one input: the bytes up to the first "\xFF\xFF" are the
// rule file, each byte after it one key or event. The run always ends: the break key
// follows the script.
#include <string_view>

#include "control/startup.h"
#include "fuzz_support.h"

namespace {

Step KeyOf(std::uint8_t b) {
  static const Step table[] = {keys::Enter(), keys::Esc(),  keys::Up(),        keys::Down(),
                               keys::Home(),  keys::End(),  keys::PgUp(),      keys::PgDn(),
                               keys::Char('y'), keys::Char('Y'), keys::Char('n'), keys::Backspace(),
                               keys::F(1),    keys::Left(), keys::Ticks(18),   keys::Press(0xC8, 0)};
  if (b >= 0xB0 && b <= 0xB9) return keys::Char(static_cast<char>('0' + b - 0xB0));  // a menu's numbers
  if (b < 0xC0) return table[b % 16];
  return keys::Char(static_cast<char>(b - 0x60));  // typed text: letters and accented letters
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  std::size_t split = all.find("\xFF\xFF");
  std::string_view file = all.substr(0, split);
  std::string_view script = split == std::string_view::npos ? std::string_view() : all.substr(split + 2);
  WriteRuleFile(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
  Script steps;
  for (unsigned char b : script.substr(0, 4096)) steps.push_back(KeyOf(b));
  steps.push_back(keys::Break());
  CheckOutcome(RunHeadless(FuzzSetup(), steps, ProgramMain));
  return 0;
}
