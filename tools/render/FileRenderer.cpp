#include "FileRenderer.h"

#include "CheckedOutputStream.h"
#include "Console.h"
#include "FileChecks.h"
#include "GatePlot.h"
#include "MetadataBounds.h"
#include "OutputFile.h"
#include "PartFile.h"
#include "plugin/Parameters.h"
#include "StandardStreams.h"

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

juce::String typeOfFormat (const juce::AudioFormat& format)
{
    return RenderOptions::typeForExtension (format.getFileExtensions()[0]);
}

juce::String listOfDepths (const juce::Array<int>& depths)
{
    juce::StringArray names;
    for (const int depth : depths)
        names.add (juce::String (depth));
    return names.joinIntoString (", ").replace (", " + names[names.size() - 1],
                                                " or " + names[names.size() - 1]);
}

int nearestDepth (const juce::Array<int>& depths, int wanted)
{
    int nearest = depths.getFirst();
    for (const int depth : depths)
        if (std::abs (depth - wanted) < std::abs (nearest - wanted) ||
            (std::abs (depth - wanted) == std::abs (nearest - wanted) && depth > nearest))
            nearest = depth;
    return nearest;
}

juce::File temporaryFile (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
}

/** Samples that are NaN or infinite, over all channels of a block. */
juce::int64 countNonFinite (const juce::AudioBuffer<float>& audio, int numChannels, int numSamples)
{
    juce::int64 count = 0;
    for (int c = 0; c < numChannels; ++c)
    {
        const float* samples = audio.getReadPointer (c);
        for (int i = 0; i < numSamples; ++i)
            count += std::isfinite (samples[i]) ? 0 : 1;
    }
    return count;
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

    if (auto stream = source())
        if (const auto why = AudioInput::describeUnreadableEncoding (*stream); why.isNotEmpty())
            firstError = why;

    error = firstError.isNotEmpty() ? firstError : "unreadable or not a supported audio format";
    return {};
}

FileRenderer::Result FileRenderer::render (const juce::File& input,
                                           const std::function<void (double)>& progress) const
{
    const bool fromStandardInput = input == RenderOptions::standardInput();
    const auto name = fromStandardInput ? juce::String ("standard input") : input.getFullPathName();

    // Standard input is kept in a temporary file first: the readers seek.
    juce::File source = input;
    std::unique_ptr<PartFile> spool;
    if (fromStandardInput)
    {
        juce::String error;
        PartFile::removeStale (temporaryFile ("torrix-render-stdin")); // what killed runs left there
        spool = PartFile::create (temporaryFile ("torrix-render-stdin"), error);
        if (spool == nullptr)
            return Result::failure (name + ": " + error);

        const auto spooled = standardStreams::spoolInput (spool->getFile(), stopRequested);
        if (stopRequested.load())
            return Result::interruption (name + ": interrupted; nothing written");
        if (spooled.failed())
            return Result::failure (name + ": " + spooled.getErrorMessage());
        if (spool->getFile().getSize() == 0)
            return Result::failure (name + ": empty (no audio came in)");
        source = spool->getFile();
    }
    else if (const auto why = fileChecks::whyUnreadable (input); why.isNotEmpty())
    {
        return Result::failure (name + ": " + why);
    }

    auto& formats = formatsForThisThread();
    juce::String error;
    const auto audio = openAudio (source, formats, error);

    if (audio == nullptr)
        return Result::failure (name + ": " + error);

    auto fileSettings = settings;
    std::optional<NoiseFloorAnalysis::Suggestion> levels;
    if (options.autoThreshold || options.analyseOnly)
    {
        levels.emplace();
        if (auto analysed = analyse (*audio, name, *levels); analysed.message.isNotEmpty())
            return analysed;

        const auto line = name + ": " + describe (*levels);
        if (options.analyseOnly)
        {
            // A file it cannot learn from fails, and its line says why.
            auto result = levels->verdict == NoiseFloorAnalysis::Verdict::suggested ? Result::success (line)
                                                                                    : Result::failure (line);
            result.isAnalysis = true;
            return result;
        }
        if (levels->verdict != NoiseFloorAnalysis::Verdict::suggested)
            return Result::failure (line + "; not gated (give it --threshold DB)");
        fileSettings.thresholdDb = levels->thresholdDb;
    }

    Destination destination;
    auto result = chooseDestination (*audio, input, source, name, formats, destination);
    if (result.message.isNotEmpty())
        return result;

    const auto notes = result.notes;
    result = renderTo (*audio, destination, input, fileSettings, levels, progress);
    result.notes.addArray (notes, 0);
    if (levels && result.ok)
        result.message << "; " << describe (*levels);
    if (result.ok && options.verbosity == RenderOptions::Verbosity::verbose)
    {
        const auto& reader = audio->getReader();
        result.message << " [" << reader.getFormatName() << ", " << juce::String (reader.sampleRate, 0)
                       << " Hz, " << juce::String (reader.numChannels) << " channel(s), "
                       << juce::String (reader.bitsPerSample) << "-bit"
                       << (reader.usesFloatingPointData ? " float" : "") << " -> "
                       << destination.format->getFormatName() << ", " << juce::String (destination.bits)
                       << "-bit]";
    }

    // A stream cannot know its length when its header is written: not worth a word.
    if (const auto mismatch = audio->describeMismatch(); mismatch.isNotEmpty() && ! fromStandardInput)
        result.notes.add (name + ": " + mismatch + "; gating what is there");

    return result;
}

FileRenderer::Result FileRenderer::chooseDestination (AudioInput& audio, const juce::File& input,
                                                      const juce::File& source, const juce::String& name,
                                                      juce::AudioFormatManager& formats,
                                                      Destination& destination) const
{
    auto& reader = audio.getReader();
    Result result;
    auto& output = destination.file;
    output = options.outputFor (input);
    const bool toStandardOutput = output == RenderOptions::standardOutput();

    if (! toStandardOutput)
    {
        if (const auto why = fileChecks::resolveOutput (output); why.isNotEmpty())
            return Result::failure (output.getFullPathName() + ": " + why);

        if (fileChecks::isSameFile (output, source))
            return Result::failure (name + ": the output would overwrite the input");

        if (output.existsAsFile() && ! options.force)
            return Result::failure (output.getFullPathName() +
                                    ": already exists (use --force to replace it)");

        // The plot by the same rule, before anything is gated.
        if (auto plotFile = options.plotFor (input); plotFile != juce::File())
        {
            if (const auto why = fileChecks::resolveOutput (plotFile); why.isNotEmpty())
                return Result::failure (plotFile.getFullPathName() + ": " + why);
            if (plotFile.existsAsFile() && ! options.force)
                return Result::failure (plotFile.getFullPathName() +
                                        ": already exists (use --force to replace it)");
        }

        if (const auto stale = PartFile::removeStale (output); ! stale.isEmpty())
            result.notes.add (output.getFullPathName() + ": removed " + juce::String (stale.size()) +
                              " part file(s) left by an interrupted run (" + stale.joinIntoString (", ") +
                              ")");
    }

    // The format: --type, else the output's name, else the format the input is in.
    auto type = options.type;
    if (type.isEmpty() && ! toStandardOutput)
        type = RenderOptions::typeForExtension (output.getFileExtension());
    for (int i = 0; i < formats.getNumKnownFormats() && type.isEmpty(); ++i)
        if (formats.getKnownFormat (i)->getFormatName() == reader.getFormatName())
            type = typeOfFormat (*formats.getKnownFormat (i));
    destination.format = formats.findFormatForFileExtension (RenderOptions::extensionForType (type));
    if (destination.format == nullptr)
        return Result::failure (name + ": no writer for this format");

    auto& format = *destination.format;
    const auto depths = format.getPossibleBitDepths();
    const int wanted = options.bits > 0 ? options.bits : static_cast<int> (reader.bitsPerSample);

    if (type == "ogg")
        destination.bits = depths.getFirst(); // a lossy format has no bit depth to keep
    else if (depths.contains (wanted))
        destination.bits = wanted;
    else if (options.bits > 0)
        return Result::failure (name + ": " + format.getFormatName() + " cannot be written at " +
                                juce::String (wanted) + " bits; it can at " + listOfDepths (depths) +
                                " (choose with --bits " + juce::String (nearestDepth (depths, wanted)) + ")");
    else
    {
        destination.bits = nearestDepth (depths, wanted);
        result.notes.add (name + ": " + format.getFormatName() + " cannot be written at " +
                          juce::String (wanted) + " bits (it can at " + listOfDepths (depths) +
                          "); writing " + juce::String (destination.bits) +
                          " bits, choose another with --bits");
    }

    juce::StringArray metadataNotes;
    if (auto stream = source.createInputStream())
        destination.metadata = metadataBounds::bound (
            reader.metadataValues, metadataBounds::listCapacities (*stream), metadataNotes);
    for (const auto& note : metadataNotes)
        result.notes.add (name + ": " + note);

    return result;
}

FileRenderer::Result FileRenderer::analyse (AudioInput& audioInput, const juce::String& name,
                                            NoiseFloorAnalysis::Suggestion& levels) const
{
    // The detector's own window levels, as the plug-in's engine measures them.
    auto& reader = audioInput.getReader();
    const int numChannels = static_cast<int> (reader.numChannels);
    NoiseFloorAnalysis analysis;
    GateEngine engine;
    engine.prepare (reader.sampleRate);
    engine.setAnalysis (&analysis);

    juce::AudioBuffer<float> audio (numChannels, ioFrames);
    for (juce::int64 position = 0; position < reader.lengthInSamples; position += ioFrames)
    {
        if (stopRequested.load())
            return Result::interruption (name + ": interrupted; nothing written");

        const int length =
            static_cast<int> (std::min<juce::int64> (ioFrames, reader.lengthInSamples - position));
        if (! reader.read (&audio, 0, length, position, true, numChannels > 1))
            return Result::failure (name + ": read error at sample " + juce::String (position));

        float* channels[2] = { audio.getWritePointer (0), audio.getWritePointer (numChannels - 1) };
        engine.process (channels, numChannels, length, settings);
    }

    const auto& threshold = params::threshold;
    levels = analysis.suggest (threshold.minimum, threshold.maximum, params::step);
    return {};
}

juce::String FileRenderer::describe (const NoiseFloorAnalysis::Suggestion& levels)
{
    using Verdict = NoiseFloorAnalysis::Verdict;
    if (levels.verdict == Verdict::tooShort) // a whole file, not audio still to come
        return "too short to learn a noise floor from (it takes " +
               juce::String (NoiseFloorAnalysis::minimumWindows) + " windows of " +
               juce::String (gate::windowLength) + " samples above digital silence, about 2 s at 48 kHz)";
    if (levels.verdict == Verdict::silent)
        return NoiseFloorAnalysis::reasonFor (levels.verdict);

    const auto found = "noise floor " + juce::String (levels.floorDb, 1) + " dB, signal " +
                       juce::String (levels.signalDb, 1) + " dB";
    if (levels.verdict == Verdict::noClearFloor)
        return juce::String (NoiseFloorAnalysis::reasonFor (levels.verdict)) + " (" + found + ")";
    return found + ", threshold " + juce::String (levels.thresholdDb, 1) + " dB";
}

FileRenderer::Result FileRenderer::renderTo (AudioInput& audioInput, const Destination& destination,
                                             const juce::File& input,
                                             const GateEngine::Settings& fileSettings,
                                             const std::optional<NoiseFloorAnalysis::Suggestion>& levels,
                                             const std::function<void (double)>& progress) const
{
    auto& reader = audioInput.getReader();
    const auto startTime = juce::Time::getMillisecondCounterHiRes();
    const int numChannels = static_cast<int> (reader.numChannels);
    const int blockSize = options.blockSize;
    const auto totalSamples = reader.lengthInSamples;
    const auto& output = destination.file;
    const bool toStandardOutput = output == RenderOptions::standardOutput();
    const auto outputName = toStandardOutput ? juce::String ("standard output") : output.getFullPathName();
    const auto inputName =
        input == RenderOptions::standardInput() ? juce::String ("standard input") : input.getFileName();

    GateEngine engine;
    engine.prepare (reader.sampleRate);

    // Standard output, too, is written whole to a file first: writers seek back to their headers.
    juce::String error;
    if (toStandardOutput)
        PartFile::removeStale (temporaryFile ("torrix-render-stdout"));
    const auto part =
        PartFile::create (toStandardOutput ? temporaryFile ("torrix-render-stdout") : output, error);
    if (part == nullptr)
        return Result::failure (outputName + ": " + error);

    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::shared_ptr<const CheckedOutputStream::Record> written;
    {
        auto stream = std::make_unique<CheckedOutputStream> (part->getFile());
        written = stream->getRecord();
        if (! stream->openedOk())
            return Result::failure (outputName + ": cannot be written (" +
                                    stream->getStatus().getErrorMessage() + ")");

        writer.reset (destination.format->createWriterFor (stream.get(), reader.sampleRate,
                                                           (unsigned int) numChannels, destination.bits,
                                                           destination.metadata, 0));
        if (writer == nullptr)
            return Result::failure (outputName + ": " + destination.format->getFormatName() +
                                    " cannot be written with " + juce::String (numChannels) +
                                    " channels at " + juce::String (reader.sampleRate) + " Hz");
        stream.release(); // the writer owns it now
    }

    auto interruption = [&] {
        writer.reset();
        return Result::interruption (outputName + ": interrupted; nothing written");
    };

    // Whole blocks per read, so the engine sees the block boundaries a host would.
    const int framesPerRead = blockSize * std::max (1, ioFrames / blockSize);
    juce::AudioBuffer<float> audio (numChannels, framesPerRead);
    juce::AudioBuffer<float> inputCopy (1, framesPerRead);
    juce::HeapBlock<int> intScratch ((size_t) (2 * ioFrames));
    GatePlot plot;
    const bool wantsPlot = options.plotFor (input) != juce::File();
    juce::int64 attenuatingSamples = 0;
    juce::int64 nonFiniteSamples = 0; // carried into a float output as they came

    for (juce::int64 position = 0; position < totalSamples; position += framesPerRead)
    {
        if (stopRequested.load())
            return interruption();

        const int length = static_cast<int> (std::min<juce::int64> (framesPerRead, totalSamples - position));

        if (! reader.read (&audio, 0, length, position, true, numChannels > 1))
            return Result::failure (inputName + ": read error at sample " + juce::String (position));

        if (wantsPlot)
            inputCopy.copyFrom (0, 0, audio, 0, 0, length);

        for (int start = 0; start < length; start += blockSize)
        {
            const int blockLength = std::min (blockSize, length - start);
            float* channels[2] = { audio.getWritePointer (0, start),
                                   audio.getWritePointer (numChannels - 1, start) };
            // A mono file is gated as its own single channel: the same detector
            // level as the same audio on both inputs of the plug-in.
            engine.process (channels, numChannels, blockLength, fileSettings);

            const float reductionDb = -engine.getGainDb();
            if (reductionDb > attenuatingDb)
                attenuatingSamples += blockLength;

            if (wantsPlot)
                plot.addBlock (inputCopy.getReadPointer (0, start), audio.getReadPointer (0, start),
                               blockLength, reductionDb);
        }

        if (writer->isFloatingPoint())
            nonFiniteSamples += countNonFinite (audio, numChannels, length);

        if (! writeSamples (*writer, audio, numChannels, length, intScratch))
            return Result::failure (outputName + ": write error (disk full?)");

        if (progress)
            progress (static_cast<double> (position + length) / static_cast<double> (totalSamples));
    }

    writer.reset(); // writes the header, flushes and closes the file

    if (stopRequested.load())
        return interruption();
    if (const auto why = CheckedOutputStream::whyIncomplete (*written, part->getFile()); why.isNotEmpty())
        return Result::failure (outputName + ": cannot be written (" + why + "); nothing kept");

    // The gate recovers from them, but a float file keeps them: say so.
    juce::StringArray warnings;
    if (nonFiniteSamples > 0)
        warnings.add (outputName + ": " + juce::String (nonFiniteSamples) +
                      " samples that are not numbers (NaN or infinity) were in the input and are in the "
                      "output as they were");

    const auto published = toStandardOutput ? standardStreams::copyToOutput (part->getFile())
                                            : part->publish (output, options.force);
    if (published.failed() && published.getErrorMessage() == standardStreams::closedByReader)
    {
        // As sox does: the pipe's reader had enough; end quietly, with SIGPIPE's status.
        console::noteOutputClosedByReader();
        return Result::interruption (outputName + ": " + published.getErrorMessage());
    }
    if (published.failed())
        return Result::failure (outputName + ": " + published.getErrorMessage());

    if (wantsPlot)
    {
        const auto plotFile = options.plotFor (input);
        const auto png = plot.png (fileSettings.thresholdDb, inputName + " through TORRIX", levels);
        const auto plotted = png.isEmpty() ? juce::Result::fail ("cannot be drawn")
                                           : outputFile::write (plotFile, png, options.force);
        if (plotted.failed())
            return Result::failure (plotFile.getFullPathName() + ": " + plotted.getErrorMessage() +
                                    " (the audio was written)");
    }

    const double seconds = static_cast<double> (totalSamples) / reader.sampleRate;
    const double spent = (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0;
    const double attenuatingShare =
        totalSamples > 0 ? 100.0 * (double) attenuatingSamples / (double) totalSamples : 0.0;

    auto result = Result::success (inputName + " -> " + outputName + ": " + juce::String (seconds, 1) +
                                   " s of audio in " + juce::String (spent, 2) + " s (" +
                                   juce::String (juce::roundToInt (spent > 0.0 ? seconds / spent : 0.0)) +
                                   "x realtime), attenuating by more than 1 dB " +
                                   juce::String (attenuatingShare, 1) + "% of the time");
    result.notes = warnings;
    return result;
}
