#!/usr/bin/env bash
# Renders the editor's five pictures from their SVG sources (needs rsvg-convert,
# Debian package librsvg2-bin). The PNGs are committed, so a build needs no renderer.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

render() { rsvg-convert --width "$3" --height "$4" --output "$2" "source/$1"; }

render panel.svg      panel.png            826 826
render pointer.svg    attack_pointer.png   159 159
render pointer.svg    release_pointer.png  159 159
render ball.svg       ball.png             87  79
render silhouette.svg silhouette.png       326 326
echo "Rendered: $(ls ./*.png | tr '\n' ' ')"

# The Standalone's icon for desktop menus: the panel, small (ImageMagick).
convert panel.png -resize 256x256 -strip torrix-icon.png
