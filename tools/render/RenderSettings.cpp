/*
 * Gives the render tool the plug-in's parameter tree and state format: the tree comes from
 * PluginState's layout, and state passes through PluginState's write and restore.
 */
#include "RenderSettings.h"

#include "plugin/PluginState.h"

RenderSettings::RenderSettings()
    : parameters (*this, nullptr, PluginState::treeType, PluginState::createParameterLayout())
{}

void RenderSettings::getStateInformation (juce::MemoryBlock& destination)
{
    PluginState::write (parameters, destination);
}

void RenderSettings::setStateInformation (const void* data, int sizeInBytes)
{
    PluginState::restore (parameters, data, sizeInBytes);
}
