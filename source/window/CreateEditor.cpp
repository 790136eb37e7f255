#include "Display.h"
#include "VelnFaceplate.h"
#include "VelnProcessor.h"

// The processor's window is made here, where the window is put together, so that the processor
// itself knows nothing of its window: it only declares that it has one.
juce::AudioProcessorEditor* VelnProcessor::createEditor()
{
    return new VelnFaceplate<VelnProcessor, Display> (*this, makeFaceplateSpec());
}
