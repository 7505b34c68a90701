#include "control/welcome.h"

InterruptHandler PreviousTickHandler = nullptr;

void ShowWelcome() {}
