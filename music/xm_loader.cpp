/*
 * Loads an XM module from a ModuleStream into an XmPlayer: it checks the signature, then reads the
 * song header, the patterns and the instruments in file order, each part starting where the last
 * left the stream. A Reader pairs the stream with the file size measured once at the start, and
 * every seek is clamped to that size. Header values out of range are either clamped to usable ones
 * or rejected with a reason string through Fail. A file cut short inside the instruments still
 * loads with what was read whole. Pattern, instrument and sample memory comes from calloc and is
 * stored in the player.
 */
#include "music/xm_loader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "music/engine.h"

namespace {

constexpr char kMagic[] = "Extended Module: ";
// The signature's length without kMagic's terminating null, so memcmp compares only the text.
constexpr std::uint32_t kMagicBytes = 17;
constexpr std::uint32_t kHeaderSizeOffset = 60;
// 60 plus the 20 bytes of song fields; a file shorter than this ends inside the song header.
constexpr std::uint32_t kOrderTableOffset = 80;
// The header size counts from its own field: 20 bytes of song fields, then
// the 256-entry order table.
constexpr std::uint32_t kSongHeaderBytes = 276;
constexpr std::uint32_t kSongFieldsBytes = 20;
// Rows are read at offset 5 and the packed data size at offset 7 of this header.
constexpr std::uint32_t kPatternHeaderBytes = 9;
// The header size is read at offset 0 and the sample count at offset 27.
constexpr std::uint32_t kInstrumentHeaderBytes = 29;
// Sample header size, key map, both envelopes, the 14 single-byte fields
// and the fadeout: offsets 29 to 240 of an instrument with samples.
constexpr std::uint32_t kInstrumentExtraBytes = 212;
constexpr std::uint32_t kSampleHeaderBytes = 40;
// A first byte with this bit set is a mask of which of the five cell fields follow; otherwise it
// is the note itself.
constexpr std::uint8_t kPackedCell = 0x80;
// File note 97 is key off; CleanCell zeroes any higher note.
constexpr std::uint8_t kFileKeyOff = 97;
constexpr std::uint8_t kMaxInstrumentNumber = 128;
// Effects above this are cleared together with their parameter.
constexpr std::uint8_t kLastEffect = 35;
constexpr std::uint8_t kMaxSampleVolume = 64;
constexpr std::uint16_t kMaxEnvelopeValue = 64;
constexpr std::uint8_t kLastVibratoWave = 3;
constexpr std::uint8_t kTypeForwardLoop = 1;
constexpr std::uint8_t kTypePingPongLoop = 2;
constexpr std::uint8_t kTypeSixteenBit = 0x10;
constexpr std::int16_t kMaxBpm = 255;
constexpr std::int16_t kMaxSpeed = 255;

// Reasons handed out through LoadXm's reason pointer; they are string literals and need no
// freeing.
const char* const kNotXm = "not an XM module (wrong signature)";
const char* const kCutInSongHeader = "the file ends inside the song header";
const char* const kCutInOrderTable = "the file ends inside the order table";
const char* const kBadHeaderSize = "the song header size does not fit the file";
const char* const kBadChannels = "the channel count is 0 or above 32";
const char* const kSongTooLong = "the song length is above 256";
const char* const kPatternCut = "a pattern runs past the end of the file";
const char* const kTooManySamples = "an instrument has more than 16 samples";
const char* const kOutOfMemory = "out of memory";

// The file size bounds every seek and every Remaining count.
struct Reader {
    ModuleStream* stream;
    std::uint32_t size;  // bytes in the whole file
};

std::uint32_t Position(const Reader& reader) { return StreamTell(reader.stream); }

// Returns 0 once the position reaches or passes the end, so callers never see a wrapped unsigned
// count.
std::uint32_t Remaining(const Reader& reader) {
    const std::uint32_t position = Position(reader);
    return position < reader.size ? reader.size - position : 0;
}

// The 64-bit argument lets callers add a header size to a position without wrapping; the clamp
// turns any oversized offset into a seek to the file's end.
void SeekTo(const Reader& reader, std::uint64_t position) {
    const std::uint64_t target = std::min<std::uint64_t>(position, reader.size);
    StreamSeek(reader.stream, static_cast<std::int32_t>(target), SeekSet);
}

// True only when every requested byte arrived, so a short read at the end of the file fails.
bool ReadBytes(const Reader& reader, void* destination, std::uint32_t count) {
    return StreamRead(destination, count, reader.stream) == count;
}

// Little-endian: bytes 0x34, 0x12 give 0x1234.
std::uint16_t Le16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

std::uint32_t Le32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(Le16(bytes)) | static_cast<std::uint32_t>(Le16(bytes + 2)) << 16;
}

// Writes the reason only when the caller asked for one and always returns false, so failures read
// as return Fail(...).
bool Fail(const char** reason, const char* why) {
    if (reason != nullptr) {
        *reason = why;
    }
    return false;
}

// Leaves the stream back at offset 0 after measuring.
std::uint32_t FileSize(ModuleStream* stream) {
    StreamSeek(stream, 0, SeekEnd);
    const std::uint32_t size = StreamTell(stream);
    StreamSeek(stream, 0, SeekSet);
    return size;
}

// Song header: fields from offset 60 to the end of the order table.
bool ReadSongHeader(XmPlayer* player, const Reader& reader, std::uint32_t* storedPatterns,
                    std::uint32_t* fileInstruments, const char** reason) {
    // Two checks give two reasons: under 80 bytes the song fields are cut, under 336 the order
    // table is.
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
    // Offsets in header are relative to file offset 60, where the header size field starts.
    const std::uint32_t headerSize = Le32(header);
    const std::uint16_t songLength = Le16(header + 4);
    const std::uint16_t restart = Le16(header + 6);
    const std::uint16_t channels = Le16(header + 8);
    // The size counts from offset 60, so it must cover at least the 20 song-field bytes and end
    // within the file; the subtraction cannot wrap since the file is at least 336 bytes here.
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
    // A restart at or past the song's end falls back to 0: with songLength 10, restart 12 becomes
    // 0.
    player->restartPosition =
        restart < player->songLength ? static_cast<std::int16_t>(restart) : std::int16_t{0};
    player->channelCount = static_cast<std::int16_t>(channels);
    *storedPatterns = Le16(header + 10);
    *fileInstruments = Le16(header + 12);
    player->songFlags = Le16(header + 14);
    // Speed is clamped to 255.
    player->defaultSpeed = static_cast<std::int16_t>(std::min<std::uint16_t>(Le16(header + 16), kMaxSpeed));
    const std::uint16_t bpm = Le16(header + 18);
    // A BPM of 0 takes kDefaultBpm; any other is clamped to 255.
    player->defaultBpm =
        bpm == 0 ? static_cast<std::int16_t>(kDefaultBpm) : static_cast<std::int16_t>(std::min<std::uint16_t>(bpm, kMaxBpm));
    // The order table follows the 20 song-field bytes in the header buffer.
    std::memcpy(player->orderTable, header + kSongFieldsBytes, kOrderTableSize);
    // Patterns start where the declared header size ends, which may be past the 276 bytes read.
    SeekTo(reader, std::uint64_t{kHeaderSizeOffset} + headerSize);
    return true;
}

// Cleans a decoded cell so later code sees only notes up to 96 or KeyOffNote, instruments up to
// 128 and effects up to 35.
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

// Packed cells read only the fields their mask names and leave the rest 0: a first byte 0x83 reads
// note and instrument only.
bool ReadCell(const Reader& reader, XmCell* cell) {
    std::uint8_t first = 0;
    if (!ReadBytes(reader, &first, 1)) {
        return false;
    }
    std::uint8_t fields[5] = {};
    if (first & kPackedCell) {
        for (int i = 0; i < 5; ++i) {
            if ((first & (1 << i)) && !ReadBytes(reader, &fields[i], 1)) {
                return false;
            }
        }
    } else {
        fields[0] = first;
        if (!ReadBytes(reader, fields + 1, 4)) {
            return false;
        }
    }
    *cell = CleanCell(fields);
    return true;
}

// Cells are zeroed; the product is taken in size_t. rowCount is set even when the allocation
// fails, and the caller then stops.
bool AllocateCells(XmPattern* pattern, std::uint32_t rows, std::uint32_t channels) {
    pattern->cells = static_cast<XmCell*>(std::calloc(std::size_t{rows} * channels, sizeof(XmCell)));
    pattern->rowCount = rows;
    return pattern->cells != nullptr;
}

// Patterns past the order table's reach are decoded only to find where the
// next one starts.
bool ReadStoredPatterns(XmPlayer* player, const Reader& reader, std::uint32_t storedPatterns,
                        const char** reason) {
    // Every stored pattern is walked so the stream reaches the instruments, but only those below
    // patternCount get memory.
    const auto channels = static_cast<std::uint32_t>(player->channelCount);
    for (std::uint32_t p = 0; p < storedPatterns; ++p) {
        std::uint8_t header[kPatternHeaderBytes];
        if (!ReadBytes(reader, header, kPatternHeaderBytes)) {
            return Fail(reason, kPatternCut);
        }
        const std::uint32_t rows = Le16(header + 5);
        const std::uint32_t packedSize = Le16(header + 7);
        // A pattern of 0 rows gets kEmptyPatternRows empty rows; longer ones keep at most
        // kMaxPatternRows.
        const std::uint32_t keptRows = rows == 0 ? kEmptyPatternRows : std::min(rows, kMaxPatternRows);
        XmCell* cells = nullptr;
        if (p < player->patternCount) {
            if (!AllocateCells(&player->patterns[p], keptRows, channels)) {
                return Fail(reason, kOutOfMemory);
            }
            cells = player->patterns[p].cells;
        }
        // With no packed data the pattern keeps its zeroed cells and nothing is read.
        if (packedSize == 0) {
            continue;
        }
        if (rows == 0) {
            // Nothing to decode: the data such a pattern carries is skipped.
            SeekTo(reader, std::uint64_t{Position(reader)} + packedSize);
            continue;
        }
        // Cells are stored in file order, row after row, so index c is row times channels plus
        // channel; rows past keptRows are read and dropped. The loop counts cells and does not
        // check packedSize.
        const std::uint32_t keptCells = keptRows * channels;
        const std::uint32_t fileCells = rows * channels;
        for (std::uint32_t c = 0; c < fileCells; ++c) {
            XmCell cell;
            if (!ReadCell(reader, &cell)) {
                return Fail(reason, kPatternCut);
            }
            if (cells != nullptr && c < keptCells) {
                cells[c] = cell;
            }
        }
    }
    return true;
}

// Sizes the pattern array so that every order entry names an allocated pattern, then fills
// patterns the file lacks with empty ones.
bool ReadPatterns(XmPlayer* player, const Reader& reader, std::uint32_t storedPatterns,
                  const char** reason) {
    std::uint32_t used = 0;
    for (int i = 0; i < player->songLength; ++i) {
        // used ends one past the highest pattern the song plays: orders 0, 3, 1 give 4.
        used = std::max<std::uint32_t>(used, player->orderTable[i] + 1u);
    }
    player->usedPatternCount = used;
    const std::uint32_t kept = std::min<std::uint32_t>(storedPatterns, kOrderTableSize);
    // Stored 2 and used 5 give 5 patterns; patterns 2 to 4 are then made empty below.
    player->patternCount = std::max(kept, used);
    player->patterns = static_cast<XmPattern*>(std::calloc(player->patternCount, sizeof(XmPattern)));
    if (player->patterns == nullptr) {
        // Reset so nothing later walks a count of patterns over a null array.
        player->patternCount = 0;
        return Fail(reason, kOutOfMemory);
    }
    if (!ReadStoredPatterns(player, reader, storedPatterns, reason)) {
        return false;
    }
    // Stored patterns past the first 256 are never kept, so allocation of the rest starts at kept.
    for (std::uint32_t p = kept; p < player->patternCount; ++p) {
        if (!AllocateCells(&player->patterns[p], kEmptyPatternRows,
                           static_cast<std::uint32_t>(player->channelCount))) {
            return Fail(reason, kOutOfMemory);
        }
    }
    return true;
}

// Each point is a 16-bit x then a 16-bit y, 4 bytes a point; y is clamped to 64.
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
    // Three used points and a sustain at index 3 drop the sustain bit only; the envelope itself
    // stays on.
    if (sustain >= *pointCount) {
        *type &= static_cast<std::uint8_t>(~kEnvelopeSustain);
    }
    if (loopStart >= *pointCount || loopEnd >= *pointCount || loopStart > loopEnd) {
        *type &= static_cast<std::uint8_t>(~kEnvelopeLoop);
    }
}

void ReadInstrumentExtra(XmInstrument* instrument, const std::uint8_t* extra, std::uint32_t sampleCount) {
    // extra starts at instrument offset 29, whose first 4 bytes are the sample header size, so the
    // key map starts at extra + 4.
    std::memcpy(instrument->keyMap, extra + 4, kKeyMapNotes);
    // Entries naming no slot lead to an empty slot where there is one.
    if (sampleCount < kSamplesPerInstrument) {
        for (std::uint8_t& slot : instrument->keyMap) {
            if (slot >= kSamplesPerInstrument) {
                slot = kSamplesPerInstrument - 1;
            }
        }
    }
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
    // Vibrato waveforms above 3 fall back to 0.
    instrument->vibratoType = fields[10] <= kLastVibratoWave ? fields[10] : std::uint8_t{0};
    instrument->vibratoSweep = fields[11];
    instrument->vibratoDepth = fields[12];
    instrument->vibratoRate = fields[13];
    // The file's fadeout is doubled and kept in 16 bits: 100 becomes 200.
    instrument->fadeout = static_cast<std::uint16_t>(Le16(fields + 14) << 1);
    // The counts and indices are set above first, since CheckEnvelope clamps the count and then
    // compares the indices against it.
    CheckEnvelope(&instrument->volumeType, &instrument->volumePointCount, instrument->volumeSustain,
                  instrument->volumeLoopStart, instrument->volumeLoopEnd);
    CheckEnvelope(&instrument->panningType, &instrument->panningPointCount,
                  instrument->panningSustain, instrument->panningLoopStart,
                  instrument->panningLoopEnd);
}

// Lengths come from the file in bytes and become frames here; a type with both loop bits set ends
// up ping-pong, as that test runs last.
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
    // Without a loop the loop span covers the whole sample, so later code can use one span either
    // way.
    if (sample->loopType == LoopNone) {
        sample->loopStart = 0;
        sample->loopLength = sample->length;
    }
    // 16-bit lengths halve to frames: 1001 bytes give 500 frames.
    if (sample->bits == 16) {
        sample->length /= 2;
        sample->loopStart /= 2;
        sample->loopLength /= 2;
    }
    // A loop of no frames is no loop.
    if (sample->loopLength == 0) {
        sample->loopStart = 0;
        sample->loopLength = sample->length;
        sample->loopType = LoopNone;
    }
    sample->panning = header[15];
    sample->relativeNote = static_cast<std::int8_t>(header[16]);
}

// Keeps the loop inside the frames the sample really has.
void FitLoop(XmSample* sample) {
    // A loop starting at or past the sample's end cannot play, so it is dropped.
    if (sample->loopType != LoopNone && sample->loopStart >= sample->length) {
        sample->loopType = LoopNone;
    }
    if (sample->loopType == LoopNone) {
        sample->loopStart = 0;
        sample->loopLength = sample->length;
        return;
    }
    // The loop is cut to end with the sample: length 100, start 80, loop length 50 gives 20.
    sample->loopLength = std::min(sample->loopLength, sample->length - sample->loopStart);
}

// Writes the frame a reader one past the loop end should see: the loop's first frame for a forward
// loop, the last frame again for ping-pong. When the loop ends at the sample's end this lands in
// the slack frames allocated past length.
void WriteGuardFrame(XmSample* sample) {
    const std::uint32_t loopEnd = sample->loopStart + sample->loopLength;
    if (sample->loopType == LoopForward) {
        sample->data[loopEnd] = sample->data[sample->loopStart];
    } else if (sample->loopType == LoopPingPong) {
        sample->data[loopEnd] = sample->data[loopEnd - 1];
    }
}

// The data of one sample: cut to what the file holds, widened to 16 bits in
// place, delta-decoded. The file advances by the header's byte length even
// when that is odd for 16-bit data.
bool ReadSampleData(XmPlayer* player, const Reader& reader, XmSample* sample,
                    std::uint32_t fileByteLength, int instrumentIndex, int sampleIndex) {
    const std::uint32_t start = Position(reader);
    // Measured before reading, so both the frame cut and the final seek stay inside the file.
    const std::uint32_t available = Remaining(reader);
    const std::uint32_t frameBytes = sample->bits == 16 ? 2 : 1;
    // Cut to whole frames the file still holds: a 16-bit sample of 1000 frames with 1500 bytes
    // left keeps 750.
    sample->length = std::min(sample->length, available / frameBytes);
    FitLoop(sample);
    const std::uint32_t frames = sample->length;
    if (frames > 0) {
        const std::uint32_t byteCount = frames * frameBytes;
        auto* bytes = static_cast<std::uint8_t*>(
            std::calloc(std::size_t{frames} + kSampleSlackFrames, sizeof(std::int16_t)));
        if (bytes == nullptr) {
            return false;
        }
        sample->data = reinterpret_cast<std::int16_t*>(bytes);
        // A sampleReader fills the bytes instead of the stream and its data is not delta-decoded;
        // the final seek still moves the stream past the sample.
        if (player->sampleReader != nullptr) {
            player->sampleReader(bytes, byteCount, sample->bits, instrumentIndex, sampleIndex);
        } else {
            ReadBytes(reader, bytes, byteCount);
        }
        if (frameBytes == 1) {
            // Backwards, so that no byte is overwritten before it is widened.
            for (std::uint32_t k = frames; k-- > 0;) {
                // An 8-bit value becomes the high byte of a 16-bit one: 0x7F becomes 0x7F00.
                sample->data[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[k] << 8));
            }
        } else {
            for (std::uint32_t k = 0; k < frames; ++k) {
                sample->data[k] = static_cast<std::int16_t>(Le16(bytes + 2 * k));
            }
        }
        if (player->sampleReader == nullptr) {
            // Each stored value is the difference from the previous frame; the running sum wraps
            // in 16 bits. Deltas 10, then -3 give frames 10 and 7. As 8-bit frames were shifted up
            // first, this wraps just as 8-bit sums would.
            std::uint16_t sum = 0;
            for (std::uint32_t k = 0; k < frames; ++k) {
                sum = static_cast<std::uint16_t>(sum + static_cast<std::uint16_t>(sample->data[k]));
                sample->data[k] = static_cast<std::int16_t>(sum);
            }
        }
        WriteGuardFrame(sample);
    }
    // Every frame is now 16 bits, whatever the file held.
    sample->bits = 16;
    SeekTo(reader, std::uint64_t{start} + std::min(fileByteLength, available));
    return true;
}

// Next goes on to the next instrument, Last stops and keeps what was read, Failed aborts the load.
enum class InstrumentRead { Next, Last, Failed };

InstrumentRead ReadInstrument(XmPlayer* player, const Reader& reader, int index, const char** reason) {
    XmInstrument* instrument = &player->instruments[index];
    // Every slot starts at the shared EmptySample, so key map entries past the read samples still
    // name a sample.
    for (XmSample*& slot : instrument->samples) {
        slot = &EmptySample;
    }
    const std::uint32_t start = Position(reader);
    std::uint8_t header[kInstrumentHeaderBytes];
    // Fewer than 29 bytes left means the file ends here.
    if (Remaining(reader) < kInstrumentHeaderBytes || !ReadBytes(reader, header, kInstrumentHeaderBytes)) {
        return InstrumentRead::Last;
    }
    // At least the fixed header is consumed, so every instrument moves on.
    const std::uint32_t headerSize = std::max(Le32(header), kInstrumentHeaderBytes);
    const std::uint32_t sampleCount = Le16(header + 27);
    // More than 16 samples would overrun the sample slots, so the load fails.
    if (sampleCount > kSamplesPerInstrument) {
        Fail(reason, kTooManySamples);
        return InstrumentRead::Failed;
    }
    // Without samples the extra fields are not read; the stream skips to the header's declared
    // end.
    if (sampleCount == 0) {
        SeekTo(reader, std::uint64_t{start} + headerSize);
        return InstrumentRead::Next;
    }
    std::uint8_t extra[kInstrumentExtraBytes];
    // A cut here leaves sampleCount at 0, so ReadInstruments drops this instrument.
    if (!ReadBytes(reader, extra, kInstrumentExtraBytes)) {
        return InstrumentRead::Last;
    }
    ReadInstrumentExtra(instrument, extra, sampleCount);
    // Sample headers start at the declared header end, wherever the extra bytes stopped.
    SeekTo(reader, std::uint64_t{start} + headerSize);
    // Kept apart because ReadSampleHeader halves 16-bit lengths, and the data seek needs the
    // file's byte count.
    std::uint32_t fileByteLengths[kSamplesPerInstrument] = {};
    bool cut = false;
    // All sample headers come before any sample data, hence two passes.
    for (std::uint32_t j = 0; j < sampleCount; ++j) {
        std::uint8_t sampleHeader[kSampleHeaderBytes];
        if (!ReadBytes(reader, sampleHeader, kSampleHeaderBytes)) {
            cut = true;
            break;
        }
        auto* sample = static_cast<XmSample*>(std::calloc(1, sizeof(XmSample)));
        if (sample == nullptr) {
            Fail(reason, kOutOfMemory);
            return InstrumentRead::Failed;
        }
        ReadSampleHeader(sample, sampleHeader);
        fileByteLengths[j] = Le32(sampleHeader);
        instrument->samples[j] = sample;
        // Raised as each header is read, so a cut leaves only complete samples counted.
        instrument->sampleCount = j + 1;
    }
    for (std::uint32_t j = 0; j < instrument->sampleCount; ++j) {
        if (!ReadSampleData(player, reader, instrument->samples[j], fileByteLengths[j], index,
                            static_cast<int>(j))) {
            Fail(reason, kOutOfMemory);
            return InstrumentRead::Failed;
        }
    }
    // A cut among the sample headers still loads the data of the samples read, then ends the
    // instrument list.
    return cut ? InstrumentRead::Last : InstrumentRead::Next;
}

// A file cut inside the instruments keeps the instruments read whole; the
// rest of the song then plays them as missing instruments.
bool ReadInstruments(XmPlayer* player, const Reader& reader, std::uint32_t fileInstruments,
                     const char** reason) {
    // Instruments past kMaxInstruments are never read.
    const auto count = static_cast<int>(std::min<std::uint32_t>(fileInstruments, kMaxInstruments));
    if (count == 0) {
        return true;
    }
    player->instruments = static_cast<XmInstrument*>(std::calloc(static_cast<std::size_t>(count), sizeof(XmInstrument)));
    if (player->instruments == nullptr) {
        return Fail(reason, kOutOfMemory);
    }
    player->instrumentCount = static_cast<std::int16_t>(count);
    for (int i = 0; i < count; ++i) {
        switch (ReadInstrument(player, reader, i, reason)) {
        case InstrumentRead::Next: break;
        case InstrumentRead::Failed: return false;
        case InstrumentRead::Last:
            // An instrument cut before its sample headers is dropped.
            if (player->instruments[i].sampleCount == 0) {
                // A cut in instrument 3 with no samples leaves instruments 0 to 2.
                player->instrumentCount = static_cast<std::int16_t>(i);
            } else {
                player->instrumentCount = static_cast<std::int16_t>(i + 1);
            }
            return true;
        }
    }
    return true;
}

}  // namespace

bool LoadXm(XmPlayer* player, ModuleStream* stream, const char** reason) {
    // A missing player or stream is reported as a bad signature.
    if (player == nullptr || stream == nullptr) {
        return Fail(reason, kNotXm);
    }
    // The size is measured once; every later bound uses it.
    const Reader reader{stream, FileSize(stream)};
    char magic[kMagicBytes] = {};
    SeekTo(reader, 0);
    if (!ReadBytes(reader, magic, kMagicBytes) || std::memcmp(magic, kMagic, kMagicBytes) != 0) {
        return Fail(reason, kNotXm);
    }
    // Set only once the signature matched, before any header field is read.
    player->tickHandler = PlayerTick;
    player->initialGlobalVolume = 64;
    std::uint32_t storedPatterns = 0;
    std::uint32_t fileInstruments = 0;
    // Each step relies on where the previous one left the stream; the chain stops at the first
    // failure, whose reason is kept.
    return ReadSongHeader(player, reader, &storedPatterns, &fileInstruments, reason) &&
           ReadPatterns(player, reader, storedPatterns, reason) &&
           ReadInstruments(player, reader, fileInstruments, reason);
}
