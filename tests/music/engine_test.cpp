// The song position, the row step's notes, instruments and key-offs, and the
// voice each channel drives; hostile positions and cells played safely.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "music/mixer/output_ring.h"
#include "music/engine/commit_channel.h"
#include "music/engine/envelope.h"
#include "music/engine/periods.h"

namespace {

constexpr std::uint8_t C4 = kNoteC4;
constexpr std::uint8_t D4 = kNoteD4;

// --- tempo --------------------------------------------------------------------

TEST(SetTempo, FramesPerTickForEveryTempo) {
    // The output rate lives outside the player, since a fresh XmPlayer takes its frame count from
    // it; the expected value is 44100 × 5 / (2 × bpm) truncated, so 255 bpm gives 220500 / 510 =
    // 432.
    ConfigureOutput(kOutputRate);
    XmPlayer player{};
    for (int bpm = 1; bpm <= 255; ++bpm) {
        SetTempo(&player, bpm);
        EXPECT_EQ(player.samplesPerTick, 44100 * 5 / (2 * bpm)) << bpm;
    }
    // 125 bpm gives 220500 / 250 = 882 frames a tick.
    SetTempo(&player, 125);
    EXPECT_EQ(player.samplesPerTick, 882);
}

TEST(SetTempo, EveryTickHasAFrame) {
    XmPlayer player{};
    // At 1000 frames a second and 32767 bpm the formula gives 5000 / 65534 = 0, so the count is
    // raised to 1 and no tick is left without a frame.
    ConfigureOutput(1000);
    SetTempo(&player, 32767);
    EXPECT_EQ(player.samplesPerTick, 1);
    // The rate is put back to 44100 for the default-tempo checks that follow.
    ConfigureOutput(kOutputRate);
    SetTempo(&player, 0);  // no tempo: the default one
    EXPECT_EQ(player.samplesPerTick, 882);
    // A negative tempo falls back to the same default as zero.
    SetTempo(&player, -5);
    EXPECT_EQ(player.samplesPerTick, 882);
}

// --- start of playback --------------------------------------------------------------

TEST(ResetPlaybackState, StartsAtTheSongsBeginning) {
    // Four channels; speed and tempo are set on the module, so StartSong has to carry them into
    // the player.
    xmw::Module song = TestSong(4);
    song.speed = 3;
    song.bpm = 150;
    PlayerPtr player = StartSong(song);
    ASSERT_TRUE(player);
    EXPECT_EQ(player->speed, 3);
    // 150 bpm gives 220500 / 300 = 735 frames a tick.
    EXPECT_EQ(player->samplesPerTick, 735);
    EXPECT_EQ(player->globalVolume, 64);
    // Both start at -1, while row, order position and tick start at 0 with the row step of tick 0
    // still to come.
    EXPECT_EQ(player->nextRow, -1);
    EXPECT_EQ(player->nextOrderPosition, -1);
    EXPECT_EQ(player->row, 0);
    EXPECT_EQ(player->orderPosition, 0);
    EXPECT_EQ(player->tick, 0);
    // Each channel starts on the voice with its own index; the other voice of its pair lies 32
    // further on, as the trigger tests show.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Channels[i].voice, &VoicePool[i]);
    EXPECT_EQ(player->tickHandler, &PlayerTick);
}

// --- song position ------------------------------------------------------------------

struct PositionCell {
    int pattern;
    int row;
    int channel;
    std::uint8_t effect;
    std::uint8_t parameter;
};

struct PositionCase {
    std::string name;
    int patterns;
    int rows;
    std::vector<PositionCell> cells;
    std::vector<std::int64_t> expected;  // order position x 100 + row, one per row tick
    // Runs on the started player before its first tick, for values set on the player's copy, such
    // as restartPosition or a pattern's rowCount.
    std::function<void(XmPlayer&)> adjust = nullptr;
    // At speed 1 every tick is a row tick, so expected holds one entry per PlayerTick.
    int speed = 1;
    // The skipped rows are recorded and then erased, so a case can start its expectations deep
    // inside a pattern.
    int skipRows = 0;  // row ticks before the expected ones
};

const std::vector<PositionCase>& PositionCases() {
    // Worked readings: in AdvancesAndRestarts two orders of two rows give 0, 1, 100, 101, and the
    // song end wraps to restartPosition 1; a restart of 9 lies past the two orders and goes to
    // order 0. Dxx is read as decimal, so 0x12 breaks to row 12 (112), while 0x99 is 99, above 63,
    // so row 0. In PatternLoop E60 marks row 1 and E62 on row 3 jumps back twice, so rows 1 to 3
    // play three times.
    static const std::vector<PositionCase> cases = {
        {"AdvancesAndRestarts", 2, 2, {}, {0, 1, 100, 101, 100, 101},
         [](XmPlayer& p) { p.restartPosition = 1; }},
        {"RestartBeyondTheSongGoesToOrder0", 2, 2, {}, {0, 1, 100, 101, 0, 1},
         [](XmPlayer& p) { p.restartPosition = 9; }},
        {"PositionJump", 3, 2, {{0, 0, 0, 0xB, 2}}, {0, 200, 201, 0, 200}},
        {"PositionJumpBeyondTheSongGoesToOrder0", 2, 2, {{1, 0, 0, 0xB, 9}}, {0, 1, 100, 0, 1}},
        {"PatternBreakIsDecimal", 2, 16, {{0, 0, 0, 0xD, 0x12}}, {0, 112, 113}},
        {"PatternBreakAbove63GoesToRow0", 2, 16, {{0, 0, 0, 0xD, 0x99}}, {0, 100, 101}},
        {"PatternBreakAtTheLastOrderGoesToOrder0", 2, 2, {{1, 0, 0, 0xD, 0x01}}, {0, 1, 100, 1, 100}},
        {"PatternBreakPastTheTargetsRowsGoesToRow0", 2, 4, {{0, 0, 0, 0xD, 0x10}}, {0, 100, 101}},
        {"JumpAndBreakOnOneRow", 3, 8, {{0, 0, 0, 0xB, 2}, {0, 0, 1, 0xD, 3}}, {0, 203, 204}},
        {"BreakThenJumpTakesTheJumpsRow", 3, 8, {{0, 0, 0, 0xD, 3}, {0, 0, 1, 0xB, 2}}, {0, 200, 201}},
        {"PatternLoop", 1, 6, {{0, 1, 0, 0xE, 0x60}, {0, 3, 0, 0xE, 0x62}},
         {0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 5}},  // rows 1-3 three times in all
        {"PatternLoopToARowPastThePattern", 2, 16,
         {{0, 10, 0, 0xE, 0x60}, {0, 11, 0, 0xB, 1}, {1, 0, 0, 0xE, 0x61}},
         {8, 9, 10, 11, 100, 10, 11},  // row 10 is past order 1's rows: on to the next order, at the loop row
         [](XmPlayer& p) { p.patterns[1].rowCount = 4; }, 1, 8},
        // A loop that jumps back also makes its row the next pattern's first.
        {"PatternLoopRowStartsTheNextPattern", 2, 6, {{0, 2, 0, 0xE, 0x60}, {0, 5, 0, 0xE, 0x61}},
         {0, 1, 2, 3, 4, 5, 2, 3, 4, 5, 102, 103, 104, 105, 0, 1}},
        {"PatternLoopRowStartsOnlyTheNextPattern", 3, 4, {{0, 2, 0, 0xE, 0x60}, {0, 3, 0, 0xE, 0x61}},
         {0, 1, 2, 3, 2, 3, 102, 103, 200, 201}},
        {"PatternLoopStartWithoutLoopKeepsRow0", 2, 4, {{0, 2, 0, 0xE, 0x60}}, {0, 1, 2, 3, 100, 101}},
        {"PatternLoopThenPositionJumpGoesToRow0", 2, 4,
         {{0, 1, 0, 0xE, 0x60}, {0, 2, 0, 0xE, 0x61}, {0, 3, 1, 0xB, 1}}, {0, 1, 2, 1, 2, 3, 100, 101}},
        {"PatternLoopThenBreakTakesTheBreaksRow", 2, 4,
         {{0, 1, 0, 0xE, 0x60}, {0, 2, 0, 0xE, 0x61}, {0, 3, 1, 0xD, 3}}, {0, 1, 2, 1, 2, 3, 103, 0}},
        {"PatternLoopRowPastTheNextPatternGoesToRow0", 2, 8, {{0, 5, 0, 0xE, 0x60}, {0, 6, 0, 0xE, 0x61}},
         {0, 1, 2, 3, 4, 5, 6, 5, 6, 7, 100, 101},
         [](XmPlayer& p) { p.patterns[1].rowCount = 4; }},
    };
    return cases;
}

class PositionTable : public testing::TestWithParam<PositionCase> {};

TEST_P(PositionTable, RowsPlayed) {
    const PositionCase& c = GetParam();
    // Two channels, so a jump and a break can share one row on channels 0 and 1.
    xmw::Module song = TestSong(2, c.rows);
    // Every added pattern is a copy of the first, empty one.
    song.patterns.resize(c.patterns, song.patterns[0]);
    song.order.clear();
    // Order position i plays pattern i, so orderPosition × 100 + row names each played row
    // uniquely.
    for (int i = 0; i < c.patterns; ++i) song.order.push_back(static_cast<std::uint8_t>(i));
    song.speed = c.speed;
    for (const PositionCell& cell : c.cells) {
        xmw::set_cell(song, cell.pattern, cell.row, cell.channel, 0, 0, 0, cell.effect, cell.parameter);
    }
    PlayerPtr player = StartSong(song);
    ASSERT_TRUE(player);
    // adjust edits the player's own copies, so its changes never pass through the module.
    if (c.adjust) c.adjust(*player);
    std::vector<std::int64_t> played;
    const std::size_t wanted = c.skipRows + c.expected.size();
    // The 1000-tick cap ends a case whose song loops without yielding enough rows; the size
    // assertion after the loop then fails.
    for (int ticks = 0; played.size() < wanted && ticks < 1000; ++ticks) {
        // tick is read before the step because PlayerTick advances it; only a step that starts at
        // tick 0 plays a row.
        const bool rowTick = player->tick == 0;
        PlayerTick(player.get());
        // For example, order 2 row 3 is recorded as 203.
        if (rowTick) played.push_back(player->orderPosition * 100 + player->playedRow);
    }
    ASSERT_EQ(played.size(), wanted);
    played.erase(played.begin(), played.begin() + c.skipRows);
    EXPECT_EQ(played, c.expected);
}

// Each case's name becomes its test name, so names must be unique and made only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(SongPosition, PositionTable, testing::ValuesIn(PositionCases()),
                         [](const testing::TestParamInfo<PositionCase>& info) { return info.param.name; });

// --- notes, instruments and key-off ------------------------------------------------

// One tick a row on channel 0.
PlayerPtr PlayRows(xmw::Module song, const std::vector<xmw::Cell>& rows) {
    // Speed 1 makes each PlayerTick one row; cell i of rows goes to row i of pattern 0, channel 0,
    // with its fields in the order note, instrument, volume, effect, parameter.
    song.speed = 1;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const xmw::Cell& c = rows[row];
        xmw::set_cell(song, 0, static_cast<int>(row), 0, c.note, c.instrument, c.volume, c.effect, c.parameter);
    }
    return StartSong(song);
}

// Instruments are indexed from 0 here while cells number them from 1: cell instrument 1 plays
// instruments[0].
XmSample* FirstSample(const XmPlayer& player, int instrument) { return player.instruments[instrument].samples[0]; }

TEST(RowStep, NoteStartsItsSampleOnTheChannelsVoice) {
    PlayerPtr player = PlayRows(TestSong(), {{C4, 1}});
    ASSERT_TRUE(player);
    PlayerTick(player.get());
    const XmChannel& channel = Channels[0];
    const XmVoice& voice = *channel.voice;
    EXPECT_EQ(channel.voice, &VoicePool[0]);
    EXPECT_EQ(voice.sample, FirstSample(*player, 0));
    // 4608 is C4's linear-table period, which CommitChannel turns into 8363 Hz.
    EXPECT_EQ(channel.period, 4608);
    EXPECT_EQ(channel.notePeriod, 4608);
    EXPECT_EQ(voice.position, 0u);
    EXPECT_EQ(voice.direction, kDirectionForward);
    EXPECT_EQ(voice.stepWhole, 0);  // 8363 Hz at 44100: 0.18963... frames a frame
    // stepFraction counts 2^-32 frames, so dividing by 2^32 gives 8363 / 44100.
    EXPECT_NEAR(voice.stepFraction / 4294967296.0, 8363.0 / 44100.0, 1e-9);
    EXPECT_EQ(voice.amplitude, 127u);  // full volume, envelope, fade-out and global volume
    // Pan 128 is the centre, and the gains split the amplitude 127 into 63 and 63.
    EXPECT_EQ(voice.pan, 128u);
    EXPECT_EQ(voice.leftGain, 63);
    EXPECT_EQ(voice.rightGain, 63);
}

TEST(RowStep, PanningZeroIsHardLeft) {
    struct PanCase {
        std::uint8_t panning;  // effect 8xx
        int leftGain;
        int rightGain;
    };
    // The expected gains match 127 × (255 − pan) / 255 on the left and 127 × pan / 255 on the
    // right, truncated: pan 0x40 = 64 gives 95 and 31.
    const PanCase cases[] = {
        {0x00, 127, 0},    // hard left: all of it in the first sample of a frame
        {0xFF, 0, 127},    // hard right
        {0x40, 95, 31},    // a quarter of the way from the left
    };
    for (const PanCase& c : cases) {
        PlayerPtr player = PlayRows(TestSong(), {{C4, 1, 0, 0x8, c.panning}});
        ASSERT_TRUE(player);
        PlayerTick(player.get());
        const XmVoice& voice = *Channels[0].voice;
        EXPECT_EQ(voice.leftGain, c.leftGain) << "panning " << int(c.panning);
        EXPECT_EQ(voice.rightGain, c.rightGain) << "panning " << int(c.panning);
    }
}

TEST(RowStep, AmigaNotePlaysAt8363Hz) {
    xmw::Module song = TestSong();
    // With the Amiga table C4 is period 1712, and the step must equal (8363 << 32) / 44100
    // truncated exactly, not merely be near it.
    song.linearFrequencies = false;
    PlayerPtr player = PlayRows(song, {{C4, 1}});
    ASSERT_TRUE(player);
    PlayerTick(player.get());
    EXPECT_EQ(Channels[0].period, 1712);
    EXPECT_EQ(Channels[0].voice->stepFraction, static_cast<std::uint32_t>((8363ull << 32) / 44100));
}

TEST(RowStep, TriggerWhileSoundingMovesToTheOtherVoiceOfThePair) {
    // Row 0 starts C4 on voice 0, row 1's D4 finds it sounding and moves to voice 32, and row 2's
    // C4 moves back to voice 0.
    PlayerPtr player = PlayRows(TestSong(), {{C4, 1}, {D4}, {C4}});
    ASSERT_TRUE(player);
    const std::vector<std::int64_t> voices =
        TickTrace(player.get(), 3, [] { return Channels[0].voice - VoicePool; });
    EXPECT_EQ(voices, (std::vector<std::int64_t>{0, 32, 0}));
    const XmVoice& left = VoicePool[32];  // the note of row 1, left to ramp out
    EXPECT_EQ(left.index, 32);
    // The voice left behind keeps its sample but gets amplitude 0 and both target gains 0.
    EXPECT_EQ(left.amplitude, 0u);
    EXPECT_EQ(left.leftGain, 0);
    EXPECT_EQ(left.rightGain, 0);
    EXPECT_EQ(left.sample, FirstSample(*player, 0));
    const XmVoice& playing = VoicePool[0];
    EXPECT_EQ(playing.index, 0);
    EXPECT_EQ(playing.amplitude, 127u);
    EXPECT_EQ(playing.currentLeftGain, 0);  // ramps in from silence
    EXPECT_EQ(playing.rampRemaining, 0);
}

TEST(RowStep, RetriggerEffectMovesBetweenThePairedVoices) {
    xmw::Module song = TestSong();
    // E93 retriggers every third tick of the row; the first trigger on tick 0 has no sounding
    // voice to leave.
    xmw::set_cell(song, 0, 0, 0, C4, 1, 0, 0xE, 0x93);
    PlayerPtr player = StartSong(song);
    ASSERT_TRUE(player);
    const std::vector<std::int64_t> voices =
        TickTrace(player.get(), 6, [] { return Channels[0].voice - VoicePool; });
    EXPECT_EQ(voices, (std::vector<std::int64_t>{0, 0, 0, 32, 32, 32}));  // retriggered on tick 3
    // Voice 0, left behind by the retrigger on tick 3, is silenced.
    EXPECT_EQ(VoicePool[0].amplitude, 0u);
}

TEST(RowStep, TonePortaNoteKeepsNoteInstrumentAndVoice) {
    xmw::Module song = TestSong();
    // A second instrument, so the portamento row can name instrument 2.
    song.instruments.push_back(xmw::make_instrument(TestSample()));
    // Row 1 holds D4, instrument 2 and effect 3 with parameter 0x10; the channel keeps note 48,
    // instrument index 0 and voice 0, and D4's period 4480, 128 below C4's, only becomes the
    // target.
    PlayerPtr player = PlayRows(song, {{C4, 1}, {D4, 2, 0, 3, 0x10}});
    ASSERT_TRUE(player);
    StepTicks(player.get(), 2);
    const XmChannel& channel = Channels[0];
    EXPECT_EQ(channel.lastNote, 48);
    EXPECT_EQ(channel.instrumentIndex, 0);
    // After both rows the period is still C4's 4608.
    EXPECT_EQ(channel.period, 4608);
    EXPECT_EQ(channel.notePeriod, 4480);  // the target
    EXPECT_EQ(channel.portaTarget, 4480);
    EXPECT_EQ(channel.voice, &VoicePool[0]);
}

TEST(RowStep, InstrumentWithoutNoteResetsWithoutRetrigger) {
    // Row 0 plays C4 with volume column 0x20, volume 16; row 1 names instrument 1 alone, which
    // sets the volume back to 64 and the amplitude to 127 without a trigger flag or a change of
    // voice.
    PlayerPtr player = PlayRows(TestSong(), {{C4, 1, 0x20}, {0, 1}});
    ASSERT_TRUE(player);
    StepTicks(player.get(), 2);
    EXPECT_EQ(Channels[0].volume, 64);
    EXPECT_EQ(Channels[0].updateFlags & UpdateTrigger, 0);
    EXPECT_EQ(Channels[0].voice, &VoicePool[0]);
    EXPECT_EQ(Channels[0].voice->amplitude, 127u);
}

TEST(RowStep, NoteWithoutInstrumentKeepsVolumeAndEnvelope) {
    xmw::Module song = TestSong();
    // The envelope falls from 64 over 100 ticks, so its tick count shows whether it restarted.
    song.instruments[0].volumeEnvelope = {{0, 64}, {100, 0}};
    song.instruments[0].volumeType = kEnvelopeOn;
    PlayerPtr player = PlayRows(song, {{C4, 1, 0x20}, {D4}});
    ASSERT_TRUE(player);
    StepTicks(player.get(), 2);
    // Volume column 0x20 set volume 16 on row 0, and the note-only row leaves it there.
    EXPECT_EQ(Channels[0].volume, 16);
    EXPECT_EQ(Channels[0].voice, &VoicePool[32]);  // retriggered
    EXPECT_EQ(Channels[0].volEnvTick, 2u);         // the envelope went on
}

TEST(RowStep, FirstNoteWithoutInstrumentPlaysInstrumentOne) {
    // Instrument 0 in a cell means none; with no instrument on the channel yet, the note plays the
    // first one.
    PlayerPtr player = PlayRows(TestSong(), {{C4}});
    ASSERT_TRUE(player);
    PlayerTick(player.get());
    EXPECT_EQ(Channels[0].voice->sample, FirstSample(*player, 0));
}

TEST(RowStep, InstrumentBeyondTheSongPlaysTheEmptySample) {
    // Instrument 5 lies past the song's single instrument.
    PlayerPtr player = PlayRows(TestSong(), {{C4, 5}});
    ASSERT_TRUE(player);
    PlayerTick(player.get());
    EXPECT_EQ(Channels[0].voice->sample, &EmptySample);
    EXPECT_EQ(Channels[0].voice->amplitude, 0u);
}

TEST(KeyOff, WithoutVolumeEnvelopeSilencesOnItsRow) {
    PlayerPtr player = PlayRows(TestSong(), {{C4, 1}, {kXmKeyOff}});
    ASSERT_TRUE(player);
    StepTicks(player.get(), 2);
    // keyOff becomes 1 and the volume drops to 0 on the key-off row's own tick.
    EXPECT_EQ(Channels[0].keyOff, 1);
    EXPECT_EQ(Channels[0].volume, 0);
    EXPECT_EQ(Channels[0].voice->amplitude, 0u);
}

// Without a volume envelope the key-off takes the volume to 0; volume
// commands after it make the released note heard again.
TEST(KeyOff, WithoutVolumeEnvelopeVolumeCommandsBringTheNoteBack) {
    struct Case {
        const char* name;
        std::vector<xmw::Cell> rows;
        std::vector<std::int64_t> amplitudes;  // one per row
    };
    // Amplitudes follow volume: 8, 16, 32 and 64 give 15, 31, 63 and 127. Effect 0xC with 0x20 and
    // volume column 0x30 both set volume 32; EA8 raises 0 by 8; effect 20 is the key-off effect,
    // and a volume column on its row still applies; an instrument number on the key-off row
    // restores volume 64 while keyOff stays 1.
    const std::vector<Case> cases = {
        {"set volume after", {{C4, 1}, {kXmKeyOff}, {0, 0, 0, 0xC, 0x20}}, {127, 0, 63}},
        {"volume column after", {{C4, 1}, {kXmKeyOff}, {0, 0, 0x30}}, {127, 0, 63}},
        {"fine volume up after", {{C4, 1}, {kXmKeyOff}, {0, 0, 0, 0xE, 0xA8}}, {127, 0, 15}},
        {"volume column on the key-off row", {{C4, 1}, {kXmKeyOff, 0, 0x30}}, {127, 63}},
        {"key-off effect and volume column", {{C4, 1}, {0, 0, 0x30, 20, 0}}, {127, 63}},
        {"instrument number on the key-off row", {{C4, 1, 0x20}, {kXmKeyOff, 1}}, {31, 127}},
        // The key-off effect acts after the row's instrument number.
        {"key-off effect with note and instrument", {{C4, 1, 0, 20, 0}}, {0}},
        {"key-off effect with note, instrument and volume", {{C4, 1, 0x30, 20, 0}}, {63}},
        {"note without instrument stays silent", {{C4, 1}, {kXmKeyOff}, {D4}}, {127, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerPtr player = PlayRows(TestSong(), c.rows);
        ASSERT_TRUE(player);
        // One amplitude is read after each row's tick.
        const std::vector<std::int64_t> amplitudes = TickTrace(
            player.get(), static_cast<int>(c.rows.size()), [] { return std::int64_t{Channels[0].voice->amplitude}; });
        EXPECT_EQ(amplitudes, c.amplitudes);
        EXPECT_EQ(Channels[0].keyOff, 1);  // the note stays released
    }
}

TEST(KeyOff, ANoteWithoutInstrumentStaysReleased) {
    PlayerPtr player = PlayRows(TestSong(), {{C4, 1}, {kXmKeyOff}, {D4}});
    ASSERT_TRUE(player);
    StepTicks(player.get(), 3);
    EXPECT_EQ(Channels[0].keyOff, 1);
    // D4 gives the channel's voice a sample, but its amplitude stays 0.
    EXPECT_NE(Channels[0].voice->sample, nullptr);
    EXPECT_EQ(Channels[0].voice->amplitude, 0u);
}

TEST(KeyOff, ReleasesTheSustainPointAndFadesOut) {
    xmw::Module song = TestSong();
    xmw::Instrument& instrument = song.instruments[0];
    // Sustain index 1 is point (4, 32), so the value falls 8 a tick from 64 and holds at 32 until
    // the key-off.
    instrument.volumeEnvelope = {{0, 64}, {4, 32}, {8, 0}};
    instrument.volumeSustain = 1;
    instrument.volumeType = kEnvelopeOn | kEnvelopeSustain;
    instrument.fadeout = 1024;  // 2048 a tick
    // Thirteen one-tick rows, with only row 0 and the key-off row 8 filled.
    std::vector<xmw::Cell> rows(13);
    rows[0] = {C4, 1};
    rows[8] = {kXmKeyOff};
    PlayerPtr player = PlayRows(song, rows);
    ASSERT_TRUE(player);
    std::vector<std::int64_t> envelope;
    std::vector<std::int64_t> fadeout;
    for (int tick = 0; tick < 13; ++tick) {
        PlayerTick(player.get());
        envelope.push_back(Channels[0].volEnvValue);
        fadeout.push_back(Channels[0].fadeoutVolume);
    }
    EXPECT_EQ(envelope, (std::vector<std::int64_t>{64, 56, 48, 40,   // to the sustain point
                                                  32, 32, 32, 32,   // held while the key is down
                                                  32, 24, 16, 8, 0}));  // released
    // The fade-out starts on the key-off tick itself, 65536 − 2048 = 63488, while the envelope
    // moves only from the next tick on.
    EXPECT_EQ(fadeout, (std::vector<std::int64_t>{65536, 65536, 65536, 65536, 65536, 65536, 65536, 65536,
                                                 63488, 61440, 59392, 57344, 55296}));
}

// --- hostile cells and songs -------------------------------------------------------

TEST(HostileSong, KeymapEntriesPastTheSlotsPlayTheEmptySample) {
    // Each slot is written into the player's own instrument after StartSong; keyMap[48] is the
    // entry C4 uses.
    for (std::uint8_t slot : {std::uint8_t{16}, std::uint8_t{200}}) {
        PlayerPtr player = PlayRows(TestSong(), {{C4, 1}});
        ASSERT_TRUE(player);
        player->instruments[0].keyMap[48] = slot;
        PlayerTick(player.get());
        EXPECT_EQ(Channels[0].voice->sample, &EmptySample) << int(slot);
    }
}

TEST(HostileSong, NotesOutsideTheKeyboardAreNoNote) {
    for (std::uint8_t note : {std::uint8_t{97}, std::uint8_t{98}, std::uint8_t{200}, std::uint8_t{254}}) {
        PlayerPtr player = PlayRows(TestSong(), {{}});
        ASSERT_TRUE(player);
        // The cell is written straight into the player's pattern, with instrument 1.
        player->patterns[0].cells[0] = XmCell{note, 1, 0, 0, 0};
        PlayerTick(player.get());
        // A null voice sample means nothing started, and keyOff stays 0, so none of these notes
        // counts as a key-off.
        EXPECT_EQ(Channels[0].voice->sample, nullptr) << int(note);
        EXPECT_EQ(Channels[0].keyOff, 0) << int(note);
    }
}

TEST(HostileSong, EmptyOrderListPlaysSilence) {
    PlayerPtr player = PlayRows(TestSong(), {{C4, 1}});
    ASSERT_TRUE(player);
    // With zero orders, 500 ticks stay on order position 0 and start no sample.
    player->songLength = 0;
    StepTicks(player.get(), 500);
    EXPECT_EQ(player->orderPosition, 0);
    EXPECT_EQ(Channels[0].voice->sample, nullptr);
}

struct FrequencyCase {
    const char* name;
    bool linear;
    std::int32_t period;
    std::int32_t pitchOffset;
    std::int64_t frequency;  // -1: the step is left as it was
};

TEST(HostileSong, PeriodsAtZeroOrBelow) {
    // Amiga period 0, or a period and offset that sum to 0, leave the step alone; a negative Amiga
    // period clamps to kMinFrequency and period 1 to kMaxFrequency; linear periods far outside the
    // notes clamp the other way round, a very low period to the ceiling.
    const FrequencyCase cases[] = {
        {"AmigaZeroSkipsTheUpdate", false, 0, 0, -1},
        {"AmigaZeroSumSkipsTheUpdate", false, 50, -50, -1},
        {"AmigaNegativePlaysAtTheFloor", false, -50, 0, kMinFrequency},
        {"AmigaOnePlaysAtTheCeiling", false, 1, 0, kMaxFrequency},
        {"LinearFarBelowZeroPlaysAtTheCeiling", true, -(1 << 24), 0, kMaxFrequency},
        {"LinearFarAboveNotesPlaysAtTheFloor", true, 1 << 24, 0, kMinFrequency},
        {"LinearMiddle", true, 4608, 0, 8363},
    };
    ConfigureOutput(kOutputRate);
    for (const FrequencyCase& c : cases) {
        XmPlayer player{};
        player.songFlags = c.linear ? kLinearFrequencyTable : 0;
        XmChannel channel{};
        channel.voice = &VoicePool[0];
        // A step of 77 whole frames is planted, so that a skipped update is visible afterwards.
        VoicePool[0].stepWhole = 77;
        VoicePool[0].stepFraction = 5;
        channel.period = c.period;
        channel.pitchOffset = c.pitchOffset;
        // Only the frequency update is requested.
        channel.updateFlags = UpdateFrequency;
        CommitChannel(&channel, &EmptySample, &player);
        // Converts the 32.32 step back to Hz: whole × rate plus fraction × rate / 2^32, rounded up
        // because the stored fraction was truncated. For 8363 Hz the truncated fraction times
        // 44100 lands at or just under 8363 × 2^32, and adding 2^32 − 1 before the shift gives
        // 8363 again.
        const std::int64_t stepped = static_cast<std::int64_t>(VoicePool[0].stepWhole) * kOutputRate +
                                     ((static_cast<std::uint64_t>(VoicePool[0].stepFraction) * kOutputRate +
                                       0xFFFFFFFFull) >> 32);
        if (c.frequency < 0) {
            EXPECT_EQ(VoicePool[0].stepWhole, 77) << c.name;
        } else {
            EXPECT_EQ(stepped, c.frequency) << c.name;
        }
    }
}

// Random cells (every byte value, also those the loader would not let
// through), wild envelopes and odd pattern lengths on 32 channels, with both
// frequency tables: every position stays inside the song, every voice inside
// the mixed pool, and the sanitizer builds see no fault.
TEST(HostileSong, RandomCellsPlaySafely) {
    for (const bool linear : {true, false}) {
        // Fixed seeds, one per table, make every run play the same cells.
        std::mt19937 random(linear ? 20261212 : 1975);
        auto byte = [&] { return static_cast<std::uint8_t>(random() & 0xFF); };
        xmw::Module song = xmw::make_module(32, 3, 64);
        song.linearFrequencies = linear;
        // Patterns of 64, 1 and 7 rows, each with 32 cells a row, one per channel.
        song.patterns[1].rows = 1;
        song.patterns[1].cells.resize(32);
        song.patterns[2].rows = 7;
        song.patterns[2].cells.resize(7 * 32);
        // Order 0, 1, 2, 1, 0 with restart 3.
        song.order = {0, 1, 2, 1, 0};
        song.restartPosition = 3;
        for (int i = 0; i < 3; ++i) {
            xmw::Instrument instrument = xmw::make_instrument(TestSample());
            // The volume envelope's x values go backwards (3 then 1), the panning envelope repeats
            // x 5, and loop start 2 lies after loop end 1.
            instrument.volumeEnvelope = {{0, 64}, {3, 10}, {1, 60}, {9, 0}};
            instrument.panningEnvelope = {{0, 0}, {5, 64}, {5, 32}};
            instrument.volumeType = kEnvelopeOn | kEnvelopeSustain | kEnvelopeLoop;
            instrument.panningType = kEnvelopeOn | kEnvelopeLoop;
            instrument.volumeLoopStart = 2;
            instrument.volumeLoopEnd = 1;
            instrument.panningLoopEnd = 2;
            instrument.vibratoType = static_cast<std::uint8_t>(i);
            instrument.vibratoDepth = 200;
            instrument.vibratoRate = 250;
            instrument.vibratoSweep = static_cast<std::uint8_t>(i * 100);
            instrument.fadeout = 7;
            song.instruments.push_back(instrument);
        }
        PlayerPtr player = StartSong(song);
        ASSERT_TRUE(player);
        for (std::uint32_t p = 0; p < player->patternCount; ++p) {
            const XmPattern& pattern = player->patterns[p];
            for (std::uint32_t i = 0; i < pattern.rowCount * 32; ++i) {
                // A braced list evaluates left to right, so draws keep their order: any note byte,
                // instrument 0 to 4 where 4 is past the three instruments, any volume byte, an
                // effect below 36 in two draws of three and any byte otherwise, and any parameter.
                pattern.cells[i] = XmCell{byte(), static_cast<std::uint8_t>(byte() % 5), byte(),
                                          static_cast<std::uint8_t>(byte() % 3 ? byte() % 36 : byte()), byte()};
            }
        }
        // Set on the player's copies after start: envelope values far above 64, vibrato type 9 and
        // keymap slot 99.
        player->instruments[1].volumeEnvelope[1].y = 65535;
        player->instruments[1].panningEnvelope[2].y = 60000;
        player->instruments[2].vibratoType = 9;
        player->instruments[2].keyMap[10] = 99;
        for (int tick = 0; tick < 30000; ++tick) {
            PlayerTick(player.get());
            ASSERT_GE(player->samplesPerTick, 1);
            ASSERT_GE(player->orderPosition, 0);
            ASSERT_LT(player->orderPosition, player->songLength);
            for (int i = 0; i < 32; ++i) {
                const XmVoice* voice = Channels[i].voice;
                // A channel's voice is its own or its pair partner kVoicePairDistance above, on
                // every tick.
                ASSERT_TRUE(voice == &VoicePool[i] || voice == &VoicePool[i + kVoicePairDistance]);
                ASSERT_LE(voice->pan, 255u);
                // The whole part of the step never exceeds what kMaxFrequency gives at the output
                // rate.
                ASSERT_LE(voice->stepWhole, kMaxFrequency / kOutputRate);
            }
        }
    }
}

TEST(AutoVibrato, TypesAbove3PlayTheSine) {
    for (std::uint32_t phase : {0u, 32u, 64u, 200u}) {
        // Types 4 and 255 give the same values as type 0, the sine, at each phase tested.
        EXPECT_EQ(AutoVibratoWave(4, phase), AutoVibratoWave(0, phase));
        EXPECT_EQ(AutoVibratoWave(255, phase), AutoVibratoWave(0, phase));
    }
}

}  // namespace
