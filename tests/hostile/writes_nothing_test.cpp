// The program writes nothing: whole sessions under the headless host (the
// list with its help and information pages, a picture viewed from it, a
// sequence, slide shows, one named picture, a bad file) leave every file and
// directory of the tree they look at as it was: names, kinds, sizes, modes,
// modification and change times and contents.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/gif_fixtures.h"
#include "support/headless_run.h"

namespace fs = std::filesystem;

namespace {

// What a look at one entry of the tree sees.
struct EntryLook {
    // 'd' directory, 'f' regular file, 'l' link, '?' anything else
    char kind = '?';
    uint64_t size = 0;
    uint32_t mode = 0;
    // modification and status-change times, nanoseconds
    int64_t modified = 0;
    int64_t changed = 0;
    std::vector<uint8_t> content;
    bool operator==(const EntryLook&) const = default;
};
using TreeLook = std::map<std::string, EntryLook>;

int64_t nanoseconds(const timespec& time) {
    return int64_t{time.tv_sec} * 1000000000 + time.tv_nsec;
}

TreeLook lookAt(const fs::path& root) {
    TreeLook look;
    const auto add = [&](const fs::path& path) {
        struct stat status {};
        EntryLook entry;
        if (lstat(path.c_str(), &status) != 0) {
            look[path.string()] = entry;
            return;
        }
        entry.kind = S_ISDIR(status.st_mode)   ? 'd'
                     : S_ISREG(status.st_mode) ? 'f'
                     : S_ISLNK(status.st_mode) ? 'l'
                                               : '?';
        entry.size = static_cast<uint64_t>(status.st_size);
        entry.mode = status.st_mode;
        entry.modified = nanoseconds(status.st_mtim);
        entry.changed = nanoseconds(status.st_ctim);
        if (entry.kind == 'f') {
            entry.content = readFileBytes(path);
        }
        look[fs::relative(path, root).string()] = entry;
    };
    add(root);
    for (const fs::directory_entry& item : fs::recursive_directory_iterator(root)) {
        add(item.path());
    }
    return look;
}

std::vector<std::string> differences(const TreeLook& before, const TreeLook& after) {
    std::vector<std::string> found;
    for (const auto& [name, entry] : before) {
        const auto now = after.find(name);
        if (now == after.end()) {
            found.push_back("removed " + name);
        } else if (!(now->second == entry)) {
            found.push_back("changed " + name);
        }
    }
    for (const auto& [name, entry] : after) {
        if (before.count(name) == 0) {
            found.push_back("created " + name);
        }
    }
    return found;
}

std::vector<uint8_t> picture(uint16_t width, uint16_t height, int colours, bool interlaced) {
    GifDescription description;
    description.width = width;
    description.height = height;
    for (int entry = 0; entry < colours; ++entry) {
        description.globalTable.insert(
            description.globalTable.end(),
            {static_cast<uint8_t>(entry * 50), static_cast<uint8_t>(255 - entry * 20), 90});
    }
    GifImageDescription image;
    image.width = width;
    image.height = height;
    image.interlaced = interlaced;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.pixels.push_back(static_cast<uint8_t>((x / 8 + y / 8) % colours));
        }
    }
    description.images.push_back(image);
    return encodeGif(description);
}

struct Session {
    const char* what;
    std::vector<std::string> args;
    // script lines; CAPTURES stands for the capture directory
    std::string script;
};

std::string withCaptures(std::string script, const fs::path& captures) {
    const std::string mark = "CAPTURES";
    for (size_t at = script.find(mark); at != std::string::npos; at = script.find(mark, at)) {
        script.replace(at, mark.size(), captures.string());
    }
    return script;
}

TEST(WritesNothing, SessionsLeaveTheTreeAsItWas) {
    const fs::path tree = makeScratchDirectory("untouched");
    const fs::path captures = makeScratchDirectory("captures");
    writeFileBytes(tree / "A.GIF", picture(320, 200, 16, false));
    writeFileBytes(tree / "B.GIF", picture(640, 480, 4, true));
    writeFileBytes(tree / "long name picture.gif", picture(100, 600, 8, false));
    writeFileBytes(tree / "BAD.GIF", {'G', 'I', 'F', '8', '9', 'a', 1, 0});
    writeFileBytes(tree / ".hidden.gif", picture(16, 16, 2, false));
    fs::create_directories(tree / "sub");
    writeFileBytes(tree / "sub" / "C.GIF", picture(64, 64, 2, false));
    writeFileBytes(tree / "READONLY.GIF", picture(32, 32, 2, false));
    fs::permissions(tree / "READONLY.GIF", fs::perms::owner_read | fs::perms::group_read);
    writeFileBytes(tree / "SHOW.SLD", {'-',  'd', '1', '\r', '\n', 'A',  '.', 'G', 'I', 'F', '\r',
                                       '\n', 's', 'u', 'b',  '\r', '\n', 'B', 'A', 'D', '\n'});
    // A slide file of junk: a 100-character line, NULs, bytes above 127, no
    // line end at the end, delays out of range, a name that leaves the tree.
    std::string junk = "-d99999\n" + std::string(100, 'A') + "\n";
    junk += std::string("A.GIF\0B.GIF\n", 12) +
            "\xFF\xFE\x80,,\t\n-d-99999\n..\\..\\..\\*.*\n-d1\nA.GIF";
    writeFileBytes(tree / "JUNK.SLD", std::vector<uint8_t>(junk.begin(), junk.end()));

    const Session sessions[] = {
        {"the list, its help pages and picture information",
         {},
         "idle\ncapture CAPTURES/list.json\nkey F1\nidle\nkey PGDN\nidle\nkey ESC\nidle\n"
         "key F9\nidle\ncapture CAPTURES/info.json\nkey ESC\nidle\nkey ESC\nidle\n"},
        {"a picture viewed from the list",
         {},
         "idle\nkey ENTER\nidle\ncapture CAPTURES/viewed.png\nkey SPACE\nidle\nkey ESC\nidle\n"},
        {"a sequence of two",
         {},
         "idle\nkey SPACE\nkey DOWN\nkey SPACE\nidle\nkey ENTER\nwait 300\ncapture "
         "CAPTURES/sequence.png\n"
         "key SPACE\nidle\nkey ESC\nidle\n"},
        {"a slide show",
         {"@show"},
         "wait 400\ncapture CAPTURES/show.json\nkey ESC\nidle\nkey ESC\nidle\n"},
        {"a slide file of junk",
         {"@junk"},
         "wait 200\nkey SPACE\nwait 200\nkey SPACE\nwait 200\nkey ESC\nidle\nkey ESC\nidle\n"},
        {"one named picture", {"LO892B~1.GIF"}, "idle\nhold lshift 40\nidle\nkey ESC\nidle\n"},
        {"a bad file", {"BAD.GIF"}, "idle\ncapture CAPTURES/bad.json\nkey ESC\nidle\n"},
    };
    for (const Session& session : sessions) {
        SCOPED_TRACE(session.what);
        const TreeLook before = lookAt(tree);
        const HeadlessResult run =
            runHeadless(tree, session.args, withCaptures(session.script, captures));
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        const std::vector<std::string> changes = differences(before, lookAt(tree));
        EXPECT_TRUE(changes.empty()) << ::testing::PrintToString(changes);
    }
    // The sessions really ran: each capture asked for was written.
    for (const char* name :
         {"list.json", "info.json", "viewed.png", "sequence.png", "show.json", "bad.json"}) {
        EXPECT_TRUE(fs::exists(captures / name)) << name;
    }
    const TextCapture list = readJsonCapture(captures / "list.json");
    bool listed = false;
    for (const std::string& row : list.text) {
        listed = listed || row.find("READONLY") != std::string::npos;
    }
    EXPECT_TRUE(listed) << "the list shows the tree's files";
    // A picture, not the text screen (640 x 400), was on screen when viewed.
    EXPECT_NE(readPngCapture(captures / "viewed.png").height, 400);
    EXPECT_NE(readPngCapture(captures / "sequence.png").height, 400);
    fs::permissions(tree / "READONLY.GIF", fs::perms::owner_all);
    fs::remove_all(tree);
    fs::remove_all(captures);
}

} // namespace
