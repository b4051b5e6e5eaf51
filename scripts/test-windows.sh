#!/usr/bin/env bash
# Tests the Windows build (scripts/build-windows.sh) under Wine, beside the Linux
# build (scripts/build.sh): every unit, host and thread test; that the binaries
# need no DLL beyond Windows' own; that torrix-render.exe writes the same samples
# as the Linux tool from a path with a space and an accent, and stops on Ctrl-C as
# it does on Linux; and that a state saved on either platform restores on the other.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TORRIX_WINDOWS_BUILD_DIR:-$root/build-windows}/build"
linux_build="${TORRIX_BUILD_DIR:-$root/build}"
wine="$root/scripts/wine-run.sh"
export WINEPREFIX="${TORRIX_WINEPREFIX:-$root/build-windows/wine}"
export TORRIX_WINEPREFIX="$WINEPREFIX"

for needed in "$build/tools/torrix-render.exe" "$linux_build/tools/torrix-render"; do
    [ -e "$needed" ] || { echo "missing $needed: run scripts/build-windows.sh and scripts/build.sh"; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# The Windows name of a file here: Wine shows the root folder as drive Z:.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

echo "== Tests under Wine"
# Windows GUI tests need a display; the soak runs only on Linux (minutes each).
# Wine now and then fails to start a test process at all (no output, 0.02 s; the
# same test passes 8 of 8 times alone): such a test gets a second start.
xvfb-run -a ctest --test-dir "$build" --output-on-failure --no-tests=error -j 2 -LE soak --repeat until-pass:2 ||
    fail "tests under Wine"

echo "== DLLs the binaries need"
artefacts="$build/TORRIX_artefacts/Release"
system32="$WINEPREFIX/drive_c/windows/system32"
for binary in "$artefacts/VST3/TORRIX.vst3/Contents/x86_64-win/TORRIX.vst3" "$artefacts/LV2/TORRIX.lv2/TORRIX.dll" \
    "$artefacts/LV2/TORRIX.lv2/TORRIX_ui.dll" "$artefacts/Standalone/TORRIX.exe" "$build/tools/torrix-render.exe"; do
    for dll in $(x86_64-w64-mingw32-objdump -p "$binary" | awk '/DLL Name:/ { print $3 }'); do
        # Every Windows has the DLLs Wine puts in system32; anything else would have to ship.
        [ -n "$(find "$system32" -maxdepth 1 -iname "$dll" -print -quit)" ] ||
            fail "$(basename "$binary") needs $dll, which Windows does not have"
    done
done

echo "== What Explorer shows of them"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
for binary in "$artefacts/Standalone/TORRIX.exe" "$build/tools/torrix-render.exe" \
    "$artefacts/VST3/TORRIX.vst3/Contents/x86_64-win/TORRIX.vst3" "$artefacts/LV2/TORRIX.lv2/TORRIX.dll" \
    "$artefacts/LV2/TORRIX.lv2/TORRIX_ui.dll"; do
    details="$("$wine" "$build/tests/torrix-version-info.exe" "$(windows_path "$binary")" | tr -d '\r')"
    grep -qx "ProductVersion: $version" <<< "$details" || fail "$(basename "$binary") shows no version $version"
    grep -qx "CompanyName: Torrix Audio" <<< "$details" || fail "$(basename "$binary") shows no maker"
    case "$binary" in
    *.exe) grep -qx "Icons: [1-9]" <<< "$details" || fail "$(basename "$binary") has no icon" ;;
    esac
done

echo "== torrix-render.exe against the Linux tool"
sox -n -r 48000 -c 2 -b 24 "$work/loud.wav" synth 0.5 sine 440 vol 0.5
sox -n -r 48000 -c 2 -b 24 "$work/quiet.wav" synth 0.5 whitenoise vol 0.0003
input="$work/take é 1.wav"
sox "$work/loud.wav" "$work/quiet.wav" "$work/loud.wav" "$work/quiet.wav" "$input"
for type in wav flac; do
    "$linux_build/tools/torrix-render" -q --threshold -50 --release 80 -o "$work/linux.$type" "$input"
    "$wine" "$build/tools/torrix-render.exe" -q --threshold=-50 --release 80 \
        -o "$(windows_path "$work/windows é.$type")" "$(windows_path "$input")" || fail "render to $type"
    if ! cmp -s <(sox "$work/linux.$type" -t raw -) <(sox "$work/windows é.$type" -t raw -); then
        fail "the $type written on Windows differs from Linux's"
    fi
done
# A grid of settings over a level that rises through every threshold and falls
# again over a noise floor, then the floor alone (which --threshold auto learns
# from): the gate's ramps, decisions and smoothing all run.
sox -n -r 48000 -c 2 -b 24 "$work/sweep.wav" synth 5 sine 440 vol 0.6 fade t 2.5 5 2.5 pad 0 3
sox -n -r 48000 -c 2 -b 24 "$work/floor.wav" synth 8 pinknoise vol 0.0004
sox -m "$work/sweep.wav" "$work/floor.wav" "$work/grid.wav"
settings=()
for threshold in -95 -80 -71.3 -60 -50 -40 -25.5 -10 -5; do
    for times in "0.1 5" "3.3 80" "26 200" "50 500"; do
        settings+=("--threshold $threshold --attack ${times% *} --release ${times#* } --block 512")
    done
done
for block in 1 64 4096; do
    settings+=("--threshold -40 --block $block" "--threshold -61.3 --attack 0.1 --release 500 --block $block")
done
for block in 1 64 512 4096; do
    settings+=("--threshold auto --block $block")
done
differing=()
for setting in "${settings[@]}"; do
    # shellcheck disable=SC2086 # the setting is a list of options
    "$linux_build/tools/torrix-render" -q $setting -o "$work/grid-linux.wav" --force "$work/grid.wav" \
        2> "$work/grid.log" || { cat "$work/grid.log"; fail "render with $setting on Linux"; }
    # shellcheck disable=SC2086
    "$wine" "$build/tools/torrix-render.exe" -q $setting -o "$(windows_path "$work/grid-windows.wav")" --force \
        "$(windows_path "$work/grid.wav")" 2> "$work/grid.log" || { cat "$work/grid.log"; fail "render with $setting"; }
    cmp -s "$work/grid-linux.wav" "$work/grid-windows.wav" || differing+=("$setting")
done
if [ ${#differing[@]} -gt 0 ]; then
    fail "$((${#differing[@]})) of ${#settings[@]} settings give other samples on Windows: $(printf '[%s] ' "${differing[@]}")"
else
    echo "the same samples on Windows and Linux in all ${#settings[@]} settings"
fi
# Messages and exit codes as on Linux.
"$linux_build/tools/torrix-render" "$work/none.wav" > /dev/null 2>&1 && linux_code=0 || linux_code=$?
"$wine" "$build/tools/torrix-render.exe" "$(windows_path "$work/none.wav")" > "$work/missing.txt" 2>&1 &&
    windows_code=0 || windows_code=$?
[ "$linux_code" = "$windows_code" ] || fail "a missing input exits $windows_code on Windows, $linux_code on Linux"
grep -q "none.wav" "$work/missing.txt" || fail "a missing input is not named: $(cat "$work/missing.txt")"

echo "== Ctrl-C stops torrix-render.exe"
# Standard input that stays open keeps a worker blocked in its read; Wine turns
# SIGINT into the console's Ctrl-C.
mkfifo "$work/stdin"
"$wine" "$build/tools/torrix-render.exe" -o "$(windows_path "$work/interrupted.wav")" - < "$work/stdin" \
    > "$work/interrupt.txt" 2>&1 &
render=$!
exec 3> "$work/stdin"
cat "$input" >&3
sleep 3
kill -INT "$render"
code=0
for _ in $(seq 1 30); do
    kill -0 "$render" 2> /dev/null || break
    sleep 0.1
done
if kill -0 "$render" 2> /dev/null; then
    fail "torrix-render.exe still runs 3 s after Ctrl-C"
    kill -KILL "$render"
fi
wait "$render" || code=$?
exec 3>&-
[ "$code" = 130 ] || fail "Ctrl-C exits $code, not 130: $(cat "$work/interrupt.txt")"
[ -z "$(find "$work" -name '*interrupted*')" ] || fail "Ctrl-C left $(find "$work" -name '*interrupted*')"

echo "== Saved state between the platforms"
host_tests=(--gtest_filter=HostedVST3.StateFromAnotherPlatformRestores --gtest_brief=1)
TORRIX_TEST_STATE_OUT="$work/linux.state" "$linux_build/TORRIXHostTests" "${host_tests[@]}" > /dev/null
TORRIX_TEST_STATE_IN="$(windows_path "$work/linux.state")" xvfb-run -a "$wine" "$build/TORRIXHostTests.exe" \
    "${host_tests[@]}" || fail "Linux's state in the Windows VST3"
TORRIX_TEST_STATE_OUT="$(windows_path "$work/windows.state")" xvfb-run -a "$wine" "$build/TORRIXHostTests.exe" \
    "${host_tests[@]}" > /dev/null
TORRIX_TEST_STATE_IN="$work/windows.state" "$linux_build/TORRIXHostTests" "${host_tests[@]}" ||
    fail "Windows' state in the Linux VST3"

echo "== The release zip, unpacked"
"$root/scripts/package.sh" --windows > "$work/package.log" 2>&1 || { cat "$work/package.log"; exit 1; }
zip="$(ls "$root"/build-windows/packages/TORRIX-*-windows-x64.zip)"
unzip -q "$zip" -d "$work/unpacked"
unpacked="$(echo "$work"/unpacked/TORRIX-*)"
for file in TORRIX.vst3/Contents/x86_64-win/TORRIX.vst3 TORRIX.lv2/manifest.ttl TORRIX.lv2/TORRIX.ttl \
    TORRIX.lv2/TORRIX.dll TORRIX.lv2/TORRIX_ui.dll TORRIX.exe torrix-render.exe LICENSE.txt README.txt; do
    [ -f "$unpacked/$file" ] || fail "the zip has no $file"
done
# The stripped plug-ins from the zip, loaded and run by the Windows host tests.
TORRIX_TEST_VST3_BUNDLE="$(windows_path "$unpacked/TORRIX.vst3/Contents/x86_64-win/TORRIX.vst3")" \
    TORRIX_TEST_LV2_PATH="$(windows_path "$unpacked")" xvfb-run -a "$wine" "$build/TORRIXHostTests.exe" \
    --gtest_filter='Formats/*' --gtest_brief=1 > "$work/zip-hosts.log" 2>&1 ||
    { grep -v lilv "$work/zip-hosts.log"; fail "the plug-ins from the zip"; }
"$wine" "$unpacked/torrix-render.exe" --version | grep -q "$(basename "$unpacked" | cut -d- -f2)" ||
    fail "torrix-render.exe from the zip"
grep -q "a ui:WindowsUI" "$unpacked/TORRIX.lv2/manifest.ttl" || fail "the zip's LV2 window is not a Windows one"

if [ "$failures" -gt 0 ]; then
    echo "$failures Windows check(s) failed"
    exit 1
fi
echo "All Windows checks passed"
