// Every way a person names a picture on Linux, through the whole program:
// host names relative and absolute, long, with blanks, accents or bytes that
// are no UTF-8, inside and outside VISTREL_ROOT, DOS forms, slide-file lines;
// and the host's own manners at the edges (--help, --version, the working
// directory, the exit output, a closed pipe).
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "program_run.h"

using namespace program_test;

namespace {

// The tree every case runs in: drive C: is its root, pictures below it.
struct PictureTree {
    fs::path root = makeScratchDirectory("host_names");
    // captures and the script, outside the tree so that no listing shows them
    fs::path side = makeScratchDirectory("host_names_side");

    PictureTree() {
        fs::path pictures = root / "Pictures";
        fs::create_directories(pictures / "Old Scans");
        fs::create_directories(pictures / "sub");
        writeFileBytes(pictures / "holiday photo 2024.gif", solid(Red));
        writeFileBytes(pictures / "sunset-beach.GIF", solid(Green));
        writeFileBytes(pictures / "caf\xc3\xa9.gif", solid(Blue));
        writeFileBytes(pictures / "raw\xe9.gif", solid(Yellow));
        writeFileBytes(pictures / "ROSE.GIF", solid(White));
        writeFileBytes(pictures / "-dash.gif", solid(Red));
        writeFileBytes(pictures / "IMG_2024_0001.gif", solid(Cyan));
        writeFileBytes(pictures / "Old Scans" / "WALL.GIF", solid(Magenta));
        writeFileBytes(pictures / "sub" / "INSUB.GIF", solid(Cyan));
        std::ofstream(pictures / "long.sld") << "sunset-beach.GIF\n";
        std::ofstream(pictures / "my show.sld") << "IMG_2024_0001.gif\n";
    }
    ~PictureTree() {
        fs::remove_all(root);
        fs::remove_all(side);
    }
    PictureTree(const PictureTree&) = delete;
    PictureTree& operator=(const PictureTree&) = delete;

    // The program started in cwd; one capture once it sits waiting, then ESC.
    HeadlessResult run(const fs::path& cwd, const std::vector<std::string>& args,
                       TextCapture& shown) const {
        fs::path capture = side / "shown.json";
        fs::remove(capture);
        HeadlessResult result =
            runHeadless(cwd, args, "idle\ncapture " + capture.string() + "\nkey ESC\n",
                        {{"VISTREL_ROOT", root.string()}});
        shown = fs::exists(capture) ? readJsonCapture(capture) : TextCapture{};
        return result;
    }
};

enum class Outcome : uint8_t { Picture, List, NoMatch, Refused };

struct NamingCase {
    // the working directory, below the tree's root ("" for the root itself)
    const char* cwd;
    std::vector<std::string> args;
    Outcome outcome;
    // Picture: the colour shown; List: a name the list shows
    int ega;
    const char* listed;
};

bool listShows(const TextCapture& capture, const std::string& name) {
    for (int row = 0; row < 25; ++row) {
        if (capture.rowBytes(row).find(name) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(HostNames, EveryWayOfNamingAPictureReachesIt) {
    PictureTree tree;
    const std::string pictures = (tree.root / "Pictures").string();
    const std::string outside = (tree.root.parent_path() / "elsewhere.gif").string();
    // clang-format off
    const NamingCase cases[] = {
        {"Pictures", {"holiday photo 2024.gif"}, Outcome::Picture, Red.ega, nullptr},
        {"Pictures", {"sunset-beach.GIF"}, Outcome::Picture, Green.ega, nullptr},
        {"Pictures", {"caf\xc3\xa9.gif"}, Outcome::Picture, Blue.ega, nullptr},
        {"Pictures", {"./caf\xc3\xa9.gif"}, Outcome::Picture, Blue.ega, nullptr},
        {"Pictures", {"raw\xe9.gif"}, Outcome::Picture, Yellow.ega, nullptr},
        {"Pictures", {"Old Scans/WALL.GIF"}, Outcome::Picture, Magenta.ega, nullptr},
        {"Pictures", {"Old Scans"}, Outcome::List, 0, "WALL.GIF"},
        {"Pictures", {"Old Scans/"}, Outcome::List, 0, "WALL.GIF"},
        {"Pictures", {"."}, Outcome::List, 0, "SU9449~1.GIF"},
        {"Pictures/sub", {".."}, Outcome::List, 0, "HO492D~1.GIF"},
        {"Pictures/sub", {"../ROSE.GIF"}, Outcome::Picture, White.ega, nullptr},
        {"", {"Pictures/caf\xc3\xa9.gif"}, Outcome::Picture, Blue.ega, nullptr},
        {"Pictures", {pictures + "/holiday photo 2024.gif"}, Outcome::Picture, Red.ega, nullptr},
        {"", {pictures + "/Old Scans/WALL.GIF"}, Outcome::Picture, Magenta.ega, nullptr},
        {"", {pictures + "/Old Scans"}, Outcome::List, 0, "WALL.GIF"},
        {"Pictures", {"holiday photo 2024.gif", "sunset-beach.GIF"}, Outcome::List, 0, "HO492D~1.GIF"},
        // a name that begins as an option would, and one that cannot be an option
        {"Pictures", {"./-dash.gif"}, Outcome::Picture, Red.ega, nullptr},
        {"Pictures", {"-dash.gif"}, Outcome::Picture, Red.ega, nullptr},
        {"Pictures", {"--", "-dash.gif"}, Outcome::Picture, Red.ega, nullptr},
        {"Pictures", {"-dash.gif", "ROSE.GIF"}, Outcome::List, 0, "-DASH.GIF"},
        {"Pictures", {"-typo.gif"}, Outcome::NoMatch, 0, nullptr},
        {"Pictures", {"-v", "ROSE.GIF"}, Outcome::Picture, White.ega, nullptr},
        // DOS forms, as the program took them before host names were known
        {"Pictures", {"rose"}, Outcome::Picture, White.ega, nullptr},
        {"Pictures", {"SUB\\INSUB.GIF"}, Outcome::Picture, Cyan.ega, nullptr},
        {"Pictures", {"SU9449~1.GIF"}, Outcome::Picture, Green.ega, nullptr},
        {"Pictures", {"*.gif"}, Outcome::List, 0, "HO492D~1.GIF"},
        {"", {"\\PICTURES\\OLB858~1"}, Outcome::List, 0, "WALL.GIF"},
        // slide files whose lines name long host names without blanks
        {"Pictures", {"@long"}, Outcome::Picture, Green.ega, nullptr},
        {"Pictures", {"@my show.sld"}, Outcome::Picture, Cyan.ega, nullptr},
        {"Pictures", {"missing.gif"}, Outcome::NoMatch, 0, nullptr},
        {"Pictures", {outside}, Outcome::Refused, 0, nullptr},
        {"Pictures", {"@" + outside}, Outcome::Refused, 0, nullptr},
        {"Pictures", {"../../elsewhere.gif"}, Outcome::Refused, 0, nullptr},
    };
    // clang-format on
    for (const NamingCase& c : cases) {
        std::string label = std::string("in ") + c.cwd + ":";
        for (const std::string& arg : c.args) {
            label += " [" + arg + "]";
        }
        SCOPED_TRACE(label);
        TextCapture shown;
        HeadlessResult result = tree.run(tree.root / c.cwd, c.args, shown);
        switch (c.outcome) {
        case Outcome::Picture:
            EXPECT_EQ(result.exitCode, 0) << result.standardError;
            EXPECT_NE(shown.mode, 2) << "a picture, not the text screen";
            EXPECT_EQ(shown.palette[0], c.ega);
            break;
        case Outcome::List:
            EXPECT_EQ(result.exitCode, 0) << result.standardError;
            EXPECT_EQ(shown.mode, 2);
            EXPECT_TRUE(listShows(shown, c.listed)) << "the list shows " << c.listed;
            break;
        case Outcome::NoMatch:
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.standardOutput, "No matching files\n");
            break;
        case Outcome::Refused:
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.standardOutput, "");
            EXPECT_NE(result.standardError.find("elsewhere.gif"), std::string::npos)
                << result.standardError;
            EXPECT_NE(result.standardError.find("VISTREL_ROOT=" + tree.root.string()),
                      std::string::npos)
                << result.standardError;
            EXPECT_EQ(std::count(result.standardError.begin(), result.standardError.end(), '\n'), 1)
                << result.standardError;
            break;
        }
        if (c.outcome == Outcome::Picture || c.outcome == Outcome::List) {
            EXPECT_EQ(result.standardError, "");
        }
    }
}

// The exit code of the program run with args in a child that first does
// what prepare does (in its own working directory), with standard output on
// outFd; its standard error is read into error.
int runPrepared(const std::vector<std::string>& args, const fs::path& script,
                const std::function<bool()>& prepare, int outFd, std::string& error) {
    fs::path errFile = fs::temp_directory_path() / ("vistrel_err_" + std::to_string(getpid()));
    pid_t child = fork();
    if (child == 0) {
        // What the program does about a closed pipe is its own doing.
        std::signal(SIGPIPE, SIG_DFL);
        setenv("VISTREL_HOST", "headless", 1);
        setenv("VISTREL_SCRIPT", script.c_str(), 1);
        setenv("VISTREL_ROOT", "/", 1);
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err < 0 || !prepare()) {
            _exit(126);
        }
        dup2(outFd, 1);
        dup2(err, 2);
        std::vector<std::string> argv = {VISTREL_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> pointers;
        for (std::string& arg : argv) {
            pointers.push_back(arg.data());
        }
        pointers.push_back(nullptr);
        alarm(120);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::ifstream in(errFile);
    error.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    fs::remove(errFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(HostNames, AWorkingDirectoryTheHostCannotReportEndsTheRun) {
    fs::path scratch = makeScratchDirectory("lost_cwd");
    fs::path script = scratch / "script.txt";
    std::ofstream(script) << "key ESC\n";
    writeFileBytes(scratch / "ROSE.GIF", solid(White));
    int out = open("/dev/null", O_WRONLY);
    struct Case {
        const char* label;
        std::function<bool()> prepare;
    };
    const fs::path deleted = scratch / "deleted";
    const Case cases[] = {
        {"deleted",
         [&deleted] {
             return mkdir(deleted.c_str(), 0755) == 0 && chdir(deleted.c_str()) == 0 &&
                    rmdir(deleted.c_str()) == 0;
         }},
        {"longer than PATH_MAX",
         [&scratch] {
             if (chdir(scratch.c_str()) != 0) {
                 return false;
             }
             const std::string level(200, 'd');
             for (int depth = 0; depth < 25; ++depth) {
                 if (mkdir(level.c_str(), 0755) != 0 || chdir(level.c_str()) != 0) {
                     return false;
                 }
             }
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string error;
        // ROSE.GIF exists at the root of no drive the run could fall back on:
        // a relative name must not be looked up anywhere else.
        EXPECT_EQ(runPrepared({"ROSE.GIF"}, script, c.prepare, out, error), 1);
        EXPECT_NE(error.find("working directory"), std::string::npos) << error;
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    }
    close(out);
    // The deep tree is beyond what a path of its own can name: removed from inside.
    EXPECT_EQ(std::system(("rm -rf '" + scratch.string() + "'").c_str()), 0);
}

TEST(HostNames, HelpAndVersionAreAnsweredLinuxStyle) {
    struct Case {
        std::vector<std::string> args;
        const char* begins;
    };
    const Case cases[] = {
        {{"--help"}, "Usage: vistrel [options]"},
        {{"-v", "--help", "*.gif"}, "Usage: vistrel [options]"},
        {{"--version"}, "vistrel 2.0\n"},
        {{"-h"}, "Usage: vistrel [options]"},
        {{"-t", "-h", "-x"}, "Usage: vistrel [options]"},
    };
    ScratchRun run("help");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        // Answered before the PC is powered on: a bad setting does not stand in the way.
        run.run(c.args, "", {{"VISTREL_ROOT", "/nonexistent"}});
        EXPECT_EQ(run.result.exitCode, 0) << run.result.standardError;
        EXPECT_EQ(run.result.standardError, "");
        EXPECT_EQ(run.result.standardOutput.rfind(c.begins, 0), 0U) << run.result.standardOutput;
    }
    run.run({"--version"}, "");
    EXPECT_EQ(run.result.standardOutput, "vistrel 2.0\n");
    run.run({"--help"}, "");
    const std::string& usage = run.result.standardOutput;
    for (const char* part : {"Options", "Keys", "VISTREL_ROOT", "VISTREL_SCRIPT", "man vistrel"}) {
        EXPECT_NE(usage.find(part), std::string::npos) << part;
    }
}

TEST(HostNames, AnAnswerThatCannotBeWrittenEndsWithOne) {
    fs::path scratch = makeScratchDirectory("full_device");
    fs::path script = scratch / "script.txt";
    std::ofstream(script) << "";
    int full = open("/dev/full", O_WRONLY);
    if (full < 0) {
        fs::remove_all(scratch);
        GTEST_SKIP() << "no /dev/full";
    }
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        std::string error;
        EXPECT_EQ(runPrepared(
                      {option}, script, [] { return true; }, full, error),
                  1);
        EXPECT_EQ(error, "vistrel: cannot write to standard output: No space left on device\n");
    }
    close(full);
    fs::remove_all(scratch);
}

TEST(HostNames, LeavingLeavesTheNoticeLinesOnStandardOutput) {
    ScratchRun run("exit_output");
    writeFileBytes(run / "ROSE.GIF", solid(White));
    run.run({"ROSE.GIF"}, "idle\nkey ESC\nwait 1\ncapture end.json\n");
    ASSERT_EQ(run.result.exitCode, 0) << run.result.standardError;
    expectExitNotice(readJsonCapture(run / "end.json"));
    const std::string& out = run.result.standardOutput;
    std::vector<std::string> lines;
    for (size_t start = 0; start < out.size();) {
        size_t end = out.find('\n', start);
        ASSERT_NE(end, std::string::npos) << "every line ends";
        lines.push_back(out.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), 11U) << out;
    EXPECT_NE(lines[3].find("Vistrel V2.0"), std::string::npos) << out;
    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_FALSE(lines[i].empty() && lines[i - 1].empty()) << "a run of blank lines at " << i;
    }
    for (size_t row : {0U, 1U, 3U, 4U, 6U, 7U, 8U, 9U}) {
        EXPECT_FALSE(lines[row].empty()) << "row " << row;
    }
}

TEST(HostNames, AClosedOutputPipeDoesNotEndTheProgram) {
    fs::path scratch = makeScratchDirectory("closed_pipe");
    writeFileBytes(scratch / "ROSE.GIF", solid(White));
    fs::path script = scratch / "script.txt";
    std::ofstream(script) << "idle\nkey ESC\n";
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    close(pipeEnds[0]);
    std::string error;
    // The exit notice writes into a pipe nobody reads any more.
    int code = runPrepared(
        {"ROSE.GIF"}, script, [&scratch] { return chdir(scratch.c_str()) == 0; }, pipeEnds[1],
        error);
    close(pipeEnds[1]);
    EXPECT_EQ(code, 0) << "not killed by SIGPIPE (" << 128 + SIGPIPE << ")\n" << error;
    fs::remove_all(scratch);
}

} // namespace
