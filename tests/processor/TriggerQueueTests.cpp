#include "ProcessorTestUtils.h"
#include "SubBlocks.h"
#include "TriggerQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using enum AttackType;

std::vector<AttackEvent> events (const TriggerQueue& q)
{
    return {q.queueData(), q.queueData() + q.size()};
}

void expectEvent (const AttackEvent& e, int offset, bool on, AttackType attack, float intensity,
                  AttackEvent::Kind kind = AttackEvent::holdEdge)
{
    EXPECT_EQ (e.offset, offset);
    EXPECT_EQ (e.on, on);
    EXPECT_EQ (e.attack, attack);
    EXPECT_FLOAT_EQ (e.intensity, intensity);
    EXPECT_EQ (e.kind, kind);
}

std::vector<AttackEvent> holdEdges (const TriggerQueue& q)
{
    std::vector<AttackEvent> edges;
    for (const auto& e : events (q))
        if (e.kind == AttackEvent::holdEdge)
            edges.push_back (e);
    return edges;
}
} // namespace

TEST (TriggerQueue, NotesChooseTheAttackAndVelocityTheIntensity)
{
    struct NoteCase
    {
        int note, velocity;
        AttackType attack;
    };
    const NoteCase cases[] = {{60, 127, blade}, {61, 64, shuriken},      {62, 1, whirlwind},
                              {63, 100, graze}, {64, 90, fromParameter}, {59, 90, fromParameter}};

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
        EXPECT_TRUE (e[0].byNote);
        expectEvent (e[1], 40, false, fromParameter, 0.0f);
    }
}

TEST (TriggerQueue, PadAndNotesMakeOneHold)
{
    TriggerQueue q;
    q.beginBlock();
    q.noteOn (0, 0, 61, 127);
    q.setPadOn (true);     // pad pressed while a note is held: the note still leads
    q.noteOff (10, 0, 61); // note released while the pad holds: the pad leads on
    const auto held = events (q);
    ASSERT_EQ (held.size(), 2u);
    expectEvent (held[1], 10, true, fromParameter, TriggerQueue::padIntensity, AttackEvent::padLeads);

    q.beginBlock();
    q.setPadOn (false);
    const auto e = events (q);
    ASSERT_EQ (e.size(), 1u);
    expectEvent (e[0], 0, false, fromParameter, TriggerQueue::padIntensity);
}

TEST (TriggerQueue, TheNewestHeldNoteLeadsTheHold)
{
    // Each step is a note-on (velocity > 0), a note-off (velocity 0) or, with note -1,
    // all-notes-off, at the step's index as offset. Expected: the events after the hold began.
    struct Step
    {
        int note, velocity;
    };
    struct Expected
    {
        int offset;
        AttackEvent::Kind kind;
        AttackType attack;
        float intensity;
    };
    constexpr auto noteLeads = AttackEvent::noteLeads, padLeads = AttackEvent::padLeads,
                   holdEdge = AttackEvent::holdEdge;
    constexpr float pad = TriggerQueue::padIntensity;
    struct Case
    {
        const char* name;
        bool padOn;
        std::vector<Step> steps;
        std::vector<Expected> expected;
    };
    const Case cases[] = {
        {"the newest released first: the one before leads again",
         true,
         {{62, 127}, {63, 40}, {63, 0}, {62, 0}},
         {{0, noteLeads, whirlwind, 1.0f},
          {1, noteLeads, graze, 40.0f / 127.0f},
          {2, noteLeads, whirlwind, 1.0f},
          {3, padLeads, fromParameter, pad}}},
        {"the older released first: the newest keeps leading",
         true,
         {{62, 127}, {63, 40}, {62, 0}, {63, 0}},
         {{0, noteLeads, whirlwind, 1.0f},
          {1, noteLeads, graze, 40.0f / 127.0f},
          {3, padLeads, fromParameter, pad}}},
        {"three notes, the middle one released",
         true,
         {{60, 10}, {61, 20}, {62, 30}, {61, 0}, {62, 0}, {60, 0}},
         {{0, noteLeads, blade, 10.0f / 127.0f},
          {1, noteLeads, shuriken, 20.0f / 127.0f},
          {2, noteLeads, whirlwind, 30.0f / 127.0f},
          {4, noteLeads, blade, 10.0f / 127.0f},
          {5, padLeads, fromParameter, pad}}},
        {"a note outside the map plays the selector's type at its velocity",
         true,
         {{70, 64}, {70, 0}},
         {{0, noteLeads, fromParameter, 64.0f / 127.0f}, {1, padLeads, fromParameter, pad}}},
        {"a repeated note-on changes nothing",
         true,
         {{62, 100}, {62, 50}},
         {{0, noteLeads, whirlwind, 100.0f / 127.0f}}},
        {"all notes off under the pad",
         true,
         {{60, 100}, {62, 100}, {-1, 0}},
         {{0, noteLeads, blade, 100.0f / 127.0f},
          {1, noteLeads, whirlwind, 100.0f / 127.0f},
          {2, padLeads, fromParameter, pad}}},
        {"all notes off without the pad",
         false,
         {{60, 100}, {62, 100}, {-1, 0}},
         {{0, holdEdge, blade, 100.0f / 127.0f},
          {1, noteLeads, whirlwind, 100.0f / 127.0f},
          {2, holdEdge, fromParameter, 0.0f}}},
        {"the note that began the hold leads again",
         false,
         {{63, 90}, {61, 30}, {61, 0}, {63, 0}},
         {{0, holdEdge, graze, 90.0f / 127.0f},
          {1, noteLeads, shuriken, 30.0f / 127.0f},
          {2, noteLeads, graze, 90.0f / 127.0f},
          {3, holdEdge, fromParameter, 0.0f}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TriggerQueue q;
        q.beginBlock();
        q.setPadOn (c.padOn);
        const int padEvents = q.size();
        for (int i = 0; i < (int)c.steps.size(); ++i)
        {
            const auto& step = c.steps[(size_t)i];
            if (step.note < 0)
                q.allNotesOff (i);
            else if (step.velocity > 0)
                q.noteOn (i, 0, step.note, step.velocity);
            else
                q.noteOff (i, 0, step.note);
        }

        const auto e = events (q);
        ASSERT_EQ (e.size(), (size_t)padEvents + c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            SCOPED_TRACE ("event " + std::to_string (i));
            const auto& x = c.expected[i];
            const bool on = x.kind != holdEdge || x.intensity > 0.0f; // releases carry 0
            expectEvent (e[(size_t)padEvents + i], x.offset, on, x.attack, x.intensity, x.kind);
        }
    }
}

TEST (TriggerQueue, AllNotesOffEndsAHoldOfSeveralNotes)
{
    TriggerQueue q;
    q.beginBlock();
    q.noteOn (0, 0, 60, 100);
    q.noteOn (5, 0, 62, 100);
    q.noteOn (6, 0, 63, 100);
    EXPECT_EQ (q.getHeldNotes(), 3);
    q.noteOff (7, 0, 62);
    q.allNotesOff (9);
    const auto e = holdEdges (q);
    ASSERT_EQ (e.size(), 2u);
    expectEvent (e[1], 9, false, fromParameter, 0.0f);
    EXPECT_EQ (q.getHeldNotes(), 0);

    const int before = q.size();
    q.noteOff (10, 0, 60); // a stray note-off never goes below zero or adds an event
    EXPECT_EQ (q.getHeldNotes(), 0);
    EXPECT_EQ (q.size(), before);
}

TEST (TriggerQueue, PadEdgesOnlyOnChange)
{
    TriggerQueue q;
    q.beginBlock();
    q.setPadOn (true);
    ASSERT_EQ (q.size(), 1);
    expectEvent (q.queueData()[0], 0, true, fromParameter, 100.0f / 127.0f);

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
        const auto e = holdEdges (q);
        ASSERT_EQ (e.size(), q.isHolding() ? 1u : 2u);
        EXPECT_TRUE (e[0].on);
        if (e.size() == 2)
            expectEvent (e[1], offset - 1, false, fromParameter, 0.0f);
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
            expectEvent (last, 50, true, whirlwind, 90.0f / 127.0f);
        else
            expectEvent (last, 40, false, fromParameter, 0.0f);

        // Offsets stay in order for the sub-blocks.
        for (int i = 1; i < q.size(); ++i)
            EXPECT_LE (q.queueData()[i - 1].offset, q.queueData()[i].offset);
    }
}

TEST (TriggerQueue, AFloodEndsOnWhoLeadsTheHoldNow)
{
    // The last slot takes the engine from where the 63 before it leave it to where the queue is:
    // a lead while the hold stays on, a press with the newest lead if the hold begins there.
    struct Case
    {
        const char* name;
        bool padOn;
        int finalNote; // pressed last and held, or -1
        AttackEvent::Kind kind;
        AttackType attack;
        float intensity;
    };
    const Case cases[] = {
        {"under the pad, a note held last", true, 63, AttackEvent::noteLeads, graze, 90.0f / 127.0f},
        {"under the pad, no note held", true, -1, AttackEvent::padLeads, fromParameter,
         TriggerQueue::padIntensity},
        {"a hold that begins past the slots, a second note leading", false, 63, AttackEvent::holdEdge, graze,
         90.0f / 127.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // One edge and then pairs of them fill all slots but the last.
        TriggerQueue q;
        if (c.padOn)
        {
            q.beginBlock();
            q.setPadOn (true);
        }
        else
        {
            q.noteOn (0, 0, 59, 100);
            q.beginBlock();
            q.noteOff (0, 0, 59);
        }
        int offset = 1;
        while (q.size() < TriggerQueue::maxEvents - 1)
        {
            q.noteOn (offset, 0, 61, 100);
            q.noteOff (offset++, 0, 61);
        }
        ASSERT_EQ (q.isHolding(), c.padOn);

        q.noteOn (offset, 0, 60, 20);
        if (c.finalNote >= 0)
            q.noteOn (offset + 1, 0, c.finalNote, 90);
        else
            q.noteOff (offset + 1, 0, 60);

        ASSERT_EQ (q.size(), TriggerQueue::maxEvents);
        expectEvent (q.queueData()[TriggerQueue::maxEvents - 1], offset + 1, true, c.attack, c.intensity,
                     c.kind);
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

namespace
{
/** A note-on (velocity > 0) or note-off (velocity 0) at an absolute sample. */
struct TimedNote
{
    int64_t sample;
    int note, velocity;
};

/** A pass the processor's engine launched, with the type and intensity it was made with. */
struct HeardPass
{
    int64_t gridSample;
    AttackType attack;
    float intensity;
};

/** Runs the processor without a play head (Continuous then holds, on the engine's own clock from
    beat 0 at 120 bpm) at 1/16 in blocks of 480 samples, so that a grid line comes every 6,000
    samples and a block launches one pass at most. */
std::vector<HeardPass> heardPasses (AttackType selector, bool continuous, int64_t padFrom,
                                    const std::vector<TimedNote>& notes)
{
    using testutil::setRaw;
    VelnProcessor p;
    setRaw (p, "attack", (float)choiceIndex (selector));
    setRaw (p, "rate", 3.0f);
    setRaw (p, "length", 80.0f);
    setRaw (p, "sharpness", 40.0f);
    setRaw (p, "blend", 2.0f);
    setRaw (p, "continuous", continuous ? 1.0f : 0.0f);
    constexpr int blockSize = 480;
    p.prepareToPlay (48000.0, blockSize);

    std::vector<HeardPass> passes;
    int32_t lastSerial = 0;
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int64_t start = 0; start < 80000; start += blockSize)
    {
        if (padFrom >= 0 && start >= padFrom)
            setRaw (p, "trigger", 1.0f);

        juce::MidiBuffer midi;
        for (const auto& n : notes)
            if (n.sample >= start && n.sample < start + blockSize)
                midi.addEvent (n.velocity > 0 ? juce::MidiMessage::noteOn (1, n.note, (juce::uint8)n.velocity)
                                              : juce::MidiMessage::noteOff (1, n.note),
                               (int)(n.sample - start));
        buffer.clear();
        p.processBlock (buffer, midi);

        const auto& engine = p.getEngine();
        for (const auto& voice : engine.voices)
            if (voice.active && voice.serial > lastSerial)
                passes.push_back ({voice.params.gridSample, engine.currentAttack, engine.currentIntensity});
        for (const auto& voice : engine.voices)
            lastSerial = std::max (lastSerial, voice.serial);
    }
    return passes;
}
} // namespace

TEST (TriggerQueue, NotesHeldOverAHoldPlayTheirTypesNewestFirst)
{
    // At Length 80 % and Sharpness 40 % a pass begins 2,976 samples before its line, a Graze pass
    // 4,166. Notes pressed at 19,000 and 31,000 take the lines from 24,000 and 36,000; releases at
    // 43,000 and 55,000 end them after the lines at 42,000 and 54,000.
    constexpr float pad = TriggerQueue::padIntensity;
    struct Line
    {
        int64_t from;
        AttackType attack;
        float intensity; // until the next entry
    };
    struct Case
    {
        const char* name;
        AttackType selector;
        bool continuous;
        int64_t padFrom;
        std::vector<TimedNote> notes;
        std::vector<Line> lines;
    };
    const Case cases[] = {
        {"the newest released first",
         blade,
         true,
         -1,
         {{19000, 62, 127}, {31000, 63, 40}, {43000, 63, 0}, {55000, 62, 0}},
         {{6000, blade, pad},
          {24000, whirlwind, 1.0f},
          {36000, graze, 40.0f / 127.0f},
          {48000, whirlwind, 1.0f},
          {60000, blade, pad}}},
        {"the older released first",
         blade,
         true,
         -1,
         {{19000, 62, 127}, {31000, 63, 40}, {43000, 62, 0}, {55000, 63, 0}},
         {{6000, blade, pad}, {24000, whirlwind, 1.0f}, {36000, graze, 40.0f / 127.0f}, {60000, blade, pad}}},
        {"a note outside the map",
         whirlwind,
         true,
         -1,
         {{19000, 70, 64}, {43000, 70, 0}},
         {{6000, whirlwind, pad}, {24000, whirlwind, 64.0f / 127.0f}, {48000, whirlwind, pad}}},
        // The pad joins at 30,720; when the note is released, the pad plays the selector's type at
        // the intensity the attack began with.
        {"a note that began the hold, joined by the pad",
         blade,
         false,
         30720,
         {{19000, 62, 127}, {43000, 62, 0}},
         {{24000, whirlwind, 1.0f}, {48000, blade, 1.0f}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto passes = heardPasses (c.selector, c.continuous, c.padFrom, c.notes);
        for (int64_t line = c.lines.front().from; line <= 72000; line += 6000)
        {
            SCOPED_TRACE ("line at " + std::to_string (line));
            const Line* expected = &c.lines.front();
            for (const auto& l : c.lines)
                if (l.from <= line)
                    expected = &l;

            const auto heard = std::find_if (passes.begin(), passes.end(),
                                             [line] (const HeardPass& p) { return p.gridSample == line; });
            ASSERT_NE (heard, passes.end());
            EXPECT_EQ (heard->attack, expected->attack);
            EXPECT_FLOAT_EQ (heard->intensity, expected->intensity);
        }
    }
}
