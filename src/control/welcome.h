// The welcome screen, the status line and its clock.
#pragma once

#include "platform/machine.h"

// The tick handler found when the clock was installed; none before.
extern InterruptHandler PreviousTickHandler;

// Draws the welcome screen and the status line and starts the clock.
void ShowWelcome();
