// The audio callback as a byte stream: sample rate and block size, then a script of blocks,
// parameter changes, MIDI bytes, transport changes, resets and re-preparations. Whatever the
// host sends, the output stays finite and within its bound, and the published values stay in
// their ranges.

#include "FuzzSupport.h"
#include "ProcessorInvariants.h"
#include "ProcessorTestUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double sampleRates[] = {8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0};
constexpr int largestBlock = 8192;
constexpr long long samplesPerInput = 1 << 15; // keeps one input quick
constexpr int preparesPerInput = 3;            // each calibrates a second of noise

// One processor driven by one input. Bytes are taken strictly in order, so the constructor's reads
// (layout, one byte per parameter, sample rate, block size) shift the meaning of the script after
// them; adding a parameter or a read changes what existing inputs do.
class Session
{
public:
    explicit Session (fuzz::ByteReader& r)
        : in (r)
        , buffer (2, largestBlock)
    {
        // Chosen before prepare(), so the first preparation already sees the final layout. An
        // empty input reads as zero and runs in mono.
        mono = in.byte() % 4 == 0;
        if (mono)
            testutil::useMonoInput (processor);

        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (in.unit());

        head.info.setBpm (120.0);
        head.info.setIsPlaying (true);
        head.info.setPpqPosition (0.0);
        processor.setPlayHead (&head);
        prepare();
    }

    // Members go in reverse order, so the play head is destroyed before the processor that points
    // at it; detaching it first leaves no dangling pointer.
    ~Session() { processor.setPlayHead (nullptr); }

    void run()
    {
        // The budget is tested before a step, so the last block may overshoot it: 32767 samples
        // played still allows another 8192.
        while (!in.empty() && played < samplesPerInput)
        {
            switch (in.byte() % 8)
            {
                case 0:
                case 1:
                    playBlock();
                    break;
                case 2:
                {
                    auto& parameters = processor.getParameters();
                    parameters[in.range (0, parameters.size() - 1)]->setValueNotifyingHost (in.unit());
                    break;
                }
                case 3:
                {
                    const uint8_t bytes[] = {in.byte(), in.byte(), in.byte()};
                    // Events wait in the buffer until the next block, whose length is not known
                    // yet, so positions may fall before its start or past its end.
                    midi.addEvent (bytes, in.range (1, 3), in.range (-16, largestBlock + 16));
                    break;
                }
                case 4:
                    changeTransport();
                    break;
                case 5:
                    // Up to 255 notes crowded into samples 0 to 512 of the next block.
                    for (int n = in.byte(); n > 0; --n)
                        midi.addEvent (juce::MidiMessage::noteOn (1, in.byte() % 128, in.byte()),
                                       in.range (0, 512));
                    break;
                case 6:
                    processor.reset();
                    // From here the output bound rests on new input alone, so louder sound
                    // surviving the reset can break it.
                    inputPeak = 0.0;
                    break;
                default:
                    // The constructor's preparation counts too, leaving two at most for the
                    // script.
                    if (in.byte() % 8 == 0 && prepares < preparesPerInput)
                        prepare();
                    break;
            }
        }
    }

private:
    void prepare()
    {
        ++prepares;
        sampleRate = sampleRates[in.byte() % std::size (sampleRates)];
        // Each block later draws its own length, so it may be longer than the size announced here.
        processor.prepareToPlay (sampleRate, in.range (1, largestBlock));
        inputPeak = 0.0;
    }

    void changeTransport()
    {
        switch (in.byte() % 7)
        {
            case 0:
                head.info.setIsPlaying (!head.info.getIsPlaying());
                break;
            case 1:
                head.info.setBpm (in.raw<double>());
                break;
            case 2:
                head.info.setPpqPosition (in.raw<double>());
                break;
            case 3:
                head.info.setPpqPosition ({});
                break;
            case 4:
                head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature{in.raw<int>(), in.raw<int>()});
                break;
            case 5:
                head.present = !head.present;
                break;
            default:
                processor.setPlayHead (processor.getPlayHead() == nullptr ? &head : nullptr);
                break;
        }
    }

    float nextSample (int kind, int i)
    {
        switch (kind)
        {
            case 0:
                return 0.0f;
            case 1:
                // A full-scale square wave: samples 0 to 22 are 1, 23 to 45 are -1.
                return (i / 23) % 2 == 0 ? 1.0f : -1.0f;
            case 2:
                // Zero to 999 times the smallest denormal.
                return std::numeric_limits<float>::denorm_min() * (float)(i % 1000);
            case 3:
                return in.raw<float>(); // anything: NaN, infinities, huge, tiny
            default:
                // Kinds 4 and 5, sines stepping 0.2 and 0.25 radians a sample.
                return std::sin ((float)i * 0.05f * (float)kind);
        }
    }

    void playBlock()
    {
        const int n = in.range (1, largestBlock);
        const int kind = in.byte() % 6;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, nextSample (kind, i));

        // The dry signal as the engine sees it: a mono input on both sides.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const float x = invariants::engineInput (buffer.getSample (mono ? 0 : ch, i));
                // Kept apart because processBlock overwrites the input in place: block below
                // shares buffer's memory.
                dry.setSample (ch, i, x);
                inputPeak = std::max (inputPeak, (double)std::abs (x));
            }

        // Made before processBlock, so that heldThroughout can be asked about the whole block
        // afterwards.
        const invariants::LimiterWatch limiter (processor.getEngine());
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);
        processor.processBlock (block, midi);
        played += n;

        // Leftover events would be played again in the next block.
        if (!midi.isEmpty())
            fuzz::fail ("MIDI left in the buffer");

        const double bound = invariants::outputBound (inputPeak);
        const bool limited = limiter.heldThroughout (processor.getEngine());
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const float y = block.getSample (ch, i);
                // Comes before the bound because a NaN compares false with everything and would
                // pass the test below.
                if (!std::isfinite (y))
                    fuzz::fail ("non-finite output");
                if (std::abs (y) > bound)
                    fuzz::fail ("output " + std::to_string (y) + " beyond its bound " +
                                std::to_string (bound));
                if (limited && !invariants::LimiterWatch::withinCeiling (dry.getSample (ch, i), y))
                    fuzz::fail ("output " + std::to_string (y) + " above the limiter's ceiling");
            }
        fuzz::check (invariants::checkPublishedValues (processor));
    }

    fuzz::ByteReader& in;
    VelnProcessor processor;
    testutil::FakePlayHead head;
    juce::AudioBuffer<float> buffer, dry{2, largestBlock};
    juce::MidiBuffer midi;
    bool mono = false;
    double sampleRate = 48000.0;
    // The loudest engine input since the last reset or preparation, not just in this block, so
    // tails of earlier loud blocks stay within the bound.
    double inputPeak = 0.0;
    long long played = 0;
    int prepares = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Needed before Session, which builds the processor as a member.
    fuzz::initialiseJuce();
    fuzz::ByteReader in (data, size);
    Session session (in);
    session.run();
    return 0;
}
