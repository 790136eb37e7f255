#pragma once

#include "Snapshotter.h"

/** Draws the preset bar (idle, hovered zones, pressed, menu open, star, flashes) and the preset
    dialogs (name, name with error, replace, message). */
void snapshotPresets (Snapshotter& out);
