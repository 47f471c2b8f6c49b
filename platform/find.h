// DOS directory search, find first and find next (INT 21h fn 1Ah, 4Eh, 4Fh),
// over the DOS names of drive C:.
#pragma once

#include <cstdint>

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
