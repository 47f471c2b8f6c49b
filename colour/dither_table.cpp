// The fixed sixteen-colour palette of dithered pictures and the 2 x 2 pattern
// of every 13 x 13 x 13 colour level, computed while compiling.
#include <array>
#include <cstddef>
#include <cstdint>

#include "colour/dither.h"

extern const std::array<uint8_t, 16> DitherPalette = {0, 9, 18, 27, 36, 45, 54, 63,
                                                      7, 8, 16, 24, 32, 40, 48, 56};

namespace {

constexpr int Levels = 13;
constexpr int Entries = Levels * Levels * Levels;
constexpr int Registers = 16;

// A channel of an EGA colour in thirds of full intensity (0-3): primary bit 2
// thirds, secondary 1. Four such values sum to 0-12, the range of the levels,
// so the block average equals level x 21.25 exactly when the sums match.
constexpr int thirds(uint8_t ega, int primaryBit, int secondaryBit) {
    return 2 * ((ega >> primaryBit) & 1) + ((ega >> secondaryBit) & 1);
}

// Order in which a block's colours take the positions top-left, bottom-right,
// bottom-left, top-right (earlier in this list first). It puts equal colours
// of a two-and-two block on a diagonal, fills the one-colour ramps top-left
// first, and keeps black last, as the published ramps show them.
constexpr std::array<uint8_t, Registers> PlacementOrder = {7, 6, 8,  15, 11, 13, 14, 4,
                                                           2, 9, 10, 12, 1,  3,  5,  0};

struct Mix {
    // the four registers, ascending; valid only when rank >= 0
    std::array<uint8_t, 4> registers = {};
    // sum of squared thirds over the four colours and three channels: how far
    // the colours spread from their average (smaller looks smoother), 0-108
    int spread = 0;
    // position in the ascending enumeration of four-register multisets, -1 none
    int rank = -1;
};

constexpr int levelIndex(int r, int g, int b) {
    return r * Levels * Levels + g * Levels + b;
}

constexpr uint16_t placePattern(const std::array<uint8_t, 4>& registers) {
    std::array<uint8_t, 4> ordered = registers;
    auto priority = [](uint8_t reg) {
        for (int i = 0; i < Registers; ++i)
            if (PlacementOrder[static_cast<size_t>(i)] == reg)
                return i;
        return Registers;
    };
    for (int i = 1; i < 4; ++i)
        for (int j = i; j > 0 && priority(ordered[static_cast<size_t>(j)]) <
                                     priority(ordered[static_cast<size_t>(j - 1)]);
             --j) {
            const uint8_t t = ordered[static_cast<size_t>(j)];
            ordered[static_cast<size_t>(j)] = ordered[static_cast<size_t>(j - 1)];
            ordered[static_cast<size_t>(j - 1)] = t;
        }
    const unsigned topLeft = ordered[0], bottomRight = ordered[1], bottomLeft = ordered[2],
                   topRight = ordered[3];
    return static_cast<uint16_t>(topLeft | bottomLeft << 4 | topRight << 8 | bottomRight << 12);
}

// For each reachable triple of channel sums, the mix that reaches it with the
// least spread; among equals the one enumerated last.
constexpr std::array<Mix, Entries> buildMixes() {
    std::array<Mix, Entries> mixes = {};
    int rank = 0;
    for (int a = 0; a < Registers; ++a)
        for (int b = a; b < Registers; ++b)
            for (int c = b; c < Registers; ++c)
                for (int d = c; d < Registers; ++d, ++rank) {
                    const std::array<uint8_t, 4> regs = {
                        static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c),
                        static_cast<uint8_t>(d)};
                    int sum[3] = {0, 0, 0};
                    int spread = 0;
                    for (uint8_t reg : regs) {
                        const uint8_t ega = DitherPalette[reg];
                        const int ch[3] = {thirds(ega, 2, 5), thirds(ega, 1, 4), thirds(ega, 0, 3)};
                        for (int k = 0; k < 3; ++k) {
                            sum[k] += ch[k];
                            spread += ch[k] * ch[k];
                        }
                    }
                    Mix& slot = mixes[static_cast<size_t>(levelIndex(sum[0], sum[1], sum[2]))];
                    if (slot.rank < 0 || spread <= slot.spread)
                        slot = Mix{regs, spread, rank};
                }
    return mixes;
}

constexpr std::array<uint16_t, Entries> buildDitherTable() {
    const std::array<Mix, Entries> mixes = buildMixes();
    std::array<uint16_t, Entries> table = {};
    for (int r = 0; r < Levels; ++r)
        for (int g = 0; g < Levels; ++g)
            for (int b = 0; b < Levels; ++b) {
                // Every level triple has a mix within one level in each
                // channel (distance 2 at most, checked below), and any sum two
                // or more levels away in some channel is at distance 4 or more:
                // the 3 x 3 x 3 neighbourhood holds the best.
                int bestDistance = 1 << 30, bestSpread = 0, bestRank = -1, best = 0;
                for (int sr = r - 1; sr <= r + 1; ++sr)
                    for (int sg = g - 1; sg <= g + 1; ++sg)
                        for (int sb = b - 1; sb <= b + 1; ++sb) {
                            if (sr < 0 || sg < 0 || sb < 0 || sr >= Levels || sg >= Levels ||
                                sb >= Levels)
                                continue;
                            const int s = levelIndex(sr, sg, sb);
                            const Mix& m = mixes[static_cast<size_t>(s)];
                            if (m.rank < 0)
                                continue;
                            const int distance =
                                (sr - r) * (sr - r) + (sg - g) * (sg - g) + (sb - b) * (sb - b);
                            if (distance < bestDistance ||
                                (distance == bestDistance &&
                                 (m.spread < bestSpread ||
                                  (m.spread == bestSpread && m.rank > bestRank)))) {
                                bestDistance = distance;
                                bestSpread = m.spread;
                                bestRank = m.rank;
                                best = s;
                            }
                        }
                if (bestDistance > 2)
                    throw "a level triple lies farther from every mix than the search reaches";
                table[static_cast<size_t>(levelIndex(r, g, b))] =
                    placePattern(mixes[static_cast<size_t>(best)].registers);
            }
    return table;
}

// Evaluated by the compiler: the program carries the finished table.
constexpr std::array<uint16_t, Entries> ComputedTable = buildDitherTable();

} // namespace

extern const std::array<uint16_t, 2197> DitherTable = ComputedTable;
