#pragma once
// The screen layouts of the editions, handed to the screen module's per-edition factories.

// Registers every layout with the screen module; call before the GUI module loads.
void RegisterLayouts();
