#pragma once

#include "RenderOptions.h"

/** Which files a render may read and which it may replace. Returns one line saying why the
    options would read something that is not a file, or write over an input, a folder or a
    device; or an empty string. Names are compared as the files they lead to (device and inode
    when the file exists, the canonical path otherwise), so a link or another spelling of an
    input is still that input. */
juce::String checkFileRoles (const RenderOptions& options);
