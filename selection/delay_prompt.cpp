// The F2 prompt for the delay between pictures, on row 23.
#include "platform/system_services.h"
#include "selection/help_info.h"
#include "shell/settings.h"

namespace {

constexpr const char* Prompt = "Display rate (-1 = manual):";
constexpr int PromptLength = 27;
constexpr int PromptRow = 23;
constexpr uint8_t PromptAttribute = 0x0F;
constexpr uint8_t BlankAttribute = 0x07;
// 19 characters and the NUL: readLine refuses further keys.
constexpr int LineCapacity = 20;

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The number the line starts with after white space, taken to its low 16
// bits as a signed value; no digits give 0. Wraps instead of overflowing,
// since 19 digits may exceed any integer type.
int16_t parseDelay(const char* line) {
    while (isWhiteSpace(*line))
        ++line;
    bool negative = false;
    if (*line == '+' || *line == '-')
        negative = *line++ == '-';
    uint16_t value = 0;
    while (*line >= '0' && *line <= '9')
        value = static_cast<uint16_t>(value * 10U + static_cast<unsigned>(*line++ - '0'));
    if (negative)
        value = static_cast<uint16_t>(0U - value);
    return static_cast<int16_t>(value);
}

} // namespace

void promptDelay() {
    putTextAt(Prompt, PromptAttribute, 0, PromptRow);
    clearToLineEnd(BlankAttribute, PromptLength, PromptRow);
    setCursor(PromptLength, PromptRow);
    char line[LineCapacity] = {};
    readLine(line, LineCapacity);
    settings.delaySeconds = parseDelay(line);
    clearToLineEnd(BlankAttribute, 0, PromptRow);
    setCursor(0, HiddenCursorRow);
}
