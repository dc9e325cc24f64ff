// Preloaded into the game for the leak check at its exit: unloading a library becomes a no-op.
// The GL driver and its helpers are unloaded when the game closes its window, and what they
// allocated is then reachable only through globals that are gone, so the leak checker would
// blame the game for memory it never owned. Kept loaded, their globals are scanned as usual.

extern "C" int dlclose(void*) { return 0; }
