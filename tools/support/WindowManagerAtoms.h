#pragma once

/** The tests and the picture tool put windows on a bare X server (Xvfb, no window manager),
    where nobody has created the window manager's atoms yet; the class library looks them up
    without creating them and then sends the server a null atom, which ends the program.
    Creating them before the library connects avoids that. Call before the class library
    starts; does nothing without a display, or off Linux. */
void createWindowManagerAtoms();
