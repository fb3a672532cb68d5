#include "tools/compose/song.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "music/engine/effects.h"
#include "tools/compose/instruments.h"

namespace compose {

namespace {

enum SongChannel : int {
    kKickChannel = 0,
    kClapChannel = 1,
    kHatChannel = 2,
    kOpenHatChannel = 3,
    kBassChannel = 4,
    kLeadChannel = 5,
    kEchoChannel = 6,
    kArpChannel = 7,
    kPadSetA = 8,  // three channels
    kPadSetB = 11,  // three channels
    kRiserChannel = 14,
    kGhostChannel = 15,
};

// High nibble of an extended effect's parameter.
enum Extended : std::uint8_t {
    kRetrigger = 0x90,
    kFineVolumeUp = 0xA0,
    kNoteCut = 0xC0,
    kNoteDelay = 0xD0,
};

constexpr std::uint8_t kKeyOff = 97;
constexpr std::uint8_t kVolumeColumnSet = 0x10;     // + volume 0..64
constexpr std::uint8_t kVolumeColumnFineUp = 0x90;  // + step, on the row tick only
constexpr std::uint8_t kVolumeColumnFadeOut = 0x68; // - 8 every tick
constexpr int kEchoDelayRows = 3;                   // a dotted eighth
constexpr std::uint8_t kEchoPanning = 0x38;
constexpr std::uint8_t kOpenHatPanning = 0xA8;  // across from the echo
constexpr int kSwellStart = 2;                      // intro pad volume on its first row

constexpr std::uint8_t kMinorArp = 0x37;
constexpr std::uint8_t kMajorArp = 0x47;
constexpr std::uint8_t kMinorFromFifth = 0x58;
constexpr std::uint8_t kMajorFromFifth = 0x59;
constexpr std::uint8_t kSlideSpeed = 0x0C;  // 3/4 semitone a tick
constexpr std::uint8_t kMelodyVibrato = 0x62;

// Channel levels, tuned so that the loudest bars peak a little under full
// scale.
constexpr double kChannelGain[kSongChannels] = {
    1.0,   // kick
    1.25,  // clap
    1.0,   // hat
    0.9,   // open hat
    1.1,   // bass
    1.1,   // lead
    1.0,   // echo: unused, it copies the lead at 40 %
    0.77,  // arpeggio
    0.77, 0.77, 0.77,  // pad A
    0.77, 0.77, 0.77,  // pad B
    0.95,  // riser
    0.95,  // ghost clap
};

// "C-4", "C#4": tracker note names, C-4 being middle C.
std::uint8_t N(const char* name) {
    static constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    const int letter = kSemitone[name[0] - 'A'];
    const int sharp = name[1] == '#' ? 1 : 0;
    const int octave = name[2] - '0';
    return std::uint8_t(1 + 12 * octave + letter + sharp);
}

std::uint8_t Transpose(std::uint8_t note, int semitones) {
    return std::uint8_t(int(note) + semitones);
}

// Octave jumps of the stabs and arpeggios fold back below this note: higher,
// the lead's upper harmonics would pass half the output rate and alias.
std::uint8_t BelowCeiling(std::uint8_t note) {
    static const std::uint8_t kCeiling = N("B-5");
    while (note > kCeiling) note = Transpose(note, -12);
    return note;
}

struct Writer {
    xmw::Pattern& pattern;

    xmw::Cell& At(int row, int channel) {
        return pattern.cells[std::size_t(row * kSongChannels + channel)];
    }
    bool Inside(int row) const { return row >= 0 && row < pattern.rows; }

    // A note with its instrument and a volume before the channel's gain.
    void Note(int row, int channel, std::uint8_t note, std::uint8_t instrument, int volume,
              std::uint8_t effect = 0, std::uint8_t parameter = 0) {
        if (!Inside(row)) return;
        xmw::Cell& cell = At(row, channel);
        cell.note = note;
        cell.instrument = instrument;
        const int scaled = int(std::floor(volume * kChannelGain[channel] + 0.5));
        cell.volume = std::uint8_t(kVolumeColumnSet + (scaled > 64 ? 64 : scaled));
        cell.effect = effect;
        cell.parameter = parameter;
    }
    // A note that keeps the channel's instrument and volume (slides, re-pitches).
    void Bare(int row, int channel, std::uint8_t note, std::uint8_t effect = 0,
              std::uint8_t parameter = 0) {
        if (!Inside(row)) return;
        xmw::Cell& cell = At(row, channel);
        cell.note = note;
        cell.effect = effect;
        cell.parameter = parameter;
    }
    void Off(int row, int channel) {
        if (!Inside(row)) return;
        At(row, channel).note = kKeyOff;
    }
    void Fx(int row, int channel, std::uint8_t effect, std::uint8_t parameter) {
        if (!Inside(row)) return;
        xmw::Cell& cell = At(row, channel);
        cell.effect = effect;
        cell.parameter = parameter;
    }
    void FxRange(int from, int to, int channel, std::uint8_t effect, std::uint8_t parameter) {
        for (int row = from; row < to; ++row) Fx(row, channel, effect, parameter);
    }
    void VolumeColumn(int row, int channel, std::uint8_t value) {
        if (!Inside(row)) return;
        At(row, channel).volume = value;
    }
};

struct Chord {
    const char* bass;
    const char* stab;
    std::uint8_t arp;
    std::uint8_t arpFromFifth;
    const char* pad[3];
};

const Chord kAm{"A-2", "A-4", kMinorArp, kMinorFromFifth, {"A-3", "C-4", "E-4"}};
const Chord kF{"F-2", "F-4", kMajorArp, kMajorFromFifth, {"A-3", "C-4", "F-4"}};
const Chord kC{"C-3", "C-5", kMajorArp, kMajorFromFifth, {"G-3", "C-4", "E-4"}};
const Chord kG{"G-2", "G-4", kMajorArp, kMajorFromFifth, {"G-3", "B-3", "D-4"}};
const Chord kE{"E-2", "E-4", kMajorArp, kMajorFromFifth, {"G#3", "B-3", "E-4"}};
const Chord kDm{"D-3", "D-5", kMinorArp, kMinorFromFifth, {"A-3", "D-4", "F-4"}};

// --- drums ---------------------------------------------------------------

void Kicks(Writer& w, int firstBar, int endBar, int volume) {
    for (int row = firstBar * kRowsPerBar; row < endBar * kRowsPerBar; row += kRowsPerBeat) {
        w.Note(row, kKickChannel, N("C-4"), kKick, volume);
    }
}

void Claps(Writer& w, int firstBar, int endBar, int volume) {
    for (int bar = firstBar; bar < endBar; ++bar) {
        w.Note(bar * kRowsPerBar + 4, kClapChannel, N("C-4"), kClap, volume);
        w.Note(bar * kRowsPerBar + 12, kClapChannel, N("C-4"), kClap, volume);
    }
}

// A late, quiet clap before the next bar.
void GhostClap(Writer& w, int bar) {
    w.Note(bar * kRowsPerBar + 15, kGhostChannel, N("D-4"), kClap, 26, EffectEExtended, kNoteDelay | 3);
}

enum HatStyle : std::uint8_t {
    kStraight,
    kSwung,         // the second sixteenth of each beat one tick late
    kAroundOpen,    // straight, leaving the off-beat to the open hat
    kSwungAroundOpen,
};

// Closed sixteenths with a short cut.
void ClosedHats(Writer& w, int firstBar, int endBar, int volume, HatStyle style) {
    static constexpr int kAccent[4] = {60, 72, 84, 100};  // percent per sixteenth of the beat
    const bool swing = style == kSwung || style == kSwungAroundOpen;
    const bool aroundOpen = style == kAroundOpen || style == kSwungAroundOpen;
    for (int row = firstBar * kRowsPerBar; row < endBar * kRowsPerBar; ++row) {
        const int step = row % kRowsPerBeat;
        if (step == 2 && aroundOpen) {
            // The late hat has no cut of its own: end it here.
            if (swing) w.Fx(row, kHatChannel, EffectCSetVolume, 0);
            continue;
        }
        const int level = volume * kAccent[step] / 100;
        if (step == 1 && swing) {
            w.Note(row, kHatChannel, N("D-4"), kHat, level, EffectEExtended, kNoteDelay | 1);
        } else {
            w.Note(row, kHatChannel, N("D-4"), kHat, level, EffectEExtended, kNoteCut | (step == 3 ? 2 : 1));
        }
    }
}

void OpenHats(Writer& w, int firstBar, int endBar, int volume) {
    for (int row = firstBar * kRowsPerBar + 2; row < endBar * kRowsPerBar; row += kRowsPerBeat) {
        w.Note(row, kOpenHatChannel, N("C-4"), kHat, volume, Effect8SetPanning, kOpenHatPanning);
    }
}

// Hats that multiply and grow louder over the last beat of a bar.
void HatRoll(Writer& w, int bar) {
    const int start = bar * kRowsPerBar + 12;
    for (int i = 0; i < 4; ++i) {
        w.Note(start + i, kHatChannel, N("E-4"), kHat, 20 + 4 * i, EffectRMultiRetrigger, 0x92);
    }
}

// --- bass ----------------------------------------------------------------

// The off-beat bass: the note between the kicks, released before the next.
void OffbeatBass(Writer& w, int bar, const Chord& chord, int volume) {
    for (int beat = 0; beat < 4; ++beat) {
        const int row = bar * kRowsPerBar + beat * kRowsPerBeat + 2;
        w.Note(row, kBassChannel, N(chord.bass), kBass, volume);
        w.Off(row + 2, kBassChannel);
    }
}

// Three sixteenths after each kick, the first an octave down.
void RollingBass(Writer& w, int bar, const Chord& chord, int volume) {
    for (int beat = 0; beat < 4; ++beat) {
        const int row = bar * kRowsPerBar + beat * kRowsPerBeat;
        const std::uint8_t root = N(chord.bass);
        w.Note(row + 1, kBassChannel, Transpose(root, -12), kBass, volume * 9 / 10);
        w.Note(row + 2, kBassChannel, root, kBass, volume);
        w.Note(row + 3, kBassChannel, root, kBass, volume * 3 / 4);
        w.Off(row + 4, kBassChannel);
    }
}

// A long note per half bar, released with the K effect.
void LongBass(Writer& w, int bar, const Chord& chord, int volume) {
    for (int half = 0; half < 2; ++half) {
        const int row = bar * kRowsPerBar + half * 8;
        w.Note(row + 2, kBassChannel, N(chord.bass), kBass, volume);
        w.Fx(row + 7, kBassChannel, EffectKKeyOff, 0);
    }
}

// --- pads ----------------------------------------------------------------

struct PadChange {
    int bar;
    const Chord* chord;
};

// Chords alternate between two sets of channels so one set releases while the
// other swells. Every pattern starts on set A and ends on set B (an even
// number of changes), so a pattern never cuts the chord the last one left
// sounding.
void Pads(Writer& w, const PadChange* changes, int count, int volume) {
    static constexpr std::uint8_t kPadPanning[3] = {0x50, 0x80, 0xB0};
    for (int i = 0; i < count; ++i) {
        const int row = changes[i].bar * kRowsPerBar;
        const int on = i % 2 == 0 ? kPadSetA : kPadSetB;
        const int off = i % 2 == 0 ? kPadSetB : kPadSetA;
        for (int voice = 0; voice < 3; ++voice) {
            w.Note(row, on + voice, N(changes[i].chord->pad[voice]), kPad, volume, Effect8SetPanning,
                   kPadPanning[voice]);
            w.Off(row, off + voice);
        }
    }
}

// --- lead ----------------------------------------------------------------

// Arpeggiated chord stabs in the "x..x..x...x.x..." rhythm, released after
// two rows; the last stab plays the chord from its fifth.
void Stabs(Writer& w, int channel, int bar, const Chord& chord, int volume) {
    static constexpr int kSteps[5] = {0, 3, 6, 10, 12};
    static constexpr int kOctave[5] = {0, 0, 12, 0, 7};
    for (int i = 0; i < 5; ++i) {
        const int row = bar * kRowsPerBar + kSteps[i];
        const std::uint8_t arp = i == 4 ? chord.arpFromFifth : chord.arp;
        w.Note(row, channel, BelowCeiling(Transpose(N(chord.stab), kOctave[i])), kLead, volume,
               Effect0Arpeggio, arp);
        w.Fx(row + 1, channel, Effect0Arpeggio, arp);
        w.Off(row + 2, channel);
        w.Fx(row + 2, channel, Effect0Arpeggio, arp);
    }
}

// Eighth-note arpeggio plucks under the melody.
void ArpPlucks(Writer& w, int bar, const Chord& chord, int volume, int transpose = 0) {
    for (int step = 0; step < kRowsPerBar; step += 2) {
        const int row = bar * kRowsPerBar + step;
        const std::uint8_t note =
            BelowCeiling(Transpose(N(chord.stab), transpose + (step % 8 == 6 ? 12 : 0)));
        w.Note(row, kArpChannel, note, kLead, step % 4 == 0 ? volume : volume * 3 / 4, Effect0Arpeggio,
               chord.arp);
        w.Off(row + 1, kArpChannel);
        w.Fx(row + 1, kArpChannel, Effect0Arpeggio, chord.arp);
    }
}

enum Phrasing : std::uint8_t {
    kPlain,
    kGlide,          // glides from the previous note (no new attack)
    kShake,          // vibrato after the first two rows
    kGlideShake,
    kFade,           // vibrato, then fades out while it shakes
    kFall,           // drops away over its last two rows
    kGlideFade,      // glides in, then thins out over its last four rows
};

struct MelodyNote {
    int bar;
    int step;
    const char* note;
    int rows;
    Phrasing phrasing = kPlain;
};

void Melody(Writer& w, const MelodyNote* notes, int count, int volume) {
    for (int i = 0; i < count; ++i) {
        const MelodyNote& m = notes[i];
        const int row = m.bar * kRowsPerBar + m.step;
        const int end = row + m.rows;
        if (m.phrasing == kGlide || m.phrasing == kGlideShake || m.phrasing == kGlideFade) {
            w.Bare(row, kLeadChannel, N(m.note), Effect3TonePorta, kSlideSpeed);
            w.FxRange(row + 1, row + 2, kLeadChannel, Effect3TonePorta, 0);
        } else {
            w.Note(row, kLeadChannel, N(m.note), kLead, volume);
        }
        if (m.phrasing == kShake || m.phrasing == kGlideShake) {
            w.FxRange(row + 2, end, kLeadChannel, Effect4Vibrato, kMelodyVibrato);
        }
        if (m.phrasing == kFade) {
            w.FxRange(row + 2, row + 4, kLeadChannel, Effect4Vibrato, kMelodyVibrato);
            w.FxRange(row + 4, end, kLeadChannel, Effect6VibratoVolumeSlide, 0x02);
        }
        if (m.phrasing == kGlideFade) {
            w.FxRange(end - 4, end, kLeadChannel, Effect5TonePortaVolumeSlide, 0x01);
        }
        if (m.phrasing == kFall) {
            w.FxRange(end - 2, end, kLeadChannel, Effect2PortaDown, 0x18);
        }
        const bool followed = i + 1 < count &&
                              notes[i + 1].bar * kRowsPerBar + notes[i + 1].step == end;
        if (!followed) {
            w.Off(end, kLeadChannel);
        }
    }
}

// The lead again a dotted eighth later, softer and panned apart. The echo's
// notes carry no instrument number, which would bring back the sample's
// centre panning: the instrument is latched once, silently, on the first row,
// and releases become a quick volume fade (a key-off would stay in force for
// notes without an instrument).
void Echo(Writer& w, int fromChannel, int toChannel) {
    for (int row = w.pattern.rows - 1; row >= kEchoDelayRows; --row) {
        const xmw::Cell source = w.At(row - kEchoDelayRows, fromChannel);
        xmw::Cell echo = source;
        echo.instrument = 0;
        if (source.volume >= kVolumeColumnSet && source.volume <= kVolumeColumnSet + 64) {
            echo.volume = std::uint8_t(kVolumeColumnSet + (source.volume - kVolumeColumnSet) * 4 / 10);
        }
        if (source.note == kKeyOff) {
            echo.note = 0;
            echo.volume = kVolumeColumnFadeOut;
        }
        w.At(row, toChannel) = echo;
    }
    xmw::Cell& first = w.At(0, toChannel);
    first = xmw::Cell{};
    first.instrument = kLead;
    first.volume = kVolumeColumnSet;  // silent until the first echoed note
    first.effect = Effect8SetPanning;
    first.parameter = kEchoPanning;
}
// A pad note that climbs and swells into the next part; the next pattern
// silences it on its first row.
void Riser(Writer& w, int firstBar, int endBar, const char* note, std::uint8_t speed) {
    const int start = firstBar * kRowsPerBar;
    w.Note(start, kRiserChannel, N(note), kPad, 8, Effect1PortaUp, speed);
    for (int row = start + 1; row < endBar * kRowsPerBar; ++row) {
        w.Fx(row, kRiserChannel, Effect1PortaUp, speed);
        if (row % 2 == 0) w.VolumeColumn(row, kRiserChannel, kVolumeColumnFineUp | 2);
    }
}

void SilenceRiser(Writer& w) {
    w.Fx(0, kRiserChannel, EffectCSetVolume, 0);
}

// --- the four patterns ---------------------------------------------------

void WriteIntro(Writer& w) {
    Kicks(w, 0, 1, 40);
    Kicks(w, 1, 4, 56);
    static const PadChange kChanges[] = {{0, &kAm}, {1, &kAm}, {2, &kF}, {3, &kG}};
    Pads(w, kChanges, 4, 44);
    // The first chord swells in from near silence, a fine step a row.
    for (int voice = 0; voice < 3; ++voice) {
        const int target = w.At(0, kPadSetA + voice).volume - kVolumeColumnSet;
        constexpr int kSwellRows = 12;
        const int step = (target - kSwellStart) / kSwellRows;
        w.VolumeColumn(0, kPadSetA + voice, std::uint8_t(kVolumeColumnSet + target - step * kSwellRows));
        w.FxRange(1, 1 + kSwellRows, kPadSetA + voice, EffectEExtended, std::uint8_t(kFineVolumeUp | step));
    }
    ClosedHats(w, 1, 2, 40, kStraight);
    ClosedHats(w, 2, 4, 40, kAroundOpen);
    OpenHats(w, 2, 4, 36);
    OffbeatBass(w, 2, kF, 48);
    OffbeatBass(w, 3, kG, 48);
    Claps(w, 3, 4, 40);
    Stabs(w, kLeadChannel, 3, kG, 36);
    Echo(w, kLeadChannel, kEchoChannel);
    Riser(w, 3, 4, "G-3", 0x04);
    HatRoll(w, 3);
}

void WriteMainA(Writer& w) {
    static const Chord* const kBars[8] = {&kAm, &kAm, &kF, &kF, &kC, &kC, &kG, &kG};
    Kicks(w, 0, 8, 64);
    Claps(w, 0, 8, 48);
    ClosedHats(w, 0, 8, 40, kAroundOpen);
    OpenHats(w, 0, 8, 36);
    for (int bar = 0; bar < 8; ++bar) {
        OffbeatBass(w, bar, *kBars[bar], 50);
        Stabs(w, kLeadChannel, bar, *kBars[bar], 44);
        // The second half gains a quiet arpeggio an octave up.
        if (bar >= 4) ArpPlucks(w, bar, *kBars[bar], 18, 12);
    }
    static const PadChange kChanges[] = {{0, &kAm}, {2, &kF}, {4, &kC}, {6, &kG}};
    Pads(w, kChanges, 4, 40);
    Echo(w, kLeadChannel, kEchoChannel);
    GhostClap(w, 3);
    GhostClap(w, 7);
    HatRoll(w, 7);
    SilenceRiser(w);
}

void WriteMainB(Writer& w) {
    static const Chord* const kBars[8] = {&kF, &kG, &kAm, &kAm, &kF, &kG, &kC, &kE};
    Kicks(w, 0, 8, 64);
    Claps(w, 0, 8, 48);
    ClosedHats(w, 0, 8, 40, kSwungAroundOpen);
    OpenHats(w, 0, 8, 36);
    for (int bar = 0; bar < 8; ++bar) {
        RollingBass(w, bar, *kBars[bar], 48);
        ArpPlucks(w, bar, *kBars[bar], 30);
    }
    static const PadChange kChanges[] = {{0, &kF}, {1, &kG}, {2, &kAm}, {3, &kAm},
                                         {4, &kF}, {5, &kG}, {6, &kC}, {7, &kE}};
    Pads(w, kChanges, 8, 36);
    static const MelodyNote kMelody[] = {
        {0, 0, "C-5", 3},  {0, 3, "A-4", 3},  {0, 6, "C-5", 2},  {0, 8, "F-5", 6, kGlideShake},
        {0, 14, "E-5", 2},
        {1, 0, "D-5", 6, kShake},  {1, 6, "B-4", 2},  {1, 8, "D-5", 3},
        {1, 11, "G-5", 5, kGlideShake},
        {2, 0, "E-5", 4, kGlide},  {2, 4, "C-5", 2},  {2, 6, "E-5", 2},
        {2, 8, "A-5", 14, kGlideShake},
        {3, 6, "G-5", 2},  {3, 8, "E-5", 2},  {3, 10, "C-5", 2},  {3, 12, "B-4", 4, kShake},
        {4, 0, "A-4", 3},  {4, 3, "C-5", 3},  {4, 6, "F-5", 2},  {4, 8, "A-5", 4, kGlide},
        {4, 12, "G-5", 4},
        {5, 0, "G-5", 6, kShake},  {5, 6, "F-5", 2},  {5, 8, "D-5", 4},  {5, 12, "B-4", 4},
        {6, 0, "C-5", 3},  {6, 3, "E-5", 3},  {6, 6, "G-5", 2},  {6, 8, "C-6", 6, kGlideShake},
        {6, 14, "B-5", 2},
        {7, 0, "G#5", 8, kShake},  {7, 8, "B-5", 2},  {7, 10, "G#5", 2},  {7, 12, "E-5", 4, kFall},
    };
    Melody(w, kMelody, int(sizeof kMelody / sizeof kMelody[0]), 50);
    Echo(w, kLeadChannel, kEchoChannel);
    GhostClap(w, 3);
    GhostClap(w, 7);
    SilenceRiser(w);
}

void WriteBreak(Writer& w) {
    static const Chord* const kBars[8] = {&kDm, &kDm, &kF, &kF, &kAm, &kAm, &kE, &kE};
    Kicks(w, 0, 6, 36);
    Kicks(w, 6, 8, 60);
    ClosedHats(w, 4, 6, 26, kSwung);
    ClosedHats(w, 6, 8, 36, kSwung);
    for (int bar = 0; bar < 6; ++bar) LongBass(w, bar, *kBars[bar], 46);
    OffbeatBass(w, 6, kE, 48);
    OffbeatBass(w, 7, kE, 50);
    static const PadChange kChanges[] = {{0, &kDm}, {2, &kF}, {4, &kAm}, {6, &kE}};
    Pads(w, kChanges, 4, 50);
    static const MelodyNote kMelody[] = {
        {0, 0, "A-4", 6},  {0, 6, "D-5", 10, kShake},
        {1, 0, "F-5", 8, kGlideShake},  {1, 8, "E-5", 4},  {1, 12, "D-5", 4},
        {2, 0, "C-5", 12, kShake},  {2, 12, "A-4", 4},
        {3, 0, "C-5", 8},  {3, 8, "F-5", 8, kGlideFade},
        {4, 0, "E-5", 16, kFade},
        {5, 0, "C-5", 8, kShake},  {5, 8, "B-4", 4},  {5, 12, "C-5", 4},
        {6, 0, "B-4", 16, kShake},
        {7, 0, "G#4", 8, kFade},
    };
    Melody(w, kMelody, int(sizeof kMelody / sizeof kMelody[0]), 44);
    Echo(w, kLeadChannel, kEchoChannel);
    // Stabs return over the last bar.
    Stabs(w, kArpChannel, 7, kE, 34);
    // Snare roll: beats, then eighths, then retriggered sixteenths.
    for (int step = 0; step < 8; step += 4) {
        w.Note(6 * kRowsPerBar + 4 + step, kClapChannel, N("C-4"), kClap, 32);
    }
    for (int step = 0; step < 8; step += 2) {
        w.Note(7 * kRowsPerBar + step, kClapChannel, N("C-4"), kClap, 30 + 2 * step);
    }
    for (int step = 8; step < 16; ++step) {
        const std::uint8_t retrigger = step < 12 ? 3 : 2;
        w.Note(7 * kRowsPerBar + step, kClapChannel, N("C-4"), kClap, 34 + 3 * (step - 8),
               EffectEExtended, kRetrigger | retrigger);
    }
    // The last chord swells over the final beat into the drop.
    for (int voice = 0; voice < 3; ++voice) {
        w.FxRange(7 * kRowsPerBar + 12, 8 * kRowsPerBar, kPadSetB + voice, EffectAVolumeSlide, 0x10);
    }
    Riser(w, 6, 8, "E-3", 0x02);
}

}  // namespace

xmw::Module ComposeSong() {
    xmw::Module module;
    module.name = "Sparse";
    module.channels = kSongChannels;
    module.order = {0, 1, 1, 2, 2, 3, 1, 2, 2};
    module.restartPosition = 0;
    module.linearFrequencies = true;
    module.speed = 6;
    module.bpm = 125;
    module.instruments = MakeInstruments();
    static constexpr int kRows[4] = {64, 128, 128, 128};
    void (*const writers[4])(Writer&) = {WriteIntro, WriteMainA, WriteMainB, WriteBreak};
    for (int i = 0; i < 4; ++i) {
        xmw::Pattern pattern;
        pattern.rows = kRows[i];
        pattern.cells.resize(std::size_t(kRows[i] * kSongChannels));
        Writer writer{pattern};
        writers[i](writer);
        module.patterns.push_back(std::move(pattern));
    }
    return module;
}

std::vector<std::uint8_t> ComposeModuleBytes() {
    return xmw::WriteXm(ComposeSong());
}

}  // namespace compose
