/*
 * Loads the built audio unit shim with dlopen, as a component manager does, and drives the plug-in
 * interface its factories return through the selector table. The fixture opens the module once per
 * suite. Each Opened calls a factory and Open, and its destructor calls Close. Every call goes
 * through Lookup, cast to the procedure type for that selector. The tests check the exported
 * symbols, the render path before and after Initialize, the offered channel layouts, and that
 * class info saves and restores the processor state through the "jucePluginState" entry alone.
 */
#include "platform/AudioUnitShim.h"
#include "plugin/PluginProcessor.h"
#include "TestHelpers.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace
{
/** The module loaded as a component manager loads it: by path, with dlopen. */
struct AudioUnitModule : ::testing::Test
{
    static void SetUpTestSuite()
    {
        // RTLD_NOW resolves every undefined symbol at load time, so a missing dependency fails
        // here rather than in the middle of a test. RTLD_LOCAL keeps the module's symbols out of
        // the global namespace.
        handle = dlopen (TORRIX_AUSHIM_PATH, RTLD_NOW | RTLD_LOCAL);
        // dlerror() supplies the loader's reason for the failure.
        ASSERT_NE (handle, nullptr) << dlerror();
    }

    static void TearDownTestSuite()
    {
        // The handle stays null when the load failed, and dlclose is only called on a real handle.
        if (handle != nullptr)
            dlclose (handle);
        handle = nullptr;
    }

    static TorrixFactoryProc factory (const char* name)
    {
        // dlsym gives null for a name the module doesn't export, which the export test checks
        // before anything calls it.
        return reinterpret_cast<TorrixFactoryProc> (dlsym (handle, name));
    }

    /** One opened instance, closed again at the end of the test. */
    struct Opened
    {
        explicit Opened (TorrixFactoryProc factory)
        {
            // Both factory symbols receive the same fixed description. Every test relies on the
            // factory returning a block for it.
            const TorrixComponentDescription anything { 0x61756678, 0, 0, 0, 0 };
            block = factory (&anything);
            // Open runs before any selector is looked up. Close in the destructor pairs with it.
            block->Open (block, nullptr);
        }

        ~Opened() { block->Close (block); }

        template <typename Proc>
        Proc select (std::int16_t selector)
        {
            // Lookup yields one untyped procedure pointer per selector, and the caller names its
            // signature through Proc. A Proc that doesn't match the selector would call with the
            // wrong arguments.
            return reinterpret_cast<Proc> (block->Lookup (selector));
        }

        TorrixClassInfo save()
        {
            TorrixClassInfo info;
            // EXPECT rather than ASSERT, because googletest's ASSERT macros can only be used in
            // functions returning void.
            EXPECT_EQ (select<TorrixGetClassInfoProc> (torrixSelectGetClassInfo) (block, &info), torrixNoErr);
            return info;
        }

        TorrixStatus restore (const TorrixClassInfo& info)
        {
            return select<TorrixSetClassInfoProc> (torrixSelectSetClassInfo) (block, &info);
        }

        TorrixPlugInInterface* block = nullptr;
    };

    // Inline static, so the whole suite shares one handle without a separate out-of-class
    // definition.
    static inline void* handle = nullptr;
};

TEST_F (AudioUnitModule, ExportsBothFactoriesAndNothingElse)
{
    EXPECT_NE (factory ("TORRIXAUFactory"), nullptr);
    EXPECT_NE (factory ("JuceAUFactory"), nullptr);

    juce::ChildProcess nm;
    // With -D and --defined-only, nm lists only the dynamic symbols the module itself defines, so
    // any extra export shows up as an extra line.
    ASSERT_TRUE (nm.start (juce::StringArray { "nm", "-D", "--defined-only", TORRIX_AUSHIM_PATH }));
    const auto symbols = juce::StringArray::fromLines (nm.readAllProcessOutput().trim());
    ASSERT_EQ (symbols.size(), 2) << symbols.joinIntoString ("\n");
    // nm sorts by name, and 'J' sorts before 'T', so JuceAUFactory comes first. " T " marks a
    // symbol in the text section.
    EXPECT_TRUE (symbols[0].endsWith (" T JuceAUFactory"));
    EXPECT_TRUE (symbols[1].endsWith (" T TORRIXAUFactory"));
}

TEST_F (AudioUnitModule, EitherFactoryGivesAWorkingGate)
{
    for (const auto* name : { "TORRIXAUFactory", "JuceAUFactory" })
    {
        Opened unit (factory (name));
        auto renderBlock = unit.select<TorrixRenderProc> (torrixSelectRender);
        std::vector<float> left (512), right (512);
        float* channels[] = { left.data(), right.data() };

        // Rendering before Initialize is refused.
        EXPECT_EQ (renderBlock (unit.block, channels, 2, 512), torrixErrUninitialized) << name;
        // Initialize sets 48 kHz and a maximum of 512 frames per render call.
        ASSERT_EQ (unit.select<TorrixInitializeProc> (torrixSelectInitialize) (unit.block, 48000.0, 512),
                   torrixNoErr);
        // 1024 frames is over the 512 maximum given to Initialize.
        EXPECT_EQ (renderBlock (unit.block, channels, 2, 1024), torrixErrTooManyFrames) << name;

        // Render works in place on the channel arrays, so each block refills them with the test
        // level first.
        auto renderConstant = [&] (float value, int blocks) {
            for (int b = 0; b < blocks; ++b)
            {
                std::fill (left.begin(), left.end(), value);
                std::fill (right.begin(), right.end(), value);
                EXPECT_EQ (renderBlock (unit.block, channels, 2, 512), torrixNoErr);
            }
        };

        renderConstant (0.5f, 10);
        // After ten blocks at 0.5, the last sample equals the input exactly.
        EXPECT_FLOAT_EQ (right[511], 0.5f) << name; // loud: passes at unity

        // 200 blocks of 512 frames is 102400 samples, about 2.1 s at 48 kHz.
        renderConstant (0.0001f, 200); // -80 dB, two seconds: closed
        // The output must be at least 40 dB below an input that was already at -80 dB.
        EXPECT_LT (right[511], 0.0001f * 0.01f) << name;

        EXPECT_EQ (unit.select<TorrixUninitializeProc> (torrixSelectUninitialize) (unit.block), torrixNoErr);
    }
}

TEST_F (AudioUnitModule, OffersExactlyStereoInStereoOut)
{
    Opened unit (factory ("TORRIXAUFactory"));
    // There is room for eight entries. The returned count says how many were filled.
    TorrixChannelConfig configs[8] {};
    const auto count =
        unit.select<TorrixGetChannelConfigsProc> (torrixSelectGetChannelConfigs) (unit.block, configs, 8);

    ASSERT_EQ (count, 1);
    EXPECT_EQ (configs[0].inChannels, 2);
    EXPECT_EQ (configs[0].outChannels, 2);
}

juce::String thresholdIn (const TorrixClassInfo& info)
{
    // Gives an empty string when the preset has no state blob, so a missing blob fails the
    // comparison with a threshold text.
    const auto* state = info.data ("jucePluginState");
    if (state == nullptr)
        return {};
    // Decodes the processor's binary state into XML, then finds the child whose id attribute
    // matches the threshold's id.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state->data(), (int) state->size());
    auto* child = xml->getChildByAttribute ("id", params::threshold.id);
    return child != nullptr ? child->getStringAttribute ("value") : juce::String();
}

TorrixClassInfo::Value blobWithThreshold (float thresholdDb)
{
    // A fresh processor with only the threshold changed writes the blob, so the blob has exactly
    // the layout the plug-in itself saves.
    TORRIXAudioProcessor source;
    testing_helpers::setParameter (source, params::threshold.id, thresholdDb);
    juce::MemoryBlock block;
    source.getStateInformation (block);
    const auto* bytes = static_cast<const std::uint8_t*> (block.getData());
    return std::vector<std::uint8_t> (bytes, bytes + block.getSize());
}

TEST_F (AudioUnitModule, SavesTheStateBlobInThePreset)
{
    Opened unit (factory ("TORRIXAUFactory"));
    const auto info = unit.save();

    for (const auto* key : { "version", "type", "subtype", "manufacturer", "name", "data" })
        EXPECT_TRUE (info.contains (key)) << key;

    const auto* state = info.data ("jucePluginState");
    ASSERT_NE (state, nullptr);
    // The blob must hold at least nine bytes. Its first four must be the marker checked next.
    ASSERT_GE (state->size(), 9u);
    EXPECT_EQ (std::string (state->begin(), state->begin() + 4), "VC2!");
    // -68.0 is what an untouched processor saves.
    EXPECT_EQ (thresholdIn (info), "-68.0");
}

TEST_F (AudioUnitModule, RestoresOnlyFromTheStateBlob)
{
    struct Case
    {
        const char* what;
        std::function<void (TorrixClassInfo&)> edit;
        TorrixStatus status;
        const char* threshold;
    };

    // Each case edits a freshly saved preset and restores it into the same unit. A threshold of
    // "-68.0" afterwards means the saved state was not applied.
    const Case cases[] = {
        { "a full preset",
          [] (TorrixClassInfo& info) { info.entries["jucePluginState"] = blobWithThreshold (-40.0f); },
          torrixNoErr, "-40.0" },
        { "no state blob restores nothing",
          [] (TorrixClassInfo& info) { info.entries.erase ("jucePluginState"); }, torrixNoErr, "-68.0" },
        { "an empty state blob restores nothing",
          [] (TorrixClassInfo& info) { info.entries["jucePluginState"] = std::vector<std::uint8_t>(); },
          torrixNoErr, "-68.0" },
        { "the per-parameter data entry is ignored",
          [] (TorrixClassInfo& info) {
              info.entries.erase ("jucePluginState");
              // A twelve-byte data entry alone must leave the threshold where it was.
              info.entries["data"] = std::vector<std::uint8_t> (12, 0x3f);
          },
          torrixNoErr, "-68.0" },
        { "another component's preset is refused",
          [] (TorrixClassInfo& info) {
              // A subtype other than this component's makes the restore fail with
              // torrixErrInvalidFile, even though the state blob is valid.
              info.entries["subtype"] = std::int64_t (0x41424344);
              info.entries["jucePluginState"] = blobWithThreshold (-40.0f);
          },
          torrixErrInvalidFile, "-68.0" },
    };

    for (const auto& c : cases)
    {
        // A fresh unit for each case keeps one case's restore from carrying into the next.
        Opened unit (factory ("JuceAUFactory"));
        auto info = unit.save();
        c.edit (info);

        EXPECT_EQ (unit.restore (info), c.status) << c.what;
        // Saving again reads back the state the restore left.
        EXPECT_EQ (thresholdIn (unit.save()), c.threshold) << c.what;
    }
}
} // namespace
