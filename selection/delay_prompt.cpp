// The F2 prompt for the delay between pictures, on row 23.
#include "selection/delay_prompt.h"

#include "platform/system_services.h"
#include "viewer/decimal.h"
#include "viewer/settings.h"

namespace {

constexpr const char* Prompt = "Display rate (-1 = manual):";
constexpr int PromptLength = 27;
constexpr int PromptRow = 23;
constexpr uint8_t PromptAttribute = 0x0F;
constexpr uint8_t BlankAttribute = 0x07;
// 19 characters and the NUL: readLine refuses further keys.
constexpr int LineCapacity = 20;

} // namespace

void promptDelay() {
    putTextAt(Prompt, PromptAttribute, 0, PromptRow);
    clearToLineEnd(BlankAttribute, PromptLength, PromptRow);
    setCursor(PromptLength, PromptRow);
    char line[LineCapacity] = {};
    readLine(line, LineCapacity);
    settings.delaySeconds = wrappingDecimal(line);
    clearToLineEnd(BlankAttribute, 0, PromptRow);
    setCursor(0, HiddenCursorRow);
}
