#include "SubBlocks.h"
#include "TriggerQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<AttackEvent> events (const TriggerQueue& q)
{
    return {q.queueData(), q.queueData() + q.size()};
}

void expectEvent (const AttackEvent& e, int offset, bool on, int attack, float intensity)
{
    EXPECT_EQ (e.offset, offset);
    EXPECT_EQ (e.on, on);
    EXPECT_EQ (e.attack, attack);
    EXPECT_FLOAT_EQ (e.intensity, intensity);
}
} // namespace

TEST (TriggerQueue, NotesChooseTheAttackAndVelocityTheIntensity)
{
    struct NoteCase
    {
        int note, velocity, attack;
    };
    const NoteCase cases[] = {{60, 127, 0}, {61, 64, 1},  {62, 1, 2},
                              {63, 100, 3}, {64, 90, -1}, {59, 90, -1}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        TriggerQueue q;
        q.beginBlock();
        q.noteOn (12, 0, c.note, c.velocity);
        q.noteOff (40, 0, c.note);
        const auto e = events (q);
        ASSERT_EQ (e.size(), 2u);
        expectEvent (e[0], 12, true, c.attack, (float)c.velocity / 127.0f);
        expectEvent (e[1], 40, false, -1, 0.0f);
    }
}

TEST (TriggerQueue, PadAndNotesMakeOneHold)
{
    TriggerQueue q;
    q.beginBlock();
    q.noteOn (0, 0, 61, 127);
    q.setPadOn (true);     // pad pressed while a note is held: no new event
    q.noteOff (10, 0, 61); // note released while the pad holds: still no event
    EXPECT_EQ (q.size(), 1);

    q.beginBlock();
    q.setPadOn (false);
    const auto e = events (q);
    ASSERT_EQ (e.size(), 1u);
    expectEvent (e[0], 0, false, -1, TriggerQueue::padIntensity);
}

TEST (TriggerQueue, ExtraNotesOnlyCountAndAllNotesOffEndsThem)
{
    TriggerQueue q;
    q.beginBlock();
    q.noteOn (0, 0, 60, 100);
    q.noteOn (5, 0, 62, 100);
    q.noteOn (6, 0, 63, 100);
    EXPECT_EQ (q.size(), 1);
    EXPECT_EQ (q.getHeldNotes(), 3);
    q.noteOff (7, 0, 62);
    EXPECT_EQ (q.size(), 1);
    q.allNotesOff (9);
    const auto e = events (q);
    ASSERT_EQ (e.size(), 2u);
    expectEvent (e[1], 9, false, -1, 0.0f);
    EXPECT_EQ (q.getHeldNotes(), 0);

    q.noteOff (10, 0, 60); // a stray note-off never goes below zero or adds an event
    EXPECT_EQ (q.getHeldNotes(), 0);
    EXPECT_EQ (q.size(), 2);
}

TEST (TriggerQueue, PadEdgesOnlyOnChange)
{
    TriggerQueue q;
    q.beginBlock();
    q.setPadOn (true);
    ASSERT_EQ (q.size(), 1);
    expectEvent (q.queueData()[0], 0, true, -1, 100.0f / 127.0f);

    q.beginBlock();
    q.setPadOn (true);
    EXPECT_EQ (q.size(), 0);
}

TEST (TriggerQueue, AHoldEndsWhenEveryKeyItHoldsIsReleased)
{
    // A key is a note number on one channel: repeating its note-on does not make it a second
    // key, and only its own note-off releases it.
    struct Step
    {
        bool on;
        int channel, note;
        bool holdingAfter;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a repeated note-on", {{true, 0, 60, true}, {true, 0, 60, true}, {false, 0, 60, false}}},
        {"two keys", {{true, 0, 60, true}, {true, 0, 62, true}, {false, 0, 60, true}, {false, 0, 62, false}}},
        {"the same key on two channels",
         {{true, 0, 60, true}, {true, 1, 60, true}, {false, 0, 60, true}, {false, 1, 60, false}}},
        {"another key's note-off", {{true, 0, 60, true}, {false, 0, 61, true}, {false, 1, 60, true}}},
        {"a repeated note-off",
         {{true, 0, 60, true},
          {true, 0, 61, true},
          {false, 0, 60, true},
          {false, 0, 60, true},
          {false, 0, 61, false}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TriggerQueue q;
        q.beginBlock();
        int offset = 0;
        for (const auto& step : c.steps)
        {
            if (step.on)
                q.noteOn (offset, step.channel, step.note, 100);
            else
                q.noteOff (offset, step.channel, step.note);
            EXPECT_EQ (q.isHolding(), step.holdingAfter) << "after step at " << offset;
            ++offset;
        }

        // The engine sees one press and, if the hold ended, one release.
        const auto e = events (q);
        ASSERT_EQ (e.size(), q.isHolding() ? 1u : 2u);
        EXPECT_TRUE (e[0].on);
        if (e.size() == 2)
            expectEvent (e[1], offset - 1, false, -1, 0.0f);
    }
}

TEST (TriggerQueue, AFloodBeyondTheQueueAlwaysEndsOnTheNewestEdge)
{
    // After a first release, 40 taps give 81 edges; the 64 slots would end on a press, and the
    // final release would be lost. Whatever the flood, the last queued edge is the newest one.
    for (const bool endHeld : {false, true})
    {
        SCOPED_TRACE (endHeld ? "ends held" : "ends released");
        TriggerQueue q;
        q.beginBlock();
        q.noteOn (0, 0, 60, 100);
        q.beginBlock();
        q.noteOff (0, 0, 60);
        for (int i = 1; i <= 40; ++i)
        {
            q.noteOn (i, 0, 61, 100);
            q.noteOff (i, 0, 61);
        }
        if (endHeld)
            q.noteOn (50, 0, 62, 90);

        ASSERT_EQ (q.size(), TriggerQueue::maxEvents);
        EXPECT_EQ (q.isHolding(), endHeld);
        const auto& last = q.queueData()[TriggerQueue::maxEvents - 1];
        if (endHeld)
            expectEvent (last, 50, true, 2, 90.0f / 127.0f);
        else
            expectEvent (last, 40, false, -1, 0.0f);

        // Offsets stay in order for the sub-blocks.
        for (int i = 1; i < q.size(); ++i)
            EXPECT_LE (q.queueData()[i - 1].offset, q.queueData()[i].offset);
    }
}

TEST (TriggerQueue, ClearHoldsForgetsNotesAndPad)
{
    TriggerQueue q;
    q.beginBlock();
    q.noteOn (0, 0, 60, 100);
    q.clearHolds();
    EXPECT_FALSE (q.isHolding());
    EXPECT_EQ (q.getHeldNotes(), 0);

    q.beginBlock();
    q.noteOn (3, 0, 61, 100); // a new press after the reset starts a new hold
    EXPECT_EQ (q.size(), 1);
}

TEST (SubBlocks, ThousandSamplesInChunksOf256AndEventsFollowTheirChunk)
{
    TriggerQueue q;
    q.beginBlock();
    q.noteOn (0, 0, 60, 127);
    q.noteOff (255, 0, 60);
    q.noteOn (256, 0, 61, 127);
    q.noteOff (999, 0, 61);

    std::vector<std::pair<int, int>> chunks;
    std::vector<std::vector<int>> offsets;
    forEachSubBlock (1000, 256,
                     [&] (int start, int length)
                     {
                         chunks.emplace_back (start, length);
                         const int count = q.collectChunk (start, length);
                         offsets.emplace_back();
                         for (int i = 0; i < count; ++i)
                             offsets.back().push_back (q.chunkData()[i].offset);
                     });

    const std::vector<std::pair<int, int>> expectedChunks{{0, 256}, {256, 256}, {512, 256}, {768, 232}};
    EXPECT_EQ (chunks, expectedChunks);
    const std::vector<std::vector<int>> expectedOffsets{{0, 255}, {0}, {}, {231}};
    EXPECT_EQ (offsets, expectedOffsets);
}
