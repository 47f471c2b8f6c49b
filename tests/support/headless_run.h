// Runs build/vistrel under the headless host in a scratch directory and reads
// back its captures: the whole-program side of the tests.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

struct HeadlessResult {
    int exitCode = -1;
    std::string standardOutput;
    std::string standardError;
};

// Runs the program with args (not including the program name) in workDir,
// with VISTREL_HOST=headless, VISTREL_SCRIPT naming a file holding script, and
// VISTREL_ROOT=/ unless env overrides; env adds or overrides variables.
HeadlessResult runHeadless(const std::filesystem::path& workDir,
                           const std::vector<std::string>& args, const std::string& script,
                           const std::vector<std::pair<std::string, std::string>>& env = {});

// The same with standardInput (a host file) as the program's standard input.
HeadlessResult
runHeadlessWithInput(const std::filesystem::path& workDir, const std::vector<std::string>& args,
                     const std::string& script, const std::filesystem::path& standardInput,
                     const std::vector<std::pair<std::string, std::string>>& env = {});

struct TextCapture {
    int mode = 0;
    uint32_t tick = 0;
    int cursorColumn = 0;
    int cursorRow = 0;
    uint16_t startAddress = 0;
    std::array<int, 17> palette = {};
    // 25 rows of 80 characters, CP437 shown as Unicode (UTF-8)
    std::array<std::string, 25> text;
    // 25 rows of 160 hex digits, two per cell
    std::array<std::string, 25> attr;
    // attribute of one cell
    int attributeAt(int column, int row) const;
    // the 80 characters of a row converted back to CP437 bytes
    std::string rowBytes(int row) const;
};
TextCapture readJsonCapture(const std::filesystem::path& file);

struct PictureCapture {
    int width = 0;
    int height = 0;
    // width x height x 3 bytes, RGB
    std::vector<uint8_t> rgb;
    // the pHYs chunk's pixels per unit, x and y; 0 when the file has none
    uint32_t pixelsPerUnitX = 0;
    uint32_t pixelsPerUnitY = 0;
    uint32_t pixel(int x, int y) const; // 0xRRGGBB
};
PictureCapture readPngCapture(const std::filesystem::path& file);

// A fresh empty directory under the system temp directory, removed by the caller.
std::filesystem::path makeScratchDirectory(const std::string& tag);
