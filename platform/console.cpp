// The DOS console on the text screen: standard output written at the cursor
// as the BIOS teletype does it (and copied to the host's standard output),
// and line input echoed at the cursor.
#include "platform/console.h"

#include <cstdio>
#include <cstring>

#include "platform/emulated_pc.h"
#include "platform/keyboard.h"
#include "platform/text_screen.h"

namespace {

constexpr uint8_t CarriageReturn = 0x0D;
constexpr uint8_t LineFeed = 0x0A;
constexpr uint8_t Backspace = 0x08;
constexpr uint8_t Tab = 0x09;
constexpr uint8_t Bell = 0x07;
constexpr int TabStop = 8;

void scrollUp() {
    constexpr size_t RowBytes = TextColumns * 2;
    std::memmove(emulatedPc.text.cells.data(), emulatedPc.text.cells.data() + RowBytes,
                 RowBytes * (TextRows - 1));
    blankTextCells((TextRows - 1) * TextColumns, TextRows * TextColumns, LightGreyOnBlack);
}

void lineFeed() {
    if (emulatedPc.text.cursorRow >= TextRows - 1) {
        scrollUp();
        emulatedPc.text.cursorRow = TextRows - 1;
    } else {
        ++emulatedPc.text.cursorRow;
    }
}

// The byte as the host's terminal gets it: the messages are ASCII, but one
// of them quotes a byte of the file ("Bad seperator character"), and a
// terminal must never be handed a control or a code-page byte it would read
// as one. Line ends and tabs pass.
char terminalSafe(char c) {
    const auto byte = static_cast<unsigned char>(c);
    const bool layout = c == '\n' || c == '\r' || c == '\t';
    return (byte >= BlankCharacter && byte < 0x7F) || layout ? c : '?';
}

// Copies output to the host's terminal: a terminal wants LF where DOS wrote
// CR LF.
void copyToHost(const char* text, bool lineEnd) {
    for (const char* c = text; *c != '\0'; ++c) {
        std::fputc(terminalSafe(*c), stdout);
    }
    if (lineEnd) {
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
    StandardOutput& output = emulatedPc.output;
    output.partLine.append(text);
    if (lineEnd) {
        output.lastLine.swap(output.partLine);
        output.partLine.clear();
        output.lineUnanswered = true;
    }
}

// The teletype output of one character at the cursor (CR, LF, BS, TAB, wrap
// at column 80, scroll at the bottom); nothing goes to the host.
void consoleCharacter(uint8_t character) {
    ++emulatedPc.activity.work;
    // A cursor parked below the screen (to hide it) writes on the last row.
    if (emulatedPc.text.cursorRow >= TextRows) {
        scrollUp();
        emulatedPc.text.cursorRow = TextRows - 1;
    }
    switch (character) {
    case CarriageReturn:
        emulatedPc.text.cursorColumn = 0;
        return;
    case LineFeed:
        lineFeed();
        return;
    case Backspace:
        if (emulatedPc.text.cursorColumn > 0) {
            --emulatedPc.text.cursorColumn;
        }
        return;
    case Bell:
        return;
    case Tab:
        do {
            consoleCharacter(BlankCharacter);
        } while (emulatedPc.text.cursorColumn % TabStop != 0);
        return;
    default:
        break;
    }
    // The teletype writes the character only; the cell keeps its attribute.
    size_t cell =
        static_cast<size_t>(emulatedPc.text.cursorRow * TextColumns + emulatedPc.text.cursorColumn);
    emulatedPc.text.cells[cell * 2] = character;
    if (++emulatedPc.text.cursorColumn >= TextColumns) {
        emulatedPc.text.cursorColumn = 0;
        lineFeed();
    }
}

} // namespace

void writeText(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) {
        consoleCharacter(static_cast<uint8_t>(*c));
    }
    copyToHost(text, false);
}

void writeLine(const char* text) {
    // The text-mode stream turns every LF, its own line end included, into CR LF.
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\n') {
            consoleCharacter(CarriageReturn);
        }
        consoleCharacter(static_cast<uint8_t>(*c));
    }
    consoleCharacter(CarriageReturn);
    consoleCharacter(LineFeed);
    copyToHost(text, true);
}

void readLine(char* buffer, int capacity) {
    if (capacity <= 0) {
        return;
    }
    int length = 0;
    for (;;) {
        uint16_t key = readKey();
        uint8_t character = static_cast<uint8_t>(key & 0xFF);
        if (character == CarriageReturn) {
            break;
        }
        if (character == Backspace) {
            if (length > 0) {
                --length;
                consoleCharacter(Backspace);
                consoleCharacter(BlankCharacter);
                consoleCharacter(Backspace);
            }
            continue;
        }
        // Keys without a character (arrows, function keys), control
        // characters and keys past the buffer's room are refused.
        if (character < BlankCharacter || length >= capacity - 1) {
            continue;
        }
        buffer[length++] = static_cast<char>(character);
        consoleCharacter(character);
    }
    buffer[length] = '\0';
    consoleCharacter(CarriageReturn);
    consoleCharacter(LineFeed);
}
