#!/usr/bin/env bash
# Checks the built LV2 bundle the way a host sees it, through lilv.
set -euo pipefail

bundle_dir="$1"
uri="$2"
fail() { echo "FAIL: $*"; exit 1; }

export LV2_PATH="$bundle_dir"
lv2ls | grep -qx "$uri" || fail "lv2ls does not list $uri"

info="$(lv2info "$uri")"
audio_in=$(grep -c "Symbol:      audio_in_" <<< "$info" || true)
audio_out=$(grep -c "Symbol:      audio_out_" <<< "$info" || true)
[ "$audio_in" -eq 2 ] || fail "expected 2 audio inputs, found $audio_in"
[ "$audio_out" -eq 2 ] || fail "expected 2 audio outputs, found $audio_out"

ttl="$bundle_dir/TORRIX.lv2/dsp.ttl"
check_parameter() {
    local id="$1" label="$2" default="$3" minimum="$4" maximum="$5"
    local block
    block="$(awk -v id="plug:$id" '$1 == id { found = 1 } found { print } found && /\.$/ { exit }' "$ttl")"
    [ -n "$block" ] || fail "parameter $id missing"
    grep -q "rdfs:label \"$label\"" <<< "$block" || fail "$id label"
    grep -q "lv2:default $default ;" <<< "$block" || fail "$id default"
    grep -q "lv2:minimum $minimum ;" <<< "$block" || fail "$id minimum"
    grep -q "lv2:maximum $maximum \." <<< "$block" || fail "$id maximum"
}
# The maker and the licence, as a Turtle parser reads them (not as text).
license="${3:-}"
homepage="${4:-}"
email="${5:-}"
if [ -n "$license" ]; then
    triples="$(sordi "file://$ttl")" || fail "sordi cannot parse dsp.ttl"
    grep -qF "<$uri> <http://usefulinc.com/ns/doap#license> <$license> ." <<< "$triples" ||
        fail "no doap:license <$license>"
    grep -qF "Author Email:      mailto:$email" <<< "$info" || fail "lv2info: author e-mail is not mailto:$email"
    grep -qF "Author Homepage:   $homepage" <<< "$info" || fail "lv2info: author homepage is not $homepage"
fi

check_parameter threshold Threshold -68 -80 -10
check_parameter attack Attack 26 0.1 50
check_parameter release Release 200 5 500

echo "LV2 bundle OK: $uri, 2 in / 2 out, 3 parameters, maker and licence"
