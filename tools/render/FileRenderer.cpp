#include "FileRenderer.h"

#include "GatePlot.h"
#include "PluginProcessor.h"

namespace
{
constexpr float attenuatingDb = 1.0f;

juce::AudioFormatManager& formatsForThisThread()
{
    thread_local juce::AudioFormatManager manager;
    if (manager.getNumKnownFormats() == 0)
        manager.registerBasicFormats();
    return manager;
}

/** A file beside the output, hidden, that becomes the output only when complete. */
juce::File partFileFor (const juce::File& output)
{
    return output.getSiblingFile ("." + output.getFileName() + ".part-" +
                                  juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
}
} // namespace

FileRenderer::FileRenderer (const RenderOptions& o, const juce::MemoryBlock& blob, float threshold)
    : options (o)
    , stateBlob (blob)
    , thresholdDb (threshold)
{}

FileRenderer::Result FileRenderer::render (const juce::File& input,
                                           const std::function<void (double)>& progress) const
{
    const auto name = input.getFullPathName();

    if (! input.existsAsFile())
        return { false, name + ": no such file" };

    auto& formats = formatsForThisThread();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (input));

    if (reader == nullptr)
        return { false, name + ": unreadable or not a supported audio format" };

    if (reader->numChannels < 1 || reader->numChannels > 2)
        return { false, name + ": has " + juce::String (reader->numChannels) +
                            " channels; TORRIX gates mono or stereo files only" };

    if (reader->sampleRate <= 0.0)
        return { false, name + ": has no valid sample rate" };

    const auto output = options.outputFor (input);

    if (output == input)
        return { false, name + ": the output would overwrite the input" };

    if (output.exists() && ! options.force)
        return { false, output.getFullPathName() + ": already exists (use --force to replace it)" };

    auto* format = formats.findFormatForFileExtension (input.getFileExtension());
    if (format == nullptr)
        format = formats.findFormatForFileExtension (output.getFileExtension());
    if (format == nullptr)
        return { false, name + ": no writer for this format" };

    return renderTo (*reader, *format, input, output, progress);
}

FileRenderer::Result FileRenderer::renderTo (juce::AudioFormatReader& reader, juce::AudioFormat& format,
                                             const juce::File& input, const juce::File& output,
                                             const std::function<void (double)>& progress) const
{
    const auto startTime = juce::Time::getMillisecondCounterHiRes();
    const int numChannels = static_cast<int> (reader.numChannels);
    const int blockSize = options.blockSize;
    const auto totalSamples = reader.lengthInSamples;

    TORRIXAudioProcessor processor;
    processor.setStateInformation (stateBlob.getData(), static_cast<int> (stateBlob.getSize()));
    processor.prepareToPlay (reader.sampleRate, blockSize);

    const auto partFile = partFileFor (output);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = std::make_unique<juce::FileOutputStream> (partFile);
        if (! stream->openedOk())
            return { false, output.getFullPathName() + ": cannot be written (" +
                                stream->getStatus().getErrorMessage() + ")" };

        writer.reset (format.createWriterFor (stream.get(), reader.sampleRate, (unsigned int) numChannels,
                                              (int) reader.bitsPerSample, reader.metadataValues, 0));
        if (writer == nullptr)
        {
            stream.reset();
            partFile.deleteFile();
            return { false, output.getFullPathName() + ": the format cannot be written at " +
                                juce::String (reader.bitsPerSample) + " bits" };
        }
        stream.release(); // the writer owns it now
    }

    auto fail = [&] (const juce::String& why) {
        writer.reset();
        partFile.deleteFile();
        return Result { false, why };
    };

    juce::AudioBuffer<float> block (2, blockSize);
    juce::AudioBuffer<float> inputCopy (1, blockSize);
    juce::MidiBuffer midi;
    GatePlot plot;
    const bool wantsPlot = options.plotFor (input) != juce::File();
    juce::int64 attenuatingSamples = 0;

    for (juce::int64 position = 0; position < totalSamples; position += blockSize)
    {
        const int length = static_cast<int> (std::min<juce::int64> (blockSize, totalSamples - position));
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, length);

        if (! reader.read (&view, 0, length, position, true, numChannels > 1))
            return fail (input.getFullPathName() + ": read error at sample " + juce::String (position));

        if (numChannels == 1)
            view.copyFrom (1, 0, view, 0, 0, length); // mono feeds both inputs

        if (wantsPlot)
            inputCopy.copyFrom (0, 0, view, 0, 0, length);

        processor.processBlock (view, midi);

        const float reductionDb = processor.gainReductionDb[0].load();
        if (reductionDb > attenuatingDb)
            attenuatingSamples += length;

        if (wantsPlot)
            plot.addBlock (inputCopy.getReadPointer (0), view.getReadPointer (0), length, reductionDb);

        if (! writer->writeFromAudioSampleBuffer (view, 0, length))
            return fail (output.getFullPathName() + ": write error (disk full?)");

        if (progress)
            progress (static_cast<double> (position + length) / static_cast<double> (totalSamples));
    }

    writer.reset(); // flushes and closes the file

    if (! partFile.moveFileTo (output))
    {
        partFile.deleteFile();
        return { false, output.getFullPathName() + ": cannot be written" };
    }

    if (wantsPlot)
    {
        const auto plotFile = options.plotFor (input);
        if (! plot.writePng (plotFile, thresholdDb, input.getFileName() + " through TORRIX"))
            return { false, plotFile.getFullPathName() + ": cannot write the plot (the audio was written)" };
    }

    const double seconds = static_cast<double> (totalSamples) / reader.sampleRate;
    const double spent = (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0;
    const double attenuatingShare =
        totalSamples > 0 ? 100.0 * (double) attenuatingSamples / (double) totalSamples : 0.0;

    return { true, input.getFileName() + " -> " + output.getFullPathName() + ": " +
                       juce::String (seconds, 1) + " s of audio in " + juce::String (spent, 2) + " s (" +
                       juce::String (juce::roundToInt (spent > 0.0 ? seconds / spent : 0.0)) +
                       "x realtime), attenuating by more than 1 dB " + juce::String (attenuatingShare, 1) +
                       "% of the time" };
}
