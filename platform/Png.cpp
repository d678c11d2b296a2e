// PNG files through libpng (see Png.h for what is read and written).
//
// libpng reports errors through a callback that must not return; it is
// answered with png_longjmp back to the setjmp of the one function that
// drives the library (ReadPng, WritePng). Those functions and the callbacks
// hold no C++ object with a destructor of their own between the setjmp and
// a possible jump: everything they fill lives in a state object of the
// caller, and the caller turns a failure into EPlatformError after the
// library has been left.
//
// Limits on hostile files, checked once the header is known and before the
// pixels get any memory: sides up to kMaxPngSide (libpng's user limits), at
// most TBitmap::kMaxPixels pixels, and no more unpacked row bytes than
// deflate could produce from every byte of the file (1032 to 1 is the
// format's best ratio). Single ancillary chunks are held to 1 MB, and every
// chunk's CRC must be right. Before libpng sees the file, its chunk headers
// are walked: a chunk that claims more bytes than the file holds, or an
// ancillary chunk over 1 MB, is refused there (libpng would take memory for
// a chunk's claimed length before finding the file short).
#include "platform/Png.h"

#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/Files.h"
#include "platform/PlatformError.h"
#include "platform/WholeFile.h"

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr png_byte kGrabName[5] = {'g', 'r', 'A', 'b', 0};
constexpr std::size_t kGrabSize = 8;
// Private (second letter small), ancillary and safe to copy (first and last small).
constexpr png_byte kPageRecordName[5] = {'p', 'g', 'R', 'c', 0};
constexpr png_byte kKeptChunks[] = {'g', 'r', 'A', 'b', 0, 'p', 'g', 'R', 'c', 0};
constexpr int kPaletteEntries = 256;
// Deflate emits at least one bit per 258 bytes of a match (two codes of at
// least one bit for length and distance, rounded up): under 1032 to 1.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
// Header, zlib header and the like, for tiny files.
constexpr std::uint64_t kRatioSlack = 4096;
constexpr png_alloc_size_t kMaxChunkBytes = 1 << 20;
constexpr png_uint_32 kMaxCachedChunks = 256;
constexpr std::size_t kMessageSize = 200;
// Pictures of at most this many bytes of pixels are compressed with zlib's
// smallest hash table: clearing its default one (64 KB, for every picture)
// would cost more than compressing a small picture.
constexpr std::int64_t kSmallPicture = 16 * 1024;
constexpr int kSmallPictureMemLevel = 1;
// The bytes of a PNG besides its pixels' (signature, chunks, a full palette).
constexpr std::size_t kPngOverhead = 1024;

// grAb's numbers, every 32-bit value included (libpng's own helpers leave
// out -2^31, which the chunk can hold).
std::int32_t GetBe32(const png_byte* p) {
    return static_cast<std::int32_t>(std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
                                     std::uint32_t(p[3]));
}
void PutBe32(png_byte* p, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<png_byte>(v >> (24 - 8 * i));
}

struct TReadState {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
    char message[kMessageSize] = {};
    bool hasOffset = false;
    TPngOffset offset;
    bool hasPageRecord = false;
    TPngPageRecord pageRecord{};
    std::vector<std::uint8_t> pixels;  // rows as libpng hands them out
    std::vector<png_bytep> rows;
    std::vector<std::uint8_t> palette;
    std::vector<std::uint8_t> paletteAlpha;
    int width = 0;
    int height = 0;
    bool indexed = false;
};

// The file as libpng writes it: the first `used` bytes of `out`. libpng
// writes a palette 3 bytes at a time, so a write is one copy into room
// made ahead.
struct TWriteState {
    std::vector<std::uint8_t> out;
    std::size_t used = 0;
    char message[kMessageSize] = {};
};

template <class State>
void OnError(png_structp png, png_const_charp text) {
    auto* state = static_cast<State*>(png_get_error_ptr(png));
    std::snprintf(state->message, kMessageSize, "%s", text ? text : "unknown error");
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {
    // Warnings describe ancillary data that was dropped; the picture stands.
}

void ReadBytes(png_structp png, png_bytep out, png_size_t length) {
    auto* state = static_cast<TReadState*>(png_get_io_ptr(png));
    if (length > state->bytes.size() - state->at) png_error(png, "the file ends early");
    std::memcpy(out, state->bytes.data() + state->at, length);
    state->at += length;
}

int OnUnknownChunk(png_structp png, png_unknown_chunkp chunk) {
    if (std::memcmp(chunk->name, kPageRecordName, 4) == 0) {
        auto* state = static_cast<TReadState*>(png_get_user_chunk_ptr(png));
        if (chunk->size != state->pageRecord.size()) return 1;  // not ours: dropped
        std::memcpy(state->pageRecord.data(), chunk->data, state->pageRecord.size());
        state->hasPageRecord = true;
        return 1;
    }
    if (std::memcmp(chunk->name, kGrabName, 4) != 0) return 0;  // dropped
    if (chunk->size != kGrabSize) png_chunk_error(png, "is not 8 bytes long");
    auto* state = static_cast<TReadState*>(png_get_user_chunk_ptr(png));
    state->offset.X = GetBe32(chunk->data);
    state->offset.Y = GetBe32(chunk->data + 4);
    state->hasOffset = true;
    return 1;
}

// Reads the whole picture into `state`; false when libpng or a limit
// refuses the file, with the reason in state.message.
bool ReadPng(png_structp png, png_infop info, TReadState& state) {
    if (setjmp(png_jmpbuf(png))) return false;

    png_set_read_fn(png, &state, ReadBytes);
    png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_chunk_cache_max(png, kMaxCachedChunks);
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_set_read_user_chunk_fn(png, &state, OnUnknownChunk);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kKeptChunks, 2);

    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);

    const std::uint64_t pixels = std::uint64_t(width) * height;
    if (pixels > static_cast<std::uint64_t>(TBitmap::kMaxPixels)) png_error(png, "the picture is too large");
    const std::uint64_t storedRow = (std::uint64_t(width) * png_get_channels(png, info) * depth + 7) / 8 + 1;
    if (storedRow * height > kMaxDeflateRatio * state.bytes.size() + kRatioSlack)
        png_error(png, "the file is too short for the picture it describes");

    state.indexed = colour == PNG_COLOR_TYPE_PALETTE;
    if (state.indexed) {
        if (depth < 8) png_set_packing(png);
    } else {
        png_set_expand(png);
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        if ((colour & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(png, info, PNG_INFO_tRNS))
            png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const std::size_t rowBytes = png_get_rowbytes(png, info);
    if (rowBytes != static_cast<std::size_t>(width) * (state.indexed ? 1 : 4))
        png_error(png, "unexpected row layout after conversion");
    state.width = static_cast<int>(width);
    state.height = static_cast<int>(height);
    state.pixels.resize(rowBytes * height);
    state.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) state.rows[y] = state.pixels.data() + rowBytes * y;
    png_read_image(png, state.rows.data());
    png_read_end(png, info);

    if (state.indexed) {
        png_colorp entries = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &entries, &count) == 0) count = 0;
        state.palette.resize(3 * static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            state.palette[3 * i] = entries[i].red;
            state.palette[3 * i + 1] = entries[i].green;
            state.palette[3 * i + 2] = entries[i].blue;
        }
        png_bytep alpha = nullptr;
        int alphaCount = 0;
        if (png_get_tRNS(png, info, &alpha, &alphaCount, nullptr) != 0 && alpha)
            state.paletteAlpha.assign(alpha, alpha + std::clamp(alphaCount, 0, count));
    }
    return true;
}

struct TReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~TReadStructs() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

[[noreturn]] void Refuse(const std::string& name, const std::string& reason) {
    throw EInvalidImage("Cannot read PNG file " + name + ": " + reason);
}

void WriteBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<TWriteState*>(png_get_io_ptr(png));
    if (length > state->out.size() - state->used) {
        bool grown = true;
        try {
            state->out.resize(std::max(2 * state->out.size(), state->used + length));
        } catch (...) {
            grown = false;
        }
        if (!grown) png_error(png, "Out of system resources");
    }
    std::memcpy(state->out.data() + state->used, data, length);
    state->used += length;
}

void FlushNothing(png_structp) {}

// The picture's rows in `rows` (bytes per pixel as the colour type says:
// RGB or RGBA; palette pictures are written by PngPalette.cpp).
bool WritePng(png_structp png, png_infop info, TWriteState& state, int width, int height, int colourType,
              const TPngOffset* offset, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &state, WriteBytes, FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const std::int64_t pixelBytes =
        static_cast<std::int64_t>(width) * height * (colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3);
    if (pixelBytes <= kSmallPicture) png_set_compression_mem_level(png, kSmallPictureMemLevel);
    // Room for a picture that does not compress, so a small picture's file
    // is put together without growing; a large one's grows as written.
    state.out.resize(static_cast<std::size_t>(std::min(pixelBytes, kSmallPicture)) + height + kPngOverhead);
    png_write_info(png, info);
    if (offset) {
        png_byte grab[kGrabSize];
        PutBe32(grab, offset->X);
        PutBe32(grab + 4, offset->Y);
        png_write_chunk(png, kGrabName, grab, kGrabSize);
    }
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

std::vector<std::uint8_t> Encode(int width, int height, int colourType, const TPngOffset* offset,
                                 std::vector<png_bytep>& rows) {
    TWriteState state;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnError<TWriteState>, OnWarning);
    if (!png) throw EOutOfResources();
    png_infop info = png_create_info_struct(png);
    struct TWriteStructs {
        png_structp& png;
        png_infop& info;
        ~TWriteStructs() { png_destroy_write_struct(&png, info ? &info : nullptr); }
    } guard{png, info};
    if (!info) throw EOutOfResources();
    if (!WritePng(png, info, state, width, height, colourType, offset, rows.data()))
        throw EPlatformError(std::string("Cannot write PNG: ") + state.message);
    state.out.resize(state.used);
    return std::move(state.out);
}

void CheckSize(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxPngSide || height > kMaxPngSide)
        throw EPlatformError("Cannot write PNG: a picture of " + std::to_string(width) + " x " +
                             std::to_string(height) + " pixels cannot be stored");
}

}  // namespace

bool IsPngSignature(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= sizeof kSignature && std::memcmp(bytes.data(), kSignature, sizeof kSignature) == 0;
}

bool IsPngFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::uint8_t head[sizeof kSignature] = {};
    const std::size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return IsPngSignature(std::span<const std::uint8_t>(head, n));
}

namespace {

// Walks the chunk headers; the reason a chunk cannot be read, or "".
const char* ChunkProblem(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t kChunkFrame = 12;  // length, type, CRC
    for (std::size_t at = sizeof kSignature; at + 8 <= bytes.size();) {
        const std::uint64_t length = std::uint64_t(bytes[at]) << 24 | std::uint64_t(bytes[at + 1]) << 16 |
                                     std::uint64_t(bytes[at + 2]) << 8 | bytes[at + 3];
        if (length > bytes.size() - at - std::min<std::size_t>(bytes.size() - at, kChunkFrame))
            return "a chunk claims more bytes than the file holds";
        const bool critical = (bytes[at + 4] & 0x20) == 0;
        if (!critical && length > kMaxChunkBytes) return "an ancillary chunk is larger than 1 MB";
        if (std::memcmp(&bytes[at + 4], "IEND", 4) == 0) break;
        at += kChunkFrame + static_cast<std::size_t>(length);
    }
    return nullptr;
}

}  // namespace

bool ReadPngHeader(const std::string& path, std::uint32_t& width, std::uint32_t& height, std::uint64_t& fileBytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::uint8_t head[24] = {};
    struct stat st {};
    const bool read = std::fread(head, 1, sizeof head, f) == sizeof head && ::fstat(::fileno(f), &st) == 0;
    std::fclose(f);
    if (!read || !IsPngSignature(head) || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
    width = std::uint32_t(head[16]) << 24 | std::uint32_t(head[17]) << 16 | std::uint32_t(head[18]) << 8 | head[19];
    height = std::uint32_t(head[20]) << 24 | std::uint32_t(head[21]) << 16 | std::uint32_t(head[22]) << 8 | head[23];
    fileBytes = static_cast<std::uint64_t>(st.st_size);
    return true;
}

TPngImage DecodePng(std::span<const std::uint8_t> bytes, const std::string& name) {
    if (!IsPngSignature(bytes)) Refuse(name, "not a PNG file");
    if (const char* problem = ChunkProblem(bytes)) Refuse(name, problem);
    TReadState state;
    state.bytes = bytes;
    {
        // libpng's memory is given back before the bitmap takes its own.
        TReadStructs structs;
        structs.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError<TReadState>, OnWarning);
        if (!structs.png) throw EOutOfResources();
        structs.info = png_create_info_struct(structs.png);
        if (!structs.info) throw EOutOfResources();
        bool read = false;
        try {
            read = ReadPng(structs.png, structs.info, state);
        } catch (const std::bad_alloc&) {
            throw EOutOfResources();
        }
        if (!read) Refuse(name, state.message);
    }

    TPngImage png;
    png.Width = state.width;
    png.Height = state.height;
    png.Indexed = state.indexed;
    png.HasOffset = state.hasOffset;
    png.Offset = state.offset;
    png.HasPageRecord = state.hasPageRecord;
    png.PageRecord = state.pageRecord;
    if (png.Indexed) {
        png.Palette = std::move(state.palette);
        png.PaletteAlpha = std::move(state.paletteAlpha);
        png.Indices = std::move(state.pixels);
        return png;
    }
    png.Bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    png.Bitmap.SetSize(png.Width, png.Height);
    try {
        png.Alpha.resize(static_cast<std::size_t>(png.Width) * png.Height);
    } catch (const std::bad_alloc&) {
        throw EOutOfResources();
    }
    const std::uint8_t* p = state.pixels.data();
    std::uint8_t* a = png.Alpha.data();
    for (int y = 0; y < png.Height; ++y) {
        std::uint8_t* q = png.Bitmap.ScanLine(y);
        for (int x = 0; x < png.Width; ++x, p += 4, q += 3) {
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
            *a++ = p[3];
        }
    }
    return png;
}

TPngImage LoadPngFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, kLargestPictureFile, bytes)) Refuse(path, "the file is too large");
    return DecodePng(bytes, path);
}

void PngToBitmap(const TPngImage& png, TBitmap& bitmap, std::vector<std::uint8_t>& alpha) {
    if (!png.Indexed) {
        bitmap = png.Bitmap;
        alpha = png.Alpha;
        return;
    }
    bitmap.SetPixelFormat(TPixelFormat::pf8bit);
    bitmap.SetSize(png.Width, png.Height);
    alpha.assign(static_cast<std::size_t>(png.Width) * png.Height, 0);
    std::array<std::uint8_t, 4 * kPaletteEntries> table{};  // blue, green, red, alpha; black past the palette
    for (int i = 0; i < kPaletteEntries; ++i) {
        table[4 * i + 3] = png.EntryAlpha(i);
        if (i >= png.PaletteCount()) continue;
        table[4 * i] = png.Palette[3 * i + 2];
        table[4 * i + 1] = png.Palette[3 * i + 1];
        table[4 * i + 2] = png.Palette[3 * i];
    }
    const std::uint8_t* v = png.Indices.data();
    std::uint8_t* a = alpha.data();
    for (int y = 0; y < png.Height; ++y) {
        std::uint8_t* q = bitmap.ScanLine(y);
        for (int x = 0; x < png.Width; ++x, ++v, q += 3) {
            const std::uint8_t* e = table.data() + 4 * *v;
            q[0] = e[0];
            q[1] = e[1];
            q[2] = e[2];
            *a++ = e[3];
        }
    }
}

std::vector<std::uint8_t> EncodeRgbPng(const TBitmap& bitmap, const TPngOffset* offset) {
    CheckSize(bitmap.Width(), bitmap.Height());
    const std::size_t rowBytes = bitmap.RowBytes();
    std::vector<std::uint8_t> pixels(rowBytes * static_cast<std::size_t>(bitmap.Height()));
    std::vector<png_bytep> rows(static_cast<std::size_t>(bitmap.Height()));
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* p = bitmap.ScanLine(y);
        std::uint8_t* q = pixels.data() + rowBytes * y;
        rows[y] = q;
        for (std::size_t x = 0; x < rowBytes; x += 3) {
            q[x] = p[x + 2];
            q[x + 1] = p[x + 1];
            q[x + 2] = p[x];
        }
    }
    return Encode(bitmap.Width(), bitmap.Height(), PNG_COLOR_TYPE_RGB, offset, rows);
}

std::vector<std::uint8_t> EncodeRgbaPng(int width, int height, std::span<const std::uint8_t> rgba) {
    CheckSize(width, height);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    if (rgba.size() != rowBytes * static_cast<std::size_t>(height))
        throw EPlatformError("Cannot write PNG: the pixels do not fill the picture");
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(rgba.data() + rowBytes * y);
    return Encode(width, height, PNG_COLOR_TYPE_RGB_ALPHA, nullptr, rows);
}

void SavePngFile(const std::string& path, std::span<const std::uint8_t> bytes, TDurability durability) {
    // As every writer of the program: through the one file replacement.
    ReplaceFileContents(path, bytes, durability);
}
