#pragma once

// Reads a fuzz input front to back. Past the end every read gives 0, so any byte string
// is a valid input and a short one simply leaves the later choices at their defaults.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace VorlaneFuzz {

class ByteReader
{
public:
    ByteReader(const uint8_t* data, size_t size) : FData(data), FSize(size) {}

    size_t Left() const { return FSize - FPos; }
    const uint8_t* Here() const { return FData + FPos; }

    uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
    uint16_t Word16() { return uint16_t(Byte() | (Byte() << 8)); }
    uint32_t Word32() { return uint32_t(Word16()) | (uint32_t(Word16()) << 16); }
    uint64_t Word64() { return uint64_t(Word32()) | (uint64_t(Word32()) << 32); }

    float RawFloat()
    {
        const uint32_t bits = Word32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    double RawDouble()
    {
        const uint64_t bits = Word64();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

    // The next n bytes (fewer at the end), consumed.
    std::string Bytes(size_t n)
    {
        if (n > Left())
            n = Left();
        std::string s(reinterpret_cast<const char*>(Here()), n);
        FPos += n;
        return s;
    }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

// Little-endian writers for the seed makers, so seeds and readers agree on the layout.
inline void PutByte(std::string& s, uint8_t b)
{
    s.push_back(char(b));
}
inline void PutWord16(std::string& s, uint16_t w)
{
    PutByte(s, uint8_t(w));
    PutByte(s, uint8_t(w >> 8));
}
inline void PutWord32(std::string& s, uint32_t w)
{
    PutWord16(s, uint16_t(w));
    PutWord16(s, uint16_t(w >> 16));
}
inline void PutFloat(std::string& s, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    PutWord32(s, bits);
}
inline void PutDouble(std::string& s, double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    PutWord32(s, uint32_t(bits));
    PutWord32(s, uint32_t(bits >> 32));
}

} // namespace VorlaneFuzz
