#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce::detail
{
// The class library's own message pump (what its modal loops use), not otherwise exported.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace presettest
{
/** Delivers every message already waiting, such as deferred deletions and button clicks. */
inline void deliverPendingMessages()
{
    for (int i = 0; i < 1000 && juce::detail::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<int> position)
{
    const auto at = position.toFloat();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &component, &component, juce::Time::getCurrentTime(), at,
                             juce::Time::getCurrentTime(), 1, false);
}
} // namespace presettest
