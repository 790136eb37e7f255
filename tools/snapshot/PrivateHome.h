#pragma once

#include <string>

/** Gives the process a home folder of its own for as long as it lives, and removes it after.

    The windows the tool draws fill the user's preset folder with the factory bank and read the
    user's window size, both under the home folder: with a private one the pictures never depend
    on, and never change, anything of the user's. Made first in main, before anything asks where
    the home folder is. The X server is still reached with the user's own authority file. */
class PrivateHome
{
public:
    PrivateHome();
    ~PrivateHome();

    PrivateHome (const PrivateHome&) = delete;
    PrivateHome& operator= (const PrivateHome&) = delete;

    /** False when no private folder could be made; the tool must then not run. */
    bool isReady() const noexcept { return !path.empty(); }

    const std::string& getPath() const noexcept { return path; }

private:
    std::string path;
};
