// The buffered reader over files of the sizes where its refills matter.
#include <gtest/gtest.h>

#include "decoding.h"
#include "gif/input_reader.h"
#include "platform/emulated_pc.h"
#include "raster/image_output.h"

namespace {

std::vector<uint8_t> numberedBytes(size_t size, uint8_t salt) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 256 + salt);
    }
    return bytes;
}

class InputReaderTest : public testing::Test {
  protected:
    void SetUp() override { prepareDecoder(); }
};

TEST_F(InputReaderTest, DeliversEveryByteThenFailsAtEndOfFile) {
    for (size_t size : {size_t{0}, size_t{1}, size_t{32767}, size_t{32768}, size_t{32769},
                        size_t{40000}, size_t{65536 + 5}}) {
        SCOPED_TRACE("file of " + std::to_string(size) + " bytes");
        std::vector<uint8_t> bytes = numberedBytes(size, 3);
        attachBytes(bytes);
        for (size_t i = 0; i < size; ++i) {
            uint16_t value = 0xFFFF;
            ASSERT_TRUE(nextByte(value)) << "byte " << i;
            ASSERT_EQ(value, bytes[i]) << "byte " << i;
            // One read per 32,768 bytes: remaining + position is what the
            // latest read delivered.
            size_t delivered = std::min<size_t>(32768, size - i / 32768 * 32768);
            ASSERT_EQ(size_t(inputReader.remaining + inputReader.position), delivered)
                << "byte " << i;
        }
        uint16_t value = 0x1234;
        EXPECT_FALSE(nextByte(value));
        EXPECT_EQ(value, 0x1234) << "a failed read leaves the value alone";
        // The reader has no end-of-file state: it asks again and fails again.
        EXPECT_FALSE(nextByte(value));
        EXPECT_LT(inputReader.remaining, 0);
    }
}

TEST_F(InputReaderTest, FortyThousandBytesComeAsTwoReads) {
    std::vector<uint8_t> bytes = numberedBytes(40000, 9);
    attachBytes(bytes);
    uint16_t value = 0;
    ASSERT_TRUE(nextByte(value));
    EXPECT_EQ(inputReader.remaining, 32767);
    EXPECT_EQ(inputReader.position, 1);
    ASSERT_TRUE(skipBytes(32767));
    EXPECT_EQ(inputReader.remaining, 0);
    EXPECT_EQ(inputReader.position, 32768);
    ASSERT_TRUE(nextByte(value));
    EXPECT_EQ(value, bytes[32768]);
    EXPECT_EQ(inputReader.remaining, 7231);
    EXPECT_EQ(inputReader.position, 1);
}

TEST_F(InputReaderTest, ReadsAndSkipsAcrossTheRefill) {
    std::vector<uint8_t> bytes = numberedBytes(40000, 5);
    attachBytes(bytes);
    std::vector<uint8_t> taken(32760);
    ASSERT_TRUE(readBytes(taken.data(), 32760));
    uint8_t across[20] = {};
    ASSERT_TRUE(readBytes(across, 20));
    EXPECT_TRUE(std::equal(across, across + 20, bytes.begin() + 32760));
    EXPECT_EQ(inputReader.remaining + inputReader.position, 7232);
    ASSERT_TRUE(skipBytes(40000 - 32780 - 1));
    uint16_t value = 0;
    ASSERT_TRUE(nextByte(value));
    EXPECT_EQ(value, bytes.back());
    EXPECT_FALSE(skipBytes(1));

    attachBytes(bytes);
    ASSERT_TRUE(skipBytes(32767));
    ASSERT_TRUE(skipBytes(2));
    ASSERT_TRUE(nextByte(value));
    EXPECT_EQ(value, bytes[32769]);
}

TEST_F(InputReaderTest, ReadBytesStoresWhatThereIsAndFails) {
    std::vector<uint8_t> bytes = numberedBytes(10, 1);
    attachBytes(bytes);
    uint8_t destination[16];
    std::fill(std::begin(destination), std::end(destination), uint8_t{0xEE});
    EXPECT_FALSE(readBytes(destination, 16));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), destination));
    EXPECT_EQ(destination[10], 0xEE);

    attachBytes(bytes);
    EXPECT_FALSE(skipBytes(11));
    attachBytes(bytes);
    EXPECT_TRUE(skipBytes(10));
    uint16_t value = 0;
    EXPECT_FALSE(nextByte(value));
}

TEST_F(InputReaderTest, AttachDropsWhatThePreviousFileLeft) {
    std::vector<uint8_t> first = numberedBytes(1000, 1);
    std::vector<uint8_t> second = numberedBytes(3, 100);
    attachBytes(first);
    uint16_t value = 0;
    ASSERT_TRUE(nextByte(value));
    attachBytes(second);
    uint8_t taken[3] = {};
    ASSERT_TRUE(readBytes(taken, 3));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), taken));
    EXPECT_FALSE(nextByte(value)) << "a byte of the first file came through";
}

TEST_F(InputReaderTest, BufferIsReservedFromThePoolOnce) {
    // The start-up reserved 2,048 paragraphs for it, the image buffer right
    // after them.
    uint8_t* const buffer = inputReader.buffer;
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(PlanarImageBuffer - buffer, 2048 * 16);
    // Files of every size, each read to its end, take nothing more from the
    // pool and are read into the same block.
    const uint32_t freeBefore = emulatedPc.memory.paragraphsFree;
    for (size_t size : {size_t{10}, size_t{32768}, size_t{70000}}) {
        std::vector<uint8_t> bytes = numberedBytes(size, 5);
        attachBytes(bytes);
        ASSERT_TRUE(skipBytes(static_cast<uint16_t>(size / 2)));
        ASSERT_TRUE(skipBytes(static_cast<uint16_t>(size - size / 2)));
        EXPECT_EQ(inputReader.buffer, buffer) << size << " bytes";
    }
    EXPECT_EQ(emulatedPc.memory.paragraphsFree, freeBefore);
}

} // namespace
