/*
 * Hands tests references to the editor's private members and calls its private member functions
 * for them. The slider, label and control lookups each map a parameter id to the matching one of
 * three members.
 */
#pragma once

#include "gui/PluginEditor.h"

// Reaches the editor's private state: its pictures, flags, sliders and children.
struct EditorTestAccess
{
    using Editor = TORRIXAudioProcessorEditor;

    static juce::Slider& slider (Editor& e, const juce::String& id)
    {
        // Any id other than threshold or attack, unknown ones included, yields the release member.
        // The label and control lookups pick the same way.
        return id == params::threshold.id ? e.thresholdSlider
                                          : (id == params::attack.id ? e.attackSlider : e.releaseSlider);
    }

    static juce::Label& label (Editor& e, const juce::String& id)
    {
        return id == params::threshold.id
                   ? e.thresholdValueLabel
                   : (id == params::attack.id ? e.attackValueLabel : e.releaseValueLabel);
    }

    // Both flag arrays are ordered attack, release, threshold, so tests read the threshold flag at
    // index 2.
    static std::array<bool, 3> hoverFlags (const Editor& e)
    {
        return { e.hoverAttack, e.hoverRelease, e.hoverThreshold };
    }
    static std::array<bool, 3> dragFlags (const Editor& e)
    {
        return { e.draggingAttack, e.draggingRelease, e.draggingThreshold };
    }

    static GRMeter& meter (Editor& e) { return e.grMeter; }
    // Dereferences the editor's pointer without checking it.
    static MakerLink& makerLink (Editor& e) { return *e.makerLink; }

    static PanelControl& control (Editor& e, const juce::String& id)
    {
        return id == params::threshold.id ? *e.thresholdControl
                                          : (id == params::attack.id ? *e.attackControl : *e.releaseControl);
    }

    static PanelControl& neighbourOf (Editor& e, const juce::String& id, bool forward)
    {
        return e.neighbourOf (control (e, id), forward);
    }

    static juce::PopupMenu menuFor (Editor& e, const juce::String& id)
    {
        return e.createMenuFor (control (e, id));
    }
    static void askForValue (Editor& e, const juce::String& id) { e.askForValue (control (e, id)); }
    static void showMenuFor (Editor& e, const juce::String& id)
    {
        // getBounds is in the editor's coordinates, so the menu is placed at the control's centre
        // within the editor.
        e.showMenuFor (control (e, id), control (e, id).getBounds().getCentre());
    }

    // The editor keeps ownership; the pointer is valid only while the editor exists.
    static GlowOverlay* overlay (Editor& e) { return e.glowOverlay.get(); }
    static bool introActive (const Editor& e) { return e.introActive; }

    static juce::Image& background (Editor& e) { return e.backgroundImage; }
    static juce::Image& ball (Editor& e) { return e.thresholdThumbImage; }
    static juce::Image& attackPointer (Editor& e) { return e.attackPointerImage; }
    static juce::Image& releasePointer (Editor& e) { return e.releasePointerImage; }
    // Empties the editor's scaled panel; tests call it right after replacing the background
    // picture.
    static void forgetScaledPanel (Editor& e) { e.scaledPanel = {}; }
};
