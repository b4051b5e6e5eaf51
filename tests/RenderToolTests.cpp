#include "PluginProcessor.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#if JUCE_LINUX || JUCE_MAC
#include <csignal>
#include <fcntl.h>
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
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("torrix-render-test", "", false);
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    struct Run
    {
        int exitCode;
        juce::String output;
    };

    Run run (juce::StringArray arguments)
    {
        arguments.insert (0, TORRIX_RENDER_PATH);
        juce::ChildProcess process;
        EXPECT_TRUE (
            process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        const auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        return { static_cast<int> (process.getExitCode()), output };
    }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    juce::String path (const juce::String& name) const { return file (name).getFullPathName(); }

    void writeWav (const juce::String& name, const juce::AudioBuffer<float>& audio, int bits = 32,
                   double rate = 48000.0)
    {
        juce::WavAudioFormat wav;
        file (name).deleteFile(); // a file stream appends to what is there
        auto stream = std::make_unique<juce::FileOutputStream> (file (name));
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), rate, (unsigned int) audio.getNumChannels(), bits, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }

    juce::AudioBuffer<float> readWav (const juce::String& name, int* bits = nullptr)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (file (name).createInputStream().release(), true));
        EXPECT_NE (reader, nullptr) << name;
        if (reader == nullptr)
            return {};
        if (bits != nullptr)
            *bits = (int) reader->bitsPerSample;
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }

    /** Names of every file in the folder, hidden ones included. */
    juce::StringArray filesInFolder() const
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
            names.add (entry.getFile().getFileName());
        names.sort (false);
        return names;
    }

    juce::File folder;
};

/** What the processor makes of a file's audio when driven directly, as the tool should. */
juce::AudioBuffer<float> gatedDirectly (const juce::AudioBuffer<float>& input, int blockSize, float threshold,
                                        float attack, float release, double rate = 48000.0)
{
    TORRIXAudioProcessor processor;
    setParameter (processor, params::threshold.id, threshold);
    setParameter (processor, params::attack.id, attack);
    setParameter (processor, params::release.id, release);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> stereo (2, input.getNumSamples());
    for (int c = 0; c < 2; ++c)
        stereo.copyFrom (c, 0, input, std::min (c, input.getNumChannels() - 1), 0, input.getNumSamples());

    testing_helpers::processInBlocks (processor, stereo, blockSize);

    juce::AudioBuffer<float> result (input.getNumChannels(), input.getNumSamples());
    for (int c = 0; c < input.getNumChannels(); ++c)
        result.copyFrom (c, 0, stereo, c, 0, input.getNumSamples());
    return result;
}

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

    for (const auto& c : { Case { "stereo float", 2, 32, 512, 0.0f }, Case { "mono float", 1, 32, 100, 0.0f },
                           Case { "stereo 24-bit", 2, 24, 64, 1.5f / 8388608.0f } })
    {
        auto input = burstsOverNoiseFloor (30000, 48000.0, 5);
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
        EXPECT_LE (largestDifference (output, gatedDirectly (input, c.block, -40.0f, 1.0f, 20.0f)),
                   c.tolerance)
            << c.what;
        EXPECT_TRUE (result.output.contains ("attenuating by more than 1 dB")) << result.output;

        file ("out.wav").deleteFile();
    }
}

TEST_F (RenderTool, ClampsValuesLikeAHostAndSaysSo)
{
    const auto input = burstsOverNoiseFloor (20000, 48000.0, 9);
    writeWav ("in.wav", input);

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

    ASSERT_EQ (
        run ({ "--threshold", "-33", "--attack", "2.5", "--save-state", path ("gate.state") }).exitCode, 0);
    juce::MemoryBlock saved;
    ASSERT_TRUE (file ("gate.state").loadFileAsData (saved));
    EXPECT_EQ (juce::String (static_cast<const char*> (saved.getData()), 4), "VC2!");

    ASSERT_EQ (run ({ "--state", path ("gate.state"), "-o", path ("a.wav"), path ("in.wav") }).exitCode, 0);
    ASSERT_EQ (
        run ({ "--threshold", "-33", "--attack", "2.5", "-o", path ("b.wav"), path ("in.wav") }).exitCode, 0);
    EXPECT_TRUE (file ("a.wav").hasIdenticalContentTo (file ("b.wav")));
}

TEST_F (RenderTool, EveryErrorIsOneClearLineAndLeavesNoOutput)
{
    writeWav ("in.wav", burstsOverNoiseFloor (4000, 48000.0));
    writeWav ("three.wav", testing_helpers::constantBuffer (3, 100, 0.1f));
    file ("text.wav").replaceWithText ("this is not audio");
    file ("taken.wav").replaceWithText ("keep me");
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
    for (const auto* option :
         { "--threshold DB", "--attack MS", "--release MS", "--state FILE", "--save-state FILE", "--block N",
           "--plot FILE.png", "--jobs N", "--force", "-o OUT", "--out-dir DIR", "--version", "default -68",
           "default 26", "default 200", "default 512" })
        EXPECT_TRUE (help.output.contains (option)) << option;

    const auto version = run ({ "--version" });
    EXPECT_EQ (version.exitCode, 0);
    EXPECT_EQ (version.output.trim(), "torrix-render " TORRIX_VERSION);
}

TEST_F (RenderTool, ABatchGoesOnPastAFailedFile)
{
    writeWav ("good.wav", burstsOverNoiseFloor (4000, 48000.0));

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
        writeWav ("in" + juce::String (i) + ".wav",
                  burstsOverNoiseFloor (20000 + 1000 * i, 48000.0, (juce::uint32) i));
        inputs.add (path ("in" + juce::String (i) + ".wav"));
    }

    auto withOptions = [&] (juce::StringArray options) {
        options.addArray (inputs);
        return options;
    };
    ASSERT_EQ (run (withOptions ({ "--jobs", "1", "--out-dir", path ("one") })).exitCode, 0);
    ASSERT_EQ (run (withOptions ({ "--jobs", "2", "--out-dir", path ("two"), "--plot", path ("plot.png") }))
                   .exitCode,
               0);

    for (int i = 0; i < 4; ++i)
    {
        const auto name = "in" + juce::String (i) + "-gated.wav";
        EXPECT_TRUE (
            file ("one").getChildFile (name).hasIdenticalContentTo (file ("two").getChildFile (name)))
            << name;

        const auto plot = juce::ImageFileFormat::loadFrom (file ("plot-in" + juce::String (i) + ".png"));
        EXPECT_EQ (plot.getWidth(), 1200) << i;
    }
}

/** Overwrites four bytes at an offset of a file, little- or big-endian. */
void patchUint32 (const juce::File& file, size_t offset, juce::uint32 value, bool bigEndian)
{
    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    auto* bytes = static_cast<juce::uint8*> (data.getData());
    for (size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<juce::uint8> (value >> (bigEndian ? 8 * (3 - i) : 8 * i));
    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
}

size_t offsetOf (const juce::File& file, const char* id)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    const std::string bytes (static_cast<const char*> (data.getData()), data.getSize());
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

    const Case cases[] = {
        { "longer.wav", [&] (const auto& f) { patchUint32 (f, offsetOf (f, "data") + 4, 0xfffffa00, false); },
          "header says 6:12:49" },
        { "zero.wav", [&] (const auto& f) { patchUint32 (f, offsetOf (f, "data") + 4, 0, false); },
          "header says 0:00.0" },
        { "streaming.wav",
          [&] (const auto& f) { patchUint32 (f, offsetOf (f, "data") + 4, 0xffffffff, false); },
          "header says 6:12:49" },
        { "longer.aiff",
          [&] (const auto& f) {
              patchUint32 (f, offsetOf (f, "COMM") + 10, 0x7fffffff, true);
              patchUint32 (f, offsetOf (f, "SSND") + 4, 0x7ffffff0, true);
          },
          "header says 3:06:24" },
        { "zero.aiff", [&] (const auto& f) { patchUint32 (f, offsetOf (f, "COMM") + 10, 0, true); },
          "header says 0:00.0" },
        { "longer.flac",
          [&] (const auto& f) { patchUint32 (f, offsetOf (f, "fLaC") + 22, 0x7fffffff, true); },
          "header says 12:25:39" },
    };

    for (const auto& c : cases)
    {
        const juce::String name (c.name);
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
    const auto result = run ({ path ("folder.wav") });
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_TRUE (result.output.contains ("folder.wav: is a directory")) << result.output;
}

#if JUCE_LINUX || JUCE_MAC
TEST_F (RenderTool, ASignalMidFileRemovesItsPartFileAndKeepsFinishedOutputs)
{
    // A short file that is finished first, and one long enough (five minutes, fed
    // sample by sample) to be caught in the middle.
    writeWav ("done.wav", burstsOverNoiseFloor (4800, 48000.0));
    {
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream> (file ("long.wav"));
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), 48000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        const auto second = burstsOverNoiseFloor (48000, 48000.0);
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (second, 0, 48000));
    }

    struct Case
    {
        int signalNumber;
        int exitCode;
        const char* name;
    };

    for (const auto& c :
         { Case { SIGINT, 130, "SIGINT" }, Case { SIGTERM, 143, "SIGTERM" }, Case { SIGHUP, 129, "SIGHUP" } })
    {
        const auto out = file (juce::String ("out-") + c.name);
        ASSERT_TRUE (out.createDirectory());
        const auto log = file (juce::String ("log-") + c.name);

        const std::string program = TORRIX_RENDER_PATH;
        const std::string outDir = out.getFullPathName().toStdString();
        const std::string done = path ("done.wav").toStdString(), longer = path ("long.wav").toStdString();
        const std::string logPath = log.getFullPathName().toStdString();

        const pid_t pid = fork();
        ASSERT_GE (pid, 0);
        if (pid == 0)
        {
            const int fd = open (logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2 (fd, STDERR_FILENO);
            execl (program.c_str(), program.c_str(), "--jobs", "1", "--block", "1", "--out-dir",
                   outDir.c_str(), done.c_str(), longer.c_str(), static_cast<char*> (nullptr));
            _exit (127);
        }

        // Wait for the long file's part file, then interrupt.
        bool caught = false;
        for (int wait = 0; wait < 20000 && ! caught; ++wait)
        {
            for (const auto& entry :
                 juce::RangedDirectoryIterator (out, false, ".long-gated.wav.part-*", juce::File::findFiles))
                caught = entry.getFile().getSize() > 0;
            if (! caught)
                juce::Thread::sleep (1);
        }
        EXPECT_TRUE (caught) << c.name << ": the long file never started";
        kill (pid, c.signalNumber);

        int status = 0;
        ASSERT_EQ (waitpid (pid, &status, 0), pid);
        ASSERT_TRUE (WIFEXITED (status)) << c.name;
        EXPECT_EQ (WEXITSTATUS (status), c.exitCode) << c.name;

        juce::StringArray left;
        for (const auto& entry : juce::RangedDirectoryIterator (out, false, "*", juce::File::findFiles))
            left.add (entry.getFile().getFileName());
        EXPECT_EQ (left, juce::StringArray ("done-gated.wav")) << c.name;

        const auto said = log.loadFileAsString();
        EXPECT_TRUE (said.contains (juce::String ("torrix-render: interrupted by ") + c.name)) << said;
    }
}
#endif
} // namespace
