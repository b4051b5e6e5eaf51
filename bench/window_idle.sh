#!/usr/bin/env bash
# What an open, idle TORRIX window costs beside a generic JUCE editor: both
# Standalone apps under Xvfb, no audio, mouse still, measured in turn (three pairs
# of 30 s by default) from the processes' own CPU time. The generic one is built
# here: three float parameters and juce::GenericAudioProcessorEditor, from the
# same JUCE. Goal: TORRIX at most 1.5x the generic editor.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TORRIX_BUILD_DIR:-$root/build}"
torrix="$build_dir/TORRIX_artefacts/Release/Standalone/TORRIX"
seconds="${SECONDS_EACH:-30}"
pairs="${PAIRS:-3}"
work="${TORRIX_GENERIC_DIR:-$build_dir/generic-editor}"

# The generic-editor plug-in, built once and kept in the build folder.
mkdir -p "$work/src"
cat > "$work/src/CMakeLists.txt" << 'CMAKE'
cmake_minimum_required(VERSION 3.22)
project(GenericGate VERSION 1.0.0)
set(CMAKE_CXX_STANDARD 17)
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisfile vorbisenc ogg libpng libjpeg zlib)
juce_add_plugin(GenericGate PRODUCT_NAME "GenericGate" COMPANY_NAME "Bench" PLUGIN_MANUFACTURER_CODE Bnch
                PLUGIN_CODE Gen1 FORMATS Standalone)
target_sources(GenericGate PRIVATE Generic.cpp)
target_compile_definitions(GenericGate PUBLIC JUCE_WEB_BROWSER=0 JUCE_USE_CURL=0 JUCE_DISPLAY_SPLASH_SCREEN=0)
target_link_libraries(GenericGate PRIVATE juce::juce_audio_utils PkgConfig::CODECS)
CMAKE
cat > "$work/src/Generic.cpp" << 'CPP'
#include <juce_audio_utils/juce_audio_utils.h>

struct GenericGate final : juce::AudioProcessor
{
    GenericGate()
        : AudioProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo())
                                           .withOutput ("Out", juce::AudioChannelSet::stereo()))
    {
        addParameter (new juce::AudioParameterFloat ({ "threshold", 1 }, "Threshold", -80.0f, -10.0f, -68.0f));
        addParameter (new juce::AudioParameterFloat ({ "attack", 1 }, "Attack", 0.1f, 50.0f, 26.0f));
        addParameter (new juce::AudioParameterFloat ({ "release", 1 }, "Release", 5.0f, 500.0f, 200.0f));
    }
    const juce::String getName() const override { return "GenericGate"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return new juce::GenericAudioProcessorEditor (*this); }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new GenericGate(); }
CPP
cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache > /dev/null
cmake --build "$work/build" > "$work/build.log" 2>&1 || { tail -20 "$work/build.log"; exit 1; }
generic="$work/build/GenericGate_artefacts/Release/Standalone/GenericGate"

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# Runs an app on its own virtual display for a while; prints its CPU share in percent.
measure() {
    local app="$1" home display log
    home="$(mktemp -d)"
    display=":$((RANDOM % 400 + 100))"
    Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp > /dev/null 2>&1 &
    local xvfb=$!
    sleep 1
    HOME="$home" DISPLAY="$display" "$app" > /dev/null 2>&1 &
    local pid=$!
    sleep 5 # the window opens and settles
    local before after
    before=$(cpu_ticks "$pid")
    sleep "$seconds"
    after=$(cpu_ticks "$pid")
    kill "$pid" "$xvfb" 2> /dev/null || true
    wait "$pid" "$xvfb" 2> /dev/null || true
    rm -rf "$home"
    awk -v t="$((after - before))" -v hz="$(getconf CLK_TCK)" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * t / hz / s }'
}

torrix_shares=() generic_shares=()
for pair in $(seq 1 "$pairs"); do
    torrix_shares+=("$(measure "$torrix")")
    generic_shares+=("$(measure "$generic")")
    echo "pair $pair: TORRIX ${torrix_shares[-1]} %, generic editor ${generic_shares[-1]} % of one core"
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
t=$(printf '%s\n' "${torrix_shares[@]}" | median)
g=$(printf '%s\n' "${generic_shares[@]}" | median)
awk -v t="$t" -v g="$g" 'BEGIN { printf "Idle window, medians: TORRIX %.2f %%, generic editor %.2f %%; TORRIX / generic = %.2f (goal at most 1.5)\n", t, g, (g > 0 ? t / g : 0) }'
