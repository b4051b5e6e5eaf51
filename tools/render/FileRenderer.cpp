/*
 * Turns one input into one gated output. render opens the source: a file, a pipe fed from standard
 * input, or a spool of it. It may run analyse to learn a threshold and attack and then rewind,
 * lets chooseDestination settle the output path, format and bit depth, and renderTo gates block by
 * block into a part file. That file is published or copied to standard output, and the optional
 * plot is drawn. Each step returns a Result whose non-empty message ends render early. The stop
 * flag is polled between blocks and after spooling.
 */
#include "FileRenderer.h"

#include "CheckedOutputStream.h"
#include "Console.h"
#include "FileChecks.h"
#include "GatePlot.h"
#include "OutputFile.h"
#include "PartFile.h"
#include "plugin/Parameters.h"
#include "StandardStreams.h"

namespace
{
// A block counts toward the summary's attenuating share when its gain reduction exceeds this many
// dB.
constexpr float attenuatingDb = 1.0f;

// On Windows a part file held open by a worker waiting on a pipe cannot be
// removed on Ctrl-C, so standard input is kept in a spool first there.
#if JUCE_WINDOWS
constexpr bool standardInputIsKeptFirst = true;
#else
constexpr bool standardInputIsKeptFirst = false;
#endif

// Frames read and written at a time: large enough that a file costs few calls,
// small enough to stay in the cache.
constexpr int ioFrames = 16384;

// Joins depths as "16, 24 or 32" by replacing the last ", X" with " or X"; {16, 24} gives "16 or
// 24". Callers reach it only after checking that the list is not empty.
juce::String listOfDepths (const juce::Array<int>& depths)
{
    juce::StringArray names;
    for (const int depth : depths)
        names.add (juce::String (depth));
    return names.joinIntoString (", ").replace (", " + names[names.size() - 1],
                                                " or " + names[names.size() - 1]);
}

// The depth closest to wanted, with a tie going to the deeper one: wanting 20 from {16, 24} gives
// 24, and wanting 24 from {8, 16} gives 16.
int nearestDepth (const juce::Array<int>& depths, int wanted)
{
    int nearest = depths.getFirst();
    for (const int depth : depths)
        if (std::abs (depth - wanted) < std::abs (nearest - wanted) ||
            (std::abs (depth - wanted) == std::abs (nearest - wanted) && depth > nearest))
            nearest = depth;
    return nearest;
}

// Fixed names in the system temp folder, so a later run can find and remove what a killed one left
// (removeStale before create).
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

/** The float samples as the integers libsndfile takes, at full 32-bit scale,
    rounded and clipped; libsndfile keeps the top bits for shorter encodings. */
void convertToInts (const float* source, int* destination, int numSamples)
{
    // Scaled in double. For example, 0.5 becomes about 1073741824; -1.0 and below give INT_MIN,
    // and 1.0 and above give INT_MAX.
    constexpr double largest = std::numeric_limits<int>::max();
    for (int i = 0; i < numSamples; ++i)
    {
        const double sample = source[i];
        destination[i] = sample <= -1.0 ? std::numeric_limits<int>::min()
                                        : (sample >= 1.0 ? std::numeric_limits<int>::max()
                                                         : juce::roundToInt (largest * sample));
    }
}

/** Reads `frames` frames unless the input ends first, so blocks fall where a host's would. */
int readWhole (AudioInput& input, juce::AudioBuffer<float>& audio, int frames)
{
    // rest is re-pointed at the unfilled tail of audio on each pass, so a short read from a pipe
    // is topped up in place. A zero-length read ends the loop early, and a negative one returns -1
    // whatever was already got.
    juce::AudioBuffer<float> rest;
    int got = 0;
    while (got < frames)
    {
        rest.setDataToReferTo (audio.getArrayOfWritePointers(), audio.getNumChannels(), got, frames - got);
        const int length = input.read (rest, frames - got);
        if (length < 0)
            return -1;
        if (length == 0)
            break;
        got += length;
    }
    return got;
}

/** Writes planar audio as the interleaved frames libsndfile takes: floats for a
    float or lossy encoding, else integers. */
bool writeSamples (SoundFile& output, bool asFloats, const juce::AudioBuffer<float>& audio, int numChannels,
                   int length, juce::HeapBlock<float>& floats, juce::HeapBlock<int>& ints)
{
    // Interleaving into floats comes first in both paths: frame i, channel c lands at
    // i*numChannels + c, so stereo becomes L0 R0 L1 R1. Both scratch blocks must hold
    // numChannels*length values.
    for (int c = 0; c < numChannels; ++c)
    {
        const float* source = audio.getReadPointer (c);
        for (int i = 0; i < length; ++i)
            floats[i * numChannels + c] = source[i];
    }
    if (asFloats)
        return output.write (floats.get(), length);

    // The integer path converts the already interleaved floats, so the frame order carries over.
    convertToInts (floats.get(), ints.get(), length * numChannels);
    return output.write (ints.get(), length);
}
} // namespace

// stop is held by reference, so the flag must outlive the renderer.
FileRenderer::FileRenderer (const RenderOptions& o, const GateEngine::Settings& gateSettings,
                            const std::atomic<bool>& stop)
    : options (o)
    , settings (gateSettings)
    , stopRequested (stop)
{}

FileRenderer::Result FileRenderer::openStandardInput (const juce::String& name, Source& source) const
{
    // The first bytes are read once and then carried to whyNotAudio, canBeReadAsItComes and the
    // relay or the spool, since a pipe cannot be rewound.
    char header[standardStreams::headerBytes];
    const auto headerLength = standardStreams::readHeader (header);
    if (headerLength < 0)
        return Result::failure (name + ": cannot be read");
    if (headerLength == 0)
        return Result::failure (name + ": empty (no audio came in)");
    if (const auto why = standardStreams::whyNotAudio (header, (size_t) headerLength); why.isNotEmpty())
        return Result::failure (name + ": " + why);

    juce::String error;
    // --threshold auto and --attack auto read the audio twice.
    const bool passedOn = ! standardInputIsKeptFirst && ! options.autoThreshold && ! options.autoAttack &&
                          standardStreams::canBeReadAsItComes (header, (size_t) headerLength);
    // Passing the stream on skips the temporary copy. Otherwise the whole of standard input is
    // spooled to a part file before anything is decoded.
    if (passedOn)
    {
        const int pipe = standardStreams::relayInput (header, (size_t) headerLength);
        if (pipe < 0)
            return Result::failure (name + ": cannot be read (no pipe to pass it on)");
        source.audio = AudioInput::openPipe (pipe, error);
        return source.audio == nullptr ? Result::failure (name + ": " + error) : Result();
    }

    PartFile::removeStale (temporaryFile ("torrix-render-stdin")); // what killed runs left there
    source.spool = PartFile::create (temporaryFile ("torrix-render-stdin"), error);
    if (source.spool == nullptr)
        return Result::failure (name + ": cannot keep standard input in " +
                                temporaryFile ({}).getFullPathName() + " (" + error + ")");

    // The spool is given the bytes already read, and the stop flag so it can end early.
    const auto spooled =
        standardStreams::spoolInput (source.spool->getFile(), header, (size_t) headerLength, stopRequested);
    // A stop is checked before the spool's own result, so a spool cut short by it is reported as
    // an interruption rather than a failure.
    if (stopRequested.load())
        return Result::interruption (name + ": interrupted; nothing written");
    if (spooled.failed())
        return Result::failure (name + ": " + spooled.getErrorMessage());

    source.file = source.spool->getFile();
    source.audio = AudioInput::openFile (source.file, error);
    return source.audio == nullptr ? Result::failure (name + ": " + error) : Result();
}

FileRenderer::Result FileRenderer::render (const juce::File& input,
                                           const std::function<void (double)>& progress) const
{
    // Standard input is a reserved File value from RenderOptions, found by equality.
    const bool fromStandardInput = input == RenderOptions::standardInput();
    const auto name = fromStandardInput ? juce::String ("standard input") : input.getFullPathName();

    Source source;
    if (fromStandardInput)
    {
        // Any non-empty message, from a failure or an interruption, ends this file.
        if (auto opened = openStandardInput (name, source); opened.message.isNotEmpty())
            return opened;
    }
    else
    {
        if (const auto why = fileChecks::whyUnreadable (input); why.isNotEmpty())
            return Result::failure (name + ": " + why);
        juce::String error;
        source.file = input;
        source.audio = AudioInput::openFile (input, error);
        if (source.audio == nullptr)
            return Result::failure (name + ": " + error);
    }
    auto& audio = *source.audio;

    // A copy per file, so an analysed threshold or attack does not carry into the next file.
    auto fileSettings = settings;
    std::optional<NoiseFloorAnalysis::Suggestion> levels;
    juce::StringArray analysisNotes;
    if (options.autoThreshold || options.autoAttack || options.analyseOnly)
    {
        levels.emplace();
        if (auto analysed = analyse (audio, name, *levels); analysed.message.isNotEmpty())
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
        // With --threshold auto and no suggestion the file is refused instead of being gated.
        if (options.autoThreshold && levels->verdict != NoiseFloorAnalysis::Verdict::suggested)
            return Result::failure (line + "; not gated (give it --threshold DB)");
        if (options.autoThreshold)
            fileSettings.thresholdDb = levels->thresholdDb;
        // An attack is taken only when the analysis found hits (attackMs above 0) and --attack
        // auto is set. Without that option, a note is added when the set attack is over twice the
        // suggested one: suggested 2 ms and set 10 ms gives the note.
        if (levels->attackMs > 0.0f && options.autoAttack)
            fileSettings.attackMs = levels->attackMs;
        else if (levels->attackMs > 0.0f && fileSettings.attackMs > 2.0f * levels->attackMs)
            analysisNotes.add (name + ": short hits (percussive): an attack of " +
                               juce::String (levels->attackMs, 1) + " ms keeps their transients, " +
                               juce::String (fileSettings.attackMs, 1) + " ms cuts them (--attack auto)");
        // analyse read the input to its end, so gating needs it from the start again.
        if (! audio.rewind())
            return Result::failure (name + ": cannot be read a second time");
    }

    Destination destination;
    auto result = chooseDestination (audio, input, source.file, name, destination);
    if (result.message.isNotEmpty())
        return result;

    // chooseDestination's and the analysis's notes are set aside, because renderTo returns a fresh
    // Result, and are then added to its notes.
    auto notes = result.notes;
    notes.addArray (analysisNotes);
    result = renderTo (audio, destination, input, fileSettings, levels, progress);
    result.notes.addArray (notes, 0);
    // The analysed levels and the attack used are appended only to a successful line.
    if (levels && result.ok && options.autoThreshold)
        result.message << "; " << describe (*levels);
    if (levels && result.ok && options.autoAttack)
        result.message << "; attack " << juce::String (fileSettings.attackMs, 1) << " ms";
    if (result.ok && options.verbosity == RenderOptions::Verbosity::verbose)
        result.message << " [" << audio.describeFormat() << " -> " << destination.type->title << ", "
                       << soundFormats::describeEncoding (destination.format) << "]";

    // A stream cannot know its length when its header is written: not worth a word.
    if (const auto mismatch = audio.describeMismatch();
        result.ok && mismatch.isNotEmpty() && ! fromStandardInput)
        result.notes.add (name + ": " + mismatch + "; gating what is there");

    return result;
}

// Settles the output file and the libsndfile format word. Every refusal here comes before any
// audio is gated; the only change on disk is the removal of stale part files.
FileRenderer::Result FileRenderer::chooseDestination (AudioInput& audio, const juce::File& input,
                                                      const juce::File& source, const juce::String& name,
                                                      Destination& destination) const
{
    Result result;
    auto& output = destination.file;
    output = options.outputFor (input);
    const bool toStandardOutput = output == RenderOptions::standardOutput();

    if (! toStandardOutput)
    {
        // resolveOutput may turn output into a link's target, and the checks and writing below use
        // that target.
        if (const auto why = fileChecks::resolveOutput (output); why.isNotEmpty())
            return Result::failure (output.getFullPathName() + ": " + why);

        // source is empty for piped input, which has no file to overwrite. For spooled input it is
        // the spool file.
        if (source != juce::File() && fileChecks::isSameFile (output, source))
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

        // Only after every refusal has passed are leftovers of the same output removed, and each
        // one is reported in a note.
        if (const auto stale = PartFile::removeStale (output); ! stale.isEmpty())
            result.notes.add (output.getFullPathName() + ": removed " + juce::String (stale.size()) +
                              " part file(s) left by an interrupted run (" + stale.joinIntoString (", ") +
                              ")");
    }

    for (const auto& note : audio.getNotes())
        result.notes.add (name + ": " + note);

    // The format: --type, else the output's name, else the format the input is in.
    const auto* type = soundFormats::forName (options.type);
    // Standard output has no extension to consult.
    if (type == nullptr && ! toStandardOutput)
        type = soundFormats::forName (output.getFileExtension());
    if (type == nullptr)
        type = soundFormats::forFormat (audio.getFormat());
    if (type == nullptr)
        return Result::failure (name + ": no writer for this format (choose one with --type)");
    destination.type = type;

    const int channels = audio.getNumChannels();
    // The rate is truncated to whole hertz for the format tables and the writer.
    const int rate = static_cast<int> (audio.getSampleRate());
    const auto depths = soundFormats::depthsFor (*type, channels, rate);
    const int inputBits = soundFormats::bitsOf (audio.getFormat());
    const auto inputEncoding = audio.getFormat() & SF_FORMAT_SUBMASK;
    const bool companded = inputEncoding == SF_FORMAT_ULAW || inputEncoding == SF_FORMAT_ALAW;
    const auto cannotWrite = [&] {
        return Result::failure (name + ": " + type->title + " cannot be written with " +
                                juce::String (channels) + " channel(s) at " + juce::String (rate) + " Hz");
    };

    // Without --bits, the input's own encoding where the type holds it; a lossy type has no depth.
    if (type->lossyCodec != 0 || options.bits == 0)
    {
        // A zero means the type cannot keep the input's encoding at this channel count and rate. A
        // lossless type then falls through to choosing a depth, while a lossy one fails.
        destination.format = soundFormats::keepingEncoding (*type, audio.getFormat(), channels, rate);
        if (destination.format != 0)
            return result;
        if (type->lossyCodec != 0)
            return cannotWrite();
    }
    if (depths.isEmpty())
        return cannotWrite();

    // Lossy and mu-law or A-law audio decodes to about 16 bits: no word when that is what is written.
    const int wanted = options.bits > 0 ? options.bits : (inputBits == 0 || companded ? 16 : inputBits);
    int bits = wanted;
    if (! depths.contains (wanted))
    {
        // A depth asked for with --bits is never silently changed: it fails, naming the nearest
        // one the type has.
        if (options.bits > 0)
            return Result::failure (name + ": " + type->title + " cannot be written at " +
                                    juce::String (wanted) + " bits; it can at " + listOfDepths (depths) +
                                    " (choose with --bits " + juce::String (nearestDepth (depths, wanted)) +
                                    ")");
        bits = nearestDepth (depths, wanted);
        result.notes.add (name + ": " + type->title + " cannot be written at " + juce::String (wanted) +
                          " bits (it can at " + listOfDepths (depths) + "); writing " + juce::String (bits) +
                          " bits, choose another with --bits");
    }

    // 32 bits keep an input's 32-bit integers or floats as they are, else are floats.
    const int kept = bits == 32 && inputBits == 32
                         ? soundFormats::keepingEncoding (*type, audio.getFormat(), channels, rate)
                         : 0;
    // Without a kept encoding, the type's major format is combined with the subtype for the chosen
    // depth.
    destination.format =
        kept != 0 ? kept : type->major | soundFormats::encodingFor (*type, bits, channels, rate);
    return result;
}

// Runs the whole input through a GateEngine that only measures, so nothing is written; the reader
// is left at its end for render to rewind.
FileRenderer::Result FileRenderer::analyse (AudioInput& audioInput, const juce::String& name,
                                            NoiseFloorAnalysis::Suggestion& levels) const
{
    // The detector's own window levels, as the plug-in's engine measures them.
    const int numChannels = audioInput.getNumChannels();
    NoiseFloorAnalysis analysis;
    GateEngine engine;
    engine.prepare (audioInput.getSampleRate());
    engine.setAnalysis (&analysis);

    juce::AudioBuffer<float> audio (numChannels, ioFrames);
    for (;;)
    {
        if (stopRequested.load())
            return Result::interruption (name + ": interrupted; nothing written");

        const int length = audioInput.read (audio, ioFrames);
        if (length < 0)
            return Result::failure (name + ": read error at sample " +
                                    juce::String (audioInput.getFramesRead()));
        if (length == 0)
            break;

        // The engine takes a pair of channels: the first and the last, the same pointer twice for
        // mono.
        const float* channels[2] = { audio.getReadPointer (0), audio.getReadPointer (numChannels - 1) };
        engine.measure (channels, numChannels, length);
    }

    const auto& threshold = params::threshold;
    // The suggestion is bounded by the threshold parameter's range and step, and is given the
    // sample rate and the set attack and release.
    levels = analysis.suggest (threshold.minimum, threshold.maximum, params::step,
                               { audioInput.getSampleRate(), settings.attackMs, settings.releaseMs });
    return {};
}

// Builds the analysis line by verdict. Too short and silent give a reason alone; no clear floor
// and short pauses give the reason with floor and signal in brackets; otherwise the line holds
// floor, signal, threshold and any percussive attack.
juce::String FileRenderer::describe (const NoiseFloorAnalysis::Suggestion& levels)
{
    using Verdict = NoiseFloorAnalysis::Verdict;
    if (levels.verdict == Verdict::tooShort) // a whole file, not audio still to come
        return "too short to learn a noise floor from (it takes " +
               juce::String (NoiseFloorAnalysis::minimumWindows) + " windows of " +
               juce::String (gate::windowLength) + " samples above digital silence, about 2 s at 48 kHz)";
    if (levels.verdict == Verdict::silent || levels.verdict == Verdict::silentGaps)
        return NoiseFloorAnalysis::reasonFor (levels.verdict);

    auto found = "noise floor " + juce::String (levels.floorDb, 1) + " dB";
    // For example, a floor of -60 dB with a quietest floor of -70 dB differs by 10 dB, and the
    // change is named if that exceeds floorChangeDb.
    if (levels.floorDb - levels.quietestFloorDb > NoiseFloorAnalysis::floorChangeDb)
        found << " (it changes: from " << juce::String (levels.quietestFloorDb, 1)
              << " dB; the threshold serves the loudest)";
    found << ", signal " << juce::String (levels.signalDb, 1) << " dB";
    if (levels.verdict == Verdict::noClearFloor || levels.verdict == Verdict::shortPauses)
        return juce::String (NoiseFloorAnalysis::reasonFor (levels.verdict)) + " (" + found + ")";

    found << ", threshold " << juce::String (levels.thresholdDb, 1) << " dB";
    if (levels.attackMs > 0.0f)
        found << ", percussive: attack " << juce::String (levels.attackMs, 1) << " ms";
    return found;
}

// Gates into a part file through a CheckedOutputStream, then checks the close and the stream's
// record before publishing. The plot and the summary come only after the audio is in place.
FileRenderer::Result FileRenderer::renderTo (AudioInput& audioInput, const Destination& destination,
                                             const juce::File& input,
                                             const GateEngine::Settings& fileSettings,
                                             const std::optional<NoiseFloorAnalysis::Suggestion>& levels,
                                             const std::function<void (double)>& progress) const
{
    const auto startTime = juce::Time::getMillisecondCounterHiRes();
    const int numChannels = audioInput.getNumChannels();
    const double sampleRate = audioInput.getSampleRate();
    const int blockSize = options.blockSize;
    // Used only for progress; with 0 or less, progress is never called.
    const auto expectedFrames = audioInput.getClaimedLength();
    const auto& output = destination.file;
    const bool toStandardOutput = output == RenderOptions::standardOutput();
    const auto outputName = toStandardOutput ? juce::String ("standard output") : output.getFullPathName();
    const auto inputName =
        input == RenderOptions::standardInput() ? juce::String ("standard input") : input.getFileName();

    GateEngine engine;
    engine.prepare (sampleRate);

    // Standard output, too, is written whole to a file first: writers seek back to their headers.
    juce::String error;
    // Standard output also goes through a temp part file: writers seek back to fill their headers,
    // which a pipe cannot do.
    if (toStandardOutput)
        PartFile::removeStale (temporaryFile ("torrix-render-stdout"));
    const auto part =
        PartFile::create (toStandardOutput ? temporaryFile ("torrix-render-stdout") : output, error);
    if (part == nullptr)
        return Result::failure (outputName + ": " + error);

    std::unique_ptr<SoundFile> writer;
    // The stream goes to the writer, so this shared record is the only view left of its failures
    // once the writer is gone.
    std::shared_ptr<const CheckedOutputStream::Record> written;
    {
        auto stream = std::make_unique<CheckedOutputStream> (part->getFile());
        written = stream->getRecord();
        if (! stream->openedOk())
            return Result::failure (outputName + ": cannot be written (" +
                                    stream->getStatus().getErrorMessage() + ")");

        writer = SoundFile::openToWrite (std::move (stream), destination.format, numChannels,
                                         static_cast<int> (sampleRate), error);
        if (writer == nullptr)
            return Result::failure (outputName + ": " + destination.type->title + " cannot be written with " +
                                    juce::String (numChannels) + " channels at " + juce::String (sampleRate) +
                                    " Hz (" + error.trimCharactersAtEnd (". ") + ")");
        writer->writeMetadata (audioInput.getMetadata());
    }
    // A format with no bit depth, such as a lossy codec, is also given floats.
    const bool writesFloats =
        soundFormats::isFloat (destination.format) || soundFormats::bitsOf (destination.format) == 0;

    // The writer and its stream are released before the interruption is returned.
    auto interruption = [&] {
        writer.reset();
        return Result::interruption (outputName + ": interrupted; nothing written");
    };

    // Whole blocks per read, so the engine sees the block boundaries a host would.
    const int framesPerRead = blockSize * std::max (1, ioFrames / blockSize);
    // framesPerRead is a whole number of blocks: 512 gives 16384, 1000 gives 16000, and 20000
    // gives one block of 20000.
    juce::AudioBuffer<float> audio (numChannels, framesPerRead);
    // The engine gates audio in place, so channel 0 is copied first for the plot's
    // before-and-after.
    juce::AudioBuffer<float> inputCopy (1, framesPerRead);
    juce::HeapBlock<float> floatScratch ((size_t) (numChannels * framesPerRead));
    juce::HeapBlock<int> intScratch ((size_t) (numChannels * framesPerRead));
    GatePlot plot;
    const bool wantsPlot = options.plotFor (input) != juce::File();
    juce::int64 attenuatingSamples = 0;
    juce::int64 nonFiniteSamples = 0; // carried into a float output as they came

    for (;;)
    {
        if (stopRequested.load())
            return interruption();

        // Whole reads keep block boundaries where a host's would fall, even when a pipe delivers
        // less.
        const int length = readWhole (audioInput, audio, framesPerRead);
        if (length < 0)
            return Result::failure (inputName + ": read error at sample " +
                                    juce::String (audioInput.getFramesRead()));
        if (length == 0)
            break;

        if (wantsPlot)
            inputCopy.copyFrom (0, 0, audio, 0, 0, length);

        // The last block of a read may be shorter: 16000 frames with blocks of 512 give 31 full
        // blocks and one of 128.
        for (int start = 0; start < length; start += blockSize)
        {
            const int blockLength = std::min (blockSize, length - start);
            float* channels[2] = { audio.getWritePointer (0, start),
                                   audio.getWritePointer (numChannels - 1, start) };
            // A mono file is gated as its own single channel: the same detector
            // level as the same audio on both inputs of the plug-in.
            engine.process (channels, numChannels, blockLength, fileSettings);

            // One gain value per block, read after the block, decides whether the whole block
            // counts as attenuating.
            const float reductionDb = -engine.getGainDb();
            if (reductionDb > attenuatingDb)
                attenuatingSamples += blockLength;

            if (wantsPlot)
                plot.addBlock (inputCopy.getReadPointer (0, start), audio.getReadPointer (0, start),
                               blockLength, reductionDb);
        }

        // Counted after gating, on the samples that are written.
        if (soundFormats::isFloat (destination.format))
            nonFiniteSamples += countNonFinite (audio, numChannels, length);

        // The stream's recorded failure is preferred, with the writer's own error as the fallback.
        if (! writeSamples (*writer, writesFloats, audio, numChannels, length, floatScratch, intScratch))
        {
            const auto cause = written->failure.isNotEmpty() ? written->failure : writer->describeError();
            return Result::failure (outputName + ": write error (" + cause + "; disk full?)");
        }

        if (progress && expectedFrames > 0)
            progress (std::min (1.0, static_cast<double> (audioInput.getFramesRead()) /
                                         static_cast<double> (expectedFrames)));
    }

    // Writes the header and the encoder's last frames; the stream's own failures are in its record.
    const auto closeError = writer->close();
    // Releasing the writer closes the stream it owns, whose final flush is checked into the
    // record. Only after this is whyIncomplete meaningful.
    writer.reset();
    // During a stop a close error is not reported as a failure; the check below returns an
    // interruption instead.
    if (closeError.isNotEmpty() && ! stopRequested.load())
        return Result::failure (outputName + ": cannot be written (" + closeError + "); nothing kept");

    if (stopRequested.load())
        return interruption();
    // This also catches a disk that took fewer bytes without an error, when the file's size falls
    // short of the record's length.
    if (const auto why = CheckedOutputStream::whyIncomplete (*written, part->getFile()); why.isNotEmpty())
        return Result::failure (outputName + ": cannot be written (" + why + "); nothing kept");

    // The gate recovers from them, but a float file keeps them: say so.
    juce::StringArray warnings;
    if (nonFiniteSamples > 0)
        warnings.add (outputName + ": " + juce::String (nonFiniteSamples) +
                      " samples that are not numbers (NaN or infinity) were in the input and are in the "
                      "output as they were");

    // Standard output gets a copy of the finished part file; a named output has its part file
    // published over it, replacing an existing file only with --force.
    const auto published = toStandardOutput ? standardStreams::copyToOutput (part->getFile())
                                            : part->publish (output, options.force);
    // A reader that closed the pipe is an interruption, not a failure, and is noted so the exit
    // status matches SIGPIPE's.
    if (published.failed() && published.getErrorMessage() == standardStreams::closedByReader)
    {
        // As sox does: the pipe's reader had enough; end quietly, with SIGPIPE's status.
        console::noteOutputClosedByReader();
        return Result::interruption (outputName + ": " + published.getErrorMessage());
    }
    if (published.failed())
        return Result::failure (outputName + ": " + published.getErrorMessage());

    // The plot comes after the audio is in place, so its failure says the audio was written.
    if (wantsPlot)
    {
        const auto plotFile = options.plotFor (input);
        const auto png = plot.png (fileSettings.thresholdDb, inputName + " through TORRIX", levels);
        // An empty PNG is taken as a drawing failure and nothing is written.
        const auto plotted = png.isEmpty() ? juce::Result::fail ("cannot be drawn")
                                           : outputFile::write (plotFile, png, options.force);
        if (plotted.failed())
            return Result::failure (plotFile.getFullPathName() + ": " + plotted.getErrorMessage() +
                                    " (the audio was written)");
    }

    // Frames per channel: 480000 frames at 48000 Hz is 10.0 s, and taking 0.5 s for them reads as
    // 20x realtime.
    const auto totalSamples = audioInput.getFramesRead();
    const double seconds = static_cast<double> (totalSamples) / sampleRate;
    const double spent = (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0;
    // For example, 120000 attenuating samples of 480000 gives 25.0%; an empty input gives 0.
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
