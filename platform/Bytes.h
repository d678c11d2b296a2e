// Little-endian bytes, the one home of the program's byte reading and
// writing: the platform's codecs and the formats all use these.
//
// TByteReader is a bounds-checked reader over bytes held in memory. Every
// read either succeeds inside the span or fails and leaves the output alone;
// no read ever leaves the span. Sub() hands out a reader for one page or
// entry. FieldU32/FieldS32/FieldS16 read a field of a fixed-size record.
// PutU16/PutU32 store into a caller's buffer, for the writers; LoadU16 and
// LoadU32 read from a buffer whose size the caller has already checked, for
// loops over pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

// Little-endian loads from a caller's buffer that holds the bytes (checked
// by the caller beforehand).
inline std::uint16_t LoadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t LoadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

class TByteReader {
public:
    TByteReader() = default;
    explicit TByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t Size() const { return bytes_.size(); }
    std::span<const std::uint8_t> Bytes() const { return bytes_; }

    // True when [offset, offset + length) lies inside the span.
    bool Has(std::uint64_t offset, std::uint64_t length) const {
        return offset <= bytes_.size() && length <= bytes_.size() - offset;
    }
    // The part of [offset, offset + length) that lies inside the span (empty
    // when offset is past the end).
    std::span<const std::uint8_t> Clip(std::uint64_t offset, std::uint64_t length) const {
        if (offset >= bytes_.size()) return {};
        std::uint64_t avail = bytes_.size() - offset;
        return bytes_.subspan(static_cast<std::size_t>(offset),
                              static_cast<std::size_t>(length < avail ? length : avail));
    }
    TByteReader Sub(std::uint64_t offset, std::uint64_t length) const { return TByteReader(Clip(offset, length)); }

    bool U8(std::uint64_t offset, std::uint8_t& v) const { return Read(offset, &v, 1); }
    bool U16(std::uint64_t offset, std::uint16_t& v) const {
        std::uint8_t b[2];
        if (!Read(offset, b, 2)) return false;
        v = LoadU16(b);
        return true;
    }
    bool S16(std::uint64_t offset, std::int16_t& v) const {
        std::uint16_t u;
        if (!U16(offset, u)) return false;
        v = static_cast<std::int16_t>(u);
        return true;
    }
    bool U32(std::uint64_t offset, std::uint32_t& v) const {
        std::uint8_t b[4];
        if (!Read(offset, b, 4)) return false;
        v = LoadU32(b);
        return true;
    }
    bool S32(std::uint64_t offset, std::int32_t& v) const {
        std::uint32_t u;
        if (!U32(offset, u)) return false;
        v = static_cast<std::int32_t>(u);
        return true;
    }
    bool Read(std::uint64_t offset, void* out, std::size_t length) const {
        if (!Has(offset, length)) return false;
        if (length) std::memcpy(out, bytes_.data() + offset, length);
        return true;
    }

private:
    std::span<const std::uint8_t> bytes_;
};

// A field of a fixed-size record held in memory; 0 when the record is too
// short to hold it.
inline std::uint32_t FieldU32(std::span<const std::uint8_t> record, std::size_t at) {
    std::uint32_t v = 0;
    TByteReader(record).U32(at, v);
    return v;
}
inline std::int32_t FieldS32(std::span<const std::uint8_t> record, std::size_t at) {
    return static_cast<std::int32_t>(FieldU32(record, at));
}
inline std::int16_t FieldS16(std::span<const std::uint8_t> record, std::size_t at) {
    std::int16_t v = 0;
    TByteReader(record).S16(at, v);
    return v;
}

// Little-endian stores into a caller's buffer, for the writers.
inline void PutU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutU32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}
