#!/usr/bin/env bash
# Runs each world file given through the host program as a page would show it (headless, fixed
# step, 100 frames) and prints its size, wall time, peak resident memory, the most its temporary
# folder held and what was left there afterwards:
#   hostile_host_table.sh BUILD_DIR WORLD.zo ...
# Write the hostile worlds first with `tvx_hostile_load --write=DIR` and
# `tvx_hostile_sound_load --write=DIR`. Use a release build for the figures.
set -uo pipefail
build=$1
shift
host=("$build/platform/host/tvxhost" "--plugin=$build/tvxplugin.so" --headless --fixed-step --frames=100)
printf '%-26s %9s %8s %10s %10s %8s %s\n' world bytes seconds "peak MiB" "disk MiB" "left" exit
for world in "$@"; do
  tmp=$(mktemp -d)
  stats=$(mktemp)
  start=$(date +%s.%N)
  TMPDIR=$tmp /usr/bin/time -v -o "$stats" "${host[@]}" "src=$world" >/dev/null 2>&1 &
  pid=$!
  peak_disk=0
  while kill -0 "$pid" 2>/dev/null; do
    d=$(du -sb "$tmp" 2>/dev/null | cut -f1)
    [ "${d:-0}" -gt "$peak_disk" ] && peak_disk=$d
    sleep 0.05
  done
  wait "$pid"
  rc=$?
  end=$(date +%s.%N)
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$stats")
  left=$(du -sb "$tmp" | cut -f1)
  # An empty folder is 4096 bytes of directory.
  printf '%-26s %9d %8.2f %10.1f %10.1f %8d %s\n' "$(basename "$world" .zo)" "$(stat -c %s "$world")" \
    "$(echo "$end - $start" | bc)" "$(echo "${rss:-0} / 1024" | bc -l)" "$(echo "$peak_disk / 1048576" | bc -l)" \
    "$((left - 4096))" "$rc"
  rm -rf "$tmp" "$stats"
done
