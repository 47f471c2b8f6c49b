// Temporary weak placeholders so that every folder links while the others are
// being written. A real definition in vistrel_core always wins; this file goes
// once every folder is complete.
#include <cstdlib>

#include "colour/dither.h"
#include "colour/palette_mapping.h"
#include "gif/decoder.h"
#include "gif/input_reader.h"
#include "gif/lzw.h"
#include "platform/display_adapter.h"
#include "platform/emulated_pc.h"
#include "platform/host_hooks.h"
#include "platform/system_services.h"
#include "host/hosts.h"
#include <cstdio>
#include "raster/image_output.h"
#include "raster/presentation.h"
#include "raster/scrolling.h"
#include "selection/catalogue.h"
#include "selection/commands.h"
#include "selection/help_info.h"
#include "selection/list_screen.h"
#include "shell/entry.h"
#include "shell/error_report.h"
#include "shell/file_spec.h"
#include "shell/options.h"
#include "shell/settings.h"
#include "slides/sequence.h"
#include "slides/slide_file.h"

#define WEAK [[gnu::weak]]

// platform
WEAK EmulatedPc pc;
WEAK HostHooks hostHooks;
WEAK extern const std::array<uint8_t, 17> DefaultPalette = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63, 0};
WEAK void powerOnPc() {}
WEAK DosHandle openMemoryFile(const uint8_t*, uint32_t) { return NoHandle; }
WEAK bool pushKey(uint16_t) { return false; }
WEAK int keyRoom() { return 0; }
WEAK void renderDisplay(DisplayFrame&, bool) {}
WEAK uint32_t egaToRgb(uint8_t) { return 0; }
WEAK uint16_t readKey() { return KeyEscape; }
WEAK uint16_t keyReady() { return 0; }
WEAK uint8_t shiftFlags() { return 0; }
WEAK uint16_t tickCount() { return 0; }
WEAK void setVideoMode(uint8_t) {}
WEAK void setCursor(int, int) {}
WEAK void putTextAt(const char*, uint8_t, int, int) {}
WEAK void clearToLineEnd(uint8_t, int, int) {}
WEAK void setAttributeRun(uint8_t, int, int, int) {}
WEAK DosHandle openFile(const char*) { return NoHandle; }
WEAK int32_t readFile(DosHandle, uint8_t*, uint16_t) { return -1; }
WEAK void closeFile(DosHandle) {}
WEAK int findFirst(const char*, uint8_t, FindRecord*) { return 18; }
WEAK int findNext(FindRecord*) { return 18; }
WEAK void writeText(const char*) {}
WEAK void writeLine(const char*) {}
WEAK void readLine(char* buffer, int) { buffer[0] = 0; }
WEAK TextStream openTextStream(const char*) { return NoStream; }
WEAK bool readTextLine(TextStream, char*, int) { return false; }
WEAK void rewindTextStream(TextStream) {}
WEAK void closeTextStream(TextStream) {}
WEAK uint8_t* allocateParagraphs(uint16_t paragraphs) {
    return static_cast<uint8_t*>(std::calloc(paragraphs, 16));
}
WEAK void exitProgram(int code) { std::exit(code); }
WEAK void outByte(uint16_t, uint8_t) {}
WEAK uint8_t inByte(uint16_t) { return 0; }
WEAK uint8_t readVideoByte(uint16_t) { return 0; }
WEAK void writeVideoByte(uint16_t, uint8_t) {}
WEAK void writeVideoBlock(uint16_t, const uint8_t*, uint16_t) {}
WEAK void setPaletteBlock(const uint8_t*) {}
WEAK uint8_t egaInformation() { return 0; }
WEAK uint8_t readRomByte(uint16_t) { return 0; }
WEAK uint16_t readRomWord(uint16_t) { return 0; }
WEAK void callRomEntry(uint16_t, uint16_t, uint16_t, const uint8_t*) {}
WEAK void writeBiosDataWord(uint16_t, uint16_t) {}
WEAK void writeBiosDataByte(uint16_t, uint8_t) {}
WEAK void disableInterrupts() {}
WEAK void enableInterrupts() {}

// shell


// colour

// raster

// hosts
WEAK bool startHeadlessHost() { std::fputs("vistrel: the headless host is not built yet\n", stderr); return false; }
WEAK bool startSdlHost() { std::fputs("vistrel: the window host is not built yet; try VISTREL_HOST=headless\n", stderr); return false; }
