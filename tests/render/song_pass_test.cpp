/*
 * Builds small XM songs with xm_writer, loads each from memory into a player, and runs RenderSong
 * with a sink that counts frames. With a length of 0 the render must cover exactly one pass,
 * ending at the first row where the order flow repeats; with a length given it renders that many
 * frames and reports no pass. A sink that returns false ends the render early.
 */
#include "tools/render/render_song.h"

#include <gtest/gtest.h>

#include <vector>

#include "music/loader/memory_stream.h"
#include "music/loader/player.h"
#include "tools/xm_writer/xm_writer.h"

namespace {

// 6 ticks × 882 frames gives 5292 frames a row.
constexpr std::int64_t kFramesPerRow = 6 * 882;  // speed 6 at 125 BPM
constexpr std::uint8_t kEffectPositionJump = 0x0B;
constexpr std::uint8_t kEffectExtended = 0x0E;

struct Rendered {
    RenderOutcome outcome;
    std::int64_t sinkFrames;
};

// `file` outlives the player, since the memory module points into its bytes.
Rendered Render(const xmw::Module& song, std::int64_t frames) {
    const std::vector<std::uint8_t> file = xmw::WriteXm(song);
    RegisterMemoryStream();
    const MemoryModule module{file.data(), std::uint32_t(file.size())};
    XmPlayer* player = CreatePlayer(MemoryModuleId(&module), nullptr);
    EXPECT_NE(player, nullptr);
    Rendered rendered = {};
    // Returning true keeps the render going; only the count of frames is kept.
    rendered.outcome = RenderSong(player, frames, [&](const std::int16_t*, int count) {
        rendered.sinkFrames += count;
        return true;
    });
    DestroyPlayer(player);
    return rendered;
}

TEST(SongPass, EndsWhereTheOrderFlowRepeats) {
    struct Case {
        const char* name;
        xmw::Module song;
        std::int64_t rows;
    };
    std::vector<Case> cases;
    {
        xmw::Module song = xmw::make_module(2, 1, 8);
        cases.push_back({"wraps to the start", song, 8});
    }
    {
        // Orders 0, 1 and 2 of four rows each, where the jump in order 2's second row leads back
        // to order 1, which repeats: 4 + 4 + 2 rows.
        xmw::Module song = xmw::make_module(2, 3, 4);
        song.order = {0, 1, 2};
        xmw::set_cell(song, 2, 1, 1, 0, 0, 0, kEffectPositionJump, 1);
        cases.push_back({"jumps back to order 1", song, 4 + 4 + 2});
    }
    {
        xmw::Module song = xmw::make_module(2, 2, 4);
        song.order = {0, 1};
        song.restartPosition = 1;
        // After order 1 the song restarts at order 1, which repeats, so the pass is two patterns
        // of four rows.
        cases.push_back({"wraps to the restart position", song, 8});
    }
    {
        xmw::Module song = xmw::make_module(2, 1, 4);
        xmw::set_cell(song, 0, 0, 0, 0, 0, 0, kEffectExtended, 0x60);
        xmw::set_cell(song, 0, 2, 0, 0, 0, 0, kEffectExtended, 0x62);
        // E60 marks row 0 as the loop start and E62 at row 2 loops twice, so rows 0 to 2 play
        // three times (9 rows) before row 3 ends the pass.
        cases.push_back({"pattern loop played three times", song, 3 * 3 + 1});
    }
    {
        // The loop leaves its row behind: the song wraps into order 0 at row
        // 2, and the repeat is order 1 entered at row 0 again.
        xmw::Module song = xmw::make_module(2, 2, 4);
        xmw::set_cell(song, 1, 2, 0, 0, 0, 0, kEffectExtended, 0x60);
        xmw::set_cell(song, 1, 3, 0, 0, 0, 0, kEffectExtended, 0x61);
        // Order 0 gives 4 rows, order 1 plays rows 2 and 3 three times for 6, and the wrap into
        // order 0 at row 2 adds 2 more.
        cases.push_back({"loop row left behind", song, 4 + 6 + 2});
    }
    {
        xmw::Module song = xmw::make_module(2, 2, 4);
        xmw::set_cell(song, 1, 1, 1, 0, 0, 0, kEffectPositionJump, 1);  // jumps into itself
        // Order 0 gives 4 rows and order 1 plays 2 rows before jumping into itself, a repeat.
        cases.push_back({"position jump to its own order", song, 4 + 2});
    }
    for (const Case& c : cases) {
        const Rendered rendered = Render(c.song, 0);
        EXPECT_TRUE(rendered.outcome.completed) << c.name;
        EXPECT_TRUE(rendered.outcome.passFound) << c.name;
        EXPECT_EQ(rendered.outcome.frames, c.rows * kFramesPerRow) << c.name;
        EXPECT_EQ(rendered.sinkFrames, rendered.outcome.frames) << c.name;
    }
}

TEST(SongPass, GivenLengthIsRenderedExactlyWhateverTheSong) {
    xmw::Module song = xmw::make_module(2, 1, 8);
    // One frame, 884 (just past one 882-frame tick), and 100000, longer than the 42336-frame pass,
    // so the render must run on past the pass.
    for (std::int64_t frames : {std::int64_t(1), std::int64_t(884), std::int64_t(100000)}) {
        const Rendered rendered = Render(song, frames);
        EXPECT_TRUE(rendered.outcome.completed);
        EXPECT_FALSE(rendered.outcome.passFound);
        EXPECT_EQ(rendered.outcome.frames, frames);
        EXPECT_EQ(rendered.sinkFrames, frames);
    }
}

TEST(SongPass, SinkCanStopTheRender) {
    const std::vector<std::uint8_t> file = xmw::WriteXm(xmw::make_module(2, 1, 8));
    RegisterMemoryStream();
    const MemoryModule module{file.data(), std::uint32_t(file.size())};
    XmPlayer* player = CreatePlayer(MemoryModuleId(&module), nullptr);
    ASSERT_NE(player, nullptr);
    int calls = 0;
    // The third call returns false, and the render stops with no further call.
    const RenderOutcome outcome = RenderSong(player, 0, [&](const std::int16_t*, int) { return ++calls < 3; });
    EXPECT_FALSE(outcome.completed);
    EXPECT_EQ(calls, 3);
    DestroyPlayer(player);
}

}  // namespace
