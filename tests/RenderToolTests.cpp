/*
 * Runs the built torrix-render tool as a child process, in a fresh temporary folder for each test,
 * and checks its output files, exit codes and messages. The expected audio comes from
 * gatedDirectly, which runs TORRIXAudioProcessor in memory with the same parameters and block
 * size, so the tool must match the plug-in sample for sample. Helpers write, patch and read WAV,
 * AIFF and FLAC files, which lets tests build headers and metadata chunks that claim more than the
 * file holds. Tests inside the POSIX guard fork the tool themselves to send signals, hold locks,
 * or set up pipes and closed streams.
 */
#include "plugin/PluginProcessor.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <sndfile.h>

#if JUCE_LINUX || JUCE_MAC
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace
{
using testing_helpers::burstsOverNoiseFloor;
using testing_helpers::setParameter;

/** Runs the built torrix-render in a fresh temporary folder. */
struct RenderTool : ::testing::Test
{
    void SetUp() override
    {
        // A name of its own: ctest runs these tests in parallel processes.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("torrix-render-test-" + juce::Uuid().toString());
        // A fatal assertion in SetUp stops the test before its body runs, so no test writes
        // outside a folder of its own.
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    struct Run
    {
        int exitCode;
        juce::String output;
    };

    // The program is put first, as argv[0]. Standard output and standard error come back mixed in
    // one string. All output is read before waiting, so the child can finish writing. The exit
    // code is read after at most 60 s of waiting.
    Run run (juce::StringArray arguments, const juce::String& program = TORRIX_RENDER_PATH)
    {
        arguments.insert (0, program);
        juce::ChildProcess process;
        EXPECT_TRUE (
            process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        const auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        return { static_cast<int> (process.getExitCode()), output };
    }

    /** Runs a command line through /bin/sh in the folder, for pipes and redirections. */
    Run shell (const juce::String& commandLine)
    {
        return run ({ "-c", "cd '" + folder.getFullPathName() + "' && " + commandLine }, "/bin/sh");
    }

    // Every name resolves inside this test's folder, so tests can use short relative names.
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    juce::String path (const juce::String& name) const { return file (name).getFullPathName(); }

    void writeWav (const juce::String& name, const juce::AudioBuffer<float>& audio, int bits = 32,
                   double rate = 48000.0)
    {
        juce::WavAudioFormat wav;
        write (wav, name, audio, bits, {}, rate);
    }

    void write (juce::AudioFormat& format, const juce::String& name, const juce::AudioBuffer<float>& audio,
                int bits, const juce::StringPairArray& metadata, double rate = 48000.0)
    {
        file (name).deleteFile(); // a file stream appends to what is there
        auto stream = std::make_unique<juce::FileOutputStream> (file (name));
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
            stream.get(), rate, (unsigned int) audio.getNumChannels(), bits, metadata, 0));
        ASSERT_NE (writer, nullptr);
        // The writer owns the stream from here on. The pointer is released only after the writer
        // exists; if creation failed, the assertion returns and `stream` deletes the stream
        // itself.
        stream.release();
        // The file is finished, header included, when `writer` goes out of scope.
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }

    juce::AudioBuffer<float> readWav (const juce::String& name, int* bits = nullptr)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (file (name).createInputStream().release(), true));
        EXPECT_NE (reader, nullptr) << name;
        // A file that cannot be read gives an empty buffer after the failure is recorded, so
        // callers compare against zero samples instead of crashing.
        if (reader == nullptr)
            return {};
        if (bits != nullptr)
            *bits = (int) reader->bitsPerSample;
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        // Reads every channel from the start, for the length the header gives.
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }

    /** Five minutes of mono audio: gated sample by sample (--block 1), long enough
        to be caught in the middle. */
    void writeLongWav (const juce::String& name)
    {
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream> (file (name));
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), 48000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        // One second of bursts is written 300 times, which gives 300 s, or 14.4 million frames at
        // 48 kHz.
        const auto second = burstsOverNoiseFloor (48000, 48000.0);
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (second, 0, 48000));
    }

    /** Waits until a part file of `output` has data; false after 20 s. */
    bool waitForPartFile (const juce::File& output) const
    {
        // Polls once a millisecond, so 20000 tries is about 20 s. Part files are hidden files
        // named `.<output>.torrix-part-*` beside the output, and only a part file that has data
        // counts.
        for (int wait = 0; wait < 20000; ++wait)
        {
            for (const auto& entry : juce::RangedDirectoryIterator (
                     output.getParentDirectory(), false, "." + output.getFileName() + ".torrix-part-*",
                     juce::File::findFiles))
                if (entry.getFile().getSize() > 0)
                    return true;
            juce::Thread::sleep (1);
        }
        return false;
    }

    /** Names of every file in the folder, hidden ones included. */
    juce::StringArray filesInFolder() const
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
            names.add (entry.getFile().getFileName());
        // The sort is case-sensitive, so two lists of the same files always come out in the same
        // order and compare equal.
        names.sort (false);
        return names;
    }

    juce::File folder;
};

/** What the processor makes of a file's audio when driven directly, as the tool should. */
juce::AudioBuffer<float> gatedDirectly (const juce::AudioBuffer<float>& input, int blockSize, float threshold,
                                        float attack, float release, double rate = 48000.0)
{
    // A fresh processor for each call, so no gate state carries over between cases.
    TORRIXAudioProcessor processor;
    setParameter (processor, params::threshold.id, threshold);
    setParameter (processor, params::attack.id, attack);
    setParameter (processor, params::release.id, release);
    // The parameters are set before prepareToPlay, as a host would set them before playback.
    processor.prepareToPlay (rate, blockSize);

    // The processor runs only in stereo, so a mono input is fed to both channels: for c = 1, min
    // (1, 0) picks channel 0. Only the input's own channels are copied back into the result.
    juce::AudioBuffer<float> stereo (2, input.getNumSamples());
    for (int c = 0; c < 2; ++c)
        stereo.copyFrom (c, 0, input, std::min (c, input.getNumChannels() - 1), 0, input.getNumSamples());

    testing_helpers::processInBlocks (processor, stereo, blockSize);

    juce::AudioBuffer<float> result (input.getNumChannels(), input.getNumSamples());
    for (int c = 0; c < input.getNumChannels(); ++c)
        result.copyFrom (c, 0, stereo, c, 0, input.getNumSamples());
    return result;
}

// A mismatch in channels or length is recorded as a failure, but the overlap is still compared.
// When either buffer is empty the result is 0.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    EXPECT_EQ (a.getNumChannels(), b.getNumChannels());
    EXPECT_EQ (a.getNumSamples(), b.getNumSamples());
    float largest = 0.0f;
    for (int c = 0; c < std::min (a.getNumChannels(), b.getNumChannels()); ++c)
        for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
            largest = std::max (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return largest;
}

TEST_F (RenderTool, OutputEqualsTheProcessorDrivenDirectly)
{
    struct Case
    {
        const char* what;
        int channels, bits, block;
        float tolerance;
    };

    // Float cases must match exactly. The 24-bit case allows 1.5 steps of 1/8388608, which is
    // 2^-23, because the tool writes integers while the direct result is not quantised.
    for (const auto& c : { Case { "stereo float", 2, 32, 512, 0.0f }, Case { "mono float", 1, 32, 100, 0.0f },
                           Case { "stereo 24-bit", 2, 24, 64, 1.5f / 8388608.0f } })
    {
        auto input = burstsOverNoiseFloor (30000, 48000.0, 5);
        // With keepExisting set to true, the remaining channels keep their samples. A size of one
        // channel drops the second channel.
        input.setSize (c.channels, input.getNumSamples(), true);
        writeWav ("in.wav", input, c.bits);
        input = readWav ("in.wav"); // what the tool reads, after the file's own quantisation

        const auto result = run ({ "--threshold", "-40", "--attack", "1", "--release", "20", "--block",
                                   juce::String (c.block), "-o", path ("out.wav"), path ("in.wav") });
        ASSERT_EQ (result.exitCode, 0) << c.what << ": " << result.output;

        int bits = 0;
        const auto output = readWav ("out.wav", &bits);
        EXPECT_EQ (bits, c.bits) << c.what;
        EXPECT_EQ (output.getNumChannels(), c.channels) << c.what;
        // The direct run gets the same block size the tool was given, so both split the audio at
        // the same points.
        EXPECT_LE (largestDifference (output, gatedDirectly (input, c.block, -40.0f, 1.0f, 20.0f)),
                   c.tolerance)
            << c.what;
        EXPECT_TRUE (result.output.contains ("attenuating by more than 1 dB")) << result.output;

        // Removed so that the next case's run does not find an existing output and refuse to
        // write.
        file ("out.wav").deleteFile();
    }
}

TEST_F (RenderTool, ClampsValuesLikeAHostAndSaysSo)
{
    const auto input = burstsOverNoiseFloor (20000, 48000.0, 9);
    writeWav ("in.wav", input);

    // -95 lies below the range and must become -80, and a release of 1000 ms must become 500. The
    // attack is not given, so it keeps the 26 ms default.
    const auto result =
        run ({ "--threshold", "-95", "--release", "1000", "-o", path ("out.wav"), path ("in.wav") });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("--threshold -95 is outside -80.0..-10.0 dB; using -80.0 dB"))
        << result.output;
    EXPECT_TRUE (result.output.contains ("using 500.0 ms")) << result.output;
    EXPECT_EQ (largestDifference (readWav ("out.wav"), gatedDirectly (input, 512, -80.0f, 26.0f, 500.0f)),
               0.0f);
}

TEST_F (RenderTool, SavedStateGivesTheSameResultAsTheOptions)
{
    writeWav ("in.wav", burstsOverNoiseFloor (20000, 48000.0, 3));

    // With --save-state and no input file, the run writes only the state.
    ASSERT_EQ (
        run ({ "--threshold", "-33", "--attack", "2.5", "--save-state", path ("gate.state") }).exitCode, 0);
    juce::MemoryBlock saved;
    ASSERT_TRUE (file ("gate.state").loadFileAsData (saved));
    // The first four bytes are the state's marker, which shows that a state, not some other file,
    // was written.
    EXPECT_EQ (juce::String (static_cast<const char*> (saved.getData()), 4), "VC2!");

    ASSERT_EQ (run ({ "--state", path ("gate.state"), "-o", path ("a.wav"), path ("in.wav") }).exitCode, 0);
    ASSERT_EQ (
        run ({ "--threshold", "-33", "--attack", "2.5", "-o", path ("b.wav"), path ("in.wav") }).exitCode, 0);
    // Byte-identical outputs show that loading the state gives the same threshold and attack as
    // the options do.
    EXPECT_TRUE (file ("a.wav").hasIdenticalContentTo (file ("b.wav")));
}

TEST_F (RenderTool, EveryErrorIsOneClearLineAndLeavesNoOutput)
{
    writeWav ("in.wav", burstsOverNoiseFloor (4000, 48000.0));
    writeWav ("three.wav", testing_helpers::constantBuffer (3, 100, 0.1f));
    file ("text.wav").replaceWithText ("this is not audio");
    file ("taken.wav").replaceWithText ("keep me");
    // gated is the --out-dir target. a and b each hold an x.wav, so both inputs would map to the
    // same output name in gated.
    for (const auto* sub : { "a", "b", "gated" })
        ASSERT_TRUE (file (sub).createDirectory());
    writeWav ("a/x.wav", burstsOverNoiseFloor (1000, 48000.0));
    writeWav ("b/x.wav", burstsOverNoiseFloor (1000, 48000.0));

    struct Case
    {
        const char* what;
        juce::StringArray arguments;
        int exitCode;
        const char* message;
    };

    // In these cases, 2 marks a command line refused as a whole before any work starts, and 1
    // marks a file that cannot be read or written.
    const Case cases[] = {
        { "missing input", { path ("nope.wav") }, 1, "no such file" },
        { "not audio", { path ("text.wav") }, 1, "not a supported audio format" },
        { "more than two channels", { path ("three.wav") }, 1, "has 3 channels" },
        { "block size zero", { "--block", "0", path ("in.wav") }, 2, "--block takes a whole number" },
        { "threshold not a number",
          { "--threshold", "loud", path ("in.wav") },
          2,
          "--threshold takes a number" },
        { "unknown option", { "--wet", "5", path ("in.wav") }, 2, "unknown option --wet" },
        { "output exists", { "-o", path ("taken.wav"), path ("in.wav") }, 1, "already exists (use --force" },
        { "output folder missing",
          { "-o", path ("no/such/dir/out.wav"), path ("in.wav") },
          1,
          "cannot be written" },
        { "output is the input",
          { "--force", "-o", path ("in.wav"), path ("in.wav") },
          1,
          "overwrite the input" },
        { "two inputs of one name into one folder",
          { "--out-dir", path ("gated"), path ("in.wav"), path ("a/x.wav"), path ("b/x.wav") },
          2,
          "a/x.wav and " },
        { "one input given twice", { path ("a/x.wav"), path ("a/x.wav") }, 2, "would both write" },
        { "two inputs of one name drawn into one plot",
          { "--plot", path ("plot.png"), path ("a/x.wav"), path ("b/x.wav") },
          2,
          "would both draw" },
        { "state file is not a state",
          { "--state", path ("text.wav"), path ("in.wav") },
          2,
          "not a TORRIX state" },
    };

    // Taken once, before any case runs, so every case must leave the folder exactly as it found
    // it.
    const auto before = filesInFolder();

    for (const auto& c : cases)
    {
        const auto result = run (c.arguments);
        EXPECT_EQ (result.exitCode, c.exitCode) << c.what << ": " << result.output;
        EXPECT_TRUE (result.output.contains (c.message)) << c.what << ": " << result.output;
        EXPECT_TRUE (result.output.startsWith ("torrix-render: ")) << c.what << ": " << result.output;
        EXPECT_EQ (filesInFolder(), before) << c.what; // no output, no partial file
    }

    EXPECT_EQ (file ("taken.wav").loadFileAsString(), "keep me");
    EXPECT_EQ (file ("gated").getNumberOfChildFiles (juce::File::findFiles), 0); // refused before writing
}

TEST_F (RenderTool, HelpDescribesEveryOptionAndVersionSaysWhichBuild)
{
    const auto help = run ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    // Help must name each option with its argument, the defaults of -68 dB, 26 ms, 200 ms and a
    // block of 512, and the exit codes the signal test expects.
    for (const auto* option :
         { "--threshold DB", "--attack MS",     "--release MS", "--state FILE", "--save-state FILE",
           "--block N",      "--plot FILE.png", "--jobs N",     "--force",      "-o OUT",
           "--out-dir DIR",  "--type TYPE",     "--bits N",     "-q, --quiet",  "-v, --verbose",
           "-h, --help",     "--version",       "default -68",  "default 26",   "default 200",
           "default 512",    "130, 143 or 129" })
        EXPECT_TRUE (help.output.contains (option)) << option;

    const auto version = run ({ "--version" });
    EXPECT_EQ (version.exitCode, 0);
    // TORRIX_VERSION is joined at compile time to the literal before it, so it must itself be a
    // string literal.
    EXPECT_EQ (version.output.trim(), "torrix-render " TORRIX_VERSION);
}

TEST_F (RenderTool, ABatchGoesOnPastAFailedFile)
{
    writeWav ("good.wav", burstsOverNoiseFloor (4000, 48000.0));

    // A missing first file does not stop the second from being gated, but the run as a whole still
    // ends with 1.
    const auto result = run ({ path ("missing.wav"), path ("good.wav") });
    EXPECT_EQ (result.exitCode, 1) << result.output;
    EXPECT_TRUE (file ("good-gated.wav").existsAsFile());

    // --force replaces an existing output.
    EXPECT_EQ (run ({ "--force", path ("good.wav") }).exitCode, 0);
}

TEST_F (RenderTool, ParallelJobsWriteTheSameBytes)
{
    ASSERT_TRUE (file ("one").createDirectory() && file ("two").createDirectory());
    juce::StringArray inputs;
    for (int i = 0; i < 4; ++i)
    {
        // Each file gets a different length and seed, so outputs swapped between files would not
        // match.
        writeWav ("in" + juce::String (i) + ".wav",
                  burstsOverNoiseFloor (20000 + 1000 * i, 48000.0, (juce::uint32) i));
        inputs.add (path ("in" + juce::String (i) + ".wav"));
    }

    auto withOptions = [&] (juce::StringArray options) {
        options.addArray (inputs);
        return options;
    };
    ASSERT_EQ (run (withOptions ({ "--jobs", "1", "--out-dir", path ("one") })).exitCode, 0);
    // Two jobs and a plot together must still write the same bytes as one job alone, so neither
    // the order of work nor the plotting changes the audio.
    ASSERT_EQ (run (withOptions ({ "--jobs", "2", "--out-dir", path ("two"), "--plot", path ("plot.png") }))
                   .exitCode,
               0);

    for (int i = 0; i < 4; ++i)
    {
        const auto name = "in" + juce::String (i) + "-gated.wav";
        EXPECT_TRUE (
            file ("one").getChildFile (name).hasIdenticalContentTo (file ("two").getChildFile (name)))
            << name;

        // With several inputs, the one --plot name becomes one PNG for each input, named
        // plot-<input>.png, and each is 1200 pixels wide.
        const auto plot = juce::ImageFileFormat::loadFrom (file ("plot-in" + juce::String (i) + ".png"));
        EXPECT_EQ (plot.getWidth(), 1200) << i;
    }
}

/** Overwrites a number of `size` bytes at an offset of a file, little- or big-endian. */
void patchNumber (const juce::File& file, size_t offset, juce::uint32 value, bool bigEndian, size_t size = 4)
{
    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    auto* bytes = static_cast<juce::uint8*> (data.getData());
    for (size_t i = 0; i < size; ++i)
        bytes[offset + i] = static_cast<juce::uint8> (value >> (bigEndian ? 8 * (size - 1 - i) : 8 * i));
    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
}

/** Puts bytes into a RIFF file before the first chunk with the id, and mends its size. */
void insertBefore (const juce::File& file, const char* id, const char* bytes, size_t size)
{
    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    const std::string before (static_cast<const char*> (data.getData()), data.getSize());
    // find looks for the id's bytes anywhere in the file, not only at chunk boundaries, and the
    // bytes go in at the first match.
    data.insert (bytes, size, before.find (id));
    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
    // The RIFF size at offset 4 counts everything after the first 8 bytes, so it becomes the new
    // length minus 8.
    patchNumber (file, 4, static_cast<juce::uint32> (data.getSize() - 8), false);
}

size_t offsetOf (const juce::File& file, const char* id)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    const std::string bytes (static_cast<const char*> (data.getData()), data.getSize());
    // npos when the id does not appear.
    return bytes.find (id);
}

TEST_F (RenderTool, AHeaderThatLiesIsGatedForWhatTheFileHolds)
{
    constexpr int frames = 14400; // 0.3 s at 48 kHz
    const auto audio = burstsOverNoiseFloor (frames, 48000.0);

    auto write = [&] (const juce::String& name, juce::AudioFormat& format, int bits) {
        auto stream = std::make_unique<juce::FileOutputStream> (file (name));
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (stream.get(), 48000.0, 2, bits, {}, 0));
        ASSERT_NE (writer, nullptr) << name;
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, frames));
    };

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;

    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> lie;
        const char* claim;
    };

    // Each case rewrites a length field so the header claims a different length than the 14400
    // frames written. The tool must say what the header claimed, gate only what is really there,
    // and write exactly 14400 frames.
    const Case cases[] = {
        { "longer.wav", [&] (const auto& f) { patchNumber (f, offsetOf (f, "data") + 4, 0xfffffa00, false); },
          "header says 6:12:49" },
        { "zero.wav", [&] (const auto& f) { patchNumber (f, offsetOf (f, "data") + 4, 0, false); },
          "header says 0:00.0" },
        { "streaming.wav",
          [&] (const auto& f) { patchNumber (f, offsetOf (f, "data") + 4, 0xffffffff, false); },
          "header says 6:12:49" },
        { "longer.aiff",
          [&] (const auto& f) {
              // In AIFF, the frame count sits 10 bytes into COMM, after the id, the size and the
              // 2-byte channel count. The SSND size is enlarged as well, so the two fields agree.
              patchNumber (f, offsetOf (f, "COMM") + 10, 0x7fffffff, true);
              patchNumber (f, offsetOf (f, "SSND") + 4, 0x7ffffff0, true);
          },
          "header says 3:06:24" },
        { "zero.aiff", [&] (const auto& f) { patchNumber (f, offsetOf (f, "COMM") + 10, 0, true); },
          "header says 0:00.0" },
        { "longer.flac",
          [&] (const auto& f) { patchNumber (f, offsetOf (f, "fLaC") + 22, 0x7fffffff, true); },
          "header says 12:25:39" },
    };

    for (const auto& c : cases)
    {
        const juce::String name (c.name);
        // The extension picks the format to write with, and every case is 16-bit stereo.
        write (name,
               name.endsWith (".wav") ? static_cast<juce::AudioFormat&> (wav)
                                      : (name.endsWith (".aiff") ? static_cast<juce::AudioFormat&> (aiff)
                                                                 : static_cast<juce::AudioFormat&> (flac)),
               16);
        c.lie (file (name));

        const auto result = run ({ path (name) });
        EXPECT_EQ (result.exitCode, 0) << name << ": " << result.output;
        EXPECT_TRUE (
            result.output.contains (juce::String (c.claim) + ", file holds 0:00.3; gating what is there"))
            << name << ": " << result.output;

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        // The output name is the input's, with -gated before the extension.
        const auto output = file (name.upToLastOccurrenceOf (".", false, false) + "-gated" +
                                  name.fromLastOccurrenceOf (".", true, false));
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (output));
        ASSERT_NE (reader, nullptr) << name;
        EXPECT_EQ (reader->lengthInSamples, frames) << name;
    }
}

TEST_F (RenderTool, ADirectoryIsSaidToBeOne)
{
    ASSERT_TRUE (file ("folder.wav").createDirectory());
    // A directory named like audio is rejected with exit code 1 instead of being opened as a file.
    const auto result = run ({ path ("folder.wav") });
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_TRUE (result.output.contains ("folder.wav: is a directory")) << result.output;
}

TEST_F (RenderTool, MetadataIsKeptOnlyAsFarAsTheFileHoldsIt)
{
    const auto audio = burstsOverNoiseFloor (2400, 48000.0);
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;

    juce::StringPairArray cues;
    cues.set ("NumCuePoints", "2");
    for (int i = 0; i < 2; ++i)
    {
        cues.set ("Cue" + juce::String (i) + "Identifier", juce::String (i + 1));
        cues.set ("Cue" + juce::String (i) + "Offset", juce::String (1000 * i));
    }
    juce::StringPairArray comments;
    comments.set ("NumCueNotes", "1");
    comments.set ("CueNote0TimeStamp", "0");
    comments.set ("CueNote0Identifier", "0");
    comments.set ("CueNote0Text", "take two");

    struct Case
    {
        const char* name;
        juce::AudioFormat& format;
        const juce::StringPairArray& metadata;
        const char* chunk;
        juce::uint32 claim;
        size_t countBytes;
        const char* countKey;
        const char* kept;
    };

    // Counts sit right after the chunk's id and size: 4 bytes in WAV, 2 in AIFF.
    // AIFF comments are read past, never written: libsndfile has no place for them.
    const Case cases[] = {
        { "cues.wav", wav, cues, "cue ", 10000000, 4, "NumCuePoints", "2" },
        { "most-cues.wav", wav, cues, "cue ", 0x7fffffff, 4, "NumCuePoints", "2" },
        { "comments.aiff", aiff, comments, "COMT", 65535, 2, "NumCueNotes", "" },
    };

    for (const auto& c : cases)
    {
        write (c.format, c.name, audio, 16, c.metadata);
        const auto in = file (c.name);
        // The count field is at offset 8, after the id and the size. The format-name test makes it
        // big-endian for AIFF and little-endian for WAV, and countBytes gives its width.
        patchNumber (in, offsetOf (in, c.chunk) + 8, c.claim, c.format.getFormatName() != wav.getFormatName(),
                     c.countBytes);

        const auto result = run ({ "-o", path (juce::String ("out-") + c.name), path (c.name) });
        ASSERT_EQ (result.exitCode, 0) << c.name << ": " << result.output;
        EXPECT_TRUE (result.output.contains ("its metadata claims " + juce::String (c.claim)))
            << c.name << ": " << result.output;

        const auto out = file (juce::String ("out-") + c.name);
        // Staying under twice the input's size shows that the claimed count did not make the tool
        // write that many entries.
        EXPECT_LT (out.getSize(), 2 * in.getSize()) << c.name;
        std::unique_ptr<juce::AudioFormatReader> reader (
            c.format.createReaderFor (out.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr) << c.name;
        // The count read back is what the file truly held, not the claim.
        EXPECT_EQ (reader->metadataValues[c.countKey], c.kept) << c.name;
        EXPECT_EQ (reader->lengthInSamples, audio.getNumSamples()) << c.name;
    }
}

TEST_F (RenderTool, AMetadataChunkThatClaimsMoreThanItsContainerHoldsEndsWithIt)
{
    juce::StringPairArray labels;
    labels.set ("NumCueLabels", "1");
    labels.set ("CueLabel0Identifier", "1");
    labels.set ("CueLabel0Text", "intro");
    juce::WavAudioFormat wav;

    // The framework's reader walks a label list to the end its chunk claims, and
    // would wait there for ever; libsndfile adds a sub-chunk's size near 4 GB to
    // its count of the list's bytes in 32 bits, goes back, and reads the list for
    // ever.
    struct Lie
    {
        std::function<void (const juce::File&)> patch;
        bool audioStillFound; // or the file is refused, and says so
    };
    // The first five lies must still yield all 2400 frames. The last one hides the audio, and the
    // tool must refuse the file with a message rather than hang.
    const Lie lies[] = {
        { [] (const juce::File& f) { patchNumber (f, offsetOf (f, "LIST") + 4, 0x7ffffff0, false); }, true },
        { [] (const juce::File& f) {
             const auto label = offsetOf (f, "labl");
             // Overwrites the label sub-chunk's id with another id and gives it a huge size.
             patchNumber (f, label, juce::ByteOrder::littleEndianInt ("IKEY"), false);
             patchNumber (f, label + 4, 0xfffffff8, false);
         },
          true },
        { [] (const juce::File& f) {
             const auto label = offsetOf (f, "labl");
             patchNumber (f, label, juce::ByteOrder::littleEndianInt ("SSND"), false);
             patchNumber (f, label + 4, 0xfffffff8, false);
         },
          true },
        { [] (const juce::File& f) {
             const auto label = offsetOf (f, "labl");
             // The list's own chunk id is overwritten as well as the sub-chunk's.
             patchNumber (f, offsetOf (f, "LIST"), juce::ByteOrder::littleEndianInt ("INFO"), false);
             patchNumber (f, label, juce::ByteOrder::littleEndianInt ("IKEY"), false);
             patchNumber (f, label + 4, 0xfffffff8, false);
         },
          true },
        { [] (const juce::File& f) {
             // An exif list that libsndfile leaves early, at a wrong count of its
             // bytes, before an entry that claims nearly 4 GB.
             const char list[] = "LIST\x1c\0\0\0exifeucm\0\x20\0\0IKEY\xf8\xff\xff\xff\0\0\0\0\0\0\0\0";
             insertBefore (f, "data", list, sizeof (list) - 1);
         },
          true },
        { [] (const juce::File& f) {
             // A list whose last sub-chunk's header starts in its last 4 bytes, and
             // whose size, read on past the list's end, is nearly 4 GB. libsndfile
             // goes on after the list from past that size, and finds no audio.
             const char list[] = "LIST\x18\0\0\0INFOINFO\xf8\xff\xff\xff\0\0\0\0INFOIKEY"
                                 "\xf8\xff\xff\xff\0\0\0\0";
             insertBefore (f, "data", list, sizeof (list) - 1);
         },
          false },
    };

    for (const auto& lie : lies)
    {
        // The file is written again for each lie, so every patch starts from an intact file.
        write (wav, "labels.wav", burstsOverNoiseFloor (2400, 48000.0), 16, labels);
        lie.patch (file ("labels.wav"));

        // --force is needed because labels-gated.wav from the previous lie is still there.
        const auto result = run ({ "--force", path ("labels.wav") });
        if (lie.audioStillFound)
        {
            EXPECT_EQ (result.exitCode, 0) << result.output;
            EXPECT_EQ (readWav ("labels-gated.wav").getNumSamples(), 2400);
        }
        else
        {
            EXPECT_EQ (result.exitCode, 1) << result.output;
            EXPECT_TRUE (result.output.contains ("unreadable or not a supported audio format"))
                << result.output;
        }
    }
}

TEST_F (RenderTool, OptionsAsUnixAudioToolsTakeThem)
{
    writeWav ("in.wav", burstsOverNoiseFloor (9600, 48000.0));
    writeWav ("-dash.wav", burstsOverNoiseFloor (9600, 48000.0));
    // The spaced form of the options, kept for comparison with the --option=value form at the end.
    ASSERT_EQ (run ({ "--threshold", "-40", "--release", "20", "-o", path ("spaced.wav"), path ("in.wav") })
                   .exitCode,
               0);

    struct Case
    {
        const char* what;
        juce::StringArray arguments;
        int exitCode;
        const char* says;    // in what it prints, or empty
        const char* written; // the output, or empty
    };

    const Case cases[] = {
        { "--option=value",
          { "--threshold=-40", "--release=20", "-o", path ("joined.wav"), path ("in.wav") },
          0,
          "",
          "joined.wav" },
        { "quiet", { "-q", "-o", path ("quiet.wav"), path ("in.wav") }, 0, "", "quiet.wav" },
        { "verbose",
          { "--verbose", "-o", path ("verbose.wav"), path ("in.wav") },
          0,
          "threshold -68.0 dB",
          "verbose.wav" },
        { "-- ends the options",
          { "-o", path ("dash-gated.wav"), "--", "-dash.wav" },
          0,
          "-dash.wav -> ",
          "dash-gated.wav" },
        { "a flag takes no value", { "--force=yes", path ("in.wav") }, 2, "--force takes no value", "" },
        { "bits", { "--bits", "12", path ("in.wav") }, 2, "--bits takes 8, 16, 24 or 32", "" },
        { "unknown type",
          { "--type", "wma", path ("in.wav") },
          2,
          "--type takes wav, aiff, flac, ogg, opus, caf, w64, rf64 or mp3",
          "" },
        { "an extension it cannot write",
          { "-o", path ("x.wma"), path ("in.wav") },
          2,
          "cannot tell the format from its name",
          "" },
        { "a name and a type that differ",
          { "--type", "flac", "-o", path ("x.wav"), path ("in.wav") },
          2,
          "names a wav file but --type is flac",
          "" },
        { "standard input needs -o", { "-" }, 2, "standard input (-) needs -o", "" },
    };

    // Run from the folder, so a relative name such as -dash.wav is found.
    const auto previousFolder = juce::File::getCurrentWorkingDirectory();
    folder.setAsCurrentWorkingDirectory();

    for (const auto& c : cases)
    {
        const auto result = run (c.arguments);
        EXPECT_EQ (result.exitCode, c.exitCode) << c.what << ": " << result.output;
        // A JUCE contains with an empty string finds it at index 0, so a case with no message
        // checks only the exit code.
        EXPECT_TRUE (result.output.contains (c.says)) << c.what << ": " << result.output;
        // Quiet must print nothing at all on success.
        if (juce::String (c.what) == "quiet")
        {
            EXPECT_EQ (result.output, "") << c.what;
        }
        if (juce::String (c.written).isNotEmpty())
        {
            EXPECT_TRUE (file (c.written).existsAsFile()) << c.what;
        }
    }

    // Restored so that later tests in the same process start from the folder they expect. file()
    // builds absolute paths, so the comparison below works from either folder.
    previousFolder.setAsCurrentWorkingDirectory();
    EXPECT_TRUE (file ("joined.wav").hasIdenticalContentTo (file ("spaced.wav")));
}

TEST_F (RenderTool, EveryFormatIsGatedAndWrittenBackInItsOwnEncoding)
{
    // Half a second of bursts over a floor, in each format and encoding recorders
    // and converters make, written with libsndfile as they would be.
    constexpr int frames = 24000;
    const auto audio = burstsOverNoiseFloor (frames, 48000.0);
    // Frames are interleaved in libsndfile's order, with both channels taken from channel 0 at
    // half level.
    std::vector<float> interleaved (2 * frames);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            interleaved[(size_t) (2 * i + c)] = 0.5f * audio.getSample (0, i);

    auto writeSound = [&] (const juce::String& name, int format) {
        SF_INFO info {};
        info.format = format;
        info.channels = 2;
        info.samplerate = 48000;
        SNDFILE* sound = sf_open (path (name).toRawUTF8(), SFM_WRITE, &info);
        ASSERT_NE (sound, nullptr) << name << ": " << sf_strerror (nullptr);
        EXPECT_EQ (sf_writef_float (sound, interleaved.data(), frames), frames);
        sf_close (sound);
    };
    auto readSound = [&] (const juce::String& name, SF_INFO& info) {
        info = {};
        SNDFILE* sound = sf_open (path (name).toRawUTF8(), SFM_READ, &info);
        EXPECT_NE (sound, nullptr) << name;
        std::vector<float> samples;
        if (sound == nullptr)
            return samples;
        samples.resize ((size_t) (info.frames * info.channels));
        // Resized again to the frames actually read, in case the reader returns fewer than the
        // header gave.
        samples.resize ((size_t) (sf_readf_float (sound, samples.data(), info.frames) * info.channels));
        sf_close (sound);
        return samples;
    };

    struct Case
    {
        const char* name;
        int format;
        bool lossy;
    };
    const Case cases[] = {
        { "pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, false },
        { "pcm24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, false },
        { "float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, false },
        { "double.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, false },
        { "mulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, false },
        { "alaw.wav", SF_FORMAT_WAV | SF_FORMAT_ALAW, false },
        { "int32.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_32, false },
        { "float.aifc", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, false },
        { "eight.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_S8, false },
        { "pcm24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, false },
        { "long.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_24, false },
        { "long.w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT, false },
        { "apple.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, false },
        { "vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, true },
        { "voice.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, true },
        { "song.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, true },
    };

    for (const auto& c : cases)
    {
        const juce::String name (c.name);
        writeSound (name, c.format);
        const auto gatedName = "gated-" + name;
        const auto result = run ({ "--threshold", "-40", "-o", path (gatedName), path (name) });
        ASSERT_EQ (result.exitCode, 0) << name << ": " << result.output;
        // libsndfile writes honest headers, so no mismatch warning may appear.
        EXPECT_FALSE (result.output.contains ("header says")) << name << ": " << result.output;

        SF_INFO in {}, out {};
        const auto original = readSound (name, in);
        const auto gated = readSound (gatedName, out);
        // The output keeps the input's container and encoding exactly.
        EXPECT_EQ (out.format, in.format) << name;
        EXPECT_EQ (out.channels, 2) << name;
        if (c.lossy)
            continue; // encoders add frames of their own

        ASSERT_EQ (out.frames, in.frames) << name;
        // The decoded input, gated as the plug-in gates it, in the same encoding.
        juce::AudioBuffer<float> decoded (2, (int) in.frames);
        for (int i = 0; i < (int) in.frames; ++i)
            for (int ch = 0; ch < 2; ++ch)
                decoded.setSample (ch, i, original[(size_t) (2 * i + ch)]);
        // The defaults are an attack of 26 ms, a release of 200 ms and a block of 512, applied to
        // the decoded samples.
        const auto expected = gatedDirectly (decoded, 512, -40.0f, 26.0f, 200.0f);
        float largest = 0.0f;
        for (int i = 0; i < (int) out.frames; ++i)
            largest = std::max (largest, std::abs (gated[(size_t) (2 * i)] - expected.getSample (0, i)));
        EXPECT_LT (largest, 1.0f / 64.0f) << name; // a step of the coarsest encoding, mu-law's
    }

    // Into another format: the nearest depth, or a refusal with the choices.
    writeSound ("sixteen.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    // Asking for a depth FLAC cannot hold fails with exit code 1 and lists the depths it can
    // write.
    auto result = run ({ "--bits", "32", path ("sixteen.flac") });
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_TRUE (
        result.output.contains ("FLAC cannot be written at 32 bits; it can at 8, 16 or 24 (choose with "
                                "--bits 24)"))
        << result.output;

    // Without --bits, a 64-bit input written as FLAC falls back to its deepest depth, 24, and the
    // tool says so.
    result = run ({ "-o", path ("from-double.flac"), path ("double.wav") });
    EXPECT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (
        result.output.contains ("FLAC cannot be written at 64 bits (it can at 8, 16 or 24); writing 24 "
                                "bits"))
        << result.output;
    SF_INFO info {};
    readSound ("from-double.flac", info);
    EXPECT_EQ (info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);

    result = run ({ "-o", path ("from-mulaw.flac"), path ("mulaw.wav") });
    EXPECT_EQ (result.exitCode, 0) << result.output;
    readSound ("from-mulaw.flac", info);
    EXPECT_EQ (info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16)
        << "mu-law decodes to 16 bits, said nothing of";
}

#if JUCE_LINUX || JUCE_MAC
TEST_F (RenderTool, ASignalMidFileRemovesItsPartFileAndKeepsFinishedOutputs)
{
    // A short file that is finished first, and one long enough (five minutes, fed
    // sample by sample) to be caught in the middle.
    writeWav ("done.wav", burstsOverNoiseFloor (4800, 48000.0));
    writeLongWav ("long.wav");

    struct Case
    {
        int signalNumber;
        int exitCode;
        const char* name;
    };

    // Each exit code is 128 plus the signal number: 2, 15 and 1 give 130, 143 and 129.
    for (const auto& c :
         { Case { SIGINT, 130, "SIGINT" }, Case { SIGTERM, 143, "SIGTERM" }, Case { SIGHUP, 129, "SIGHUP" } })
    {
        const auto out = file (juce::String ("out-") + c.name);
        ASSERT_TRUE (out.createDirectory());
        const auto log = file (juce::String ("log-") + c.name);

        // Everything the child needs is built before fork, so the child only opens a file,
        // duplicates a descriptor and calls execl.
        const std::string program = TORRIX_RENDER_PATH;
        const std::string outDir = out.getFullPathName().toStdString();
        const std::string done = path ("done.wav").toStdString(), longer = path ("long.wav").toStdString();
        const std::string logPath = log.getFullPathName().toStdString();

        const pid_t pid = fork();
        ASSERT_GE (pid, 0);
        if (pid == 0)
        {
            // The child's standard error goes to the log file, so its message about the
            // interruption can be read afterwards.
            const int fd = open (logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2 (fd, STDERR_FILENO);
            // One job and a block of 1 make done.wav finish first and long.wav slow enough to be
            // caught in the middle.
            execl (program.c_str(), program.c_str(), "--jobs", "1", "--block", "1", "--out-dir",
                   outDir.c_str(), done.c_str(), longer.c_str(), static_cast<char*> (nullptr));
            // Reached only if execl fails. _exit leaves without running the parent's cleanup in
            // the child.
            _exit (127);
        }

        // Wait for the long file's part file, then interrupt.
        EXPECT_TRUE (waitForPartFile (out.getChildFile ("long-gated.wav")))
            << c.name << ": the long file never started";
        kill (pid, c.signalNumber);

        int status = 0;
        ASSERT_EQ (waitpid (pid, &status, 0), pid);
        // The tool must catch the signal and exit on its own, rather than be killed by it.
        ASSERT_TRUE (WIFEXITED (status)) << c.name;
        EXPECT_EQ (WEXITSTATUS (status), c.exitCode) << c.name;

        juce::StringArray left;
        for (const auto& entry : juce::RangedDirectoryIterator (out, false, "*", juce::File::findFiles))
            left.add (entry.getFile().getFileName());
        // Only the finished output remains: the long file's part file is gone, and no
        // long-gated.wav appears.
        EXPECT_EQ (left, juce::StringArray ("done-gated.wav")) << c.name;

        const auto said = log.loadFileAsString();
        EXPECT_TRUE (said.contains (juce::String ("torrix-render: interrupted by ") + c.name)) << said;
    }
}
TEST_F (RenderTool, StandardInputAndOutputCarryTheAudioAndOnlyTheAudio)
{
    writeWav ("in.wav", burstsOverNoiseFloor (30000, 48000.0, 4), 24);
    ASSERT_EQ (run ({ "--threshold", "-40", "-o", path ("file.wav"), path ("in.wav") }).exitCode, 0);
    const juce::String tool = TORRIX_RENDER_PATH;

    struct Case
    {
        const char* commandLine;
        const char* output;
    };

    // Three routes for the audio: -o - reading from -, /dev/stdout named as a path, and a pipe
    // through cat with the FLAC type.
    for (const auto& c :
         { Case { " --threshold -40 -o - - < in.wav > piped.wav 2> said.txt", "piped.wav" },
           Case { " --threshold=-40 -o /dev/stdout in.wav > devstdout.wav 2> said.txt", "devstdout.wav" },
           Case { " --threshold -40 --type flac -o - - < in.wav 2> said.txt | cat > piped.flac",
                  "piped.flac" } })
    {
        const auto result = shell ("'" + tool + "'" + c.commandLine);
        ASSERT_EQ (result.exitCode, 0) << c.commandLine << ": " << file ("said.txt").loadFileAsString();
        // The tool's messages go to standard error, kept apart from the audio in said.txt.
        EXPECT_TRUE (file ("said.txt").loadFileAsString().contains ("-> standard output")) << c.commandLine;

        // The same samples as the file written directly, in the format asked for.
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file (c.output)));
        ASSERT_NE (reader, nullptr) << c.commandLine;
        // The output keeps the input's 24 bits whatever the container.
        EXPECT_EQ ((int) reader->bitsPerSample, 24) << c.commandLine;
        juce::AudioBuffer<float> piped (2, (int) reader->lengthInSamples);
        reader->read (&piped, 0, piped.getNumSamples(), 0, true, true);
        EXPECT_EQ (largestDifference (piped, readWav ("file.wav")), 0.0f) << c.commandLine;
    }

    struct stat status
    {};
    // lstat looks at the link itself, not at what it points to.
    ASSERT_EQ (lstat ("/dev/stdout", &status), 0);
    EXPECT_TRUE (S_ISLNK (status.st_mode)); // written through, never replaced
}

TEST_F (RenderTool, StandardInputIsReadAsItComesWhereItsFormatAllows)
{
    writeWav ("in.wav", burstsOverNoiseFloor (30000, 48000.0, 4), 24);
    ASSERT_EQ (run ({ "--threshold", "-40", "-o", path ("file.wav"), path ("in.wav") }).exitCode, 0);
    ASSERT_EQ (
        run ({ "--threshold", "-40", "--type", "flac", "-o", path ("in.flac"), path ("in.wav") }).exitCode,
        0);
    const juce::String tool = TORRIX_RENDER_PATH;

    // With nowhere to keep it, a WAV stream still gates, endless or not, and is
    // read no further than its audio; FLAC and a second pass need the spool.
    const auto noSpool = "TMPDIR=" + path ("missing") + " '" + tool + "' --threshold -40 ";
    auto result = shell (noSpool + "-o piped.wav - < in.wav");
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (largestDifference (readWav ("piped.wav"), readWav ("file.wav")), 0.0f);

    // /dev/zero after the file makes an endless stream. The tool must stop at the end of the WAV's
    // audio and still match the file run.
    result = shell ("cat in.wav /dev/zero | " + noSpool + "-o endless.wav -");
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (largestDifference (readWav ("endless.wav"), readWav ("file.wav")), 0.0f);

    // A FLAC stream and an automatic threshold both need the whole input kept, so without a spool
    // each fails with exit code 1.
    for (const auto* commandLine : { "-o piped.flac - < in.flac", "--threshold auto -o auto.wav - < in.wav" })
    {
        result = shell (noSpool + commandLine);
        EXPECT_EQ (result.exitCode, 1) << commandLine;
        EXPECT_TRUE (result.output.contains ("cannot keep standard input"))
            << commandLine << ": " << result.output;
    }
}

TEST_F (RenderTool, DamagedFilesAreRefusedOrGatedForWhatTheyHold)
{
    const auto audio = burstsOverNoiseFloor (14400, 48000.0);
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;

    // An AIFF whose sound chunk is gone: nothing to gate, however its header reads.
    write (aiff, "no-sound.aiff", audio, 16, {});
    const auto noSound = file ("no-sound.aiff");
    patchNumber (noSound, offsetOf (noSound, "SSND"), 0x58585858, true); // "XXXX"
    auto result = run ({ path ("no-sound.aiff") });
    EXPECT_EQ (result.exitCode, 1) << result.output;
    EXPECT_TRUE (result.output.contains ("unreadable or not a supported audio format")) << result.output;
    EXPECT_FALSE (file ("no-sound-gated.aiff").exists());

    // A FLAC that claims ten hours and whose next metadata block is damaged: never
    // more output than the audio it holds.
    write (flac, "damaged.flac", audio, 16, {});
    const auto damaged = file ("damaged.flac");
    // 8 skips fLaC and the 4-byte metadata block header, which lands on STREAMINFO.
    const auto streamInfo = offsetOf (damaged, "fLaC") + 8;
    patchNumber (damaged, streamInfo + 14, 1728000000, true); // ten hours at 48 kHz
    patchNumber (damaged, streamInfo + 34, 0x7fffffff, true); // the next block's type and size
    result = run ({ path ("damaged.flac") });
    const auto output = file ("damaged-gated.flac");
    // Either outcome is allowed. A success must not write output out of proportion to the input,
    // and a failure must write none.
    if (result.exitCode == 0)
        EXPECT_LT (output.getSize(), 4 * damaged.getSize()) << result.output;
    else
        EXPECT_FALSE (output.exists()) << result.output;
}

TEST_F (RenderTool, OnlyRegularFilesAreReadOrReplaced)
{
    writeWav ("in.wav", burstsOverNoiseFloor (4800, 48000.0));
    file ("real.wav").replaceWithText ("replace me");
    ASSERT_EQ (symlink (path ("real.wav").toRawUTF8(), path ("link.wav").toRawUTF8()), 0);
    ASSERT_EQ (symlink (path ("gone.wav").toRawUTF8(), path ("dangling.wav").toRawUTF8()), 0);
    ASSERT_EQ (symlink ("/dev/null", path ("null.wav").toRawUTF8()), 0);
    ASSERT_EQ (mkfifo (path ("fifo.wav").toRawUTF8(), 0644), 0);
    ASSERT_TRUE (file ("folder.wav").createDirectory());
    // Making a device node needs privileges. Without them, the device case below is skipped.
    const bool canMakeDevices = mknod (path ("device.wav").toRawUTF8(), S_IFCHR | 0666, makedev (1, 3)) == 0;

    struct Case
    {
        const char* what;
        juce::StringArray arguments;
        int exitCode;
        const char* says;
    };

    const Case cases[] = {
        { "a FIFO input",
          { path ("fifo.wav") },
          1,
          "fifo.wav: cannot be read: it is a FIFO, not a regular file" },
        { "a FIFO output",
          { "--force", "-o", path ("fifo.wav"), path ("in.wav") },
          1,
          "is a FIFO; only regular files are written" },
        { "a folder output", { "--force", "-o", path ("folder.wav"), path ("in.wav") }, 1, "is a directory" },
        { "a link to a device",
          { "--force", "-o", path ("null.wav"), path ("in.wav") },
          1,
          "is a symbolic link to a device" },
        { "a dangling link",
          { "--force", "-o", path ("dangling.wav"), path ("in.wav") },
          1,
          "symbolic link to nothing that exists" },
        { "a device",
          { "--force", "-o", path ("device.wav"), path ("in.wav") },
          1,
          "is a device; only regular files are written" },
        { "a link to a file", { "--force", "-o", path ("link.wav"), path ("in.wav") }, 0, "real.wav" },
    };

    for (const auto& c : cases)
    {
        if (juce::String (c.what) == "a device" && ! canMakeDevices)
            continue;
        const auto started = juce::Time::getMillisecondCounter();
        // Each case is timed, so an open that blocks would fail the case rather than hang the test
        // run.
        const auto result = run (c.arguments);
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 10000u) << c.what; // never waits on a FIFO
        EXPECT_EQ (result.exitCode, c.exitCode) << c.what << ": " << result.output;
        EXPECT_TRUE (result.output.contains (c.says)) << c.what << ": " << result.output;
    }

    struct stat status
    {};
    // After all cases, every link, the FIFO and the device must still be what they were.
    for (const auto* link : { "link.wav", "null.wav", "dangling.wav" })
    {
        ASSERT_EQ (lstat (path (link).toRawUTF8(), &status), 0);
        EXPECT_TRUE (S_ISLNK (status.st_mode)) << link;
    }
    ASSERT_EQ (lstat (path ("fifo.wav").toRawUTF8(), &status), 0);
    EXPECT_TRUE (S_ISFIFO (status.st_mode));
    if (canMakeDevices)
    {
        ASSERT_EQ (lstat (path ("device.wav").toRawUTF8(), &status), 0);
        EXPECT_TRUE (S_ISCHR (status.st_mode));
    }
    EXPECT_EQ (readWav ("real.wav").getNumSamples(), 4800); // written through the link
}

TEST_F (RenderTool, AnOutputThatAppearsWhileGatingIsNeverReplaced)
{
    writeLongWav ("long.wav");
    juce::ChildProcess process;
    ASSERT_TRUE (process.start (
        juce::StringArray { TORRIX_RENDER_PATH, "--block", "1", "-o", path ("out.wav"), path ("long.wav") },
        juce::ChildProcess::wantStdErr));
    // Waits until gating is under way before another writer creates the output.
    ASSERT_TRUE (waitForPartFile (file ("out.wav")));

    file ("out.wav").replaceWithText ("another run's output");
    const auto said = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);

    // The tool must not put its part file over the newcomer. It exits with 1, and only the input
    // and the other writer's file are left.
    EXPECT_EQ (process.getExitCode(), 1u) << said;
    EXPECT_TRUE (said.contains ("out.wav: appeared while gating")) << said;
    EXPECT_EQ (file ("out.wav").loadFileAsString(), "another run's output");
    EXPECT_EQ (filesInFolder(), juce::StringArray ({ "long.wav", "out.wav" }));
}

TEST_F (RenderTool, PartFilesLeftByAKilledRunAreRemovedAndLiveOnesKept)
{
    writeWav ("in.wav", burstsOverNoiseFloor (4800, 48000.0));
    // Only names the tool makes count: a user's notes beside the output stay.
    for (const auto* name : { ".out.wav.torrix-part-0badf00d", ".out.wav.torrix-part-00c0ffee",
                              ".other.wav.torrix-part-12345678", "out.wav.part-notours",
                              ".out.wav.part-notes.txt", ".out.wav.torrix-part-notes.txt" })
        file (name).replaceWithText ("left behind");

    // A run still writing holds a lock on its part file.
    const int live = open (path (".out.wav.torrix-part-00c0ffee").toRawUTF8(), O_RDWR);
    ASSERT_GE (live, 0);
    // The lock lasts while this descriptor stays open. The tool must see it and leave that part
    // file alone.
    ASSERT_EQ (flock (live, LOCK_EX), 0);

    const auto result = run ({ "-o", path ("out.wav"), path ("in.wav") });
    // Closed only after the run, so the lock covers the whole run.
    close (live);

    EXPECT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains (
        "out.wav: removed 1 part file(s) left by an interrupted run (.out.wav.torrix-part-0badf00d)"))
        << result.output;
    // Only the unlocked part file named for out.wav, in the form the tool makes, is removed. Part
    // files for another output and names in other forms stay.
    EXPECT_EQ (filesInFolder(),
               juce::StringArray ({ ".other.wav.torrix-part-12345678", ".out.wav.part-notes.txt",
                                    ".out.wav.torrix-part-00c0ffee", ".out.wav.torrix-part-notes.txt",
                                    "in.wav", "out.wav", "out.wav.part-notours" }));
}

TEST_F (RenderTool, ASignalEndsTheRunEvenWhileAWorkerIsBlocked)
{
    // A worker blocked reading a pipe that stays open: the run must still end at once.
    writeWav ("in.wav", burstsOverNoiseFloor (4800, 48000.0));
    juce::MemoryBlock wav;
    ASSERT_TRUE (file ("in.wav").loadFileAsData (wav));
    ASSERT_TRUE (file ("tmp").createDirectory());

    for (const int signalNumber : { SIGINT, SIGTERM, SIGHUP })
    {
        int pipeEnds[2];
        ASSERT_EQ (pipe (pipeEnds), 0);
        const std::string program = TORRIX_RENDER_PATH, temporary = path ("tmp").toStdString(),
                          output = path ("out.wav").toStdString();

        const pid_t pid = fork();
        ASSERT_GE (pid, 0);
        if (pid == 0)
        {
            // The child reads the pipe as standard input. Its copy of the write end is closed, so
            // only the parent keeps the pipe open.
            dup2 (pipeEnds[0], STDIN_FILENO);
            // The child's messages are discarded.
            dup2 (open ("/dev/null", O_WRONLY), STDERR_FILENO);
            close (pipeEnds[1]);
            // The spool goes into tmp, so anything left there can be counted afterwards.
            setenv ("TMPDIR", temporary.c_str(), 1);
            execl (program.c_str(), program.c_str(), "-o", output.c_str(), "-", static_cast<char*> (nullptr));
            _exit (127);
        }
        close (pipeEnds[0]);
        // Only half the file is written and the write end stays open, so the tool waits for the
        // rest.
        ASSERT_EQ (::write (pipeEnds[1], wav.getData(), wav.getSize() / 2), (ssize_t) (wav.getSize() / 2));

        juce::Thread::sleep (300);
        const auto signalled = juce::Time::getMillisecondCounter();
        kill (pid, signalNumber);
        int status = 0;
        ASSERT_EQ (waitpid (pid, &status, 0), pid);
        const auto tookMs = juce::Time::getMillisecondCounter() - signalled;
        close (pipeEnds[1]);

        // The run must end within 2 s with 128 plus the signal number, leaving no spool in tmp and
        // no output.
        EXPECT_LT (tookMs, 2000u) << signalNumber;
        ASSERT_TRUE (WIFEXITED (status)) << signalNumber;
        EXPECT_EQ (WEXITSTATUS (status), 128 + signalNumber);
        EXPECT_EQ (file ("tmp").getNumberOfChildFiles (juce::File::findFiles), 0) << signalNumber;
        EXPECT_FALSE (file ("out.wav").exists()) << signalNumber;
    }
}

TEST_F (RenderTool, ABatchShowsOneProgressLineOnATerminalOnly)
{
    juce::StringArray inputs;
    for (int i = 0; i < 3; ++i)
    {
        writeWav ("in" + juce::String (i) + ".wav", burstsOverNoiseFloor (96000, 48000.0));
        inputs.add ("in" + juce::String (i) + ".wav");
    }
    const juce::String command = "'" TORRIX_RENDER_PATH "' --jobs 2 --force " + inputs.joinIntoString (" ");

    // script(1) gives the tool a terminal.
    const auto onTerminal = shell ("script -qec \"" + command + "\" /dev/null");
    // 127 is the shell's status when a command is not found.
    if (onTerminal.exitCode == 127)
        GTEST_SKIP() << "script(1) is not installed";
    EXPECT_EQ (onTerminal.exitCode, 0) << onTerminal.output;
    EXPECT_TRUE (onTerminal.output.contains (" of 3 files [")) << onTerminal.output;
    EXPECT_TRUE (onTerminal.output.contains (" left")) << onTerminal.output;

    // Through a pipe, standard error is not a terminal, so there must be no progress line and no
    // carriage return.
    const auto piped = shell (command + " 2>&1 | cat");
    EXPECT_EQ (piped.exitCode, 0);
    EXPECT_FALSE (piped.output.contains (" files [")) << piped.output;
    EXPECT_FALSE (piped.output.contains ("\r")) << piped.output;
}
#endif
} // namespace

TEST_F (RenderTool, AThresholdFromEachFilesNoiseFloor)
{
    // Floor -75 dB, bursts -11 dB with pauses of 0.67 s; with pauses of 0.17 s the
    // gate never closes long enough to cut the floor.
    writeWav ("bursts.wav", burstsOverNoiseFloor (6 * 48000, 48000.0, 1, 1.0));
    writeWav ("busy.wav", burstsOverNoiseFloor (6 * 48000, 48000.0));
    juce::Random random (3);
    // Uniform noise between -0.05 and 0.05 with no bursts, so no floor stands out from the rest.
    writeWav ("steady.wav", testing_helpers::makeBuffer (
                                2, 3 * 48000, [&] (int, int) { return 0.1f * random.nextFloat() - 0.05f; }));

    // One line a file on standard output, for a pipe; a file it cannot learn from fails.
    const auto analysed =
        shell ("'" TORRIX_RENDER_PATH "' --analyse bursts.wav steady.wav busy.wav 2> /dev/null");
    // A file it cannot learn from makes the run end with 1, while the other files are still
    // reported.
    EXPECT_EQ (analysed.exitCode, 1) << analysed.output;
    EXPECT_TRUE (analysed.output.contains ("bursts.wav: noise floor -75")) << analysed.output;
    EXPECT_TRUE (analysed.output.contains ("steady.wav: no clear noise floor")) << analysed.output;
    EXPECT_TRUE (
        analysed.output.contains ("busy.wav: pauses too short for the gate to close (noise floor -75"))
        << analysed.output;
    // --analyse writes no audio.
    EXPECT_FALSE (file ("bursts-gated.wav").exists());
    const auto fromPipe = shell ("cat bursts.wav | '" TORRIX_RENDER_PATH "' --analyse - 2> /dev/null");
    EXPECT_EQ (fromPipe.exitCode, 0) << fromPipe.output;
    EXPECT_TRUE (fromPipe.output.startsWith ("standard input: noise floor -75")) << fromPipe.output;
    // --analyse together with --plot is refused as a usage error.
    EXPECT_EQ (run ({ "--analyse", "--plot", path ("p.png"), path ("bursts.wav") }).exitCode, 2);

    const auto gated = run ({ "--threshold", "auto", path ("bursts.wav") });
    ASSERT_EQ (gated.exitCode, 0) << gated.output;
    // The chosen threshold is cut out of the message, between ", threshold " and " dB".
    const auto threshold = gated.output.fromFirstOccurrenceOf (", threshold ", false, false)
                               .upToFirstOccurrenceOf (" dB", false, false);
    // It must lie between the -75 dB floor and -21 dB.
    EXPECT_GT (threshold.getFloatValue(), -75.0f) << gated.output;
    EXPECT_LT (threshold.getFloatValue(), -21.0f) << gated.output;
    // Gated exactly as with that threshold given.
    const auto input = readWav ("bursts.wav");
    EXPECT_EQ (largestDifference (readWav ("bursts-gated.wav"),
                                  gatedDirectly (input, 512, threshold.getFloatValue(), 26.0f, 200.0f)),
               0.0f);

    const auto refused = run ({ "--threshold=auto", path ("steady.wav") });
    EXPECT_EQ (refused.exitCode, 1);
    EXPECT_TRUE (refused.output.contains ("no clear noise floor")) << refused.output;
    EXPECT_FALSE (file ("steady-gated.wav").exists());
}

TEST_F (RenderTool, ShortHitsGetAFastAttackAndSilentGapsNoThreshold)
{
    // Hits that fall with a 30 ms time constant over a floor at -76 dB, one a
    // second; and four a second with digital silence between them.
    auto hits = [] (bool silentBetween, int perSecond) {
        juce::Random random (4);
        return testing_helpers::makeBuffer (2, 8 * 48000, [&, silentBetween, perSecond] (int, int i) {
            // Each hit starts at 0.5, decays with a time constant of 1440 samples (30 ms at 48
            // kHz), and starts again every 48000 / perSecond samples.
            const float hit = 0.5f * std::exp (-static_cast<float> (i % (48000 / perSecond)) / 1440.0f);
            const float noise = random.nextFloat() * 2.0f - 1.0f;
            // With silentBetween set, samples where the hit has fallen below 0.001 become exact
            // zeros. Otherwise the noise scaled by 0.0003 remains between hits as the floor.
            return silentBetween && hit < 0.001f ? 0.0f : (hit + 0.0003f) * noise;
        });
    };
    writeWav ("drums.wav", hits (false, 1));
    writeWav ("edited.wav", hits (true, 4));

    // With --threshold auto the tool spots the hits and suggests a faster attack, but keeps the 26
    // ms default.
    const auto warned = run ({ "--threshold", "auto", path ("drums.wav") });
    ASSERT_EQ (warned.exitCode, 0) << warned.output;
    EXPECT_TRUE (
        warned.output.contains ("short hits (percussive): an attack of 1.0 ms keeps their transients, "
                                "26.0 ms cuts them (--attack auto)"))
        << warned.output;

    const auto fast =
        run ({ "--threshold", "-50", "--attack", "auto", "-o", path ("fast.wav"), path ("drums.wav") });
    ASSERT_EQ (fast.exitCode, 0) << fast.output;
    EXPECT_TRUE (fast.output.contains ("; attack 1.0 ms")) << fast.output;
    // --attack auto picked 1 ms, so the output equals a direct run at 1 ms.
    EXPECT_EQ (largestDifference (readWav ("fast.wav"),
                                  gatedDirectly (readWav ("drums.wav"), 512, -50.0f, 1.0f, 200.0f)),
               0.0f);

    const auto analysed = run ({ "--analyse", path ("drums.wav"), path ("edited.wav") });
    // edited.wav cannot be learned from, so the run ends with 1 after reporting both files.
    EXPECT_EQ (analysed.exitCode, 1) << analysed.output;
    EXPECT_TRUE (analysed.output.contains ("percussive: attack 1.0 ms")) << analysed.output;
    EXPECT_TRUE (
        analysed.output.contains ("edited.wav: digital silence between the sounds: no noise to gate"))
        << analysed.output;
}

TEST_F (RenderTool, ClosedStandardStreamsAndIgnoredHangUpsAreRespected)
{
    writeWav ("in.wav", burstsOverNoiseFloor (4800, 48000.0));

    // A closed stream is said to be closed, never taken by another file.
    const auto closedOut = shell ("'" TORRIX_RENDER_PATH "' -o - in.wav >&-");
    // A stream the tool was told to use but that is closed is a usage error, with exit code 2.
    EXPECT_EQ (closedOut.exitCode, 2);
    EXPECT_TRUE (closedOut.output.contains ("standard output is closed")) << closedOut.output;
    const auto closedIn = shell ("'" TORRIX_RENDER_PATH "' -o out.wav - <&-");
    EXPECT_EQ (closedIn.exitCode, 2);
    EXPECT_TRUE (closedIn.output.contains ("standard input is closed")) << closedIn.output;
    // With both streams closed but not needed, -q keeps the tool silent and the run succeeds.
    EXPECT_EQ (shell ("'" TORRIX_RENDER_PATH "' -q -o out.wav in.wav <&- >&-").exitCode, 0);
    EXPECT_TRUE (file ("out.wav").existsAsFile());

    // As under nohup: a hang-up the parent ignores does not stop the batch.
    juce::MemoryBlock wav;
    ASSERT_TRUE (file ("in.wav").loadFileAsData (wav));
    int pipeEnds[2];
    ASSERT_EQ (pipe (pipeEnds), 0);
    const std::string program = TORRIX_RENDER_PATH, output = path ("nohup.wav").toStdString();
    const pid_t pid = fork();
    ASSERT_GE (pid, 0);
    if (pid == 0)
    {
        dup2 (pipeEnds[0], STDIN_FILENO);
        close (pipeEnds[1]);
        // An ignored signal stays ignored across exec, so the tool starts with SIGHUP ignored, as
        // under nohup.
        signal (SIGHUP, SIG_IGN);
        execl (program.c_str(), program.c_str(), "-q", "-o", output.c_str(), "-",
               static_cast<char*> (nullptr));
        _exit (127);
    }
    close (pipeEnds[0]);
    ASSERT_EQ (::write (pipeEnds[1], wav.getData(), wav.getSize() / 2), (ssize_t) (wav.getSize() / 2));
    juce::Thread::sleep (300);
    // The hang-up arrives mid-stream, and the rest of the file follows 200 ms later. The tool must
    // then finish normally.
    kill (pid, SIGHUP);
    juce::Thread::sleep (200);
    const auto rest = wav.getSize() - wav.getSize() / 2;
    ASSERT_EQ (::write (pipeEnds[1], static_cast<const char*> (wav.getData()) + wav.getSize() / 2, rest),
               (ssize_t) rest);
    close (pipeEnds[1]);
    int status = 0;
    ASSERT_EQ (waitpid (pid, &status, 0), pid);
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0);
    EXPECT_TRUE (file ("nohup.wav").existsAsFile());
}

TEST_F (RenderTool, AStateFileIsReadOnlyWhenItIsASmallRegularFile)
{
    writeWav ("in.wav", burstsOverNoiseFloor (4800, 48000.0));
    ASSERT_TRUE (file ("big.state").replaceWithText (juce::String::repeatedString ("x", 100000)));
    ASSERT_EQ (mkfifo (path ("fifo.state").toRawUTF8(), 0600), 0);

    struct Case
    {
        const char* state;
        const char* says;
    };
    // /dev/zero never ends, a FIFO would block on open, and 100000 bytes of text is not a state.
    // Each must be refused with exit code 2.
    for (const auto& c : { Case { "/dev/zero", "not a regular file" }, Case { "fifo.state", "FIFO" },
                           Case { "big.state", "not a TORRIX state file" } })
    {
        const auto started = juce::Time::getMillisecondCounter();
        const auto result =
            shell ("'" TORRIX_RENDER_PATH "' --state " + juce::String (c.state) + " -o out.wav in.wav");
        // Ending within 5 s shows the tool neither read /dev/zero to its end nor waited on the
        // FIFO.
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 5000u) << c.state;
        EXPECT_EQ (result.exitCode, 2) << c.state;
        EXPECT_TRUE (result.output.contains (c.says)) << c.state << ": " << result.output;
        EXPECT_FALSE (file ("out.wav").exists()) << c.state;
    }
}

TEST_F (RenderTool, PlotsAndStatesFollowTheOutputsRulesAndNoOutputReplacesAnInput)
{
    writeWav ("in.wav", burstsOverNoiseFloor (4800, 48000.0));
    writeWav ("a.wav", burstsOverNoiseFloor (4800, 48000.0, 2));
    writeWav ("a-gated.wav", burstsOverNoiseFloor (4800, 48000.0, 3));
    ASSERT_TRUE (file ("plot.png").replaceWithText ("an older plot"));
    ASSERT_TRUE (file ("empty").createDirectory());
    // link.png points at in.wav, so a plot written through the link would replace the input.
    ASSERT_TRUE (file ("in.wav").createSymbolicLink (file ("link.png"), true));
    juce::MemoryBlock inBefore, aGatedBefore;
    ASSERT_TRUE (file ("in.wav").loadFileAsData (inBefore));
    ASSERT_TRUE (file ("a-gated.wav").loadFileAsData (aGatedBefore));

    struct Case
    {
        const char* what;
        juce::StringArray arguments;
        const char* says;
    };
    const Case cases[] = {
        { "a plot over the input",
          { "--plot", path ("in.wav"), path ("in.wav") },
          "would replace the input" },
        { "a state over the input",
          { "--save-state", path ("in.wav"), "--threshold", "-50", path ("in.wav") },
          "would replace the input" },
        { "a plot over the audio output",
          { "--plot", path ("o.wav"), "-o", path ("o.wav"), path ("in.wav") },
          "same file" },
        { "an output over another input",
          { "--force", path ("a.wav"), path ("a-gated.wav") },
          "would replace the input" },
        { "a plot that exists",
          { "--plot", path ("plot.png"), "-o", path ("o.wav"), path ("in.wav") },
          "already exists" },
        { "a plot on a directory",
          { "--plot", path ("empty"), "-o", path ("o.wav"), path ("in.wav") },
          "directory" },
        { "a plot through a link to the input",
          { "--plot", path ("link.png"), path ("in.wav") },
          "would replace the input" },
        { "a state that exists",
          { "--save-state", path ("plot.png"), "--threshold", "-50" },
          "already exists" },
    };

    for (const auto& c : cases)
    {
        const auto result = run (c.arguments);
        // Each refusal, whatever its exit code, leaves no audio output behind.
        EXPECT_NE (result.exitCode, 0) << c.what;
        EXPECT_TRUE (result.output.contains (c.says)) << c.what << ": " << result.output;
        EXPECT_FALSE (file ("o.wav").exists()) << c.what;
    }

    juce::MemoryBlock inAfter, aGatedAfter;
    ASSERT_TRUE (file ("in.wav").loadFileAsData (inAfter));
    ASSERT_TRUE (file ("a-gated.wav").loadFileAsData (aGatedAfter));
    // The inputs, the other file and the older plot are byte for byte as they were after all the
    // cases.
    EXPECT_EQ (inAfter, inBefore);
    EXPECT_EQ (aGatedAfter, aGatedBefore);
    EXPECT_EQ (file ("plot.png").loadFileAsString(), "an older plot");

    // Asked to, a plot and a state replace what is there, whole.
    EXPECT_EQ (run ({ "-q", "--force", "--plot", path ("plot.png"), "--save-state", path ("saved.state"),
                      "-o", path ("o.wav"), path ("in.wav") })
                   .exitCode,
               0);
    juce::MemoryBlock plot;
    ASSERT_TRUE (file ("plot.png").loadFileAsData (plot));
    // A PNG begins with the byte 0x89 and the letters PNG, which shows that the old text was
    // replaced by an image.
    EXPECT_TRUE (plot.getSize() > 8 && std::memcmp (plot.getData(), "\x89PNG", 4) == 0);
    EXPECT_TRUE (file ("saved.state").getSize() > 0);
}

TEST_F (RenderTool, AFullDiskNeverLeavesATruncatedOutput)
{
    // A 2 MiB file system, filled a little more each time, so that the disk fills
    // at every point of the last blocks' writing, the last flush included.
    const auto disk = file ("disk");
    ASSERT_TRUE (disk.createDirectory());
    // The mount needs root. Without root, or if the mount fails, the test is skipped.
    if (geteuid() != 0 ||
        std::system (
            ("mount -t tmpfs -o size=2m tmpfs '" + disk.getFullPathName() + "' 2> /dev/null").toRawUTF8()) !=
            0)
        GTEST_SKIP() << "needs root and a tmpfs mount";
    const auto unmount = [&disk] { std::system (("umount '" + disk.getFullPathName() + "'").toRawUTF8()); };
    // The unmount runs in the destructor, so the tmpfs is unmounted even when an assertion returns
    // early.
    struct Unmount
    {
        std::function<void()> action;
        ~Unmount() { action(); }
    } unmountAtTheEnd { unmount };

    juce::Random random (3);
    // 520000 frames of 16-bit stereo is 2080000 bytes, just under 2 MiB, so the output nearly
    // fills the disk.
    writeWav (
        "in.wav",
        testing_helpers::makeBuffer (2, 520000, [&] (int, int) { return 0.1f * random.nextFloat() - 0.05f; }),
        16);
    ASSERT_EQ (run ({ "-q", "-o", path ("whole.wav"), path ("in.wav") }).exitCode, 0);
    const auto wholeSize = file ("whole.wav").getSize();
    ASSERT_LT (wholeSize, 2 * 1024 * 1024);

    int completed = 0, refused = 0;
    // The filler grows in 4 KiB steps up to 64 KiB, which moves the point where the space runs
    // out.
    for (int fillerBytes = 0; fillerBytes <= 65536; fillerBytes += 4096)
    {
        const auto filler = disk.getChildFile ("filler");
        ASSERT_TRUE (filler.replaceWithData (
            juce::MemoryBlock ((size_t) std::max (fillerBytes, 1), true).getData(), (size_t) fillerBytes));
        const auto output = disk.getChildFile ("out.wav");
        const auto result = run ({ "-q", "-o", output.getFullPathName(), path ("in.wav") });
        if (result.exitCode == 0)
        {
            EXPECT_EQ (output.getSize(), wholeSize) << fillerBytes << " bytes used: " << result.output;
            ++completed;
        }
        else
        {
            EXPECT_FALSE (output.exists()) << fillerBytes << " bytes used";
            EXPECT_TRUE (result.output.contains ("disk full")) << result.output;
            ++refused;
        }
        // Whether the run completed or was refused, no part file may remain on the disk.
        EXPECT_EQ (disk.getNumberOfChildFiles (juce::File::findFiles, ".*.torrix-part-*"), 0)
            << "a part file was left";
        output.deleteFile();
    }
    // Both outcomes must occur across the steps, which shows that the range reaches past the point
    // where the disk fills.
    EXPECT_GT (completed, 0);
    EXPECT_GT (refused, 0);
}

TEST_F (RenderTool, NonFiniteSamplesCarriedIntoAFloatOutputAreCounted)
{
    auto audio = burstsOverNoiseFloor (48000, 48000.0);
    // Two NaNs and one infinity across both channels make three non-finite samples.
    audio.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    audio.setSample (1, 20000, std::numeric_limits<float>::quiet_NaN());
    audio.setSample (0, 30000, std::numeric_limits<float>::infinity());
    writeWav ("odd.wav", audio, 32);

    const auto floatOutput = run ({ "-q", "-o", path ("float.wav"), path ("odd.wav") });
    EXPECT_EQ (floatOutput.exitCode, 0) << floatOutput.output;
    EXPECT_TRUE (floatOutput.output.contains ("3 samples that are not numbers")) << floatOutput.output;

    // An integer output has no such samples to carry: nothing to say.
    const auto integerOutput = run ({ "-q", "--bits", "24", "-o", path ("int.wav"), path ("odd.wav") });
    EXPECT_EQ (integerOutput.exitCode, 0) << integerOutput.output;
    EXPECT_FALSE (integerOutput.output.contains ("not numbers")) << integerOutput.output;
}

TEST_F (RenderTool, PipesAndShortFilesGetTheRightWords)
{
    writeWav ("in.wav", burstsOverNoiseFloor (48000, 48000.0), 24);
    writeWav ("long.wav", burstsOverNoiseFloor (10 * 48000, 48000.0), 24);

    // A reader that had enough (| head): quiet, with the status SIGPIPE gives.
    const auto head =
        shell ("('" TORRIX_RENDER_PATH "' -o - long.wav 2> err.txt; echo $? > code.txt) | head -c 100 "
               "> /dev/null");
    EXPECT_EQ (file ("code.txt").loadFileAsString().trim(), "141") << head.output;
    EXPECT_EQ (file ("err.txt").loadFileAsString(), "");

    struct Case
    {
        const char* commandLine;
        const char* says;
    };
    for (const auto& c :
         { Case { ": | '" TORRIX_RENDER_PATH "' -o out.wav -", "standard input: empty" },
           Case { "'" TORRIX_RENDER_PATH "' --type wav -o /dev/fd/1 in.wav | cat > /dev/null",
                  "leads to a pipe; use -o - for standard output" },
           Case { "'" TORRIX_RENDER_PATH "' --analyse in.wav", "too short to learn a noise floor" } })
    {
        const auto result = shell (c.commandLine); // a pipeline's status is its last command's
        EXPECT_TRUE (result.output.contains (c.says)) << c.commandLine << ": " << result.output;
    }
}

TEST_F (RenderTool, APlotsMemoryStaysTheSameHoweverLongTheFile)
{
    // Twenty minutes at 8 kHz, gated sample by sample: 9.6 million blocks to plot.
    {
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream> (file ("long.wav"));
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), 8000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        const auto minute = burstsOverNoiseFloor (8000 * 60, 8000.0);
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (minute, 0, minute.getNumSamples()));
    }

    const std::string program = TORRIX_RENDER_PATH, input = path ("long.wav").toStdString(),
                      output = path ("out.wav").toStdString(), plot = path ("plot.png").toStdString();
    const pid_t pid = fork();
    ASSERT_GE (pid, 0);
    if (pid == 0)
    {
        execl (program.c_str(), program.c_str(), "-q", "--block", "1", "--plot", plot.c_str(), "-o",
               output.c_str(), input.c_str(), static_cast<char*> (nullptr));
        _exit (127);
    }
    int status = 0;
    rusage usage {};
    // wait4 also returns the child's resource use, and ru_maxrss is its peak memory.
    ASSERT_EQ (wait4 (pid, &status, 0, &usage), pid);
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0);
    EXPECT_TRUE (file ("plot.png").existsAsFile());
    // A record a block would take about 200 MB here; what it keeps is bounded.
    EXPECT_LT (usage.ru_maxrss, 100 * 1024) << "peak memory in KiB";
}

TEST_F (RenderTool, AStreamThatIsNotAudioIsRefusedBeforeItIsKept)
{
    ASSERT_TRUE (file ("tmp").createDirectory());
    const auto started = juce::Time::getMillisecondCounter();
    // 50 MB of zeros must be refused with exit code 1 within 10 s, leaving nothing spooled into
    // tmp and no output.
    const auto zeros =
        shell ("head -c 50000000 /dev/zero | TMPDIR=tmp '" TORRIX_RENDER_PATH "' -o out.wav -");
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 10000u);
    EXPECT_EQ (zeros.exitCode, 1) << zeros.output;
    EXPECT_TRUE (zeros.output.contains ("not WAV, AIFF, FLAC, Ogg, CAF, Wave64 or MP3 audio"))
        << zeros.output;
    EXPECT_EQ (file ("tmp").getNumberOfChildFiles (juce::File::findFiles), 0);
    EXPECT_FALSE (file ("out.wav").exists());
}

TEST_F (RenderTool, OptionsAreReadStrictlyAndMistakesNamed)
{
    writeWav ("in.wav", burstsOverNoiseFloor (4800, 48000.0));
    struct Case
    {
        juce::StringArray arguments;
        const char* says;
    };
    // Tokens that a loose number parser might accept, such as --, -, . and e, must each be refused
    // by name. A misspelt option gets a suggestion, and a repeated -o is refused.
    const Case cases[] = {
        { { "--threshold", "--", path ("in.wav") }, "--threshold takes a number, not \"--\"" },
        { { "--threshold", "-", path ("in.wav") }, "takes a number, not \"-\"" },
        { { "--threshold", ".", path ("in.wav") }, "takes a number, not \".\"" },
        { { "--threshold", "e", path ("in.wav") }, "takes a number, not \"e\"" },
        { { "--analyse=x", path ("in.wav") }, "--analyse takes no value" },
        { { "--help=x" }, "--help takes no value" },
        { { "--version=x" }, "--version takes no value" },
        { { "--treshold", "-50", path ("in.wav") }, "unknown option --treshold (did you mean --threshold?)" },
        { { "-o", path ("a.wav"), "-o", path ("b.wav"), path ("in.wav") }, "-o is given twice" },
    };
    for (const auto& c : cases)
    {
        const auto result = run (c.arguments);
        EXPECT_EQ (result.exitCode, 2) << c.arguments.joinIntoString (" ");
        EXPECT_TRUE (result.output.contains (c.says))
            << c.arguments.joinIntoString (" ") << ": " << result.output;
    }
    // No refused command line may write any output.
    EXPECT_FALSE (file ("a.wav").exists() || file ("b.wav").exists() || file ("in-gated.wav").exists());

    // Short flags together (the last one wins), and numbers as people write them; -v
    // names each file's formats.
    const auto verbose = run ({ "-qv", "--threshold", "-4.5e1", "-o", path ("ok.flac"), path ("in.wav") });
    EXPECT_EQ (verbose.exitCode, 0) << verbose.output;
    EXPECT_TRUE (verbose.output.contains ("threshold -45.0 dB")) << verbose.output;
    EXPECT_TRUE (verbose.output.contains ("[WAV, 48000 Hz, 2 channel(s), 32-bit float -> FLAC, 24-bit]"))
        << verbose.output;
}
