/*
 * Keeps the last load's failure and a borrowed pointer to the listener.
 */
#include "reader/load_events.h"

LoadFailure LastLoadFailure;

namespace {
LoadListener* Listener = nullptr;
}  // namespace

void SetLoadListener(LoadListener* listener) { Listener = listener; }

LoadListener* CurrentLoadListener() { return Listener; }
