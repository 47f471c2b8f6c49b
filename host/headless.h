// The headless host: no window, a virtual clock, keys from a script, captures
// to files.
#pragma once

// Fills hostHooks; false (after one line on standard error) when the host
// cannot start.
bool startHeadlessHost();
