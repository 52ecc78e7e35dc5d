#!/usr/bin/env bash
# The README's pictures: the editor and the picker as a real xterm shows them, on a private X
# server (Xvfb), each window saved as a PNG. Run by `make screenshots`:
#   tools/screenshots.sh BINARY SAMPLE_ROM SAMPLE_SPRITE OUTPUT_FOLDER
# The samples are copied first: the sessions below write nothing, but the image is not theirs.
set -euo pipefail

binary=$(realpath "$1")
sample=$(realpath "$2")
sprite=$(realpath "$3")
out=$(realpath "$4")
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
cp "$sample" "$work/sample.rom"
cp "$sprite" "$work/sprite.png"

# A display number of the server's own choosing, so that no other server is met.
Xvfb -displayfd 5 -screen 0 1600x1000x24 -nolisten tcp 5>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

# shot NAME COLUMNS ROWS KEYS -- ARGUMENTS: the tool in an xterm of that size, the keys typed once
# it shows, then the window saved as OUTPUT_FOLDER/NAME.png. The xterm is a VT340 as to graphics,
# so the sprite is drawn in sixel pixels rather than in half-block cells.
shot() {
  local name=$1 columns=$2 rows=$3 keys=$4
  shift 5
  (cd "$work" && exec xterm -ti vt340 -T "$name" -geometry "${columns}x${rows}" -fa 'DejaVu Sans Mono' \
     -fs 13 -bg '#1c1c1c' -fg '#d0d0d0' +sb -b 8 \
     -e env -u NO_COLOR -u TMUX TERM=xterm-256color COLORTERM=truecolor "$binary" "$@") &
  local xterm=$!
  pids+=("$xterm")
  local window
  window=$(xdotool search --sync --name "^$name\$" | head -n 1)
  xdotool windowfocus --sync "$window"
  sleep 1.5
  local key
  for key in $keys; do xdotool key --window "$window" "$key"; sleep 0.3; done
  sleep 1
  import -window "$window" "$out/$name.png"
  kill "$xterm" 2>/dev/null || true
  wait "$xterm" 2>/dev/null || true
}

mkdir -p "$out"
# The editor on creature 1, "255" typed at the first prompt: the panel shows the colour it makes.
shot editor 110 30 "space 2 5 5" -- --sprite sprite.png sample.rom 1
# The picker on creature 1 with the sample sprite: normal 1's red two steps up, "1" typed at its
# green.
shot picker 100 30 "Right Right Down 1" -- --pick --sprite sprite.png sample.rom 1
echo "made $out/editor.png and $out/picker.png"
