#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <string>

// A MIDI note that chooses its own attack type must sound the same whichever type the "attack"
// parameter held: the grid follows the note, so the pass neither starts late after the input
// was already cut away, nor starts part-way through.

namespace
{
using enum AttackType;
const char* const typeNames[] = {"Blade", "Shuriken", "Whirlwind", "Graze"};

struct Render
{
    std::vector<float> left, right;
    std::vector<uint8_t> attackFlags;
    std::vector<LaunchedPass> passes;
};

Render renderNote (AttackType attackParameter, AttackType note, int64_t at, int64_t length)
{
    EngineDriver driver;
    driver.settings = tripletEighths (attackParameter);
    Render r{testNoise ((size_t)length, 3u), testNoise ((size_t)length, 5u), {}, {}};
    driver.run (r.left, r.right, {{at, true, note, 1.0f}, {at + 150, false}});
    r.attackFlags = driver.attackFlags;
    r.passes = driver.passes;
    return r;
}

int64_t firstFlag (const std::vector<uint8_t>& flags)
{
    for (size_t i = 0; i < flags.size(); ++i)
        if (flags[i] != 0)
            return (int64_t)i;
    return -1;
}
} // namespace

TEST (NoteType, ANoteSoundsTheSameWhicheverTypeTheParameterHeld)
{
    // Note times over two grid steps, at an odd stride so that they fall at every phase of the
    // grid and of the blocks.
    for (int note = 0; note < 4; ++note)
        for (int64_t at = 1500; at < 17500; at += 1009)
        {
            const auto reference = renderNote ((AttackType)note, (AttackType)note, at, 80000);
            ASSERT_FALSE (reference.passes.empty());
            for (int parameter = 0; parameter < 4; ++parameter)
            {
                if (parameter == note)
                    continue;
                const auto r = renderNote ((AttackType)parameter, (AttackType)note, at, 80000);
                const auto where = std::string ("note ") + typeNames[note] + " at " + std::to_string (at) +
                                   " with the parameter at " + typeNames[parameter];
                EXPECT_EQ (firstDifference (r.left, reference.left), -1) << where;
                EXPECT_EQ (firstDifference (r.right, reference.right), -1) << where;
                EXPECT_EQ (r.passes.size(), reference.passes.size()) << where;
            }
        }
}

TEST (NoteType, TheAttackStartsWithItsPass)
{
    struct Case
    {
        const char* name;
        AttackType parameter;
        int note;
        int64_t at;
        int64_t expectedPassStart;
    };
    const Case cases[] = {
        // The Blade pass of the line at 8,000 starts at 8,000 - 3,968; the input must not be cut
        // away from 8,000 - 5,555 = 2,445 on.
        {"Blade note under the Graze parameter", graze, 60, 2148, 4032},
        // In the block from 3,584 the Graze pass of the line at 8,000 would have begun at 2,445,
        // 1,139 samples earlier: the note takes the next line, 16,000 - 5,555.
        {"Graze note under the Blade parameter", blade, 63, 3700, 10445},
        {"Graze note on that block's first sample", blade, 63, 3584, 10445},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = renderNote (c.parameter, (AttackType)(c.note - 60), c.at, 40000);
        ASSERT_FALSE (r.passes.empty());
        EXPECT_EQ (r.passes.front().passStart, c.expectedPassStart);
        EXPECT_EQ (firstFlag (r.attackFlags), c.expectedPassStart);
    }
}
