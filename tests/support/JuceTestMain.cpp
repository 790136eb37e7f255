#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// JUCE's message manager and fonts need initialising once for every test that builds a
// processor or a component.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
