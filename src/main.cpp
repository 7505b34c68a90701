// Until the terminal back end exists, the program runs on the headless-free machine
// with a plain start: this file is replaced by the terminal's main.
#include <cstdio>

int main() {
  std::fputs("quimbrel: the terminal back end is not built yet\n", stderr);
  return 2;
}
