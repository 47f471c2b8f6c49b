// The text memory primitives and the console written at the cursor.
#include <gtest/gtest.h>

#include <string>

#include "platform/emulated_pc.h"
#include "platform/power_on.h"
#include "platform/system_services.h"

namespace {

std::string rowText(int row) {
    std::string text;
    for (int column = 0; column < TextColumns; ++column) {
        text += static_cast<char>(
            emulatedPc.text.cells[static_cast<size_t>(row * TextColumns + column) * 2]);
    }
    return text;
}

uint8_t attributeAt(int column, int row) {
    return emulatedPc.text.cells[static_cast<size_t>(row * TextColumns + column) * 2 + 1];
}

class TextScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        powerOnPc();
        setVideoMode(TextMode);
    }
};

TEST_F(TextScreen, ModeTwoClearsToGreyBlanksWithTheCursorHome) {
    putTextAt("dirty", 0x4F, 3, 3);
    setCursor(10, 10);
    setVideoMode(TextMode);
    for (int row = 0; row < TextRows; ++row) {
        EXPECT_EQ(rowText(row), std::string(80, ' ')) << "row " << row;
        EXPECT_EQ(attributeAt(79, row), 0x07);
    }
    EXPECT_EQ(emulatedPc.text.cursorColumn, 0);
    EXPECT_EQ(emulatedPc.text.cursorRow, 0);
    EXPECT_FALSE(emulatedPc.display.graphics);
}

TEST_F(TextScreen, PutTextRunsOnIntoTheNextRowAndStopsAtTheScreenEnd) {
    putTextAt("ABCD", 0x1E, 78, 3);
    EXPECT_EQ(rowText(3).substr(78), "AB");
    EXPECT_EQ(rowText(4).substr(0, 3), "CD ");
    EXPECT_EQ(attributeAt(1, 4), 0x1E);
    EXPECT_EQ(attributeAt(2, 4), 0x07);
    putTextAt("XYZ", 0x70, 78, 24);
    EXPECT_EQ(rowText(24).substr(78), "XY");
    EXPECT_EQ(rowText(0).substr(0, 1), " ") << "nothing wraps to the top";
    putTextAt("hidden row", 0x70, 0, 25);
    EXPECT_EQ(rowText(24).substr(0, 10), std::string(10, ' '));
}

TEST_F(TextScreen, ClearToLineEndAndAttributeRuns) {
    putTextAt(std::string(80, '#').c_str(), 0x07, 0, 5);
    clearToLineEnd(0x1F, 70, 5);
    EXPECT_EQ(rowText(5).substr(69), "#" + std::string(10, ' '));
    EXPECT_EQ(attributeAt(70, 5), 0x1F);
    EXPECT_EQ(attributeAt(69, 5), 0x07);
    EXPECT_EQ(rowText(6), std::string(80, ' '));

    setAttributeRun(0x4E, 3, 68, 5);
    EXPECT_EQ(rowText(5)[68], '#') << "characters stay";
    EXPECT_EQ(attributeAt(68, 5), 0x4E);
    EXPECT_EQ(attributeAt(70, 5), 0x4E);
    EXPECT_EQ(attributeAt(71, 5), 0x1F);
}

TEST_F(TextScreen, ConsoleOutputFollowsTheCursor) {
    struct Case {
        const char* what;
        int column, row;
        const char* text;
        bool line;
        int endColumn, endRow;
    };
    const Case cases[] = {
        {"plain text", 0, 0, "Hello", false, 5, 0},
        {"CR returns to column 0", 10, 2, "ab\rc", false, 1, 2},
        {"bare LF keeps the column", 4, 2, "x\ny", false, 6, 3},
        {"BS steps back", 4, 2, "ab\b", false, 5, 2},
        {"wrap at column 80", 78, 2, "abc", false, 1, 3},
        {"writeLine ends with CR LF", 30, 7, "done", true, 0, 8},
        {"writeLine's own LFs return to column 0", 30, 0, "\n\n\n", true, 0, 4},
    };
    for (const Case& c : cases) {
        setVideoMode(TextMode);
        setCursor(c.column, c.row);
        if (c.line) {
            writeLine(c.text);
        } else {
            writeText(c.text);
        }
        EXPECT_EQ(emulatedPc.text.cursorColumn, c.endColumn) << c.what;
        EXPECT_EQ(emulatedPc.text.cursorRow, c.endRow) << c.what;
    }
    setVideoMode(TextMode);
    writeText("ab\rc");
    EXPECT_EQ(rowText(0).substr(0, 2), "cb");
}

TEST_F(TextScreen, ConsoleScrollsAtTheBottom) {
    putTextAt("top", 0x07, 0, 0);
    putTextAt("second", 0x1F, 0, 1);
    setCursor(0, 24);
    writeLine("last");
    EXPECT_EQ(rowText(0).substr(0, 6), "second");
    EXPECT_EQ(attributeAt(0, 0), 0x1F);
    EXPECT_EQ(rowText(23).substr(0, 4), "last");
    EXPECT_EQ(rowText(24), std::string(80, ' '));
    EXPECT_EQ(emulatedPc.text.cursorRow, 24);
}

class LineInput : public TextScreen {};

TEST_F(LineInput, TypingAndBackspaceEditTheLine) {
    struct Case {
        const char* what;
        std::string typed; // '\b' stands for BACKSPACE; ENTER is added
        int capacity;
        const char* expected;
    };
    const Case cases[] = {
        {"a plain number", "-1", 20, "-1"},
        {"backspace takes the last character", "12\b3", 20, "13"},
        {"backspace on an empty line does nothing", "\b\b5", 20, "5"},
        {"keys past capacity - 1 are refused", "123456", 4, "123"},
        {"room freed by backspace takes keys again", "1234\b\b56", 4, "156"},
        {"an empty line", "", 20, ""},
    };
    for (const Case& c : cases) {
        setVideoMode(TextMode);
        setCursor(27, 23);
        for (char key : c.typed) {
            ASSERT_TRUE(
                pushKey(key == '\b' ? KeyBackspace : characterKeyCode(static_cast<uint8_t>(key))));
        }
        pushKey(KeyUp); // no character: refused
        pushKey(KeyEnter);
        char buffer[20];
        readLine(buffer, c.capacity);
        EXPECT_STREQ(buffer, c.expected) << c.what;
        EXPECT_EQ(rowText(23).substr(27, 8), (std::string(c.expected) + "        ").substr(0, 8))
            << c.what;
    }
}

} // namespace
