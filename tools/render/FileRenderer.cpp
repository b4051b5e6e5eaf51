#include "FileRenderer.h"

#include "GatePlot.h"

namespace
{
constexpr float attenuatingDb = 1.0f;

// Frames read and written at a time: large enough that a file costs few calls,
// small enough to stay in the cache.
constexpr int ioFrames = 16384;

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

/** The float samples as the integers an integer format's writer takes, exactly as
    the framework's own float writing converts them, without its allocations. */
void convertToInts (const float* source, int* destination, int numSamples)
{
    constexpr double largest = std::numeric_limits<int>::max();
    for (int i = 0; i < numSamples; ++i)
    {
        const double sample = source[i];
        destination[i] = sample <= -1.0 ? std::numeric_limits<int>::min()
                                        : (sample >= 1.0 ? std::numeric_limits<int>::max()
                                                         : juce::roundToInt (largest * sample));
    }
}

bool writeSamples (juce::AudioFormatWriter& writer, const juce::AudioBuffer<float>& audio, int numChannels,
                   int length, juce::HeapBlock<int>& scratch)
{
    const int* channels[3] = {}; // the writer takes a null-terminated list

    if (writer.isFloatingPoint())
    {
        // A float format's writer takes the floats' bits through the same list.
        for (int c = 0; c < numChannels; ++c)
            channels[c] = reinterpret_cast<const int*> (audio.getReadPointer (c));
        return writer.write (channels, length);
    }

    for (int c = 0; c < numChannels; ++c)
    {
        int* destination = scratch.get() + c * ioFrames;
        convertToInts (audio.getReadPointer (c), destination, length);
        channels[c] = destination;
    }
    return writer.write (channels, length);
}
} // namespace

FileRenderer::FileRenderer (const RenderOptions& o, const GateEngine::Settings& gateSettings,
                            const std::atomic<bool>& stop)
    : options (o)
    , settings (gateSettings)
    , stopRequested (stop)
{}

std::unique_ptr<AudioInput> FileRenderer::openAudio (const juce::File& file,
                                                     juce::AudioFormatManager& formats, juce::String& error)
{
    // The format the name suggests first, then the others, as the framework's own manager does.
    juce::Array<juce::AudioFormat*> order;
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (format->canHandleFile (file))
            order.insert (0, format);
        else
            order.add (format);
    }

    const AudioInput::StreamSource source = [file]() -> std::unique_ptr<juce::InputStream> {
        auto stream = std::make_unique<juce::FileInputStream> (file);
        return stream->openedOk() ? std::move (stream) : nullptr;
    };

    juce::String firstError;
    for (auto* format : order)
    {
        juce::String why;
        if (auto input = AudioInput::open (source, *format, why))
            return input;
        if (firstError.isEmpty() || firstError.startsWith ("unreadable"))
            firstError = why;
    }

    error = firstError.isNotEmpty() ? firstError : "unreadable or not a supported audio format";
    return {};
}

FileRenderer::Result FileRenderer::render (const juce::File& input,
                                           const std::function<void (double)>& progress) const
{
    const auto name = input.getFullPathName();

    if (input.isDirectory())
        return Result::failure (name + ": is a directory");

    if (! input.existsAsFile())
        return Result::failure (name + ": no such file");

    auto& formats = formatsForThisThread();
    juce::String error;
    const auto audio = openAudio (input, formats, error);

    if (audio == nullptr)
        return Result::failure (name + ": " + error);

    const auto output = options.outputFor (input);

    if (output == input)
        return Result::failure (name + ": the output would overwrite the input");

    if (output.exists() && ! options.force)
        return Result::failure (output.getFullPathName() + ": already exists (use --force to replace it)");

    auto* format = formats.findFormatForFileExtension (input.getFileExtension());
    if (format == nullptr)
        format = formats.findFormatForFileExtension (output.getFileExtension());
    if (format == nullptr)
        return Result::failure (name + ": no writer for this format");

    auto result = renderTo (*audio, *format, input, output, progress);

    if (const auto mismatch = audio->describeMismatch(); mismatch.isNotEmpty())
        result.warning = name + ": " + mismatch + "; gating what is there";

    return result;
}

FileRenderer::Result FileRenderer::renderTo (AudioInput& audioInput, juce::AudioFormat& format,
                                             const juce::File& input, const juce::File& output,
                                             const std::function<void (double)>& progress) const
{
    auto& reader = audioInput.getReader();
    const auto startTime = juce::Time::getMillisecondCounterHiRes();
    const int numChannels = static_cast<int> (reader.numChannels);
    const int blockSize = options.blockSize;
    const auto totalSamples = reader.lengthInSamples;

    GateEngine engine;
    engine.prepare (reader.sampleRate);

    const auto partFile = partFileFor (output);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = std::make_unique<juce::FileOutputStream> (partFile);
        if (! stream->openedOk())
            return Result::failure (output.getFullPathName() + ": cannot be written (" +
                                    stream->getStatus().getErrorMessage() + ")");

        writer.reset (format.createWriterFor (stream.get(), reader.sampleRate, (unsigned int) numChannels,
                                              (int) reader.bitsPerSample, reader.metadataValues, 0));
        if (writer == nullptr)
        {
            stream.reset();
            partFile.deleteFile();
            return Result::failure (output.getFullPathName() + ": the format cannot be written at " +
                                    juce::String (reader.bitsPerSample) + " bits");
        }
        stream.release(); // the writer owns it now
    }

    auto fail = [&] (const juce::String& why) {
        writer.reset();
        partFile.deleteFile();
        return Result::failure (why);
    };

    // Whole blocks per read, so the engine sees the block boundaries a host would.
    const int framesPerRead = blockSize * std::max (1, ioFrames / blockSize);
    juce::AudioBuffer<float> audio (numChannels, framesPerRead);
    juce::AudioBuffer<float> inputCopy (1, framesPerRead);
    juce::HeapBlock<int> intScratch ((size_t) (2 * ioFrames));
    GatePlot plot;
    const bool wantsPlot = options.plotFor (input) != juce::File();
    juce::int64 attenuatingSamples = 0;

    for (juce::int64 position = 0; position < totalSamples; position += framesPerRead)
    {
        if (stopRequested.load())
        {
            writer.reset();
            partFile.deleteFile();
            return Result::interruption (output.getFullPathName() + ": interrupted; nothing written");
        }

        const int length = static_cast<int> (std::min<juce::int64> (framesPerRead, totalSamples - position));

        if (! reader.read (&audio, 0, length, position, true, numChannels > 1))
            return fail (input.getFullPathName() + ": read error at sample " + juce::String (position));

        if (wantsPlot)
            inputCopy.copyFrom (0, 0, audio, 0, 0, length);

        for (int start = 0; start < length; start += blockSize)
        {
            const int blockLength = std::min (blockSize, length - start);
            float* channels[2] = { audio.getWritePointer (0, start),
                                   audio.getWritePointer (numChannels - 1, start) };
            // A mono file is gated as its own single channel: the same detector
            // level as the same audio on both inputs of the plug-in.
            engine.process (channels, numChannels, blockLength, settings);

            const float reductionDb = -engine.getGainDb();
            if (reductionDb > attenuatingDb)
                attenuatingSamples += blockLength;

            if (wantsPlot)
                plot.addBlock (inputCopy.getReadPointer (0, start), audio.getReadPointer (0, start),
                               blockLength, reductionDb);
        }

        if (! writeSamples (*writer, audio, numChannels, length, intScratch))
            return fail (output.getFullPathName() + ": write error (disk full?)");

        if (progress)
            progress (static_cast<double> (position + length) / static_cast<double> (totalSamples));
    }

    writer.reset(); // flushes and closes the file

    if (stopRequested.load())
    {
        partFile.deleteFile();
        return Result::interruption (output.getFullPathName() + ": interrupted; nothing written");
    }

    if (! partFile.moveFileTo (output))
    {
        partFile.deleteFile();
        return Result::failure (output.getFullPathName() + ": cannot be written");
    }

    if (wantsPlot)
    {
        const auto plotFile = options.plotFor (input);
        if (! plot.writePng (plotFile, settings.thresholdDb, input.getFileName() + " through TORRIX"))
            return Result::failure (plotFile.getFullPathName() +
                                    ": cannot write the plot (the audio was written)");
    }

    const double seconds = static_cast<double> (totalSamples) / reader.sampleRate;
    const double spent = (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0;
    const double attenuatingShare =
        totalSamples > 0 ? 100.0 * (double) attenuatingSamples / (double) totalSamples : 0.0;

    return Result::success (input.getFileName() + " -> " + output.getFullPathName() + ": " +
                            juce::String (seconds, 1) + " s of audio in " + juce::String (spent, 2) + " s (" +
                            juce::String (juce::roundToInt (spent > 0.0 ? seconds / spent : 0.0)) +
                            "x realtime), attenuating by more than 1 dB " +
                            juce::String (attenuatingShare, 1) + "% of the time");
}
