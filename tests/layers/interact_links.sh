#!/bin/sh
# Names every symbol the interactivity model's objects need that only a tier further down the
# stack (nodes, media, anim, world, plugin) defines: the model must link with fileformat, the
# codecs, the scene and the renderer alone. Usage: interact_links.sh OBJECT_DIR (the engine
# library's object folder, e.g. build/dev/CMakeFiles/tvxengine.dir). Exits 1 when any is needed.
set -eu
objs=${1:?object folder}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
find "$objs/interact" -name '*.o' -exec nm --undefined-only {} + | awk '{print $NF}' | sort -u >"$tmp/needed"
for tier in nodes media anim world plugin; do
    [ -d "$objs/$tier" ] && find "$objs/$tier" -name '*.o' -exec nm --defined-only {} +
done | awk 'NF == 3 && $2 ~ /[TtDdBbRrVvWw]/ {print $3}' | sort -u >"$tmp/below"
comm -12 "$tmp/needed" "$tmp/below" >"$tmp/upward"
if [ -s "$tmp/upward" ]; then
    echo "interact needs symbols of a lower tier:"
    c++filt <"$tmp/upward"
    exit 1
fi
echo "interact links against fileformat, codecs, scene and render alone"
