// Renders TORRIX's window to a PNG, as it looks in a host: the opening sweep
// done, audio passing, the glow lit and the mouse over the attack knob.
//
//   torrix-editor-snapshot OUT.png [SCALE]
#include "gui/PluginEditor.h"
#include "PluginDriver.h"

#include <iostream>

using plugin_driver::findGlowOverlay;
using plugin_driver::setParameter;

// Exits with 2 on bad usage, 1 when the PNG cannot be written, and 0 on success.
int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: torrix-editor-snapshot OUT.png [SCALE]\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // `atof` yields 0 for text it cannot parse, so "abc" clamps to scale 1; the default scale is
    // 2.
    const float scale = argc > 2 ? juce::jlimit (1.0f, 4.0f, (float) std::atof (argv[2])) : 2.0f;

    TORRIXAudioProcessor processor;
    setParameter (processor, params::threshold.id, -52.0f);
    setParameter (processor, params::attack.id, 12.0f);
    setParameter (processor, params::release.id, 180.0f);
    // These are set directly, as the audio thread would set them, so the glow and gain-reduction
    // display have values without processing any audio.
    processor.outputActive.store (true);
    processor.gainReductionDb[0].store (7.5f);

    TORRIXAudioProcessorEditor editor (processor);

    for (int tick = 0; tick < 30; ++tick)
    {
        // Refreshed on each tick so that audio always looks recent while 30 timer ticks advance
        // the editor and glow.
        processor.lastBlockTimeMs.store (juce::Time::getMillisecondCounterHiRes()); // audio arriving
        editor.timerCallback();
        if (auto* overlay = findGlowOverlay (editor))
            overlay->timerCallback();
    }
    editor.mouseMove (plugin_driver::mouseEventAt (editor, { 205.0f, 170.0f }));
    // One more tick after the mouse move lets the hover state show in the frame.
    editor.timerCallback();

    // Each `GRMeter` child gets ten timer ticks of its own before the snapshot.
    for (auto* child : editor.getChildren())
        if (auto* meter = dynamic_cast<GRMeter*> (child))
            for (int i = 0; i < 10; ++i)
                meter->timerCallback();

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, scale);
    // `FileOutputStream` writes after any existing content, so the old file is removed first.
    output.deleteFile();
    juce::FileOutputStream stream (output);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "torrix-editor-snapshot: cannot write " << output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "Wrote " << output.getFullPathName() << " (" << image.getWidth() << " x "
              << image.getHeight() << ")\n";
    return 0;
}
