#include "screen/keyboard.h"
