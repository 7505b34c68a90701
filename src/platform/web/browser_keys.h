// The keys of a browser's keyboard events (the DOM's key names) as the keys of a PC
// keyboard: the same keys as the terminal back end gives for the same presses.
#pragma once

#include <string_view>

#include "platform/machine.h"
#include "platform/named_keys.h"

struct BrowserInput {
  enum Kind { None, Press, Break } What = None;  // None: a key the PC keyboard lacks
  Key K;
  friend bool operator==(const BrowserInput&, const BrowserInput&) = default;
};

// Key is KeyboardEvent.key in UTF-8 ("ArrowUp", "Enter", "a", "é"). Ctrl-C and Ctrl-Break
// (which browsers name "Cancel") are the break key.
BrowserInput BrowserKey(std::string_view key, KeyModifiers mods);
