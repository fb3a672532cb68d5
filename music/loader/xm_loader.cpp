/*
 * Parses an XM module from a ModuleStream into an XmPlayer: song header, patterns, and instruments
 * with their sample data. LoadXm checks the signature, reads the version and the song header, then
 * follows the layout the version calls for. From 1.04 on, the patterns come before the
 * instruments; earlier files hold all instrument headers, then the patterns, then all sample data.
 * Every read goes through a Reader holding the file size, seeks are capped at that size, and
 * records advance by the byte counts their headers state. Out-of-range values are cut or cleared.
 * On a false return the reason is set and CreatePlayer frees the partly filled player.
 */
#include "music/loader/xm_loader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "music/engine/engine.h"

namespace {

// The 17 bytes at the start of every XM file, compared without the string's terminator.
constexpr char kMagic[] = "Extended Module: ";
constexpr std::uint32_t kMagicBytes = 17;
// The song header begins at offset 60 with its own 32-bit size; the order table starts 20 bytes
// later, at 80.
constexpr std::uint32_t kHeaderSizeOffset = 60;
constexpr std::uint32_t kOrderTableOffset = 80;
// The header size counts from its own field: 20 bytes of song fields, then
// the 256-entry order table.
constexpr std::uint32_t kSongHeaderBytes = 276;
constexpr std::uint32_t kSongFieldsBytes = 20;
constexpr std::uint32_t kVersionOffset = 58;
// From this version on, the patterns come before the instruments.
constexpr std::uint16_t kPatternsFirstVersion = 0x0104;
// Before this version, a pattern header holds its row count minus one in
// one byte and is 8 bytes long.
constexpr std::uint16_t kWideRowCountVersion = 0x0103;
// Fixed part of a pattern header: a 32-bit length, one byte not read here, then 16-bit rows and a
// 16-bit packed size; the narrow form has a one-byte row count instead.
constexpr std::uint32_t kPatternHeaderBytes = 9;
constexpr std::uint32_t kNarrowPatternHeaderBytes = 8;
// Packed sizes are 16-bit fields, so one buffer of this size holds the data of any pattern.
constexpr std::uint32_t kMaxPackedPatternBytes = 0xFFFF;
// 32-bit header size, bytes 4 to 26 not read here, then the 16-bit sample count at 27.
constexpr std::uint32_t kInstrumentHeaderBytes = 29;
// Sample header size, key map, both envelopes, the 14 single-byte fields
// and the fadeout: offsets 29 to 240 of an instrument with samples.
constexpr std::uint32_t kInstrumentExtraBytes = 212;
// Length, loop start and loop length (32-bit each), then volume, finetune, type, panning, relative
// note and the reserved byte at 12 to 17; the rest is not read.
constexpr std::uint32_t kSampleHeaderBytes = 40;
constexpr std::size_t kSampleReservedOffset = 17;
constexpr std::uint8_t kAdpcmMark = 0xAD;  // in the reserved byte: 4-bit ADPCM data
constexpr std::uint32_t kAdpcmTableBytes = 16;
// Set in a cell's first byte, it marks a packed cell whose low five bits say which fields follow.
constexpr std::uint8_t kPackedCell = 0x80;
constexpr std::uint8_t kFileKeyOff = 97;
constexpr std::uint8_t kMaxInstrumentNumber = 128;
constexpr std::uint8_t kLastEffect = 35;
constexpr std::uint8_t kMaxSampleVolume = 64;
constexpr std::uint16_t kMaxEnvelopeValue = 64;
constexpr std::uint8_t kLastVibratoWave = 3;
// Type bits of a sample header; when both loop bits are set, ping-pong wins because it is tested
// last.
constexpr std::uint8_t kTypeForwardLoop = 1;
constexpr std::uint8_t kTypePingPongLoop = 2;
constexpr std::uint8_t kTypeSixteenBit = 0x10;
constexpr std::int16_t kMaxBpm = 255;
constexpr std::int16_t kMaxSpeed = 255;

const char* const kNotXm = "not an XM module (wrong signature)";
const char* const kCutInSongHeader = "the file ends inside the song header";
const char* const kCutInOrderTable = "the file ends inside the order table";
const char* const kBadHeaderSize = "the song header size does not fit the file";
const char* const kBadChannels = "the channel count is 0 or above 32";
const char* const kSongTooLong = "the song length is above 256";
const char* const kPatternCut = "a pattern runs past the end of the file";
const char* const kOutOfMemory = "out of memory";

// The stream plus the file size measured once, so bounds checks need no extra seeks.
struct Reader {
    ModuleStream* stream;
    std::uint32_t size;  // bytes in the whole file
};

std::uint32_t Position(const Reader& reader) { return StreamTell(reader.stream); }

// Bytes left to the end of the file; 0 when the position is at or past it.
std::uint32_t Remaining(const Reader& reader) {
    const std::uint32_t position = Position(reader);
    return position < reader.size ? reader.size - position : 0;
}

// Caps the target at the file size, so a target past the end, such as one from a damaged length,
// lands at the end, where later reads come up short.
void SeekTo(const Reader& reader, std::uint64_t position) {
    const std::uint64_t target = std::min<std::uint64_t>(position, reader.size);
    StreamSeek(reader.stream, static_cast<std::int32_t>(target), SeekSet);
}

// True only when all count bytes arrive; a short read at the end of the file is false, with the
// destination partly filled.
bool ReadBytes(const Reader& reader, void* destination, std::uint32_t count) {
    return StreamRead(destination, count, reader.stream) == count;
}

// Little-endian: the bytes 0x34, 0x12 give 0x1234.
std::uint16_t Le16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

std::uint32_t Le32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(Le16(bytes)) | static_cast<std::uint32_t>(Le16(bytes + 2)) << 16;
}

// Stores the reason when a pointer was given and returns false, so failures read as a single
// return.
bool Fail(const char** reason, const char* why) {
    if (reason != nullptr) {
        *reason = why;
    }
    return false;
}

// A file too short to hold the field leaves both bytes 0, giving version 0, which takes the oldest
// layout and the narrow pattern headers.
std::uint16_t ReadVersion(const Reader& reader) {
    std::uint8_t bytes[2] = {};
    SeekTo(reader, kVersionOffset);
    ReadBytes(reader, bytes, 2);
    return Le16(bytes);
}

// Seeking to the end reports the size because the stream operations clamp seeks there; the stream
// is then put back at 0.
std::uint32_t FileSize(ModuleStream* stream) {
    StreamSeek(stream, 0, SeekEnd);
    const std::uint32_t size = StreamTell(stream);
    StreamSeek(stream, 0, SeekSet);
    return size;
}

// Song header: fields from offset 60 to the end of the order table.
bool ReadSongHeader(XmPlayer* player, const Reader& reader, std::uint32_t* storedPatterns,
                    std::uint32_t* fileInstruments, const char** reason) {
    // Under 80 bytes the fixed song fields are missing; under 336 the order table is.
    if (reader.size < kOrderTableOffset) {
        return Fail(reason, kCutInSongHeader);
    }
    if (reader.size < kHeaderSizeOffset + kSongHeaderBytes) {
        return Fail(reason, kCutInOrderTable);
    }
    std::uint8_t header[kSongHeaderBytes];
    SeekTo(reader, kHeaderSizeOffset);
    if (!ReadBytes(reader, header, kSongHeaderBytes)) {
        return Fail(reason, kCutInOrderTable);
    }
    // The header size counts from offset 60, must at least cover the 20 song-field bytes, and must
    // stay inside the file; reader.size is at least 336 here, so the subtraction cannot wrap.
    const std::uint32_t headerSize = Le32(header);
    const std::uint16_t songLength = Le16(header + 4);
    const std::uint16_t restart = Le16(header + 6);
    const std::uint16_t channels = Le16(header + 8);
    if (headerSize < kSongFieldsBytes || headerSize > reader.size - kHeaderSizeOffset) {
        return Fail(reason, kBadHeaderSize);
    }
    if (channels == 0 || channels > kMaxChannels) {
        return Fail(reason, kBadChannels);
    }
    if (songLength > kMaxSongLength) {
        return Fail(reason, kSongTooLong);
    }
    // A song of no order entries would walk past the order table: it plays
    // its first entry instead.
    player->songLength = static_cast<std::int16_t>(std::max<std::uint16_t>(songLength, 1));
    // A restart past the song's end falls back to 0: a song length of 10 with restart 12 gives 0.
    player->restartPosition =
        restart < player->songLength ? static_cast<std::int16_t>(restart) : std::int16_t{0};
    player->channelCount = static_cast<std::int16_t>(channels);
    *storedPatterns = Le16(header + 10);
    *fileInstruments = Le16(header + 12);
    player->songFlags = Le16(header + 14);
    // Speed is capped at 255; a tempo of 0 takes kDefaultBpm, and any other tempo is capped at
    // 255.
    player->defaultSpeed = static_cast<std::int16_t>(std::min<std::uint16_t>(Le16(header + 16), kMaxSpeed));
    const std::uint16_t bpm = Le16(header + 18);
    player->defaultBpm =
        bpm == 0 ? static_cast<std::int16_t>(kDefaultBpm) : static_cast<std::int16_t>(std::min<std::uint16_t>(bpm, kMaxBpm));
    // The order table is always taken from the bytes after the 20 song fields, whatever the header
    // size says.
    std::memcpy(player->orderTable, header + kSongFieldsBytes, kOrderTableSize);
    // Reading goes on where the stated header size ends, not after the bytes just read: a size of
    // 276 continues at 336, and a size of 300 skips 24 more bytes.
    SeekTo(reader, std::uint64_t{kHeaderSizeOffset} + headerSize);
    return true;
}

// Note 97 becomes KeyOffNote and higher notes become 0; instruments above 128 become 0; an effect
// above 35 clears both effect and parameter.
XmCell CleanCell(const std::uint8_t fields[5]) {
    XmCell cell{fields[0], fields[1], fields[2], fields[3], fields[4]};
    if (cell.note == kFileKeyOff) {
        cell.note = KeyOffNote;
    } else if (cell.note > kFileKeyOff) {
        cell.note = 0;
    }
    if (cell.instrument > kMaxInstrumentNumber) {
        cell.instrument = 0;
    }
    if (cell.effect > kLastEffect) {
        cell.effect = 0;
        cell.parameter = 0;
    }
    return cell;
}

// A pattern's packed data, read whole; cells are taken from it in order.
struct PackedData {
    const std::uint8_t* bytes;
    std::uint32_t size;
    std::uint32_t at;
};

// Hands out the next byte of the pattern's data; false once all size bytes are taken.
bool TakeByte(PackedData* data, std::uint8_t* byte) {
    if (data->at >= data->size) {
        return false;
    }
    *byte = data->bytes[data->at++];
    return true;
}

// False when the data ends before the cell does.
bool TakeCell(PackedData* data, XmCell* cell) {
    std::uint8_t first = 0;
    if (!TakeByte(data, &first)) {
        return false;
    }
    std::uint8_t fields[5] = {};
    // Bits 0 to 4 of a packed first byte name the fields that follow: 0x83 is followed by a note
    // byte and an instrument byte, and the other three fields stay 0. An unpacked first byte is
    // the note itself, followed by four bytes.
    if (first & kPackedCell) {
        for (int i = 0; i < 5; ++i) {
            if ((first & (1 << i)) && !TakeByte(data, &fields[i])) {
                return false;
            }
        }
    } else {
        fields[0] = first;
        for (int i = 1; i < 5; ++i) {
            if (!TakeByte(data, &fields[i])) {
                return false;
            }
        }
    }
    *cell = CleanCell(fields);
    return true;
}

// Zero-filled cells are empty cells; rowCount is set even when the allocation fails, and the null
// cells pointer is what reports it.
bool AllocateCells(XmPattern* pattern, std::uint32_t rows, std::uint32_t channels) {
    pattern->cells = static_cast<XmCell*>(std::calloc(std::size_t{rows} * channels, sizeof(XmCell)));
    pattern->rowCount = rows;
    return pattern->cells != nullptr;
}

struct PatternHeader {
    std::uint32_t length;  // bytes from the header's start to the packed data
    std::uint32_t rows;
    std::uint32_t packedSize;
};

// Reads only the fixed part; the stated length may be longer, and the caller finds the packed data
// by it.
bool ReadPatternHeader(const Reader& reader, std::uint16_t version, PatternHeader* header) {
    const bool narrowRows = version < kWideRowCountVersion;
    const std::uint32_t fixedBytes = narrowRows ? kNarrowPatternHeaderBytes : kPatternHeaderBytes;
    std::uint8_t bytes[kPatternHeaderBytes];
    if (Remaining(reader) < fixedBytes || !ReadBytes(reader, bytes, fixedBytes)) {
        return false;
    }
    // A stated length shorter than the fixed part is raised to it, so the packed data never starts
    // inside the fields just read.
    header->length = std::max(Le32(bytes), fixedBytes);
    // The narrow form stores rows minus one: a byte of 63 means 64 rows, and 255 means 256.
    header->rows = narrowRows ? bytes[5] + 1u : Le16(bytes + 5);
    header->packedSize = narrowRows ? Le16(bytes + 6) : Le16(bytes + 7);
    return true;
}

// Cells the packed data does not reach stay empty.
void DecodeCells(PackedData data, XmCell* cells, std::uint32_t cellCount) {
    // Fills the cells in the order the data gives them and stops after cellCount, so packed data
    // past the last kept cell is left unused.
    for (std::uint32_t c = 0; c < cellCount; ++c) {
        // A cell cut off by the end of the data is not written, so it stays empty.
        if (!TakeCell(&data, &cells[c])) {
            return;
        }
    }
}

// Each pattern takes exactly the bytes its header states: the header by its
// length field, then the packed data by its size. Patterns past the order
// table's reach are only stepped over.
bool ReadStoredPatterns(XmPlayer* player, const Reader& reader, std::uint32_t storedPatterns,
                        std::uint16_t version, std::uint8_t* packed, const char** reason) {
    const auto channels = static_cast<std::uint32_t>(player->channelCount);
    for (std::uint32_t p = 0; p < storedPatterns; ++p) {
        // Offsets in the header count from where the header starts.
        const std::uint32_t start = Position(reader);
        PatternHeader header{};
        if (!ReadPatternHeader(reader, version, &header)) {
            return Fail(reason, kPatternCut);
        }
        // Summed in 64 bits so a huge length from the file cannot wrap before the end check: start
        // 400, length 9 and packed size 1000 give an end of 1409, which must not pass the file
        // size.
        const std::uint64_t dataStart = std::uint64_t{start} + header.length;
        const std::uint64_t end = dataStart + header.packedSize;
        if (end > reader.size) {
            return Fail(reason, kPatternCut);
        }
        // A pattern of 0 rows gets kEmptyPatternRows empty rows; row counts above kMaxPatternRows
        // are cut, and the cells past them are not decoded.
        const std::uint32_t keptRows =
            header.rows == 0 ? kEmptyPatternRows : std::min(header.rows, kMaxPatternRows);
        if (p < player->patternCount) {
            XmPattern* pattern = &player->patterns[p];
            if (!AllocateCells(pattern, keptRows, channels)) {
                return Fail(reason, kOutOfMemory);
            }
            // A pattern of no rows has nothing to decode: its data is skipped.
            if (header.rows != 0 && header.packedSize != 0) {
                // The packed data starts at the stated header length, which may lie past the fixed
                // header.
                SeekTo(reader, dataStart);
                // packedSize fits the shared buffer because it comes from a 16-bit field.
                if (!ReadBytes(reader, packed, header.packedSize)) {
                    return Fail(reason, kPatternCut);
                }
                DecodeCells(PackedData{packed, header.packedSize, 0}, pattern->cells, keptRows * channels);
            }
        }
        // Always lands at the stated end, whether the pattern was decoded, stepped over or had no
        // data.
        SeekTo(reader, end);
    }
    return true;
}

bool ReadPatterns(XmPlayer* player, const Reader& reader, std::uint32_t storedPatterns,
                  std::uint16_t version, const char** reason) {
    // The highest order entry plus one: orders 0, 3, 1 give 4.
    std::uint32_t used = 0;
    for (int i = 0; i < player->songLength; ++i) {
        used = std::max<std::uint32_t>(used, player->orderTable[i] + 1u);
    }
    player->usedPatternCount = used;
    const std::uint32_t kept = std::min<std::uint32_t>(storedPatterns, kOrderTableSize);
    // Taking the larger count means every order entry names an allocated pattern, even one the
    // file does not store.
    player->patternCount = std::max(kept, used);
    player->patterns = static_cast<XmPattern*>(std::calloc(player->patternCount, sizeof(XmPattern)));
    if (player->patterns == nullptr) {
        // Keeps the count matching the null array.
        player->patternCount = 0;
        return Fail(reason, kOutOfMemory);
    }
    // One buffer serves every pattern in turn and is freed whether or not reading worked.
    auto* packed = static_cast<std::uint8_t*>(std::malloc(kMaxPackedPatternBytes));
    if (packed == nullptr) {
        return Fail(reason, kOutOfMemory);
    }
    const bool read = ReadStoredPatterns(player, reader, storedPatterns, version, packed, reason);
    std::free(packed);
    if (!read) {
        return false;
    }
    // Patterns the orders name but the file does not store get empty rows; with two stored
    // patterns and orders reaching 4, patterns 2 and 3 do.
    for (std::uint32_t p = kept; p < player->patternCount; ++p) {
        if (!AllocateCells(&player->patterns[p], kEmptyPatternRows,
                           static_cast<std::uint32_t>(player->channelCount))) {
            return Fail(reason, kOutOfMemory);
        }
    }
    return true;
}

// Each point is 4 bytes, x then y; y values above 64 are cut to 64.
void ReadEnvelope(const std::uint8_t* bytes, XmEnvelopePoint* points) {
    for (int i = 0; i < kEnvelopePoints; ++i) {
        points[i].x = Le16(bytes + 4 * i);
        points[i].y = std::min(Le16(bytes + 4 * i + 2), kMaxEnvelopeValue);
    }
}

// Sustain and loop points must name used points; an envelope of fewer than
// two points is off.
void CheckEnvelope(std::uint8_t* type, std::uint8_t* pointCount, std::uint8_t sustain,
                   std::uint8_t loopStart, std::uint8_t loopEnd) {
    *pointCount = std::min<std::uint8_t>(*pointCount, kEnvelopePoints);
    if (*pointCount < 2) {
        *type = 0;
        return;
    }
    if (sustain >= *pointCount) {
        *type &= static_cast<std::uint8_t>(~kEnvelopeSustain);
    }
    // With 4 points, loop points 2 and 5 clear the loop bit, while a sustain point of 1 keeps its
    // bit.
    if (loopStart >= *pointCount || loopEnd >= *pointCount || loopStart > loopEnd) {
        *type &= static_cast<std::uint8_t>(~kEnvelopeLoop);
    }
}

// Key-map entries naming slots past the kept samples lead to EmptySample.
void ReadInstrumentExtra(XmInstrument* instrument, const std::uint8_t* extra) {
    // Offsets count from byte 29 of the instrument: key map at 4, volume envelope at 100, panning
    // envelope at 148, single-byte fields at 196 and fadeout at 210.
    std::memcpy(instrument->keyMap, extra + 4, kKeyMapNotes);
    ReadEnvelope(extra + 100, instrument->volumeEnvelope);
    ReadEnvelope(extra + 148, instrument->panningEnvelope);
    const std::uint8_t* fields = extra + 196;
    instrument->volumePointCount = fields[0];
    instrument->panningPointCount = fields[1];
    instrument->volumeSustain = fields[2];
    instrument->volumeLoopStart = fields[3];
    instrument->volumeLoopEnd = fields[4];
    instrument->panningSustain = fields[5];
    instrument->panningLoopStart = fields[6];
    instrument->panningLoopEnd = fields[7];
    instrument->volumeType = fields[8];
    instrument->panningType = fields[9];
    // Vibrato wave numbers above 3 fall back to 0.
    instrument->vibratoType = fields[10] <= kLastVibratoWave ? fields[10] : std::uint8_t{0};
    instrument->vibratoSweep = fields[11];
    instrument->vibratoDepth = fields[12];
    instrument->vibratoRate = fields[13];
    // The stored fadeout is doubled: 256 becomes 512.
    instrument->fadeout = static_cast<std::uint16_t>(Le16(fields + 14) << 1);
    // Checked only after all fields are in, since each check needs the point count, sustain and
    // loop points together.
    CheckEnvelope(&instrument->volumeType, &instrument->volumePointCount, instrument->volumeSustain,
                  instrument->volumeLoopStart, instrument->volumeLoopEnd);
    CheckEnvelope(&instrument->panningType, &instrument->panningPointCount,
                  instrument->panningSustain, instrument->panningLoopStart,
                  instrument->panningLoopEnd);
}

// Turns the header's byte counts into frames and normalizes the loop, so later code sees either no
// loop spanning the whole sample or a loop of nonzero length.
void ReadSampleHeader(XmSample* sample, const std::uint8_t* header) {
    sample->length = Le32(header);
    sample->loopStart = Le32(header + 4);
    sample->loopLength = Le32(header + 8);
    sample->volume = std::min(header[12], kMaxSampleVolume);
    sample->finetune = static_cast<std::int8_t>(header[13]);
    const std::uint8_t type = header[14];
    sample->loopType = LoopNone;
    sample->bits = 8;
    if (type & kTypeForwardLoop) {
        sample->loopType = LoopForward;
    }
    if (type & kTypePingPongLoop) {
        sample->loopType = LoopPingPong;
    }
    if (type & kTypeSixteenBit) {
        sample->bits = 16;
    }
    // Without a loop, the loop covers the whole sample; this is set before halving so it is halved
    // along with the length.
    if (sample->loopType == LoopNone) {
        sample->loopStart = 0;
        sample->loopLength = sample->length;
    }
    // 16-bit counts are stored in bytes: a length of 1000 is 500 frames.
    if (sample->bits == 16) {
        sample->length /= 2;
        sample->loopStart /= 2;
        sample->loopLength /= 2;
    }
    // A loop of zero length counts as no loop.
    if (sample->loopLength == 0) {
        sample->loopStart = 0;
        sample->loopLength = sample->length;
        sample->loopType = LoopNone;
    }
    sample->panning = header[15];
    sample->relativeNote = static_cast<std::int8_t>(header[16]);
}

// How a sample's data is stored in the file.
struct StoredSample {
    std::uint32_t bytes;
    bool adpcm;  // 4-bit codes into a 16-entry table of 8-bit steps
};

// Judged from the raw header: only 8-bit samples marked in the reserved byte are ADPCM, stored as
// a 16-byte table plus one 4-bit code per frame, so a length of 1001 takes 16 + 500 + 1 = 517
// bytes.
StoredSample StorageOf(const std::uint8_t* header) {
    const std::uint32_t length = Le32(header);
    const bool adpcm = header[kSampleReservedOffset] == kAdpcmMark && !(header[14] & kTypeSixteenBit);
    if (!adpcm) {
        return {length, false};
    }
    return {kAdpcmTableBytes + length / 2 + (length & 1), true};
}

// The sample headers of one instrument as the data that follows them needs
// them; samples past the last slot are stepped over.
struct StoredInstrument {
    // Per slot: how many bytes of data follow in the file and how they are coded.
    StoredSample samples[kSamplesPerInstrument];
    // Data bytes of sample headers past the last slot, stepped over after the kept samples.
    std::uint64_t skippedBytes;
};

// Keeps the loop inside the frames the sample really has.
void FitLoop(XmSample* sample) {
    // A loop starting at or past the frames actually present is dropped; otherwise its length is
    // cut: length 100, loop start 90 and loop length 30 give a loop length of 10.
    if (sample->loopType != LoopNone && sample->loopStart >= sample->length) {
        sample->loopType = LoopNone;
    }
    if (sample->loopType == LoopNone) {
        sample->loopStart = 0;
        sample->loopLength = sample->length;
        return;
    }
    sample->loopLength = std::min(sample->loopLength, sample->length - sample->loopStart);
}

// Writes the frame just past the loop end: the loop's first frame for a forward loop, its last
// frame for ping-pong. The loop end can equal the length, so the write lands in the slack frames
// after the data; loopLength is at least 1 here, so loopEnd - 1 stays inside the loop.
void WriteGuardFrame(XmSample* sample) {
    const std::uint32_t loopEnd = sample->loopStart + sample->loopLength;
    if (sample->loopType == LoopForward) {
        sample->data[loopEnd] = sample->data[sample->loopStart];
    } else if (sample->loopType == LoopPingPong) {
        sample->data[loopEnd] = sample->data[loopEnd - 1];
    }
}

// Frames the stored bytes that are really in the file hold.
std::uint32_t FramesAvailable(const XmSample& sample, const StoredSample& stored, std::uint32_t available) {
    // After the 16-byte table, each byte holds two codes: 20 bytes left give 4 code bytes, so at
    // most 8 frames.
    if (stored.adpcm) {
        const std::uint64_t codes = available > kAdpcmTableBytes ? std::uint64_t{available - kAdpcmTableBytes} * 2 : 0;
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(sample.length, codes));
    }
    // Otherwise only whole frames count: 7 bytes left of 16-bit data give 3 frames.
    return std::min(sample.length, available / (sample.bits == 16 ? 2u : 1u));
}

// The codes of frame 2k and 2k + 1 are the low and the high nibble of byte
// k; each adds its table step to the running 8-bit value.
bool ReadAdpcm(const Reader& reader, std::uint8_t* bytes, std::uint32_t frames) {
    // frames was chosen from the bytes the file holds, so both reads find their data.
    std::uint8_t table[kAdpcmTableBytes] = {};
    const std::uint32_t codeBytes = frames / 2 + (frames & 1);
    auto* codes = static_cast<std::uint8_t*>(std::malloc(codeBytes));
    if (codes == nullptr) {
        return false;
    }
    ReadBytes(reader, table, kAdpcmTableBytes);
    ReadBytes(reader, codes, codeBytes);
    // The running value wraps at 8 bits.
    std::uint8_t value = 0;
    for (std::uint32_t k = 0; k < frames; ++k) {
        // Frame 5, for example, takes the high nibble of byte 2.
        const std::uint8_t code = (k & 1) ? codes[k / 2] >> 4 : codes[k / 2] & 0x0F;
        value = static_cast<std::uint8_t>(value + table[code]);
        bytes[k] = value;
    }
    std::free(codes);
    return true;
}

// 8-bit data arrives already widened into the high byte, and summing widened values in 16 bits
// wraps the same way as summing the bytes in 8 bits: 0x10 then 0xF0 give 0x1000 then 0x0000.
// 16-bit data is summed as it is.
void UndoDeltaCoding(XmSample* sample) {
    std::uint16_t sum = 0;
    for (std::uint32_t k = 0; k < sample->length; ++k) {
        sum = static_cast<std::uint16_t>(sum + static_cast<std::uint16_t>(sample->data[k]));
        sample->data[k] = static_cast<std::int16_t>(sum);
    }
}

// The data of one sample: cut to what the file holds, widened to 16 bits in
// place, decoded. The file advances by the stored byte count even when that
// is odd for 16-bit data. False only when memory runs out.
bool ReadSampleData(XmPlayer* player, const Reader& reader, XmSample* sample, const StoredSample& stored,
                    int instrumentIndex, int sampleIndex) {
    // Start and remaining bytes are taken before any read, so the final seek can advance by the
    // stored size however much was used.
    const std::uint32_t start = Position(reader);
    const std::uint32_t available = Remaining(reader);
    // The frame count is cut to what the file holds, and the loop is fitted to it, before the
    // buffer is sized.
    sample->length = FramesAvailable(*sample, stored, available);
    FitLoop(sample);
    const std::uint32_t frames = sample->length;
    if (frames > 0) {
        const std::uint32_t frameBytes = sample->bits == 16 ? 2 : 1;
        // Two bytes per frame even for 8-bit data, which is read into the front half and widened
        // in place, plus slack frames for the guard frame.
        auto* bytes = static_cast<std::uint8_t*>(
            std::calloc(std::size_t{frames} + kSampleSlackFrames, sizeof(std::int16_t)));
        if (bytes == nullptr) {
            return false;
        }
        sample->data = reinterpret_cast<std::int16_t*>(bytes);
        // A sample reader supplies the bytes instead of the file; delta decoding is then skipped,
        // and the file still moves past the stored data at the end.
        if (player->sampleReader != nullptr) {
            player->sampleReader(bytes, frames * frameBytes, sample->bits, instrumentIndex, sampleIndex);
        } else if (stored.adpcm) {
            if (!ReadAdpcm(reader, bytes, frames)) {
                return false;
            }
        } else {
            ReadBytes(reader, bytes, frames * frameBytes);
        }
        if (frameBytes == 1) {
            // Backwards, so that no byte is overwritten before it is widened.
            for (std::uint32_t k = frames; k-- > 0;) {
                sample->data[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[k] << 8));
            }
        } else {
            for (std::uint32_t k = 0; k < frames; ++k) {
                // Frame k reads bytes 2k and 2k + 1 and writes those same two bytes, so forward
                // order loses nothing.
                sample->data[k] = static_cast<std::int16_t>(Le16(bytes + 2 * k));
            }
        }
        if (player->sampleReader == nullptr && !stored.adpcm) {
            UndoDeltaCoding(sample);
        }
        WriteGuardFrame(sample);
    }
    // The data is 16-bit from here on, whatever the file stored, even when no frames were kept.
    sample->bits = 16;
    // Advances past the stored bytes, capped at the end of the file; for odd-length 16-bit data
    // this includes the unused last byte.
    SeekTo(reader, std::uint64_t{start} + std::min(stored.bytes, available));
    return true;
}

// Next means go on, Last that the file ended inside this instrument, Failed that memory ran out.
enum class InstrumentRead { Next, Last, Failed };

// The instrument header and its sample headers, without the sample data.
InstrumentRead ReadInstrumentHeader(XmPlayer* player, const Reader& reader, int index, StoredInstrument* stored,
                                    const char** reason) {
    XmInstrument* instrument = &player->instruments[index];
    // Every slot starts at EmptySample, so an instrument cut short still has a valid pointer in
    // every slot.
    for (XmSample*& slot : instrument->samples) {
        slot = &EmptySample;
    }
    stored->skippedBytes = 0;
    const std::uint32_t start = Position(reader);
    std::uint8_t header[kInstrumentHeaderBytes];
    // Too few bytes for the fixed header ends the instruments here.
    if (Remaining(reader) < kInstrumentHeaderBytes || !ReadBytes(reader, header, kInstrumentHeaderBytes)) {
        return InstrumentRead::Last;
    }
    // At least the fixed header is consumed, so every instrument moves on.
    const std::uint32_t headerSize = std::max(Le32(header), kInstrumentHeaderBytes);
    const std::uint32_t sampleCount = Le16(header + 27);
    // An instrument without samples has no extra fields to read.
    if (sampleCount == 0) {
        SeekTo(reader, std::uint64_t{start} + headerSize);
        return InstrumentRead::Next;
    }
    std::uint8_t extra[kInstrumentExtraBytes];
    if (!ReadBytes(reader, extra, kInstrumentExtraBytes)) {
        return InstrumentRead::Last;
    }
    ReadInstrumentExtra(instrument, extra);
    // Sample headers start at the stated header size, which may be shorter or longer than the 241
    // bytes just read.
    SeekTo(reader, std::uint64_t{start} + headerSize);
    for (std::uint32_t j = 0; j < sampleCount; ++j) {
        std::uint8_t sampleHeader[kSampleHeaderBytes];
        if (!ReadBytes(reader, sampleHeader, kSampleHeaderBytes)) {
            return InstrumentRead::Last;
        }
        const StoredSample storage = StorageOf(sampleHeader);
        // Headers past the last slot are read only to count their data bytes.
        if (j >= kSamplesPerInstrument) {
            stored->skippedBytes += storage.bytes;
            continue;
        }
        auto* sample = static_cast<XmSample*>(std::calloc(1, sizeof(XmSample)));
        if (sample == nullptr) {
            Fail(reason, kOutOfMemory);
            return InstrumentRead::Failed;
        }
        ReadSampleHeader(sample, sampleHeader);
        stored->samples[j] = storage;
        instrument->samples[j] = sample;
        // Raised with each allocated sample, so cleanup after a failure frees exactly these.
        instrument->sampleCount = j + 1;
    }
    return InstrumentRead::Next;
}

bool ReadInstrumentSamples(XmPlayer* player, const Reader& reader, int index, const StoredInstrument& stored,
                           const char** reason) {
    XmInstrument* instrument = &player->instruments[index];
    for (std::uint32_t j = 0; j < instrument->sampleCount; ++j) {
        if (!ReadSampleData(player, reader, instrument->samples[j], stored.samples[j], index,
                            static_cast<int>(j))) {
            return Fail(reason, kOutOfMemory);
        }
    }
    // SeekTo caps the sum at the end of the file.
    SeekTo(reader, Position(reader) + stored.skippedBytes);
    return true;
}

// A file cut inside the instruments keeps the instruments read whole, and
// one cut among its sample headers; the rest of the song then plays them as
// missing instruments.
void KeepInstrumentsBefore(XmPlayer* player, int cutIndex) {
    // A cut at index 5 keeps 6 instruments when instrument 5 got at least one sample header, and 5
    // otherwise.
    const bool keepCut = player->instruments[cutIndex].sampleCount != 0;
    player->instrumentCount = static_cast<std::int16_t>(keepCut ? cutIndex + 1 : cutIndex);
}

bool AllocateInstruments(XmPlayer* player, std::uint32_t fileInstruments, const char** reason) {
    // Instruments past kMaxInstruments are not read.
    const auto count = static_cast<int>(std::min<std::uint32_t>(fileInstruments, kMaxInstruments));
    if (count == 0) {
        // With no instruments the array stays null and the count stays 0.
        return true;
    }
    player->instruments = static_cast<XmInstrument*>(std::calloc(static_cast<std::size_t>(count), sizeof(XmInstrument)));
    if (player->instruments == nullptr) {
        return Fail(reason, kOutOfMemory);
    }
    player->instrumentCount = static_cast<std::int16_t>(count);
    return true;
}

// Version 1.04 and later: each instrument's headers, then its sample data.
bool ReadInstruments(XmPlayer* player, const Reader& reader, std::uint32_t fileInstruments, const char** reason) {
    if (!AllocateInstruments(player, fileInstruments, reason)) {
        return false;
    }
    if (player->instrumentCount == 0) {
        return true;
    }
    // One record is reused, since each instrument's data directly follows its own headers.
    auto* stored = static_cast<StoredInstrument*>(std::calloc(1, sizeof(StoredInstrument)));
    if (stored == nullptr) {
        return Fail(reason, kOutOfMemory);
    }
    bool ok = true;
    for (int i = 0; i < player->instrumentCount; ++i) {
        const InstrumentRead read = ReadInstrumentHeader(player, reader, i, stored, reason);
        // A cut instrument still has its sample data read, cut to what the file holds, before the
        // count is trimmed.
        if (read == InstrumentRead::Failed || !ReadInstrumentSamples(player, reader, i, *stored, reason)) {
            ok = false;
            break;
        }
        if (read == InstrumentRead::Last) {
            KeepInstrumentsBefore(player, i);
            break;
        }
    }
    std::free(stored);
    return ok;
}

// Before version 1.04 the file holds every instrument header first, then the
// patterns, then the data of every sample.
bool ReadOldLayout(XmPlayer* player, const Reader& reader, std::uint32_t storedPatterns,
                   std::uint32_t fileInstruments, std::uint16_t version, const char** reason) {
    if (!AllocateInstruments(player, fileInstruments, reason)) {
        return false;
    }
    const int count = player->instrumentCount;
    // One record per instrument, since all headers come before any data; at least one, so the
    // allocation is never for 0 bytes.
    auto* stored = static_cast<StoredInstrument*>(
        std::calloc(static_cast<std::size_t>(std::max(count, 1)), sizeof(StoredInstrument)));
    if (stored == nullptr) {
        return Fail(reason, kOutOfMemory);
    }
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        const InstrumentRead read = ReadInstrumentHeader(player, reader, i, &stored[i], reason);
        ok = read != InstrumentRead::Failed;
        if (read == InstrumentRead::Last) {
            KeepInstrumentsBefore(player, i);
            break;
        }
    }
    // The patterns lie between the instrument headers and the sample data.
    ok = ok && ReadPatterns(player, reader, storedPatterns, version, reason);
    // Uses the possibly trimmed count, so only the kept instruments get data.
    for (int i = 0; i < player->instrumentCount && ok; ++i) {
        ok = ReadInstrumentSamples(player, reader, i, stored[i], reason);
    }
    std::free(stored);
    return ok;
}

}  // namespace

bool LoadXm(XmPlayer* player, ModuleStream* stream, const char** reason) {
    if (player == nullptr || stream == nullptr) {
        return Fail(reason, kNotXm);
    }
    // The file size is measured once, and every later bound check uses it.
    const Reader reader{stream, FileSize(stream)};
    char magic[kMagicBytes] = {};
    SeekTo(reader, 0);
    // A file shorter than the signature also fails here.
    if (!ReadBytes(reader, magic, kMagicBytes) || std::memcmp(magic, kMagic, kMagicBytes) != 0) {
        return Fail(reason, kNotXm);
    }
    player->tickHandler = PlayerTick;
    player->initialGlobalVolume = 64;
    // Read from offset 58 after the signature check; ReadSongHeader then seeks to its own start.
    const std::uint16_t version = ReadVersion(reader);
    std::uint32_t storedPatterns = 0;
    std::uint32_t fileInstruments = 0;
    if (!ReadSongHeader(player, reader, &storedPatterns, &fileInstruments, reason)) {
        return false;
    }
    // Versions below 1.04 use the old layout; 1.03 among them already has the wide pattern row
    // counts.
    if (version < kPatternsFirstVersion) {
        return ReadOldLayout(player, reader, storedPatterns, fileInstruments, version, reason);
    }
    // The && skips the instruments when the patterns fail.
    return ReadPatterns(player, reader, storedPatterns, version, reason) &&
           ReadInstruments(player, reader, fileInstruments, reason);
}
