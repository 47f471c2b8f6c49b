// forkpty and the pretend terminal's side of the conversation.
#include "pty_support.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Answers each question the program asked in the bytes just read: they come
// whole in one write at start, so a question is never split across reads.
void answerQuestions(PtyRun& run, const std::string& bytes) {
    std::string answers;
    if (run.terminal.kittyGraphics && bytes.find("\x1b_Gi=31,") != std::string::npos)
        answers += "\x1b_Gi=31;OK\x1b\\";
    if (run.terminal.kittyKeyboard && bytes.find("\x1b[?u") != std::string::npos)
        answers += "\x1b[?0u";
    if (run.terminal.cellHeight > 0 && bytes.find("\x1b[16t") != std::string::npos)
        answers += "\x1b[6;" + std::to_string(run.terminal.cellHeight) + ";" +
                   std::to_string(run.terminal.cellWidth) + "t";
    if (bytes.find("\x1b[c") != std::string::npos)
        answers += run.terminal.deviceAttributes;
    if (!answers.empty())
        typeBytes(run, answers);
}

// One read of what is there within timeoutMs; false when nothing came.
bool readOnce(PtyRun& run, int timeoutMs) {
    if (run.master < 0)
        return false;
    pollfd wait{run.master, POLLIN, 0};
    if (poll(&wait, 1, timeoutMs) <= 0)
        return false;
    char buffer[65536];
    const ssize_t got = read(run.master, buffer, sizeof buffer);
    if (got <= 0)
        return false;
    const std::string bytes(buffer, static_cast<size_t>(got));
    run.output += bytes;
    run.model.feed(bytes);
    answerQuestions(run, bytes);
    return true;
}

void reap(PtyRun& run, int status) {
    run.pid = -1;
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        run.exitSignal = WTERMSIG(status);
}

} // namespace

bool startInPty(PtyRun& run, const std::filesystem::path& workDir,
                const std::vector<std::string>& args,
                const std::vector<std::pair<std::string, std::string>>& env,
                const PretendTerminal& terminal, const std::string& program) {
    closePty(run);
    run = PtyRun{};
    run.terminal = terminal;
    run.model = TerminalModel(terminal.columns, terminal.rows);
    winsize size{};
    size.ws_col = static_cast<unsigned short>(terminal.columns);
    size.ws_row = static_cast<unsigned short>(terminal.rows);
    size.ws_xpixel = static_cast<unsigned short>(terminal.pixelWidth);
    size.ws_ypixel = static_cast<unsigned short>(terminal.pixelHeight);
    char name[256] = {};
    int slave = -1;
    if (openpty(&run.master, &slave, name, nullptr, &size) != 0)
        return false;
    termios settings{};
    tcgetattr(slave, &settings);
    settings.c_cc[VERASE] = 0x08;
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
    tcsetattr(slave, TCSANOW, &settings);
    run.device = name;
    run.slave = slave;
    run.sttyBefore = sttyState(run);
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        close(run.master);
        if (login_tty(slave) != 0)
            _exit(125);
        if (chdir(workDir.c_str()) != 0)
            _exit(126);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("VISTREL_HOST");
        unsetenv("TMUX");
        unsetenv("COLORTERM");
        unsetenv("KITTY_WINDOW_ID");
        unsetenv("MLTERM");
        setenv("TERM", "xterm-256color", 1);
        setenv("VISTREL_ROOT", "/", 1);
        for (const auto& [key, value] : env)
            setenv(key.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        std::string path = program;
        argv.push_back(path.data());
        std::vector<std::string> copies = args;
        for (std::string& argument : copies)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execvp(path.c_str(), argv.data());
        _exit(127);
    }
    run.pid = pid;
    return true;
}

void typeBytes(PtyRun& run, const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t written = write(run.master, bytes.data() + at, bytes.size() - at);
        if (written <= 0)
            return;
        at += static_cast<size_t>(written);
    }
}

bool readUntil(PtyRun& run, const std::function<bool()>& done, double seconds, int quietMs) {
    const auto start = Clock::now();
    auto lastOutput = Clock::now();
    while (secondsSince(start) < seconds) {
        if (readOnce(run, 20)) {
            lastOutput = Clock::now();
            continue;
        }
        const double quiet = secondsSince(lastOutput) * 1000.0;
        if (quiet >= quietMs && done())
            return true;
        if (run.pid > 0) {
            int status = 0;
            if (waitpid(run.pid, &status, WNOHANG) == run.pid)
                reap(run, status);
        }
    }
    return done();
}

bool waitForEnd(PtyRun& run, double seconds) {
    const auto start = Clock::now();
    while (run.pid > 0 && secondsSince(start) < seconds) {
        readOnce(run, 20);
        int status = 0;
        if (waitpid(run.pid, &status, WNOHANG) == run.pid)
            reap(run, status);
    }
    // what came just before the end
    while (readOnce(run, 50)) {
    }
    if (run.pid > 0) {
        kill(run.pid, SIGKILL);
        int status = 0;
        waitpid(run.pid, &status, 0);
        run.pid = -1;
        return false;
    }
    return true;
}

void resizePty(PtyRun& run, int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(run.master, TIOCSWINSZ, &size);
    run.terminal.columns = columns;
    run.terminal.rows = rows;
    TerminalModel resized(columns, rows);
    resized.alternateScreen = run.model.alternateScreen;
    resized.autowrap = run.model.autowrap;
    resized.cursorVisible = run.model.cursorVisible;
    run.model = resized;
}

std::string sttyState(const PtyRun& run) {
    // the first line is the size, which is the terminal's, not the program's
    const std::string command = "stty -a -F " + run.device + " 2>&1 | tail -n +2";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {};
    std::string out;
    char buffer[512];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    pclose(pipe);
    return out;
}

void closePty(PtyRun& run) {
    if (run.pid > 0) {
        kill(run.pid, SIGKILL);
        int status = 0;
        waitpid(run.pid, &status, 0);
        run.pid = -1;
    }
    if (run.master >= 0) {
        close(run.master);
        run.master = -1;
    }
    if (run.slave >= 0) {
        close(run.slave);
        run.slave = -1;
    }
}

std::vector<std::string> centredRows(const TerminalModel& model) {
    std::vector<std::string> rows;
    const int left = (model.columns - 80) / 2;
    const int top = (model.rows - 25) / 2;
    for (int row = 0; row < 25; ++row) {
        std::string text;
        TerminalModel line(80, 1);
        for (int column = 0; column < 80; ++column)
            line.cells[static_cast<size_t>(column)] = model.at(left + column, top + row);
        rows.push_back(line.rowText(0));
    }
    return rows;
}
