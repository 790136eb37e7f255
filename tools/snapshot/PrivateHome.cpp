/*
 * Makes a uniquely named folder under TMPDIR, or /tmp when that is unset or empty, and points HOME
 * at it until the object is destroyed. The path is stored as the very last step, so a path that is
 * not empty means every step worked.
 */
#include "PrivateHome.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <vector>

PrivateHome::PrivateHome()
{
    const char* tmp = std::getenv ("TMPDIR");
    std::string pattern =
        std::string (tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/veln-snapshot-home-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable buffer with its own terminating
    // null.
    std::vector<char> name (pattern.begin(), pattern.end());
    name.push_back ('\0');
    if (mkdtemp (name.data()) == nullptr)
        return;

    // Xlib finds the authority file under the home folder unless told where it is.
    const char* home = std::getenv ("HOME");
    // Worked out from the old HOME, so it has to come before HOME is replaced.
    if (std::getenv ("XAUTHORITY") == nullptr && home != nullptr && *home != '\0')
        setenv ("XAUTHORITY", (std::string (home) + "/.Xauthority").c_str(), 1);

    if (setenv ("HOME", name.data(), 1) != 0)
    {
        juce::File (name.data()).deleteRecursively();
        return;
    }
    path = name.data();
}

PrivateHome::~PrivateHome()
{
    if (isReady())
        juce::File (path).deleteRecursively();
}
