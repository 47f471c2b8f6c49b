// The whole program under the headless host, run as a child process, and
// readers for its two capture formats.
#include "headless_run.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <png.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/cp437.h"

namespace {

// A child that outlives this is stuck, not slow: it is ended.
constexpr unsigned ChildSeconds = 120;

std::string readWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// ---- A reader for the JSON the headless host writes -------------------------

struct JsonValue {
    enum Kind { Number, String, Array, Object } kind = Number;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;
    const JsonValue& at(const std::string& key) const {
        for (const auto& member : members) {
            if (member.first == key) {
                return member.second;
            }
        }
        throw std::runtime_error("capture has no field " + key);
    }
};

struct JsonReader {
    const std::string& in;
    size_t at = 0;

    void skipBlanks() {
        while (at < in.size() && std::strchr(" \t\r\n", in[at]) != nullptr) {
            ++at;
        }
    }
    void expect(char c) {
        skipBlanks();
        if (at >= in.size() || in[at] != c) {
            throw std::runtime_error(std::string("capture JSON: expected ") + c);
        }
        ++at;
    }
    void appendUtf8(uint32_t code, std::string& out) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    std::string string() {
        expect('"');
        std::string out;
        while (at < in.size() && in[at] != '"') {
            char c = in[at++];
            if (c != '\\') {
                out += c;
                continue;
            }
            char escaped = in.at(at++);
            if (escaped == 'u') {
                appendUtf8(static_cast<uint32_t>(std::stoul(in.substr(at, 4), nullptr, 16)), out);
                at += 4;
            } else {
                out += escaped == 'n' ? '\n' : escaped;
            }
        }
        expect('"');
        return out;
    }
    JsonValue value() {
        skipBlanks();
        JsonValue result;
        if (at < in.size() && in[at] == '"') {
            result.kind = JsonValue::String;
            result.text = string();
        } else if (at < in.size() && in[at] == '[') {
            result.kind = JsonValue::Array;
            ++at;
            skipBlanks();
            while (at < in.size() && in[at] != ']') {
                result.items.push_back(value());
                skipBlanks();
                if (in.at(at) == ',') {
                    ++at;
                }
                skipBlanks();
            }
            expect(']');
        } else if (at < in.size() && in[at] == '{') {
            result.kind = JsonValue::Object;
            ++at;
            skipBlanks();
            while (at < in.size() && in[at] != '}') {
                std::string key = string();
                expect(':');
                result.members.emplace_back(key, value());
                skipBlanks();
                if (in.at(at) == ',') {
                    ++at;
                }
                skipBlanks();
            }
            expect('}');
        } else {
            size_t used = 0;
            result.number = std::stod(in.substr(at, 32), &used);
            at += used;
        }
        return result;
    }
};

// Splits UTF-8 into code points.
std::vector<uint32_t> codePoints(const std::string& text) {
    std::vector<uint32_t> codes;
    for (size_t i = 0; i < text.size();) {
        auto lead = static_cast<uint8_t>(text[i++]);
        int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        uint32_t code = extra == 0 ? lead : lead & (0x3FU >> extra);
        for (int k = 0; k < extra && i < text.size(); ++k) {
            code = code << 6 | (static_cast<uint8_t>(text[i++]) & 0x3FU);
        }
        codes.push_back(code);
    }
    return codes;
}

} // namespace

HeadlessResult runHeadless(const std::filesystem::path& workDir,
                           const std::vector<std::string>& args, const std::string& script,
                           const std::vector<std::pair<std::string, std::string>>& env) {
    return runHeadlessWithInput(workDir, args, script, "/dev/null", env);
}

HeadlessResult runHeadlessWithInput(const std::filesystem::path& workDir,
                                    const std::vector<std::string>& args, const std::string& script,
                                    const std::filesystem::path& standardInput,
                                    const std::vector<std::pair<std::string, std::string>>& env) {
    // The script and the output files live beside the work directory, so that
    // a listing of it shows only the test's fixtures.
    std::filesystem::path side = makeScratchDirectory("run");
    std::filesystem::path scriptFile = side / "script.txt";
    std::ofstream(scriptFile, std::ios::binary) << script;
    std::filesystem::path outFile = side / "stdout.txt";
    std::filesystem::path errFile = side / "stderr.txt";

    // Dates in the list come from local time: UTC makes them the same on every machine.
    std::vector<std::pair<std::string, std::string>> settings = {
        {"VISTREL_HOST", "headless"},
        {"VISTREL_SCRIPT", scriptFile.string()},
        {"VISTREL_ROOT", "/"},
        {"TZ", "UTC"}};
    for (const auto& setting : env) {
        settings.push_back(setting);
    }
    std::vector<std::string> argv = {VISTREL_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());

    HeadlessResult result;
    pid_t child = fork();
    if (child == 0) {
        for (const auto& setting : settings) {
            setenv(setting.first.c_str(), setting.second.c_str(), 1);
        }
        int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int none = open(standardInput.c_str(), O_RDONLY);
        if (out < 0 || err < 0 || none < 0 || chdir(workDir.c_str()) != 0) {
            _exit(127);
        }
        dup2(none, 0);
        dup2(out, 1);
        dup2(err, 2);
        alarm(ChildSeconds);
        std::vector<char*> pointers;
        for (std::string& arg : argv) {
            pointers.push_back(arg.data());
        }
        pointers.push_back(nullptr);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    int status = 0;
    if (child > 0) {
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    result.standardOutput = readWholeFile(outFile);
    result.standardError = readWholeFile(errFile);
    std::error_code ignored;
    std::filesystem::remove_all(side, ignored);
    return result;
}

int TextCapture::attributeAt(int column, int row) const {
    return std::stoi(attr.at(static_cast<size_t>(row)).substr(static_cast<size_t>(column) * 2, 2),
                     nullptr, 16);
}

std::string TextCapture::rowBytes(int row) const {
    std::string bytes;
    for (uint32_t code : codePoints(text.at(static_cast<size_t>(row)))) {
        char byte = '?';
        for (size_t i = 0; i < Cp437Unicode.size(); ++i) {
            if (Cp437Unicode[i] == code) {
                byte = static_cast<char>(i);
                break;
            }
        }
        bytes += byte;
    }
    return bytes;
}

TextCapture readJsonCapture(const std::filesystem::path& file) {
    std::string content = readWholeFile(file);
    if (content.empty()) {
        throw std::runtime_error("no capture at " + file.string());
    }
    JsonReader reader{content};
    JsonValue root = reader.value();
    TextCapture capture;
    capture.mode = static_cast<int>(root.at("mode").number);
    capture.tick = static_cast<uint32_t>(root.at("tick").number);
    capture.cursorColumn = static_cast<int>(root.at("cursor").items.at(0).number);
    capture.cursorRow = static_cast<int>(root.at("cursor").items.at(1).number);
    capture.startAddress = static_cast<uint16_t>(root.at("startAddress").number);
    for (size_t i = 0; i < capture.palette.size(); ++i) {
        capture.palette[i] = static_cast<int>(root.at("palette").items.at(i).number);
    }
    for (size_t row = 0; row < capture.text.size(); ++row) {
        capture.text[row] = root.at("text").items.at(row).text;
        capture.attr[row] = root.at("attr").items.at(row).text;
    }
    return capture;
}

uint32_t PictureCapture::pixel(int x, int y) const {
    size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return static_cast<uint32_t>(rgb.at(at)) << 16 | static_cast<uint32_t>(rgb.at(at + 1)) << 8 |
           rgb.at(at + 2);
}

PictureCapture readPngCapture(const std::filesystem::path& file) {
    PictureCapture capture;
    FILE* in = std::fopen(file.c_str(), "rb");
    if (in == nullptr) {
        throw std::runtime_error("no capture at " + file.string());
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(in);
        throw std::runtime_error("not a PNG file: " + file.string());
    }
    png_init_io(png, in);
    png_read_info(png, info);
    png_uint_32 perUnitX = 0;
    png_uint_32 perUnitY = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &perUnitX, &perUnitY, &unit) != 0) {
        capture.pixelsPerUnitX = perUnitX;
        capture.pixelsPerUnitY = perUnitY;
    }
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    capture.width = static_cast<int>(png_get_image_width(png, info));
    capture.height = static_cast<int>(png_get_image_height(png, info));
    capture.rgb.resize(static_cast<size_t>(capture.width) * static_cast<size_t>(capture.height) *
                       3);
    std::vector<png_bytep> rows;
    for (int y = 0; y < capture.height; ++y) {
        rows.push_back(capture.rgb.data() +
                       static_cast<size_t>(y) * static_cast<size_t>(capture.width) * 3);
    }
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    return capture;
}

std::filesystem::path makeScratchDirectory(const std::string& tag) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("vistrel-" + tag + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch directory: " +
                                 std::string(std::strerror(errno)));
    }
    return pattern;
}
