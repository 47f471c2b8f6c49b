// The fixed sixteen-colour palette of dithered pictures and the 2 x 2 pattern
// of every 13 x 13 x 13 colour level, computed while compiling.
#include "colour/dither_table.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace {

// Registers 0-7 the corners of the colour cube at full intensity, 9-15 the
// colours of 1-7 at one third, 8 grey at two thirds.
constexpr std::array<uint8_t, 16> FixedPalette = {0, 9, 18, 27, 36, 45, 54, 63,
                                                  7, 8, 16, 24, 32, 40, 48, 56};
constexpr int Levels = DitherLevels;
constexpr size_t Entries = Levels * Levels * Levels;
constexpr size_t Registers = 16;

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

// Each register's place in PlacementOrder.
constexpr std::array<uint8_t, Registers> placementRanks() {
    std::array<uint8_t, Registers> ranks = {};
    for (size_t i = 0; i < Registers; ++i)
        ranks[PlacementOrder[i]] = static_cast<uint8_t>(i);
    return ranks;
}

// Thirds of red, green and blue of each register.
constexpr std::array<std::array<int, 3>, Registers> registerThirds() {
    std::array<std::array<int, 3>, Registers> result = {};
    for (size_t k = 0; k < Registers; ++k)
        result[k] = {thirds(FixedPalette[k], 2, 5), thirds(FixedPalette[k], 1, 4),
                     thirds(FixedPalette[k], 0, 3)};
    return result;
}

struct Mix {
    // the four registers, ascending; valid only when rank >= 0
    std::array<uint8_t, 4> registers = {};
    // sum of squared thirds over the four colours and three channels: how far
    // the colours spread from their average (smaller looks smoother), 0-108
    int spread = 0;
    // position in the ascending enumeration of four-register multisets, -1 none
    int rank = -1;
    // the registers placed in the block, as a pattern word
    uint16_t pattern = 0;
};

constexpr uint16_t placePattern(const std::array<uint8_t, 4>& registers) {
    constexpr std::array<uint8_t, Registers> ranks = placementRanks();
    std::array<uint8_t, 4> ordered = registers;
    for (size_t i = 1; i < 4; ++i)
        for (size_t j = i; j > 0 && ranks[ordered[j]] < ranks[ordered[j - 1]]; --j) {
            const uint8_t t = ordered[j];
            ordered[j] = ordered[j - 1];
            ordered[j - 1] = t;
        }
    const unsigned topLeft = ordered[0], bottomRight = ordered[1], bottomLeft = ordered[2],
                   topRight = ordered[3];
    return static_cast<uint16_t>(topLeft | bottomLeft << 4 | topRight << 8 | bottomRight << 12);
}

// Mixes whose lowest register is first, each kept at its triple of channel
// sums: the least spread, among equals the one enumerated last.
constexpr std::array<Mix, Entries> buildMixesFrom(size_t first) {
    constexpr std::array<std::array<int, 3>, Registers> channel = registerThirds();
    std::array<Mix, Entries> mixes = {};
    // multisets enumerated before those starting at first
    int rank = 0;
    for (size_t a = 0; a < first; ++a)
        for (size_t b = a; b < Registers; ++b)
            rank += static_cast<int>((Registers - b) * (Registers - b + 1) / 2);
    const size_t a = first;
    for (size_t b = a; b < Registers; ++b)
        for (size_t c = b; c < Registers; ++c)
            for (size_t d = c; d < Registers; ++d, ++rank) {
                int sum[3] = {0, 0, 0};
                int spread = 0;
                for (size_t ch = 0; ch < 3; ++ch) {
                    const int va = channel[a][ch], vb = channel[b][ch], vc = channel[c][ch],
                              vd = channel[d][ch];
                    sum[ch] = va + vb + vc + vd;
                    spread += va * va + vb * vb + vc * vc + vd * vd;
                }
                Mix& slot = mixes[static_cast<size_t>(ditherIndex(sum[0], sum[1], sum[2]))];
                if (slot.rank < 0 || spread <= slot.spread) {
                    slot.registers = {static_cast<uint8_t>(a), static_cast<uint8_t>(b),
                                      static_cast<uint8_t>(c), static_cast<uint8_t>(d)};
                    slot.spread = spread;
                    slot.rank = rank;
                }
            }
    return mixes;
}

// Each its own constant evaluation, which keeps every evaluation within the
// compilers' step limits.
template <size_t First> constexpr std::array<Mix, Entries> MixesFrom = buildMixesFrom(First);

// For each reachable triple of channel sums, the mix that reaches it with the
// least spread; among equals the one enumerated last.
template <size_t... First>
constexpr std::array<Mix, Entries> joinMixes(std::index_sequence<First...>) {
    const std::array<const std::array<Mix, Entries>*, Registers> parts = {&MixesFrom<First>...};
    std::array<Mix, Entries> mixes = {};
    for (const auto* part : parts)
        for (size_t i = 0; i < Entries; ++i) {
            const Mix& m = (*part)[i];
            if (m.rank >= 0 && (mixes[i].rank < 0 || m.spread <= mixes[i].spread))
                mixes[i] = m;
        }
    for (Mix& m : mixes)
        if (m.rank >= 0)
            m.pattern = placePattern(m.registers);
    return mixes;
}

constexpr std::array<Mix, Entries> Mixes = joinMixes(std::make_index_sequence<Registers>{});

// One red level's 169 entries: each a constant evaluation of its own, which
// keeps every evaluation within the compilers' step limits.
constexpr std::array<uint16_t, Levels * Levels> buildRedLevel(int r) {
    std::array<uint16_t, Levels* Levels> row = {};
    for (int g = 0; g < Levels; ++g)
        for (int b = 0; b < Levels; ++b) {
            // Every level triple has a mix within one level in each channel
            // (distance 2 at most, checked below), and any sum two or more
            // levels away in some channel is at distance 4 or more: the
            // 3 x 3 x 3 neighbourhood holds the best.
            int bestDistance = 1 << 30, bestSpread = 0, bestRank = -1;
            uint16_t best = 0;
            for (int sr = r - 1; sr <= r + 1; ++sr)
                for (int sg = g - 1; sg <= g + 1; ++sg)
                    for (int sb = b - 1; sb <= b + 1; ++sb) {
                        if (sr < 0 || sg < 0 || sb < 0 || sr >= Levels || sg >= Levels ||
                            sb >= Levels)
                            continue;
                        const Mix& m = Mixes[static_cast<size_t>(ditherIndex(sr, sg, sb))];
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
                            best = m.pattern;
                        }
                    }
            if (bestDistance > 2)
                throw "a level triple lies farther from every mix than the search reaches";
            row[static_cast<size_t>(g * Levels + b)] = best;
        }
    return row;
}

template <int R> constexpr std::array<uint16_t, Levels * Levels> RedLevel = buildRedLevel(R);

template <size_t... R>
constexpr std::array<uint16_t, Entries> joinRedLevels(std::index_sequence<R...>) {
    std::array<uint16_t, Entries> table = {};
    const std::array<const std::array<uint16_t, Levels * Levels>*, Levels> rows = {
        &RedLevel<static_cast<int>(R)>...};
    for (size_t r = 0; r < Levels; ++r)
        for (size_t i = 0; i < Levels * Levels; ++i)
            table[r * Levels * Levels + i] = (*rows[r])[i];
    return table;
}

// Evaluated by the compiler: the program carries the finished table.
constexpr std::array<uint16_t, Entries> ComputedTable =
    joinRedLevels(std::make_index_sequence<Levels>{});

} // namespace

extern const std::array<uint8_t, 16> DitherPalette = FixedPalette;
extern const std::array<uint16_t, 2197> DitherTable = ComputedTable;
