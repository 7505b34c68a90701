// The welcome screen, the status line and its clock.
#pragma once

#include <cstdint>

#include "platform/machine.h"

// The displayed clock and the ticks counted towards its next second. Written only by
// ShowWelcome and ClockTick.
extern std::uint16_t Hours, Minutes, Seconds, TickCount;

// The tick handler found when the clock was installed; none before.
extern InterruptHandler PreviousTickHandler;

// Draws the welcome screen and the status line and starts the clock.
void ShowWelcome();

// Writes today's date at the cursor in CurrentAttr: 5-MAR-96.
void ShowDate();

// Writes the clock HH:MM:SS into columns 70 to 77 of row 25, keeping the cells' colours.
void ShowClock();

// The timer-tick handler: one displayed second per 18 ticks.
void ClockTick();

// Runs Handler as the tick interrupt itself would.
void CallPreviousTick(InterruptHandler handler);
