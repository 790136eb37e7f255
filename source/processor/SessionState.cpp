/*
 * Saves the preset state as a binary XML block and restores it; data that yields no XML only
 * releases the attack hold.
 */
#include "VelnProcessor.h"

void VelnProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = presetState.createXml())
        copyXmlToBinary (*xml, destData);
}

void VelnProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = PresetState::parseSessionBlob (data, sizeInBytes))
        presetState.applyXml (*xml, false);
    else
        presetState.releaseAttackHold();
}
