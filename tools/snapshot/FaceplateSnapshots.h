#pragma once

#include "Snapshotter.h"

/** Draws the whole plug-in window: idle, with the pad held, during an attack with passes on
    the display, and with a knob's value pop-up open. */
void snapshotFaceplate (Snapshotter& out);
