// A tap or click on a row of the light-bar menu that the screen shows, as the keys a user
// at the keyboard would press to move the bar there and choose it. The menu is found in
// video memory alone: a bar of one attribute across a run of columns, between rows of
// text in another attribute over the same columns.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine.h"

// Row counts from 0. No keys when the screen shows no menu or Row is not one of its rows.
std::vector<Key> MenuTapKeys(const std::uint8_t (&video)[Machine::VideoBytes], int row);
