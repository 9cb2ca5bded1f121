// Map image file layout: run-length coded bit planes in 128-byte records and the text trailer.
#include "rle.h"

#include <fstream>
#include <iterator>

// Only 0 and 255 are followed by a count, even for a single byte; other values stand for
// themselves. The bytes 7, 0, 0, 0, 255 become 7, 0, 3, 255, 1.
std::vector<uint8_t> EncodePlane(const Plane& plane)
{
    std::vector<uint8_t> tokens;
    size_t i = 0;
    while (i < plane.size()) {
        uint8_t b = plane[i];
        if (b != 0 && b != 255) {
            tokens.push_back(b);
            i++;
            continue;
        }
        size_t n = 1;
        // The count has to fit in one byte, so longer runs are split: 300 zeros become 0, 255, 0,
        // 45.
        while (i + n < plane.size() && plane[i + n] == b && n < 255)
            n++;
        tokens.push_back(b);
        tokens.push_back(uint8_t(n));
        i += n;
    }
    return tokens;
}

// Reverses EncodePlane. Succeeds only when the tokens give exactly unpackedLength bytes; input
// left over after that is ignored. On failure out keeps what was decoded so far.
bool DecodePlane(const uint8_t* data, size_t size, size_t unpackedLength, Plane& out)
{
    out.clear();
    size_t p = 0;
    while (out.size() < unpackedLength) {
        if (p >= size)
            return false;
        uint8_t b = data[p++];
        if (b != 0 && b != 255) {
            out.push_back(b);
            continue;
        }
        if (p >= size)
            return false;
        size_t n = data[p++];
        // A run may not go past the promised length, and this is checked before the bytes are
        // added.
        if (out.size() + n > unpackedLength)
            return false;
        out.insert(out.end(), n, b);
    }
    return true;
}

std::vector<uint8_t> PackPlaneBlock(const Plane& plane)
{
    std::vector<uint8_t> tokens = EncodePlane(plane);
    // The packed length includes the four header bytes, and ParseMapFile takes them off again.
    // Both lengths are stored low byte first: 28000 is written as 0x60, 0x6D.
    size_t packed = tokens.size() + 4;
    std::vector<uint8_t> block = {uint8_t(plane.size() & 0xFF), uint8_t(plane.size() >> 8),
                                  uint8_t(packed & 0xFF), uint8_t(packed >> 8)};
    block.insert(block.end(), tokens.begin(), tokens.end());
    // Pads with zeros to whole records, so that the next block starts on a record boundary: 130
    // bytes grow to 256, while 128 stay 128. The header keeps the length before padding.
    block.resize((packed + recordBytes - 1) / recordBytes * recordBytes, 0);
    return block;
}

bool MakeTrailer(const MapTrailerText& text, std::array<uint8_t, recordBytes>& record, std::string& error)
{
    std::array<std::string, trailerFields> fields;
    fields[0] = text.projection;
    fields[1] = text.topLat;
    fields[2] = text.bottomLat;
    fields[3] = text.westLon;
    fields[4] = text.eastLon;
    fields[12] = text.colourCode;
    for (int k = 0; k < 3; k++)
        fields[13 + k] = text.title[k];
    // Clears the record first, so unused characters are zero, and fields 5 to 11, which are not
    // assigned, have length 0.
    record.fill(0);
    for (int f = 0; f < trailerFields; f++) {
        if (fields[f].size() > trailerFieldChars) {
            error = "trailer field \"" + fields[f] + "\" is longer than 7 characters";
            return false;
        }
        // Each field takes 8 bytes, a length and up to 7 characters: "RECT" is stored as 4, the
        // four letters and three zeros. A longer text would run into the next field, hence the
        // check above.
        record[f * 8] = uint8_t(fields[f].size());
        for (size_t c = 0; c < fields[f].size(); c++)
            record[f * 8 + 1 + c] = uint8_t(fields[f][c]);
    }
    return true;
}

// Four plane blocks in order, then the trailer as the last record. On a false return file may hold
// the blocks finished so far, so it should be used only on success.
bool BuildMapFile(const std::array<Plane, 4>& planes, const MapTrailerText& text,
                  std::vector<uint8_t>& file, std::string& error)
{
    file.clear();
    for (const Plane& plane : planes) {
        if (plane.size() > 0xFFFF) {
            error = "plane longer than 65535 bytes";
            return false;
        }
        std::vector<uint8_t> block = PackPlaneBlock(plane);
        size_t packed = block[2] | (block[3] << 8);
        // The loader places a block in the spare half of a 32 KB video page.
        if (packed > 32767) {
            error = "plane block of " + std::to_string(packed) + " bytes exceeds 32767";
            return false;
        }
        file.insert(file.end(), block.begin(), block.end());
    }
    std::array<uint8_t, recordBytes> trailer;
    if (!MakeTrailer(text, trailer, error))
        return false;
    file.insert(file.end(), trailer.begin(), trailer.end());
    return true;
}

// Reads back what BuildMapFile lays out, checking each length before using it. On failure map may
// be partly filled.
bool ParseMapFile(const std::vector<uint8_t>& file, DecodedMap& map, std::string& error)
{
    size_t pos = 0;
    for (int k = 0; k < 4; k++) {
        // A block takes at least one record, so this also makes the four header bytes readable.
        if (pos + recordBytes > file.size()) {
            error = "file ends before plane " + std::to_string(k);
            return false;
        }
        size_t unpacked = file[pos] | (file[pos + 1] << 8);
        size_t packed = file[pos + 2] | (file[pos + 3] << 8);
        // Rounds up to whole records: 128 bytes take 1 and 129 take 2. Zero is handled apart
        // because packed - 1 would wrap around; the next test then refuses it, as it does any
        // length shorter than the header.
        size_t records = packed == 0 ? 1 : 1 + (packed - 1) / recordBytes;
        if (packed < 4 || pos + records * recordBytes > file.size()) {
            error = "plane " + std::to_string(k) + " has a bad packed length";
            return false;
        }
        if (!DecodePlane(&file[pos + 4], packed - 4, unpacked, map.planes[k])) {
            error = "plane " + std::to_string(k) + " does not decode to its length";
            return false;
        }
        // Moves by whole records, past the padding, to the next block or the trailer.
        pos += records * recordBytes;
    }
    if (file.size() != pos + recordBytes) {
        error = "trailer is not the last record";
        return false;
    }
    for (int f = 0; f < trailerFields; f++) {
        const uint8_t* field = &file[pos + f * 8];
        // A length byte above the limit is cut to it, so that the text never reaches into the next
        // field.
        size_t n = field[0] <= trailerFieldChars ? field[0] : trailerFieldChars;
        map.fields[f].assign(reinterpret_cast<const char*>(field + 1), n);
    }
    return true;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching the end of the file is the normal way out and does not count as bad.
    return !in.bad();
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    // If the file could not be opened, the stream is already in a failed state; the write then
    // does nothing and the return value reports it.
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}
