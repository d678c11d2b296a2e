// PNG files built from a fuzzer's input (PngBuild.h). The chunks are
// written here by hand (zlib for the image data and the CRCs): libpng's
// writer would filter the rows itself, and the point is rows filtered as
// the input says.
#include "fuzz/PngBuild.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace fuzz {
namespace {

using TBytes = std::vector<std::uint8_t>;

// Parallel to kChannels: one index picks the colour type and its samples per pixel, so the two
// tables must keep the same order.
constexpr std::uint8_t kColourTypes[] = {0, 2, 3, 4, 6};
constexpr int kChannels[] = {1, 3, 1, 2, 4};
constexpr int kMaxSide = 64;

// One interlace pass: its first pixel (x0, y0) and the steps dx and dy to the next.
struct TPass {
    int x0, y0, dx, dy;
};
constexpr TPass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
// A picture without interlacing is a single pass over every pixel, so both cases share the row
// loop.
constexpr TPass kWhole[] = {{0, 0, 1, 1}};

// The input read field by field; past its end, zeros.
class TReader {
public:
    explicit TReader(std::span<const std::uint8_t> input) : input_(input) {}
    std::uint8_t Byte() { return at_ < input_.size() ? input_[at_++] : 0; }
    void Bytes(TBytes& out, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) out.push_back(Byte());
    }
    // The rest, cycled: row bytes for as long as the picture needs them.
    std::uint8_t Cycled() {
        if (input_.empty()) return 0;
        // Wraps to the first row byte. MarkRest keeps rest_ below the size, so the read that
        // follows stays inside the input.
        if (at_ >= input_.size()) at_ = rest_;
        return input_[at_++];
    }
    // When the earlier fields used up the input, the last byte is the one repeated: for 5 bytes,
    // at_ is 5 and rest_ becomes 4.
    void MarkRest() { rest_ = std::min(at_, input_.size() - (input_.empty() ? 0 : 1)); }

private:
    std::span<const std::uint8_t> input_;
    std::size_t at_ = 0;
    std::size_t rest_ = 0;
};

// Highest byte first, the order PNG uses for its integers.
void Put32(TBytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void Chunk(TBytes& out, std::string_view kind, const TBytes& data) {
    Put32(out, static_cast<std::uint32_t>(data.size()));
    // Taken after the length, since a chunk's CRC covers its kind and data but not its length.
    const std::size_t start = out.size();
    out.insert(out.end(), kind.begin(), kind.end());
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    Put32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::vector<std::uint8_t> BuildPng(std::span<const std::uint8_t> input) {
    TReader in(input);
    const int type = in.Byte() % 5;
    const std::uint8_t colour = kColourTypes[type];
    static constexpr std::array<std::uint8_t, 5> kGreyDepths{1, 2, 4, 8, 16};
    static constexpr std::array<std::uint8_t, 4> kPaletteDepths{1, 2, 4, 8};
    static constexpr std::array<std::uint8_t, 2> kOtherDepths{8, 16};
    const std::uint8_t d = in.Byte();
    // Wrapped within the list for the colour type: grey with d = 7 gives index 2, a depth of 4.
    const std::uint8_t depth = colour == 0   ? kGreyDepths[d % kGreyDepths.size()]
                               : colour == 3 ? kPaletteDepths[d % kPaletteDepths.size()]
                                             : kOtherDepths[d % kOtherDepths.size()];
    const int width = in.Byte() % kMaxSide + 1;
    const int height = in.Byte() % kMaxSide + 1;
    const std::uint8_t flags = in.Byte();
    const int entries = in.Byte() + 1;

    TBytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    TBytes header;
    Put32(header, static_cast<std::uint32_t>(width));
    Put32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {depth, colour, 0, 0, static_cast<std::uint8_t>(flags & 1)});
    Chunk(file, "IHDR", header);

    TBytes palette, trns, grab, pgrc;
    // Capped at what the depth can index: depth 2 with 200 entries asked for reads 4 entries, 12
    // bytes.
    if (colour == 3) in.Bytes(palette, 3 * std::size_t(std::min(entries, 1 << depth)));
    // Types 4 and 6 carry their own alpha, and PNG forbids tRNS there, so trns stays empty for
    // them.
    if (flags & 2) {
        if (colour == 3) in.Bytes(trns, std::size_t(std::min(entries, 1 << depth)));
        if (colour == 0) in.Bytes(trns, 2);
        if (colour == 2) in.Bytes(trns, 6);
    }
    if (flags & 4) in.Bytes(grab, 8);
    if (flags & 8) in.Bytes(pgrc, 16);
    // Must follow the last optional field and precede the first Cycled call: the rows start here
    // and wrap back to here.
    in.MarkRest();

    if (!grab.empty()) Chunk(file, "grAb", grab);
    if (!pgrc.empty()) Chunk(file, "pgRc", pgrc);
    if (colour == 3 && !(flags & 16)) Chunk(file, "PLTE", palette);
    if (!trns.empty() && colour != 3) Chunk(file, "tRNS", trns);

    // The filtered rows, pass by pass.
    const int bitsPerPixel = kChannels[type] * depth;
    TBytes rows;
    for (const TPass& p : (flags & 1) ? std::span<const TPass>(kAdam7) : std::span<const TPass>(kWhole)) {
        // Rounded up, and 0 when the picture ends before the pass begins: for x0 = 4 and dx = 8,
        // width 5 gives 1 column, width 4 none.
        const int columns = width > p.x0 ? (width - p.x0 + p.dx - 1) / p.dx : 0;
        const int lines = height > p.y0 ? (height - p.y0 + p.dy - 1) / p.dy : 0;
        // An empty pass has no rows in the stream, so not even filter bytes may be written for it.
        if (columns == 0) continue;
        // Each row is padded to whole bytes: 5 columns of 1 bit take 1 byte, 3 columns of 4 bits
        // take 2.
        const std::size_t rowBytes = (std::size_t(columns) * std::size_t(bitsPerPixel) + 7) / 8;
        for (int y = 0; y < lines; ++y) {
            // The filter type, 0 to 4, leads each row and uses up one byte of the cycle.
            rows.push_back(in.Cycled() % 5);
            for (std::size_t i = 0; i < rowBytes; ++i) rows.push_back(in.Cycled());
        }
    }
    // The worst-case size, so the buffer cannot be too small; compress2 then sets packed to the
    // size really used.
    uLongf packed = compressBound(static_cast<uLong>(rows.size()));
    TBytes data(packed);
    if (compress2(data.data(), &packed, rows.data(), static_cast<uLong>(rows.size()), 6) != Z_OK) return {};
    data.resize(packed);
    // Flag 16: a palette shorter than the indices need.
    if (colour == 3 && (flags & 16)) {
        palette.resize(3 * std::size_t(std::max(1, entries / 2)));
        Chunk(file, "PLTE", palette);
    }
    // For palette pictures tRNS has to come after PLTE and before IDAT.
    if (!trns.empty() && colour == 3) Chunk(file, "tRNS", trns);
    Chunk(file, "IDAT", data);
    Chunk(file, "IEND", {});
    return file;
}

}  // namespace fuzz
