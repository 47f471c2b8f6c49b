// What a desktop or a shell hands over, through the whole program: several
// files, standard input, pictures nested deeper than DOS reaches, aliases that
// stay from run to run, slide files started from elsewhere, the list's limit,
// the host's lines that name the host file, and the exit codes of signals.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "program_run.h"

using namespace program_test;

namespace {

// The names the list shows, in its order (one column: 22 rows at most).
std::vector<std::string> listedNames(const TextCapture& list) {
    std::vector<std::string> names;
    for (int row = 1; row < 23; ++row) {
        std::string line = trimmedRow(list, row);
        if (line.empty()) {
            break;
        }
        std::string name = line.substr(0, line.find(' ', line.find_first_not_of(' ')));
        names.push_back(name.substr(name.find_first_not_of(' ')));
    }
    return names;
}

int lineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

const std::string ShowAndLeave = "idle\ncapture shown.json\nkey ESC\nidle\nkey ESC\n";

TEST(LinuxConventions, SeveralFilesOpenTheListOfExactlyThoseFiles) {
    ScratchRun run("several");
    fs::create_directories(run / "Pictures" / "2023");
    fs::create_directories(run / "Elsewhere");
    writeFileBytes(run / "Pictures" / "holiday photo.gif", solid(Red));
    writeFileBytes(run / "Pictures" / "rose.gif", solid(White));
    writeFileBytes(run / "Pictures" / "not given.gif", solid(Blue));
    writeFileBytes(run / "Pictures" / "2023" / "rose.gif", solid(Green));
    writeFileBytes(run / "Elsewhere" / "ZEBRA.GIF", solid(Blue));
    // From different directories, relative and absolute, one name twice, one missing.
    run.run({"Pictures/rose.gif", "Pictures/holiday photo.gif", "Pictures/2023/rose.gif",
             (run / "Elsewhere" / "ZEBRA.GIF").string(), "Pictures/gone.gif"},
            "idle\ncapture list.json\nkey ENTER\nidle\ncapture shown.json\nkey ESC\nidle\nkey "
            "ESC\n");
    EXPECT_EQ(run.result.exitCode, 0) << run.result.standardError;
    const TextCapture list = readJsonCapture(run / "list.json");
    EXPECT_EQ(list.rowBytes(0).substr(0, 10), "  4 Files.");
    std::vector<std::string> names = listedNames(list);
    ASSERT_EQ(names.size(), 4U);
    // Sorted by name as the list always is; the second rose.gif has an alias of its own.
    EXPECT_EQ(names[0].substr(0, 2), "HO");
    EXPECT_EQ(names[1].substr(0, 2), "RO");
    EXPECT_EQ(names[2], "ROSE.GIF");
    EXPECT_EQ(names[3], "ZEBRA.GIF");
    EXPECT_EQ(readJsonCapture(run / "shown.json").palette[0], Red.ega) << "the cursor's file";
    EXPECT_EQ(run.result.standardError, "vistrel: Pictures/gone.gif: no such file; left out of "
                                        "the list\n");
    // A shell's *.gif whose first file begins with -: the list, not an option.
    writeFileBytes(run / "Pictures" / "-first.gif", solid(Green));
    run.result = runHeadless(run / "Pictures", {"-first.gif", "holiday photo.gif", "rose.gif"},
                             "idle\ncapture " + (run / "list.json").string() + "\nkey ESC\n",
                             {{"VISTREL_ROOT", run.directory.string()}});
    EXPECT_EQ(run.result.exitCode, 0) << run.result.standardError;
    names = listedNames(readJsonCapture(run / "list.json"));
    ASSERT_EQ(names.size(), 3U);
    EXPECT_EQ(names[0], "-FIRST.GIF");
}

TEST(LinuxConventions, StandardInputIsShownAsOnePicture) {
    ScratchRun run("stdin");
    fs::path side = makeScratchDirectory("stdin_side");
    writeFileBytes(side / "piped.gif", solid(Green));
    std::ofstream(side / "junk.gif") << "not a picture";
    HeadlessResult shown =
        runHeadlessWithInput(run.directory, {"-"}, ShowAndLeave, side / "piped.gif",
                             {{"VISTREL_ROOT", run.directory.string()}});
    EXPECT_EQ(shown.exitCode, 0) << shown.standardError;
    const TextCapture picture = readJsonCapture(run / "shown.json");
    EXPECT_NE(picture.mode, 2);
    EXPECT_EQ(picture.palette[0], Green.ega);

    HeadlessResult junk =
        runHeadlessWithInput(run.directory, {"-"}, ShowAndLeave, side / "junk.gif",
                             {{"VISTREL_ROOT", run.directory.string()}});
    EXPECT_EQ(junk.exitCode, 0) << junk.standardError;
    EXPECT_NE(junk.standardOutput.find("Not a GIF File"), std::string::npos);
    EXPECT_EQ(junk.standardError, "vistrel: standard input: not a GIF file\n");
    fs::remove_all(side);
}

// Photo folders nest deeper than the 64 characters of a DOS directory.
TEST(LinuxConventions, PicturesNestedDeeperThanDosReachesOpen) {
    ScratchRun run("deep");
    const fs::path deep = run / "Pictures" / "2024" / "Summer in Provence with the family" /
                          "Day 3 at the beach near Marseille" / "Evening walk along the harbour";
    fs::create_directories(deep);
    writeFileBytes(deep / "sunset over the harbour.gif", solid(Red));
    writeFileBytes(deep / "BOATS.GIF", solid(Blue));
    std::ofstream(deep / "evening.sld") << "-d-1\nBOATS.GIF\n";
    struct Case {
        std::vector<std::string> args;
        int ega;
    };
    const Case cases[] = {
        {{(deep / "sunset over the harbour.gif").string()}, Red.ega},
        {{fs::relative(deep / "BOATS.GIF", run.directory).string()}, Blue.ega},
        {{"@" + (deep / "evening.sld").string()}, Blue.ega},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        run.run(c.args, ShowAndLeave);
        EXPECT_EQ(run.result.exitCode, 0) << run.result.standardError;
        const TextCapture shown = readJsonCapture(run / "shown.json");
        EXPECT_NE(shown.mode, 2) << shown.rowBytes(0);
        EXPECT_EQ(shown.palette[0], c.ega);
    }
    run.run({deep.string()}, "idle\ncapture list.json\nkey ESC\n");
    EXPECT_EQ(run.result.exitCode, 0) << run.result.standardError;
    EXPECT_EQ(listedNames(readJsonCapture(run / "list.json")).size(), 2U);
}

// A slide file written from the list names aliases: they must name the same
// pictures on the next run, whatever files came or went in between.
TEST(LinuxConventions, AliasesStayTheSameFromRunToRun) {
    ScratchRun run("stable");
    writeFileBytes(run / "holiday-one.gif", solid(Red));
    writeFileBytes(run / "holiday-two.gif", solid(Green));
    writeFileBytes(run / "holiday-three.gif", solid(Blue));
    auto colourOf = [&run](const std::string& alias) {
        run.run({alias}, ShowAndLeave);
        return run.result.exitCode == 0 ? readJsonCapture(run / "shown.json").palette[0] : -1;
    };
    run.run({}, "idle\ncapture list.json\nkey ESC\n");
    const std::vector<std::string> before = listedNames(readJsonCapture(run / "list.json"));
    ASSERT_EQ(before.size(), 3U);
    std::map<std::string, int> colours;
    for (const std::string& alias : before) {
        colours[alias] = colourOf(alias);
    }
    writeFileBytes(run / "holiday-aaa.gif", solid(White));
    writeFileBytes(run / "holiday-000.gif", solid(White));
    fs::remove(run / "holiday-two.gif");
    for (const auto& [alias, colour] : colours) {
        SCOPED_TRACE(alias);
        EXPECT_EQ(colourOf(alias), colour == Green.ega ? -1 : colour)
            << "a kept file keeps its alias; the gone one's names no other picture";
    }
}

TEST(LinuxConventions, ASlideFileFromAnotherDirectoryFindsThePicturesBesideIt) {
    ScratchRun run("slide_elsewhere");
    fs::create_directories(run / "shows" / "pictures");
    fs::create_directories(run / "work");
    writeFileBytes(run / "shows" / "pictures" / "BOATS.GIF", solid(Blue));
    std::ofstream(run / "shows" / "harbour.sld") << "-d-1\npictures\\BOATS.GIF\nMISSING.GIF\n";
    run.result = runHeadless(run / "work", {"@../shows/harbour.sld"},
                             "idle\ncapture " + (run / "shown.json").string() + "\nkey ESC\n",
                             {{"VISTREL_ROOT", run.directory.string()}});
    EXPECT_EQ(run.result.exitCode, 0) << run.result.standardError;
    EXPECT_EQ(readJsonCapture(run / "shown.json").palette[0], Blue.ega);
}

TEST(LinuxConventions, MoreFilesThanTheListHoldsAreCountedOnce) {
    ScratchRun run("many");
    const std::vector<uint8_t> picture = solid(Red);
    for (int i = 0; i < 885; ++i) {
        writeFileBytes(run / ("P" + std::to_string(i) + ".GIF"), picture);
    }
    run.run({}, "idle\ncapture list.json\nkey ESC\n");
    EXPECT_EQ(run.result.exitCode, 0) << run.result.standardError;
    EXPECT_EQ(readJsonCapture(run / "list.json").rowBytes(0).substr(0, 10), "880 Files.");
    EXPECT_EQ(run.result.standardError,
              "vistrel: 885 files match, more than the 880 the list holds: 5 are left out; a "
              "narrower pattern or a sub-directory shows them\n");
}

// The host's lines name the host file as it is typed or seen, never the alias.
TEST(LinuxConventions, FailuresNameTheHostFile) {
    ScratchRun run("named");
    fs::create_directories(run / "Pictures");
    std::ofstream(run / "Pictures" / "holiday photo.gif") << "not a picture";
    writeFileBytes(run / "Pictures" / "ROSE.GIF", solid(White));
    std::ofstream(run / "Pictures" / "broken-scan.gif") << "not a picture";
    std::ofstream(run / "Pictures" / "evil\x1b[2J.gif") << "not a picture";
    // slide lines name long names without blanks
    std::ofstream(run / "Pictures" / "trip.sld") << "broken-scan.gif\nROSE.GIF\n";
    struct Case {
        std::vector<std::string> args;
        std::string script;
        const char* line;
    };
    const Case cases[] = {
        {{"Pictures/holiday photo.gif"},
         ShowAndLeave,
         "vistrel: Pictures/holiday photo.gif: not a GIF file\n"},
        {{"Pictures"},
         "idle\nkey ENTER\nidle\nkey ESC\n",
         "vistrel: Pictures/broken-scan.gif: not a GIF file\n"},
        {{"Pictures/holiday photo.gif", "Pictures/ROSE.GIF"},
         "idle\nkey ENTER\nidle\nkey ESC\n",
         "vistrel: Pictures/holiday photo.gif: not a GIF file\n"},
        {{"Pictures/evil\x1b[2J.gif"},
         ShowAndLeave,
         "vistrel: Pictures/evil?[2J.gif: not a GIF file\n"},
        {{"@Pictures/trip.sld"},
         "wait 300\nidle\nkey ESC\nidle\nkey ESC\n",
         "vistrel: Pictures/broken-scan.gif: not a GIF file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        run.run(c.args, c.script);
        EXPECT_EQ(run.result.exitCode, 0) << run.result.standardError;
        EXPECT_NE(run.result.standardOutput.find("Not a GIF File"), std::string::npos);
        EXPECT_EQ(run.result.standardOutput.find("photo"), std::string::npos)
            << "the screen keeps the alias";
        EXPECT_EQ(run.result.standardError.substr(0, std::strlen(c.line)), c.line);
    }
}

// "Bad seperator character" quotes the byte met: a terminal reading the
// program's standard output must not be handed it when it is a control.
TEST(LinuxConventions, NoByteOfAFileReachesTheTerminalUnfiltered) {
    ScratchRun run("terminal_safe");
    const std::vector<uint8_t> escape = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x1B};
    writeFileBytes(run / "escape.gif", escape);
    run.run({"escape.gif"}, "idle\nkey SPACE\nidle\ncapture message.json\nkey ESC\n");
    EXPECT_EQ(run.result.exitCode, 0) << run.result.standardError;
    const std::string line = "ESCAPE.GIF:  Bad seperator character '?'\n";
    EXPECT_EQ(run.result.standardOutput.substr(0, line.size()), line);
    EXPECT_EQ(run.result.standardError, "vistrel: escape.gif: bad seperator character '?'\n");
    // The emulated screen shows the byte as the PC would (CP437's arrow).
    EXPECT_EQ(readJsonCapture(run / "message.json").rowBytes(0).substr(37, 3), "'\x1b'");
}

TEST(LinuxConventions, AWorkingDirectoryOutsideTheRootIsRefused) {
    ScratchRun run("outside_root");
    fs::create_directories(run / "drive");
    writeFileBytes(run / "ROSE.GIF", solid(White));
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"ROSE.GIF"}}) {
        SCOPED_TRACE(args.empty() ? "no argument" : args[0]);
        run.run(args, "idle\nkey ESC\n", {{"VISTREL_ROOT", (run / "drive").string()}});
        EXPECT_EQ(run.result.exitCode, 1);
        EXPECT_EQ(run.result.standardOutput, "");
        EXPECT_NE(run.result.standardError.find("working directory " + run.directory.string()),
                  std::string::npos)
            << run.result.standardError;
        EXPECT_EQ(lineCount(run.result.standardError), 1);
    }
}

// A top-level path that cannot be an option is looked for, not read as /g.
TEST(LinuxConventions, AMissingTopLevelPathIsNoMatchNotAnOption) {
    ScratchRun run("top_level");
    writeFileBytes(run / "ROSE.GIF", solid(White));
    for (const char* path : {"/garbage-vistrel-test.gif", "/vistrel-typo"}) {
        SCOPED_TRACE(path);
        run.run({path}, "idle\nkey ESC\n", {{"VISTREL_ROOT", "/"}});
        EXPECT_EQ(run.result.exitCode, 1);
        EXPECT_EQ(run.result.standardOutput, "No matching files\n");
        EXPECT_EQ(run.result.standardError,
                  std::string("vistrel: ") + path + ": no matching files\n");
    }
}

// The process has a handler for the signal (SigCgt of /proc/PID/status).
bool catches(pid_t process, int signal) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (signal - 1) & 1) != 0;
        }
    }
    return false;
}

// The exit code of the program ended by signal while it shows a slide show
// for ever (the virtual clock runs only as fast as the program polls).
int endedBySignal(const fs::path& directory, int signal, bool& exited) {
    std::ofstream(directory / "script.txt") << "wait 100000000\n";
    pid_t child = fork();
    if (child == 0) {
        setenv("VISTREL_HOST", "headless", 1);
        setenv("VISTREL_SCRIPT", (directory / "script.txt").c_str(), 1);
        setenv("VISTREL_ROOT", directory.c_str(), 1);
        setenv("VISTREL_MAX_TICKS", "1000000000", 1);
        int none = open("/dev/null", O_RDWR);
        if (none < 0 || chdir(directory.c_str()) != 0) {
            _exit(126);
        }
        dup2(none, 1);
        alarm(60);
        execl(VISTREL_BINARY, VISTREL_BINARY, "@show", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Sent once the program catches it (its handler is in place), and not
    // before: a slow start would otherwise meet the default action.
    for (int i = 0; i < 1000 && !catches(child, signal); ++i) {
        usleep(10 * 1000);
    }
    kill(child, signal);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    exited = WIFEXITED(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

TEST(LinuxConventions, EndingSignalsExitWithOneHundredTwentyEightAndTheSignal) {
    ScratchRun run("signals");
    writeFileBytes(run / "ROSE.GIF", solid(White));
    std::ofstream(run / "show.sld") << "-d0\nROSE.GIF\n";
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        bool exited = false;
        EXPECT_EQ(endedBySignal(run.directory, signal, exited), 128 + signal);
        EXPECT_TRUE(exited) << "an exit code, not the default death";
    }
}

} // namespace
