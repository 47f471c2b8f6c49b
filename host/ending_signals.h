// SIGINT, SIGTERM and SIGHUP end the program as a Linux program ends on them:
// with exit code 128 + the signal, after the host has put back what it took
// (the window, the terminal).
#pragma once

#include <csignal>

// atOnce: the process ends in the signal handler (a host with nothing to put
// back); else the signal is noted for the host to end at its next look.
void endOnSignals(bool atOnce);
// The signal noted and not yet acted on, 0 for none.
int pendingEndingSignal();
// The set of the ending signals, for a host that blocks them around a wait
// (ppoll) so that one coming just before the wait still ends it.
sigset_t endingSignalSet();
