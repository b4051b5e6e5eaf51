#!/usr/bin/env bash
# Checks the built LV2 bundle the way a host sees it, through lilv: its ports with
# their ranges and units, its class, its window, its maker and licence.
#   check_lv2_bundle.sh BUNDLE_PARENT URI LICENCE HOMEPAGE EMAIL
set -euo pipefail

bundle_dir="$1"
uri="$2"
license="$3"
homepage="$4"
email="$5"
fail() { echo "FAIL: $*"; exit 1; }

export LV2_PATH="$bundle_dir"
lv2ls | grep -qx "$uri" || fail "lv2ls does not list $uri"
info="$(lv2info "$uri")"

# One port's lines of lv2info, from its symbol to the next blank line.
port() { awk -v symbol="$1" '$1 == "Symbol:" && $2 == symbol { found = 1 } found && NF == 0 { exit } found' <<< "$info"; }

for symbol in in_l in_r out_l out_r; do
    port "$symbol" | grep -q . || fail "no audio port $symbol"
done

check_parameter() {
    local symbol="$1" name="$2" default="$3" minimum="$4" maximum="$5"
    local block
    block="$(port "$symbol")"
    [ -n "$block" ] || fail "no control port $symbol"
    grep -q "Name:        $name\$" <<< "$block" || fail "$symbol is not named $name"
    grep -q "Default:     $default\$" <<< "$block" || fail "$symbol default is not $default"
    grep -q "Minimum:     $minimum\$" <<< "$block" || fail "$symbol minimum is not $minimum"
    grep -q "Maximum:     $maximum\$" <<< "$block" || fail "$symbol maximum is not $maximum"
}
check_parameter threshold Threshold -68.000000 -80.000000 -10.000000
check_parameter attack Attack 26.000000 0.100000 50.000000
check_parameter release Release 200.000000 5.000000 500.000000
port gain_reduction | grep -q "Maximum:     48.000000" || fail "no gain reduction output"
port learnt_threshold | grep -q . || fail "no learnt threshold output"

grep -qF "Author Email:      mailto:$email" <<< "$info" || fail "lv2info: author e-mail is not mailto:$email"
grep -qF "Author Homepage:   $homepage" <<< "$info" || fail "lv2info: author homepage is not $homepage"
grep -q "Class:  http://lv2plug.in/ns/extensions/ui#X11UI" <<< "$info" || fail "no X11 window"
grep -q "Presets: *$" <<< "$info" || fail "the bundle declares presets"

# What a Turtle parser reads, not the text: class, licence, units, float literals.
triples="$(sordi "file://$bundle_dir/TORRIX.lv2/TORRIX.ttl")" || fail "sordi cannot parse TORRIX.ttl"
has() { grep -qF "$1" <<< "$triples" || fail "no triple: $1"; }
has "<$uri> <http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <http://lv2plug.in/ns/lv2core#GatePlugin> ."
has "<$uri> <http://usefulinc.com/ns/doap#license> <$license> ."
has "<http://lv2plug.in/ns/extensions/units#unit> <http://lv2plug.in/ns/extensions/units#db>"
has "<http://lv2plug.in/ns/extensions/units#unit> <http://lv2plug.in/ns/extensions/units#ms>"
if grep -E 'lv2core#(default|minimum|maximum)> "[^"]*"\^\^<http://www.w3.org/2001/XMLSchema#integer>' <<< "$triples"; then
    fail "integer literals in a range"
fi

echo "LV2 bundle OK: $uri, 2 in / 2 out, 3 parameters, their reports, a window, maker and licence"
