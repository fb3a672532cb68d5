// Each effect and volume-column command as rows of a table: a few pattern
// rows on one channel, one value of the channel or player probed after every
// tick, compared from a given tick on.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "music/engine/envelope.h"

namespace {

// One pattern cell. Zero in any field is an empty entry, and the fields are passed unchanged to
// xmw::set_cell.
struct Row {
    std::uint8_t note = 0;
    std::uint8_t instrument = 0;
    std::uint8_t volume = 0;
    std::uint8_t effect = 0;
    std::uint8_t parameter = 0;
};

// Picks the single value that Read takes from the channel or the player after each tick.
enum class Probe {
    Period,
    PitchOffset,
    Volume,
    VolumeOffset,
    Panning,
    VolEnvValue,
    GlobalVolume,
    TriggerBit,
    DelayedBits,  // volume, panning and trigger bits
    VoiceHasSample,
    VoicePosition,
    KeyOff,
    Speed,
    SamplesPerTick,
    Row,
};

// firstTick ticks are run without comparison; then one value is probed per entry of `expected`. At
// speed 6, firstTick 6 starts the comparison at row 1 and 12 at row 2. `adjust`, when set, edits
// the module before it is loaded.
struct EffectCase {
    std::string name;
    std::vector<Row> rows;
    Probe probe;
    int firstTick;  // first tick compared
    std::vector<std::int64_t> expected;
    std::function<void(xmw::Module&)> adjust = nullptr;
};

// Always reads channel 0's state or the player's globals. Flag probes keep only their masked bits,
// so expected values are built from V, Pn and Tr. The voice probes dereference channel.voice.
std::int64_t Read(Probe probe, const XmPlayer& player, const XmChannel& channel) {
    switch (probe) {
        case Probe::Period: return channel.period;
        case Probe::PitchOffset: return channel.pitchOffset;
        case Probe::Volume: return channel.volume;
        case Probe::VolumeOffset: return channel.volumeOffset;
        case Probe::Panning: return channel.panning;
        case Probe::VolEnvValue: return channel.volEnvValue;
        case Probe::GlobalVolume: return player.globalVolume;
        case Probe::TriggerBit: return channel.updateFlags & UpdateTrigger;
        case Probe::DelayedBits: return channel.updateFlags & (UpdateVolume | UpdatePanning | UpdateTrigger);
        case Probe::VoiceHasSample: return channel.voice->sample != nullptr;
        case Probe::VoicePosition: return channel.voice->position;
        case Probe::KeyOff: return channel.keyOff;
        case Probe::Speed: return player.speed;
        case Probe::SamplesPerTick: return player.samplesPerTick;
        case Probe::Row: return player.row;
    }
    // Reached only for a value outside the enum, since every listed probe returns inside the
    // switch.
    return 0;
}

void UseSpeed(xmw::Module& song, int speed) { song.speed = speed; }

// A two-point envelope falling from 64 at position 0 to 0 at position 10. With it, L05 yields 64 x
// 5 / 10 = 32, then 64 x 4 / 10 = 25.6, truncated to 25, and so on down to 0.
void UseFallingEnvelope(xmw::Module& song) {
    xmw::Instrument& instrument = song.instruments[0];
    instrument.volumeEnvelope = {{0, 64}, {10, 0}};
    instrument.volumeType = kEnvelopeOn;
}

constexpr std::uint8_t C4 = kNoteC4;
constexpr std::uint8_t D4 = kNoteD4;
constexpr std::uint8_t E = 0xE;
// Letter effects are numbered with A as 10 and continue past F. G is 10 + 6 = 16, K is 20, P is 25
// and X is 33.
constexpr std::uint8_t G = 16, H = 17, K = 20, L = 21, P = 25, R = 27, T = 29, X = 33;
// Update-flag masks, used as expected values for the TriggerBit and DelayedBits probes.
constexpr std::int64_t V = UpdateVolume, Pn = UpdatePanning, Tr = UpdateTrigger;

const std::vector<EffectCase>& Cases() {
    // Periods are linear at 64 units a semitone, so C4 is 4608 and D4 is 4608 - 2 x 64 = 4480.
    // Slide parameters are multiplied by 4: 1xx with 02 moves 8 units a tick, 4608 to 4600. Tone
    // portamento 10 moves 64 units, so it reaches 4480 in two ticks and holds. Multi-retrigger
    // mode 6 truncates, 32 x 2 / 3 = 21 and then 14. Sample offset 9xx starts at xx x 256 frames,
    // so 04 is 1024, the end of the test sample. Tempo 32 at 44100 Hz gives 44100 x 2.5 / 32 =
    // 3445 samples a tick. EE2 at speed 2 holds row 0 for 2 + 2 x 2 = 6 ticks.
    static const std::vector<EffectCase> cases = {
        // 0: arpeggio
        {"Arpeggio037", {{C4, 1, 0, 0, 0x37}}, Probe::PitchOffset, 0,
         {0, 192, 448, 0, 192, 448}},  // base, +3, +7 semitones of 64 units
        {"ArpeggioAmigaPeriods", {{C4, 1, 0, 0, 0x37}}, Probe::PitchOffset, 0,
         {0, -272, -572, 0, -272, -572},  // period differences to notes 51 and 55 (1440, 1140)
         [](xmw::Module& song) { song.linearFrequencies = false; }},
        // 1, 2: portamento with separate memories
        {"PortaUpAndDownKeepOwnMemories",
         {{C4, 1, 0, 1, 0x02}, {0, 0, 0, 2, 0x03}, {0, 0, 0, 1, 0x00}}, Probe::Period, 0,
         {4608, 4600, 4592, 4584, 4576, 4568,   // up 2 x 4
          4568, 4580, 4592, 4604, 4616, 4628,   // down 3 x 4
          4628, 4620, 4612, 4604, 4596, 4588}},  // 100 repeats the last 1xx
        {"PortaUpStopsAt56", {{96, 1, 0, 1, 0xFF}}, Probe::Period, 0, {1600, 580, 56, 56, 56, 56}},
        // 3: tone portamento
        {"TonePortaSlidesToNoteAndStops", {{C4, 1}, {D4, 0, 0, 3, 0x10}}, Probe::Period, 6,
         {4608, 4544, 4480, 4480, 4480, 4480}},
        {"TonePortaZeroReusesSpeed", {{C4, 1}, {D4, 0, 0, 3, 0x08}, {C4, 0, 0, 3, 0x00}}, Probe::Period, 6,
         {4608, 4576, 4544, 4512, 4480, 4480,    // speed 8: 32 units a tick
          4480, 4512, 4544, 4576, 4608, 4608}},  // back up with the same speed
        // The volume column's tone portamento holds the note back as 3xx does.
        {"VolumeColumnTonePortaHoldsTheNote", {{C4, 1}, {D4, 0, 0xF1}}, Probe::Period, 6,
         {4608, 4544, 4480, 4480, 4480, 4480}},
        {"VolumeColumnTonePortaDoesNotRetrigger", {{C4, 1}, {D4, 0, 0xF1}}, Probe::TriggerBit, 6, {0}},
        {"VolumeColumnTonePortaWithInstrumentResetsWithoutRetrigger", {{C4, 1, 0x20}, {D4, 1, 0xF1}},
         Probe::DelayedBits, 6, {V | Pn}},
        {"VolumeColumnTonePortaSetsSpeedFor3", {{C4, 1}, {0, 0, 0xF1}, {D4, 0, 0, 3, 0}}, Probe::Period, 12,
         {4608, 4544, 4480, 4480, 4480, 4480}},  // 16 x 4 units a tick
        // 4: vibrato waveforms
        {"VibratoSine", {{C4, 1, 0, 4, 0x48}}, Probe::PitchOffset, 0,
         {0, 0, -24, -44, -56, -64}},  // positions 0, 0, 4, 8, 12, 16
        {"VibratoRamp", {{C4, 1, 0, E, 0x41}, {0, 0, 0, 4, 0x48}}, Probe::PitchOffset, 6,
         {0, 0, -8, -16, -24, -32}},
        {"VibratoSquareChangesSignWithPosition", {{C4, 1, 0, E, 0x42}, {0, 0, 0, 4, 0xF8}}, Probe::PitchOffset, 6,
         {-60, -60, -60, -60, 60, 60}},  // positions 0, 0, 15, 30, -19, -4
        {"VolumeColumnVibrato", {{C4, 1, 0xA4}, {0, 0, 0xB8}}, Probe::PitchOffset, 6,
         {0, 0, -24, -44, -56, -64}},
        // 5, 6, A: volume slides sharing one memory
        {"VolumeSlideDown", {{C4, 1, 0, 0xA, 0x02}}, Probe::Volume, 0, {64, 62, 60, 58, 56, 54}},
        {"VolumeSlideUpStopsAt64", {{C4, 1, 0x4C, 0xA, 0x20}}, Probe::Volume, 0, {60, 62, 64, 64, 64, 64}},
        {"VolumeSlideA00UsesMemoryOf6", {{C4, 1, 0x30, 6, 0x03}, {0, 0, 0, 0xA, 0x00}}, Probe::Volume, 0,
         {32, 29, 26, 23, 20, 17,    // 6: down 3
          17, 14, 11, 8, 5, 2}},     // A00: down 3 again
        {"TonePortaVolumeSlideUsesMemoryOfA", {{C4, 1, 0x30, 0xA, 0x01}, {D4, 0, 0, 5, 0x00}}, Probe::Volume, 6,
         {27, 26, 25, 24, 23, 22}},
        // 7: tremolo waveforms
        {"TremoloSine", {{C4, 1, 0x30, 7, 0x48}}, Probe::VolumeOffset, 0, {0, 0, 12, 22, 29, 32}},
        {"TremoloLeavesVolumeWhereItEnded", {{C4, 1, 0x30, 7, 0x48}, {}}, Probe::Volume, 6, {64}},
        {"TremoloRamp", {{C4, 1, 0x30, E, 0x71}, {0, 0, 0, 7, 0x48}}, Probe::VolumeOffset, 6, {0, 0, 4, 8, 12, 16}},
        {"TremoloSquare", {{C4, 1, 0x30, E, 0x72}, {0, 0, 0, 7, 0xF8}}, Probe::VolumeOffset, 6,
         {0, 31, 31, 31, -31, -31}},
        // 8, E8, P: panning
        {"SetPanning", {{C4, 1, 0, 8, 0x40}}, Probe::Panning, 0, {64}},
        {"ExtendedSetPanning", {{C4, 1, 0, E, 0x8C}}, Probe::Panning, 0, {192}},
        {"PanningSlideWithMemory", {{C4, 1, 0, 8, 0x80}, {0, 0, 0, P, 0x02}, {0, 0, 0, P, 0x00}}, Probe::Panning, 6,
         {128, 126, 124, 122, 120, 118,
          118, 116, 114, 112, 110, 108}},
        {"PanningSlideStopsAt255", {{C4, 1, 0, 8, 0xFC}, {0, 0, 0, P, 0x20}}, Probe::Panning, 6,
         {252, 254, 255, 255, 255, 255}},
        // 9: sample offset
        {"SampleOffsetStartsLater", {{C4, 1, 0, 9, 0x02}, {C4, 0, 0, 9, 0x00}}, Probe::VoicePosition, 0,
         {512, 512, 512, 512, 512, 512,
          512, 512, 512, 512, 512, 512}},  // 900 reuses 2 x 256 frames
        // Past the end (the loop end when looped) the note is not heard.
        {"SampleOffsetPastTheEndDoesNotStart", {{C4, 1, 0, 9, 0x04}}, Probe::VoiceHasSample, 0, {0, 0}},
        {"SampleOffsetPastTheEndCutsThePlayingNote", {{C4, 1}, {C4, 0, 0, 9, 0x04}}, Probe::VoiceHasSample, 5,
         {1, 0, 0}},
        {"SampleOffsetPastTheLoopEndDoesNotStart", {{C4, 1, 0, 9, 0x03}}, Probe::VoiceHasSample, 0, {0},
         [](xmw::Module& song) {
             // The adjustment runs before loading. Type 1 makes the sample looped, with a
             // 512-frame loop. Offset 903 asks for frame 3 x 256 = 768, which the case expects to
             // lie past the loop end.
             xmw::Sample& sample = song.instruments[0].samples[0];
             sample.type = 1;
             sample.loopLength = 512;  // of 1024 frames
         }},
        // Without a note it only sets the memory.
        {"SampleOffsetWithoutNoteLeavesTheNextNote", {{C4, 1}, {0, 0, 0, 9, 0x02}, {C4}}, Probe::VoicePosition, 12,
         {0}},
        // C: set volume, not clamped
        {"SetVolume", {{C4, 1, 0, 0xC, 0x20}}, Probe::Volume, 0, {32}},
        {"SetVolumeAbove64", {{C4, 1, 0, 0xC, 0x50}}, Probe::Volume, 0, {80}},
        // E1, E2, X: fine and extra-fine portamento, one tick a row
        {"FinePorta", {{C4, 1, 0, E, 0x12}, {0, 0, 0, E, 0x10}, {0, 0, 0, E, 0x23}}, Probe::Period, 0,
         {4600, 4592, 4604}, [](xmw::Module& song) { UseSpeed(song, 1); }},
        {"ExtraFinePorta", {{C4, 1, 0, X, 0x12}, {0, 0, 0, X, 0x10}, {0, 0, 0, X, 0x23}, {0, 0, 0, X, 0x33}},
         Probe::Period, 0, {4606, 4604, 4607, 4607}, [](xmw::Module& song) { UseSpeed(song, 1); }},
        // EA, EB: fine volume sharing one memory
        {"FineVolumeSharedMemory", {{C4, 1, 0x30, E, 0xA3}, {0, 0, 0, E, 0xB0}}, Probe::Volume, 0,
         {35, 35, 35, 35, 35, 35,
          32, 32, 32, 32, 32, 32}},
        // EC: note cut
        {"NoteCutOnTick2", {{C4, 1, 0, E, 0xC2}}, Probe::Volume, 0, {64, 64, 0, 0, 0, 0}},
        {"NoteCutZeroNeverCuts", {{C4, 1, 0, E, 0xC0}}, Probe::Volume, 0, {64, 64, 64, 64, 64, 64}},
        // ED: note delay
        {"NoteDelayStartsOnItsTick", {{C4, 1, 0, E, 0xD2}}, Probe::VoiceHasSample, 0, {0, 0, 1, 1, 1, 1}},
        {"NoteDelayHoldsUpdatesOnOtherTicks", {{C4, 1, 0, E, 0xD2}}, Probe::DelayedBits, 0,
         {0, 0, V | Pn | Tr, 0, 0, 0}},
        {"NoteDelayZeroNeverStarts", {{C4, 1, 0, E, 0xD0}}, Probe::VoiceHasSample, 0, {0, 0, 0, 0, 0, 0}},
        {"NoteDelayAppliesVolumeColumnOnItsTick", {{C4, 1, 0x20, E, 0xD1}}, Probe::Volume, 0,
         {0, 16, 16, 16, 16, 16}},  // the channel starts at volume 0
        // E9, R: retriggers
        {"RetriggerEvery2Ticks", {{C4, 1, 0, E, 0x92}}, Probe::TriggerBit, 0, {Tr, 0, Tr, 0, Tr, 0}},
        {"RetriggerZeroNeverRetriggers", {{C4, 1, 0, E, 0x90}}, Probe::TriggerBit, 0, {Tr, 0, 0, 0, 0, 0}},
        {"MultiRetriggerMinusOne", {{C4, 1, 0x30, R, 0x12}}, Probe::Volume, 0, {32, 32, 31, 31, 30, 30}},
        {"MultiRetriggerTwoThirds", {{C4, 1, 0x30, R, 0x62}}, Probe::Volume, 0, {32, 32, 21, 21, 14, 14}},
        {"MultiRetriggerHalf", {{C4, 1, 0x30, R, 0x72}}, Probe::Volume, 0, {32, 32, 16, 16, 8, 8}},
        {"MultiRetriggerThreeHalves", {{C4, 1, 0x30, R, 0xE2}}, Probe::Volume, 0, {32, 32, 48, 48, 64, 64}},
        {"MultiRetriggerDouble", {{C4, 1, 0x30, R, 0xF2}}, Probe::Volume, 0, {32, 32, 64, 64, 64, 64}},
        {"MultiRetriggerPlus16", {{C4, 1, 0x30, R, 0xD2}}, Probe::Volume, 0, {32, 32, 48, 48, 64, 64}},
        {"MultiRetriggerModeZeroOnlyTriggers", {{C4, 1, 0x30, R, 0x02}}, Probe::TriggerBit, 0, {Tr, 0, Tr, 0, Tr, 0}},
        {"MultiRetriggerIntervalZeroDoesNothing", {{C4, 1, 0x30, R, 0x10}}, Probe::TriggerBit, 0,
         {Tr, 0, 0, 0, 0, 0}},
        // T: tremor counting across rows
        {"Tremor", {{C4, 1, 0x30, T, 0x12}, {0, 0, 0, T, 0x00}}, Probe::VolumeOffset, 0,
         {0, 0, -32, -32, -32, 0,     // on 2 ticks, off 3
          0, -32, -32, -32, 0, 0}},   // T00 keeps the times and the count
        // L: set envelope position
        {"SetEnvelopePosition", {{C4, 1, 0, L, 0x05}}, Probe::VolEnvValue, 0, {32, 25, 19, 12, 6, 0},
         UseFallingEnvelope},
        {"SetEnvelopePositionPastTheLastPoint", {{C4, 1, 0, L, 0x20}}, Probe::VolEnvValue, 0, {0, 0, 0},
         UseFallingEnvelope},
        // G, H: global volume
        {"GlobalVolume", {{C4, 1, 0, G, 0x20}}, Probe::GlobalVolume, 0, {32}},
        {"GlobalVolumeAbove64", {{C4, 1, 0, G, 0x50}}, Probe::GlobalVolume, 0, {64}},
        {"GlobalVolumeSlideWithMemory", {{C4, 1, 0, H, 0x02}, {0, 0, 0, H, 0x00}}, Probe::GlobalVolume, 0,
         {64, 62, 60, 58, 56, 54,
          54, 52, 50, 48, 46, 44}},
        {"GlobalVolumeSlideUpStopsAt64", {{C4, 1, 0, G, 0x3C}, {0, 0, 0, H, 0x20}}, Probe::GlobalVolume, 6,
         {60, 62, 64, 64, 64, 64}},
        // F: speed and tempo
        {"SetSpeed", {{C4, 1, 0, 0xF, 0x03}}, Probe::Speed, 0, {3}},
        {"SpeedZeroIsIgnored", {{C4, 1, 0, 0xF, 0x00}, {}}, Probe::Row, 0, {0, 0, 0, 0, 0, 0, 1}},
        {"SetTempo32", {{C4, 1, 0, 0xF, 0x20}}, Probe::SamplesPerTick, 0, {3445}},
        // K: key-off
        {"KeyOffEffect", {{C4, 1, 0, K, 0x00}}, Probe::KeyOff, 0, {1}},
        // EE: pattern delay
        {"PatternDelay", {{C4, 1, 0, E, 0xE2}, {}}, Probe::Row, 0, {0, 0, 0, 0, 0, 0, 1, 1},
         [](xmw::Module& song) { UseSpeed(song, 2); }},  // 2 + 2 x 2 ticks
        // volume column
        {"VolumeColumnSlideDownEveryTick", {{C4, 1, 0x62}}, Probe::Volume, 0, {62, 60, 58, 56, 54, 52}},
        {"VolumeColumnSlideUp", {{C4, 1, 0x30}, {0, 0, 0x72}}, Probe::Volume, 6, {34, 36, 38, 40, 42, 44}},
        {"VolumeColumnFineDownOnce", {{C4, 1, 0x82}}, Probe::Volume, 0, {62, 62, 62, 62, 62, 62}},
        {"VolumeColumnFineUpOnce", {{C4, 1, 0x30}, {0, 0, 0x92}}, Probe::Volume, 6, {34, 34, 34}},
        {"VolumeColumnSetPanning", {{C4, 1, 0xC4}}, Probe::Panning, 0, {64}},
        {"VolumeColumnPanningSlideLeft", {{C4, 1, 0xD2}}, Probe::Panning, 0, {126, 124, 122, 120, 118, 116}},
        {"VolumeColumnPanningSlidePastTheEnd", {{C4, 1, 0, 8, 0xFE}, {0, 0, 0xE3}}, Probe::Panning, 6,
         {257, 260, 263}},  // not clamped in the channel
    };
    // A function-local static keeps the table built once. It outlives every parameterised test
    // that refers to its entries.
    return cases;
}

class EffectTable : public testing::TestWithParam<EffectCase> {};

TEST_P(EffectTable, ProbedValuesPerTick) {
    const EffectCase& c = GetParam();
    // One row more than the case lists, so the last listed row is followed by an empty row rather
    // than the end of the pattern.
    xmw::Module song = TestSong(1, static_cast<int>(c.rows.size()) + 1);
    for (std::size_t row = 0; row < c.rows.size(); ++row) {
        const Row& r = c.rows[row];
        xmw::set_cell(song, 0, static_cast<int>(row), 0, r.note, r.instrument, r.volume, r.effect, r.parameter);
    }
    // The module is edited after the cells are written and before it is loaded, so speed,
    // frequency mode and instrument changes all reach the player.
    if (c.adjust) c.adjust(song);
    PlayerPtr player = StartSong(song);
    ASSERT_TRUE(player);
    // Each PlayerTick advances one tick. Skipping ticks here lets a case compare only the rows
    // after its set-up rows.
    StepTicks(player.get(), c.firstTick);
    const std::vector<std::int64_t> trace =
        TickTrace(player.get(), static_cast<int>(c.expected.size()),
                  [&] { return Read(c.probe, *player, Channels[0]); });
    EXPECT_EQ(trace, c.expected);
}

// Test names come from each case's name, so the names must be unique and usable as identifiers.
INSTANTIATE_TEST_SUITE_P(Effects, EffectTable, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<EffectCase>& info) { return info.param.name; });

}  // namespace
