#pragma once

#include "PassEngine.h"
#include "RenderTrace.h"

/** Reads the engine after every block of a render and keeps what the plot shows: each launched
    pass, the stretches where an attack ran and the beat clock. It only reads, so the render is
    the same with or without it. */
class PassCapture
{
public:
    explicit PassCapture (const PassEngine& engine);

    /** Called after the block of `n` samples that began at render sample `position`. The block
        must have been rendered as one piece: the engine keeps only its last piece's flags. */
    void afterBlock (int64_t position, int n);

    const RenderTrace& getTrace() const noexcept { return trace; }

private:
    void collectLaunches (int64_t engineToRender);
    void collectAttackFlags (int64_t position, int n);

    const PassEngine& engine;
    RenderTrace trace;
    int32_t lastSerial;
    bool first = true;
};
