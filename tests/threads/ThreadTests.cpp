// The processor shared by two threads as a host shares it: an audio thread
// running processBlock without pause, and a message thread automating the
// parameters, saving and restoring state and opening, animating, painting and
// closing the editor. Built with ThreadSanitizer in CI; in any build it checks
// that processBlock never allocates.
#include "gui/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "PluginDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

// ThreadSanitizer brings its own operator new and delete; under it the
// allocation count is left to the other builds.
#if defined(__SANITIZE_THREAD__)
#define TORRIX_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TORRIX_COUNTS_ALLOCATIONS 0
#endif
#endif
#ifndef TORRIX_COUNTS_ALLOCATIONS
#define TORRIX_COUNTS_ALLOCATIONS 1
#endif

namespace
{
std::atomic<long> audioThreadAllocations { 0 };
thread_local bool countAllocationsHere = false;

[[maybe_unused]] void* allocate (std::size_t size)
{
    if (countAllocationsHere)
        audioThreadAllocations.fetch_add (1, std::memory_order_relaxed);

    if (void* memory = std::malloc (size == 0 ? 1 : size))
        return memory;

    throw std::bad_alloc();
}
} // namespace

#if TORRIX_COUNTS_ALLOCATIONS
// Every allocation in the process passes through here; only the audio thread's
// are counted. The sized forms are declared first because not every compiler
// declares them.
#if ! __cpp_sized_deallocation
void operator delete (void* memory, std::size_t) noexcept;
void operator delete[] (void* memory, std::size_t) noexcept;
#endif

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new (size, tag);
}
void operator delete (void* memory) noexcept { std::free (memory); }
void operator delete[] (void* memory) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { std::free (memory); }
#endif

namespace
{
/** A transport that the audio thread flips between playing and stopped. */
struct AlternatingPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        return info;
    }

    bool playing = false; // touched by the audio thread only
};

using plugin_driver::setParameter;

TEST (Threads, AudioAndMessageThreadsShareTheProcessorSafely)
{
    TORRIXAudioProcessor processor;
    AlternatingPlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (48000.0, 512);

    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 };

    std::thread audioThread ([&] {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (1);

        countAllocationsHere = true;
        while (running.load())
        {
            const float level = (blocks.load() / 20) % 2 == 0 ? 0.5f : 0.0001f;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, level * (random.nextFloat() * 2.0f - 1.0f));

            playHead.playing = (blocks.load() / 7) % 2 == 0;
            processor.processBlock (buffer, midi);
            blocks.fetch_add (1);
        }
        countAllocationsHere = false;
    });

    juce::Random random (2);
    juce::Image screen (juce::Image::ARGB, 400, 400, true, juce::SoftwareImageType());

    for (int round = 0; round < 12; ++round)
    {
        setParameter (processor, params::threshold.id, -80.0f + 70.0f * random.nextFloat());
        setParameter (processor, params::attack.id, 0.1f + 49.9f * random.nextFloat());
        setParameter (processor, params::release.id, 5.0f + 495.0f * random.nextFloat());

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        processor.setStateInformation (state.getData(), (int) state.getSize());

        {
            TORRIXAudioProcessorEditor editor (processor);
            for (int tick = 0; tick < 20; ++tick)
            {
                editor.timerCallback();
                if (auto* overlay = plugin_driver::findGlowOverlay (editor))
                    overlay->timerCallback();
                setParameter (processor, params::release.id, 5.0f + 495.0f * random.nextFloat());

                juce::Graphics g (screen);
                editor.paintEntireComponent (g, true);
                processor.suggestThreshold(); // what the threshold's menu asks while audio runs
            }
        }
    }

    // Let the audio thread run a while longer than the message thread's work, however slow the build.
    const long target = blocks.load() + 200;
    while (blocks.load() < target)
        std::this_thread::yield();

    running.store (false);
    audioThread.join();
    processor.setPlayHead (nullptr);

    EXPECT_GT (blocks.load(), 200);
    EXPECT_EQ (audioThreadAllocations.load(), 0) << "processBlock allocated on the audio thread";
}

TEST (Threads, TheAllocationCounterSeesAllocations)
{
    if (! TORRIX_COUNTS_ALLOCATIONS)
        GTEST_SKIP() << "allocations are not counted under ThreadSanitizer";

    audioThreadAllocations.store (0);
    countAllocationsHere = true;
    auto* probe = new std::vector<int> (100);
    countAllocationsHere = false;
    delete probe;
    EXPECT_GE (audioThreadAllocations.load(), 2); // the counter itself works
    audioThreadAllocations.store (0);
}
} // namespace
