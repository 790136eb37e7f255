#include "PassEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int maxGridLines = 1024;

/** The type a trigger asked for, or the parameter's where it asked for none. */
AttackType orParameter (AttackType type, const EngineSettings& settings) noexcept
{
    return type != AttackType::fromParameter ? type : settings.attack;
}
} // namespace

void PassEngine::schedule (const EngineSettings& settings, const TransportInfo& transport, double start,
                           double samplesPerBeat, int n, const AttackEvent* events, int numEvents)
{
    const double rate = std::max (settings.rateBeats, 1.0 / 64.0);
    const double stepSeconds = rate * samplesPerBeat / sampleRate;

    AttackType gridType = settings.attack;
    if (inAttack)
        gridType = heldGridType (settings, events, numEvents);
    else if (pending && pendingAttack != AttackType::fromParameter)
        gridType = pendingAttack;

    // A note that asks for another type than the parameter's, arriving while nothing runs or
    // waits, places the grid for its own type: its pass must start where the same note would
    // start it had the parameter held that type all along, neither late nor already begun.
    bool switchedByNote = false;
    if (!inAttack && !pending)
        if (const AttackType requested = requestedAttack (events, numEvents);
            requested != AttackType::fromParameter && requested != gridType)
        {
            gridType = requested;
            switchedByNote = true;
        }

    // Every grid line of this sub-block is placed with the same approach, so that the closest
    // point of each pass lands exactly on its line.
    const double passLen = passSeconds (gridType, settings.length, stepSeconds);
    const int64_t approach =
        std::max<int64_t> (1, std::llround (passLen * (0.5 + 0.3 * settings.sharpness) * sampleRate));

    // With the parameter's shorter approach, the last line may have passed idle before its start
    // for the note's type had come; for that type it is still ahead, so it is open again.
    if (switchedByNote && lastGridIdle && lastGrid > -1e299 &&
        std::llround ((lastGrid - start) * samplesPerBeat) - approach >= 0)
        lastGrid -= 1e-6;

    auto k = (int64_t)std::floor ((start + (double)approach / samplesPerBeat) / rate) - 1;

    for (int line = 0; line < maxGridLines; ++line, ++k)
    {
        const double beat = (double)k * rate;
        const int64_t offset = std::llround ((beat - start) * samplesPerBeat);
        const int64_t gridSample = sampleCounter + offset;

        if (gridSample - approach >= sampleCounter + n)
            break;

        if (beat <= lastGrid + 1e-9 || gridSample <= sampleCounter)
            continue;

        const int at = (int)std::clamp (offset - approach, (int64_t)0, (int64_t)n - 1);
        // For the note's type, a line whose pass would have begun before this sub-block passed
        // idle in the previous one; the note cannot take it.
        if (!switchedByNote || offset - approach >= 0)
            consumeEvents (events, numEvents, at);

        bool phrase = false;
        if (settings.autoMode != 0 && transport.synced)
        {
            const double barBeats = transport.numerator * 4.0 / std::max (transport.denominator, 1);
            const double phraseBeats = barBeats * (settings.autoMode == 1 ? 4.0 : 8.0);
            double w = std::fmod (beat, phraseBeats);
            if (w < 0.0)
                w += phraseBeats;
            phrase = w >= phraseBeats - 1.0 - 1e-9; // the last beat of the phrase
        }
        if (phrase && !prevPhrase)
        {
            pending = true;
            pendingAttack = AttackType::fromParameter;
            pendingIntensity = 100.0f / 127.0f;
        }
        prevPhrase = phrase;

        const bool sustain = hold || phrase;

        if (!inAttack)
        {
            if (!pending && !sustain)
            {
                lastGrid = beat;
                lastGridIdle = true;
                continue;
            }

            inAttack = true;
            currentAttack = orParameter (pendingAttack, settings);
            currentIntensity = attackIntensity = pendingIntensity;
            passCount = 0;
            tapPasses = currentAttack == AttackType::shuriken    ? std::max (settings.hits, 1)
                        : currentAttack == AttackType::whirlwind ? 8
                                                                 : 1;
            attackCounter += 1;
            pending = false;
            pendingAttack = AttackType::fromParameter;
        }

        if (sustain || passCount < tapPasses)
        {
            if (hold)
                playHeldLine (gridSample, stepSeconds, settings);
            launchPass (gridSample, stepSeconds, settings);
            if (!attackFlag)
            {
                writeAttackFlags (false, at, n);
                attackFlag = true;
            }
        }
        else
        {
            // The attack ends on a line without a pass, so a waiting request starts on the next.
            inAttack = false;
            if (attackFlag)
            {
                writeAttackFlags (true, at, n);
                attackFlag = false;
            }
        }

        lastGrid = beat;
        lastGridIdle = false;
    }

    consumeEvents (events, numEvents, n);
    writeAttackFlags (attackFlag, n, n);
}

void PassEngine::consumeEvents (const AttackEvent* events, int numEvents, int upTo)
{
    while (eventIndex < numEvents && events[eventIndex].offset <= upTo)
    {
        const auto& event = events[eventIndex++];
        if (event.kind != AttackEvent::holdEdge)
        {
            if (hold)
            {
                leadByNote = event.kind == AttackEvent::noteLeads;
                leadAttack = leadByNote ? event.attack : AttackType::fromParameter;
                leadIntensity = event.intensity;
            }
            continue;
        }

        if (event.on && !hold)
        {
            pending = true;
            pendingAttack = event.attack;
            pendingIntensity = event.intensity;
            leadByNote = event.byNote;
            leadAttack = event.attack;
            leadIntensity = event.intensity;
        }
        hold = event.on;
    }
}

AttackType PassEngine::requestedAttack (const AttackEvent* events, int numEvents) const noexcept
{
    // The first event of the sub-block that will request an attack (see consumeEvents).
    bool held = hold;
    for (int i = eventIndex; i < numEvents; ++i)
    {
        if (events[i].on && !held)
            return events[i].attack;
        held = events[i].on;
    }
    return AttackType::fromParameter;
}

AttackType PassEngine::heldGridType (const EngineSettings& settings, const AttackEvent* events,
                                     int numEvents) const noexcept
{
    // A running attack places its lines for the type they will play: while it is held, that of
    // whoever leads the hold once this sub-block's events are in, so that a pass of a type with
    // a longer approach, chosen here, can still start whole within the sub-block.
    bool held = hold;
    AttackType lead = leadAttack;
    AttackType type = held ? orParameter (lead, settings) : currentAttack;
    for (int i = eventIndex; i < numEvents; ++i)
    {
        const auto& event = events[i];
        if (event.kind == AttackEvent::holdEdge)
        {
            if (event.on && !held)
                lead = event.attack;
            held = event.on;
        }
        else if (held)
        {
            lead = event.kind == AttackEvent::noteLeads ? event.attack : AttackType::fromParameter;
        }

        if (held)
            type = orParameter (lead, settings);
    }
    return type;
}

void PassEngine::playHeldLine (int64_t gridSample, double stepSeconds, const EngineSettings& settings)
{
    const AttackType type = orParameter (leadAttack, settings);

    if (type != currentAttack)
    {
        // A change that comes after this line's pass of the new type had to begin, while the pass
        // of the type playing now can still begin whole, takes the next line.
        const auto passStart = [&] (AttackType attack)
        {
            const double passLen = passSeconds (attack, settings.length, stepSeconds);
            return gridSample - std::max<int64_t> (1, std::llround ((0.5 + 0.3 * settings.sharpness) *
                                                                    passLen * sampleRate));
        };
        if (passStart (type) < sampleCounter && passStart (currentAttack) >= sampleCounter)
            return;
    }

    currentAttack = type;
    currentIntensity = leadByNote ? leadIntensity : attackIntensity;
}

void PassEngine::writeAttackFlags (bool value, int upTo, int n)
{
    const int end = std::clamp (upTo, 0, n);
    for (int i = fillIndex; i < end; ++i)
        attackFlags[(size_t)i] = value ? 1 : 0;
    fillIndex = std::max (fillIndex, end);
}

void PassEngine::launchPass (int64_t gridSample, double stepSeconds, const EngineSettings& settings)
{
    for (auto& voice : voices)
    {
        if (!voice.active)
        {
            passSerial += 1;
            startVoice (voice, passSerial, gridSample, stepSeconds, settings);
            break;
        }
    }

    // With every voice busy the pass is not heard, but it still counts toward the attack.
    passCount += 1;
}
