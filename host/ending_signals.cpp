// The ending signals: noted in a flag, or ending the process at once.
#include "host/ending_signals.h"

#include <csignal>
#include <unistd.h>

namespace {

constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Linux's convention for a program that ends because of a signal.
constexpr int SignalExitBase = 128;

volatile std::sig_atomic_t pendingSignal = 0;

void endAtOnce(int signal) {
    _exit(SignalExitBase + signal);
}

void noteSignal(int signal) {
    pendingSignal = signal;
}

} // namespace

void endOnSignals(bool atOnce) {
    struct sigaction action = {};
    action.sa_handler = atOnce ? endAtOnce : noteSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : EndingSignals) {
        sigaction(signal, &action, nullptr);
    }
}

int pendingEndingSignal() {
    return pendingSignal;
}

sigset_t endingSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : EndingSignals) {
        sigaddset(&set, signal);
    }
    return set;
}
