/*
 * Tells a software-rendered context apart by its low-level context's runtime type.
 */
#include "RendererMatch.h"

bool RendererMatch::isSoftwareRenderer (juce::Graphics& g)
{
    return dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext()) != nullptr;
}
