// The fast loops checked against the reference decoder.
#include "support/reference_check.h"

#include <algorithm>
#include <iterator>

#include "colour/palette_mapping.h"
#include "gif/input_reader.h"
#include "gif/lzw.h"
#include "platform/system_services.h"
#include "support/reference_lzw.h"

namespace {

std::vector<uint8_t> pixelsWritten;
std::vector<uint64_t> pixelsAtPolls;
// where in the code buffer each poll came: in full stacks no pixels show
// where a poll came, so these must be the same as handed on at polls
std::vector<uint16_t> bitsAtPolls;

void keepRun(const uint8_t* pixels, uint16_t count) {
    pixelsWritten.insert(pixelsWritten.end(), pixels, pixels + count);
}

void notePoll() {
    pixelsAtPolls.push_back(pixelsWritten.size());
    bitsAtPolls.push_back(lzwState.bitPosition);
}

// Expands the data with the expansion given, from a memory file of them; the
// bytes of the file it leaves unread in size (SIZE_MAX without a handle).
bool expandFromMemory(const std::vector<uint8_t>& imageData, const ImageExpansion& expansion,
                      size_t& unread) {
    static const uint8_t nothing = 0;
    const DosHandle handle = openMemoryFile(imageData.empty() ? &nothing : imageData.data(),
                                            static_cast<uint32_t>(imageData.size()));
    unread = SIZE_MAX;
    if (handle == NoHandle) {
        return false;
    }
    attachInput(handle);
    const bool ok = expandImageData(expansion);
    unread = 0;
    for (uint16_t value = 0; nextByte(value);) {
        ++unread;
    }
    closeFile(handle);
    return ok;
}

} // namespace

std::string loopsDifferFromReference(const std::vector<uint8_t>& imageData, uint32_t imagePixels,
                                     uint32_t storablePixels) {
    for (int i = 0; i < 256; ++i) {
        ColourIndexMap[i] = static_cast<uint8_t>(i);
    }
    const ReferenceExpansion expected = referenceExpand(imageData, imagePixels, storablePixels);
    // Every expansion leaves the input where one that stores every pixel
    // does, however much it stored: the file's next block is read from
    // there, and after an end code that need not be the terminator.
    ImageExpansion storingAll;
    storingAll.writer = keepRun;
    storingAll.poll = notePoll;
    storingAll.imagePixels = imagePixels;
    size_t unreadStoringAll = 0;
    expandFromMemory(imageData, storingAll, unreadStoringAll);
    if (unreadStoringAll == SIZE_MAX) {
        return "no DOS handle for the data";
    }
    for (CodeLoop loop : {CodeLoop::Portable, CodeLoop::Bmi2}) {
        if (!codeLoopAvailable(loop)) {
            continue;
        }
        std::vector<uint16_t> bitsAtPollsHandingOn;
        for (bool handOn : {true, false}) {
            const std::string way = std::string(loop == CodeLoop::Bmi2 ? "BMI2" : "portable") +
                                    " loop, " +
                                    (handOn ? "handed on at polls" : "handed on in full stacks");
            ImageExpansion expansion;
            expansion.writer = keepRun;
            expansion.poll = notePoll;
            expansion.storablePixels = storablePixels;
            expansion.imagePixels = imagePixels;
            expansion.handOnBeforePoll = handOn;
            expansion.loop = loop;
            pixelsWritten.clear();
            pixelsAtPolls.clear();
            bitsAtPolls.clear();
            // The read-through's lengths are all written in the image before
            // they are read: whatever the table holds must not matter, so it
            // holds something else at every expansion.
            static uint16_t scribble = 0;
            std::fill(std::begin(lzwTables.throughLengths), std::end(lzwTables.throughLengths),
                      scribble += 0x3B7);
            size_t unread = 0;
            const bool ok = expandFromMemory(imageData, expansion, unread);
            if (ok != expected.ok) {
                return way + ": expansion says " + (ok ? "whole" : "failed") + ", the reference " +
                       (expected.ok ? "whole" : "failed");
            }
            if (unread != unreadStoringAll) {
                return way + ": " + std::to_string(unread) + " bytes of the input left unread, " +
                       std::to_string(unreadStoringAll) + " by an expansion storing every pixel";
            }
            // Past the storable pixels the writer may have had up to a
            // stack more; those before must be the reference's.
            const size_t stored = expected.pixels.size();
            const bool allStored = expected.decoded <= storablePixels;
            if (pixelsWritten.size() < stored || (allStored && pixelsWritten.size() != stored)) {
                return way + ": " + std::to_string(pixelsWritten.size()) + " pixels written, " +
                       std::to_string(stored) + " by the reference";
            }
            for (size_t i = 0; i < stored; ++i) {
                if (pixelsWritten[i] != expected.pixels[i]) {
                    return way + ": pixel " + std::to_string(i) + " is " +
                           std::to_string(pixelsWritten[i]) + ", the reference's " +
                           std::to_string(expected.pixels[i]);
                }
            }
            if (pixelsAtPolls.size() != expected.pixelsAtPolls.size()) {
                return way + ": " + std::to_string(pixelsAtPolls.size()) + " polls, " +
                       std::to_string(expected.pixelsAtPolls.size()) + " by the reference";
            }
            if (handOn && allStored && pixelsAtPolls != expected.pixelsAtPolls) {
                return way + ": the polls come after other pixels than the reference's";
            }
            if (handOn) {
                bitsAtPollsHandingOn = bitsAtPolls;
            } else if (allStored && bitsAtPolls != bitsAtPollsHandingOn) {
                return way + ": the polls come at other codes than handed on at polls";
            }
        }
    }
    return "";
}
