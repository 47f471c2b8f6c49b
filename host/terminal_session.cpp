// The terminal's settings kept at start and given back on every way out. The
// bytes that undo the host's modes are kept ready in a fixed buffer, so that a
// signal handler can send them with one write and put the settings back with
// tcsetattr, both safe to call there.
#include "host/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"

TerminalSignals terminalSignals;

namespace {

constexpr size_t LeaveBytesSize = 512;
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int EndSignals[] = {SIGINT, SIGTERM, SIGHUP};
// The alternate screen, no autowrap (a cell in the last column must not
// scroll the screen), the screen cleared.
constexpr char EnterSequence[] = "\x1b[?1049h\x1b[?7l\x1b[2J";
constexpr char LeaveSequence[] = "\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l";

struct Session {
    // the terminal's settings as the host found them
    termios saved{};
    bool open = false;
    // the host's modes are on (raw mode, the alternate screen)
    bool entered = false;
    // where keys come from: standard input, or the controlling terminal when
    // standard input is a picture (curl ... | vistrel -)
    int input = STDIN_FILENO;
    // the terminal, a copy of the first standard output
    int output = -1;
    // where standard output (and error) go meanwhile, and what they were
    int capture = -1;
    int savedError = -1;
    // the terminal went away (a write failed for good)
    bool gone = false;
    // what undoes the modes, ready for a signal handler
    char leaveBytes[LeaveBytesSize] = {};
    size_t leaveLength = 0;
    std::string enterExtra;
    std::string leaveExtra;
};
Session session;

void writeAll(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t written = write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                pollfd wait{fd, POLLOUT, 0};
                poll(&wait, 1, 100);
                continue;
            }
            return;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
}

// Standard output and error back where they were.
void giveOutputBack() {
    if (session.capture < 0)
        return;
    dup2(session.output, STDOUT_FILENO);
    if (session.savedError >= 0) {
        dup2(session.savedError, STDERR_FILENO);
        close(session.savedError);
        session.savedError = -1;
    }
}

// The held-back output, control bytes as '?' (for a signal handler: no
// allocation, only pread and write).
void replayPlainly() {
    char buffer[1024];
    off_t at = 0;
    ssize_t got = 0;
    while ((got = pread(session.capture, buffer, sizeof buffer, at)) > 0) {
        for (ssize_t i = 0; i < got; ++i) {
            const auto byte = static_cast<unsigned char>(buffer[i]);
            if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte >= 0x7F)
                buffer[i] = '?';
        }
        writeAll(session.output, buffer, static_cast<size_t>(got));
        at += got;
    }
}

// What a crash signal did before the host took it (a sanitizer's report,
// or the default end), done once the terminal is back.
struct sigaction crashBefore[NSIG];

void onCrash(int signal) {
    leaveTerminal();
    giveOutputBack();
    if (session.capture >= 0)
        replayPlainly();
    sigaction(signal, &crashBefore[signal], nullptr);
    raise(signal);
}

void onEndSignal(int signal) {
    if (terminalSignals.pending == 0 || terminalSignals.pending == SIGTSTP) {
        terminalSignals.pending = signal;
        return;
    }
    // A second one: the program has not come back to a poll; end it here.
    leaveTerminal();
    giveOutputBack();
    if (session.capture >= 0)
        replayPlainly();
    _exit(128 + signal);
}

void onStop(int) {
    if (terminalSignals.pending == 0)
        terminalSignals.pending = SIGTSTP;
}

void onResize(int) {
    terminalSignals.resized = 1;
}

void onContinue(int) {
    terminalSignals.continued = 1;
}

void handle(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // no SA_RESTART: a wait for input ends at once and the poll acts
    action.sa_flags = 0;
    sigaction(signal, &action, nullptr);
}

void installHandlers() {
    for (const int signal : EndSignals)
        handle(signal, onEndSignal);
    for (const int signal : CrashSignals) {
        sigaction(signal, nullptr, &crashBefore[signal]);
        handle(signal, onCrash);
    }
    handle(SIGTSTP, onStop);
    handle(SIGWINCH, onResize);
    handle(SIGCONT, onContinue);
    // the program reads the terminal from the foreground; a background
    // write of the screen must not stop it
    handle(SIGTTOU, SIG_IGN);
}

void setLeaveBytes() {
    const std::string bytes = session.leaveExtra + LeaveSequence;
    session.leaveLength = std::min(bytes.size(), LeaveBytesSize);
    std::memcpy(session.leaveBytes, bytes.data(), session.leaveLength);
}

void rawMode() {
    termios raw = session.saved;
    raw.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    // reads never wait: the host polls for input itself
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(session.input, TCSADRAIN, &raw);
}

// The length of a valid UTF-8 sequence of a printable character at text[at]
// (none of the C1 controls, no overlong form), or 0.
size_t printableUtf8(const std::string& text, size_t at) {
    const auto lead = static_cast<uint8_t>(text[at]);
    const size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 0;
    if (length == 0 || at + length > text.size())
        return 0;
    uint32_t code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<uint8_t>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (next & 0x3F);
    }
    const uint32_t smallest = length == 2 ? 0xA0 : length == 3 ? 0x800 : 0x10000;
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// The program's output after the terminal is the user's again: the host's
// own lines name host files in UTF-8, which stays; every other byte that is
// no printable character (a control, the program's code page 437) shows as
// its code page 437 character, the line end and the tab alone as they are.
void replayFiltered() {
    std::string text;
    std::string filtered;
    char buffer[4096];
    off_t offset = 0;
    ssize_t got = 0;
    while ((got = pread(session.capture, buffer, sizeof buffer, offset)) > 0) {
        text.append(buffer, static_cast<size_t>(got));
        offset += got;
    }
    for (size_t at = 0; at < text.size();) {
        const auto byte = static_cast<uint8_t>(text[at]);
        if (byte == '\n' || byte == '\t' || (byte >= 0x20 && byte < 0x7F)) {
            filtered += text[at++];
        } else if (const size_t length = printableUtf8(text, at); length > 0) {
            filtered.append(text, at, length);
            at += length;
        } else {
            appendCp437AsUtf8(byte, filtered);
            ++at;
        }
    }
    writeAll(session.output, filtered.data(), filtered.size());
}

} // namespace

int keyboardTerminal() {
    if (isatty(STDIN_FILENO) != 0)
        return STDIN_FILENO;
    static int controlling = -2;
    if (controlling == -2) {
        controlling = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
        if (controlling >= 0 && isatty(controlling) == 0) {
            close(controlling);
            controlling = -1;
        }
    }
    return controlling;
}

bool openTerminalSession(std::string& error) {
    session.input = keyboardTerminal();
    if (session.input < 0 || isatty(STDOUT_FILENO) == 0) {
        error = "standard input and output are not a terminal";
        return false;
    }
    if (tcgetattr(session.input, &session.saved) != 0) {
        error = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
        return false;
    }
    session.output = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (session.output < 0) {
        error = std::string("cannot hold the terminal: ") + std::strerror(errno);
        return false;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    session.capture = memfd_create("vistrel-output", MFD_CLOEXEC);
    if (session.capture >= 0) {
        dup2(session.capture, STDOUT_FILENO);
        if (isatty(STDERR_FILENO) != 0) {
            session.savedError = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
            if (session.savedError >= 0)
                dup2(session.capture, STDERR_FILENO);
        }
    }
    session.open = true;
    installHandlers();
    return true;
}

void enterTerminal() {
    setLeaveBytes();
    rawMode();
    session.entered = true;
    writeTerminal(std::string(EnterSequence) + session.enterExtra);
}

void addTerminalModes(const std::string& enter, const std::string& leave) {
    session.enterExtra += enter;
    session.leaveExtra = leave + session.leaveExtra;
    setLeaveBytes();
    writeTerminal(enter);
}

void reenterTerminal() {
    // the settings kept at start stay the ones to give back: a shell may
    // have left the terminal raw for the stopped job
    enterTerminal();
}

void leaveTerminal() {
    if (!session.entered)
        return;
    session.entered = false;
    if (!session.gone)
        writeAll(session.output, session.leaveBytes, session.leaveLength);
    tcsetattr(session.input, TCSADRAIN, &session.saved);
}

void suspendProcess() {
    leaveTerminal();
    handle(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    // continued
    handle(SIGTSTP, onStop);
    terminalSignals.continued = 0;
    reenterTerminal();
}

void closeTerminalSession() {
    if (!session.open)
        return;
    session.open = false;
    leaveTerminal();
    std::fflush(stdout);
    std::fflush(stderr);
    giveOutputBack();
    if (session.capture >= 0) {
        if (!session.gone)
            replayFiltered();
        close(session.capture);
        session.capture = -1;
    }
    session.gone = true;
}

void writeTerminal(const std::string& out) {
    if (session.gone || out.empty())
        return;
    const char* bytes = out.data();
    size_t count = out.size();
    while (count > 0) {
        const ssize_t written = write(session.output, bytes, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                pollfd wait{session.output, POLLOUT, 0};
                poll(&wait, 1, 100);
                continue;
            }
            // EIO after a hangup, EPIPE: nobody sees the screen any more
            session.gone = true;
            return;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
}

size_t readTerminal(char* buffer, size_t size) {
    const ssize_t got = read(session.input, buffer, size);
    return got > 0 ? static_cast<size_t>(got) : 0;
}

bool waitForTerminalInput(int timeoutMs) {
    pollfd wait{session.input, POLLIN, 0};
    if (poll(&wait, 1, timeoutMs) <= 0)
        return false;
    if ((wait.revents & POLLIN) != 0)
        return true;
    // the terminal hung up without a SIGHUP reaching us (it was ignored)
    if ((wait.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && terminalSignals.pending == 0)
        terminalSignals.pending = SIGHUP;
    return false;
}

TerminalSize terminalSize() {
    TerminalSize size;
    winsize window{};
    if (ioctl(session.output >= 0 ? session.output : STDOUT_FILENO, TIOCGWINSZ, &window) == 0 &&
        window.ws_col > 0 && window.ws_row > 0) {
        size.columns = window.ws_col;
        size.rows = window.ws_row;
        size.pixelWidth = window.ws_xpixel;
        size.pixelHeight = window.ws_ypixel;
    }
    return size;
}
