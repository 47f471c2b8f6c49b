// The emulated PC behind system_services.h and display_adapter.h: one
// process-wide record of plain nested blocks, one per piece of hardware. The
// hosts (host/) read it to show the screen and feed it keys and clock ticks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/dos_handle.h"

enum class AdapterKind : uint8_t { Vga, Ega, Vega };

struct TextScreen {
    // cells as at B800h: character byte then attribute byte, row x 80 + column
    std::array<uint8_t, 80 * 25 * 2> cells = {};
    // hardware cursor, column 0-79, row 0-25 (25 hides it)
    int cursorColumn = 0;
    int cursorRow = 0;
};

struct KeyboardBuffer {
    // the BIOS ring of 16 words; one slot stays free, so 15 keys fit
    std::array<uint16_t, 16> ring = {};
    // next key to read and next free slot, 0-15
    uint8_t head = 0;
    uint8_t tail = 0;
    // shift-state byte: RightShiftDown, LeftShiftDown
    uint8_t shiftState = 0;
};

struct BiosClock {
    // the full tick counter; the program sees its low 16 bits
    uint32_t ticks = 0;
    // fraction of a tick in 1/64 steps (headless) or host time (sdl), 0-63
    uint32_t subTicks = 0;
};

struct VgaSequencer {
    // selected index register, 0-4
    uint8_t index = 0;
    // Map Mask: planes reached by CPU writes, bits 0-3
    uint8_t mapMask = 0x0F;
};

struct VgaGraphics {
    // selected index register, 0-8
    uint8_t index = 0;
    // Set/Reset colour, bits 0-3
    uint8_t setReset = 0;
    // Enable Set/Reset, bits 0-3
    uint8_t enableSetReset = 0;
    // Bit Mask: pixels a write changes, bit 7 leftmost
    uint8_t bitMask = 0xFF;
    // the four latches, loaded by every CPU read
    std::array<uint8_t, 4> latches = {};
};

struct VgaCrtc {
    // selected index register
    uint8_t index = 0;
    // Start Address, the byte offset shown at the top of the screen
    uint16_t startAddress = 0;
};

struct VgaAttribute {
    // palette registers 0-15 (6-bit EGA colours) and the overscan at 16
    std::array<uint8_t, 17> palette = {};
    // flip-flop: false expects an address, true expects data
    bool expectData = false;
    // the address register, with bit 5 the palette address source (screen on)
    uint8_t address = PaletteAddressSourceBit;
    static constexpr uint8_t PaletteAddressSourceBit = 0x20;
    // the bits a palette register keeps: a 6-bit EGA colour
    static constexpr uint8_t ColourBits = 0x3F;
};

struct VgaInputStatus {
    // Input Status 1 as the next read returns it: display enable (bit 0) and
    // vertical retrace (bit 3) toggle on every read, from both clear at power-on
    uint8_t status = 0;
};

struct VideoMemory {
    // the four planes of 64 KiB as at A000h
    std::array<std::array<uint8_t, 0x10000>, 4> planes = {};
};

struct AdapterRom {
    // the 16 KiB at C000h: identification text, flags, entry points
    std::array<uint8_t, 0x4000> bytes = {};
};

struct BiosDataArea {
    // the 256 bytes at 0040:0000
    std::array<uint8_t, 256> bytes = {};
};

struct DisplayState {
    // BIOS mode last set: 2 text (3, text, at power-on), 16 (640 x 350),
    // anything else 640 x 480; 255 after the VEGA ROM's 480-line entry
    uint8_t mode = 3;
    // lines shown: 400 for text, 350 for mode 16, 480 otherwise
    int visibleLines = 400;
    // true in the 16-colour planar modes, false in 80 x 25 text
    bool graphics = false;
    AdapterKind adapter = AdapterKind::Vga;
};

struct MemoryPool {
    // conventional memory left for the program's allocations, in paragraphs
    uint32_t paragraphsFree = 0;
    // first paragraph of conventional memory not yet given out, 0-40,960
    uint32_t nextParagraph = 0;
};

struct ActivityCounters {
    // bumped by every file read, screen write or register access; the hosts
    // compare it across polls to tell a working program from an idle one
    uint64_t work = 0;
};

// The DOS names of one host directory as this run gave them out.
struct DirectoryNames {
    // every host name seen in the directory this run, and its DOS name; kept
    // when the file goes, so that no later file is given its name
    std::unordered_map<std::string, std::string> dosNameOf;
    // the other way: DOS name (upper case, NAME.EXT) to host name
    std::unordered_map<std::string, std::string> hostNameOf;
    // next alias number to try for a stem (two characters and four hash digits,
    // a dot, the extension), 1 on, so that giving an alias costs no search from ~1
    std::unordered_map<std::string, unsigned> nextAliasNumber;
    // the directory has been read at least once
    bool scanned = false;
};

// Drive Z:, which the host sets up for one run: either a directory of drive
// C: stood in for, as DOS's SUBST does (a picture nested deeper than a DOS
// path reaches gets a short one), or the files given one by one on the
// command line as one directory of their own.
struct DriveZ {
    // the drive is there
    bool mounted = false;
    // SUBST: the host directory on drive C: its root stands for; empty when
    // the drive holds the given files
    std::string hostDirectory;
    // given files: the name each is listed under (unique) and its host path
    std::vector<std::pair<std::string, std::string>> givenFiles;
};

// Drive C: over a host directory.
struct DriveC {
    // host directory the drive stands on, no trailing slash ("" for /)
    std::string root;
    // drive Z:, when the host has set it up
    DriveZ z;
    // As DOS's APPEND, when the host asks for it: a relative name not found
    // from the current directory is looked for from the directory of the
    // text stream opened last (a slide file's lines, the show started from
    // another directory). The directory is a host path, empty until then.
    bool appendStreamDirectory = false;
    std::string appendDirectory;
    // the names of every directory read so far, by host path
    std::unordered_map<std::string, DirectoryNames> directories;
    // host directory reads so far (benchmarks and tests count them)
    uint64_t directoryReads = 0;
};

// One match of a directory search as the find record will show it.
struct FoundEntry {
    // 8.3 name or alias, at most 12 characters
    std::string dosName;
    // AttributeDirectory, AttributeHidden, AttributeReadOnly
    uint8_t attribute = 0;
    // DOS packed time and date of the modification
    uint16_t time = 0;
    uint16_t date = 0;
    // bytes, held to 2^31 - 1; 0 for directories
    uint32_t size = 0;
};

struct SearchSlot {
    // bumped by each find first that takes the slot, 1 on
    uint32_t generation = 0;
    // every match, in the order find next gives them
    std::vector<FoundEntry> matches;
};

// Find first / find next: each search keeps its matches in one of a few
// slots, named by the find record's reserved bytes.
struct DirectorySearches {
    static constexpr size_t Slots = 8;
    std::array<SearchSlot, Slots> slots;
    // slot the next find first takes, 0-7 round the table
    size_t nextSlot = 0;
    // last generation given out
    uint32_t lastGeneration = 0;
};

struct OpenFile {
    // the handle is open
    bool used = false;
    // host descriptor, or -1 for a memory file
    int descriptor = -1;
    // memory file: its bytes, size and read position
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    uint32_t position = 0;
};

struct TextStreamState {
    static constexpr size_t BufferBytes = 512;
    // the DOS handle read through, NoHandle while the slot is free
    DosHandle handle = NoHandle;
    // FileHandles::opens when the stream was opened or last rewound
    uint64_t opensAtStart = 0;
    // bytes read ahead of the caller
    std::array<uint8_t, BufferBytes> buffer = {};
    // bytes in the buffer and the next one to take, 0-512
    size_t length = 0;
    size_t next = 0;
    // the file (or its Ctrl-Z) has ended
    bool ended = false;
};

// DOS file handles and the run-time's text streams over them.
struct FileHandles {
    // DOS keeps handles 0-4 for its standard devices; FILES=20 leaves 15
    static constexpr DosHandle FirstHandle = 5;
    static constexpr size_t Slots = 15;
    static constexpr size_t StreamSlots = 4;
    std::array<OpenFile, Slots> files;
    std::array<TextStreamState, StreamSlots> streams;
    // files opened so far, and the DOS path of the last one as the program gave it
    uint64_t opens = 0;
    std::string lastOpenedPath;
};

// What the program wrote to standard output, line by line, for the host's
// own lines on standard error that name the host file behind a message.
struct StandardOutput {
    // the line being written, and the last one ended
    std::string partLine;
    std::string lastLine;
    // lastLine was written after the program last read a key
    bool lineUnanswered = false;
};

struct EmulatedPc {
    TextScreen text;
    KeyboardBuffer keyboard;
    BiosClock clock;
    VgaSequencer sequencer;
    VgaGraphics graphics;
    VgaCrtc crtc;
    VgaAttribute attribute;
    VgaInputStatus inputStatus;
    VideoMemory video;
    AdapterRom rom;
    BiosDataArea biosData;
    DisplayState display;
    MemoryPool memory;
    ActivityCounters activity;
    DriveC drive;
    DirectorySearches searches;
    FileHandles handles;
    StandardOutput output;
};

extern EmulatedPc emulatedPc;
