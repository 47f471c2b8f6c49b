// The two hosts. Each fills hostHooks; the program never knows which one runs it.
#pragma once

// Returns false (after one line on standard error) when the host cannot start.
bool startHeadlessHost();
bool startSdlHost();
