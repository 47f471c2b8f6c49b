// The DOS (INT 21h) and PC BIOS (INT 10h, INT 16h, data area 0040h) services
// the program calls. On Linux they are served by the emulated PC of
// emulated_pc.h; callers see only what the DOS and BIOS calls would give.
#pragma once

#include <cstdint>

// ---- BIOS keyboard (INT 16h) -------------------------------------------------

// Key codes as INT 16h fn 00h returns them: scan code high, character low.
constexpr uint16_t KeyEnter = 0x1C0D;
constexpr uint16_t KeyEscape = 0x011B;
constexpr uint16_t KeySpace = 0x3920;
constexpr uint16_t KeyBackspace = 0x0E08;
constexpr uint16_t KeyTab = 0x0F09;
// F1-F10: scan codes 3Bh-44h, no character.
constexpr uint16_t KeyF1 = 0x3B00;
constexpr uint16_t KeyF2 = 0x3C00;
constexpr uint16_t KeyF3 = 0x3D00;
constexpr uint16_t KeyF4 = 0x3E00;
constexpr uint16_t KeyF5 = 0x3F00;
constexpr uint16_t KeyF6 = 0x4000;
constexpr uint16_t KeyF7 = 0x4100;
constexpr uint16_t KeyF8 = 0x4200;
constexpr uint16_t KeyF9 = 0x4300;
constexpr uint16_t KeyF10 = 0x4400;
constexpr uint16_t KeyHome = 0x4700;
constexpr uint16_t KeyUp = 0x4800;
constexpr uint16_t KeyPageUp = 0x4900;
constexpr uint16_t KeyLeft = 0x4B00;
constexpr uint16_t KeyRight = 0x4D00;
constexpr uint16_t KeyEnd = 0x4F00;
constexpr uint16_t KeyDown = 0x5000;
constexpr uint16_t KeyPageDown = 0x5100;

// Shift-state bits of INT 16h fn 02h.
constexpr uint8_t RightShiftDown = 0x01;
constexpr uint8_t LeftShiftDown = 0x02;

// INT 16h fn 00h: waits for a key; scan code high byte, character low byte.
uint16_t readKey();
// INT 16h fn 01h: 0 when no key waits, else the waiting key's code (left queued).
uint16_t keyReady();
// INT 16h fn 02h: the shift-state byte.
uint8_t shiftFlags();
// Low 16 bits of the BIOS tick counter at 0040:006Ch.
uint16_t tickCount();

// ---- BIOS video (INT 10h) and text memory at B800h ---------------------------

constexpr uint8_t TextMode = 2; // 80 x 25 colour text
constexpr int TextColumns = 80;
constexpr int TextRows = 25;
constexpr int HiddenCursorRow = 25; // a cursor parked here is not shown

// INT 10h fn 00h: sets the mode and clears the screen (text or graphics).
void setVideoMode(uint8_t mode);
// INT 10h fn 02h, page 0.
void setCursor(int column, int row);
// Characters and attribute from (column, row) on until the text ends; no clipping
// at the row's end (cells run on into the next row, and stop at the screen's end).
void putTextAt(const char* text, uint8_t attribute, int column, int row);
// 80 - column cells become blanks with that attribute.
void clearToLineEnd(uint8_t attribute, int column, int row);
// Only the attribute bytes of count cells change.
void setAttributeRun(uint8_t attribute, int count, int column, int row);

// ---- DOS files (INT 21h fn 3Dh, 3Fh, 3Eh) ------------------------------------

using DosHandle = int16_t;
constexpr DosHandle NoHandle = -1;

// fn 3Dh, read access. Returns NoHandle on failure.
DosHandle openFile(const char* path);
// fn 3Fh: bytes read (0 at end of file), or -1 on a read error or a bad handle.
int32_t readFile(DosHandle handle, uint8_t* buffer, uint16_t count);
// fn 3Eh. Closing NoHandle does nothing.
void closeFile(DosHandle handle);

// ---- DOS directory search (fn 1Ah, 4Eh, 4Fh) ---------------------------------

constexpr uint8_t AttributeReadOnly = 0x01;
constexpr uint8_t AttributeHidden = 0x02;
constexpr uint8_t AttributeSystem = 0x04;
constexpr uint8_t AttributeDirectory = 0x10;
constexpr uint8_t AttributeArchive = 0x20;

#pragma pack(push, 1)
// The 43-byte disk transfer area record of find first / find next.
struct FindRecord {
    // DOS's own search state (the emulation keeps its search slot here).
    uint8_t reserved[21] = {};
    // attribute of the entry found (AttributeDirectory, AttributeReadOnly, ...)
    uint8_t attribute = 0;
    // DOS packed time: bits 15-11 hours, 10-5 minutes, 4-0 seconds / 2
    uint16_t time = 0;
    // DOS packed date: bits 15-9 year - 1980, 8-5 month, 4-0 day
    uint16_t date = 0;
    // file size in bytes, held to 2^31 - 1
    uint32_t size = 0;
    // 8.3 name, upper case, NUL-ended
    char name[13] = {};
};
#pragma pack(pop)
static_assert(sizeof(FindRecord) == 43);

// fn 4Eh with the record as DTA: 0 on a match, else a DOS error code (18: no more files).
int findFirst(const char* pattern, uint8_t attribute, FindRecord* record);
// fn 4Fh: 0 on a match, else 18.
int findNext(FindRecord* record);

// ---- Standard streams --------------------------------------------------------

// fn 40h on handle 1: written at once, at the cursor as the console does it.
void writeText(const char* text);
// The standard output stream: text and a line end.
void writeLine(const char* text);
// One line from standard input, echoed at the cursor; BACKSPACE edits, ENTER ends.
// At most capacity - 1 characters are taken (further keys are refused); the
// buffer is NUL-ended and holds no line end.
void readLine(char* buffer, int capacity);

// Text stream reading, mode "rt" (CR LF read as LF).
using TextStream = int16_t;
constexpr TextStream NoStream = -1;
TextStream openTextStream(const char* path);
// fgets: at most limit - 1 characters, up to and including the LF; false at end of file.
bool readTextLine(TextStream stream, char* buffer, int limit);
void rewindTextStream(TextStream stream);
void closeTextStream(TextStream stream);

// ---- Memory and exit ---------------------------------------------------------

// fn 48h: a block of paragraphs x 16 bytes from the conventional-memory pool,
// or nullptr when the pool cannot give it. Blocks are never given back.
uint8_t* allocateParagraphs(uint16_t paragraphs);

// fn 4Ch through the run-time exit: output flushed, the process ends.
[[noreturn]] void exitProgram(int code);
