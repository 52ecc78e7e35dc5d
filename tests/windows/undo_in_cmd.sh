#!/usr/bin/env bash
# The undo line the Windows build prints runs as printed in cmd, typed at its prompt and from a
# batch file, and puts the old bytes back; a name cmd cannot be given as it stands gets the line
# that says so instead.
# usage: undo_in_cmd.sh tindre.exe   (WINE names wine; WINEPREFIX as wanted)
set -uo pipefail
exe=$(realpath "$1") wine=${WINE:-/usr/lib/wine/wine64}
export WINEDEBUG=${WINEDEBUG:--all}
export LC_ALL=C.UTF-8
work=$(mktemp -d) || exit 1
cd "$work" || exit 1

# One wine program held open for the whole run: between two programs the prefix's server and its
# desktop close and start again, and a program started as they do may fail to start (cmd then
# cannot run the line) or be started without cmd waiting for it. It says "ready" once it runs and
# ends when its input closes.
coproc KEEPER { exec "$wine" cmd /c "echo ready& set /p held=" 2>/dev/null; }
end_keeper() {
  exec {KEEPER[1]}>&-
  wait "$KEEPER_PID"
}
trap 'end_keeper; rm -rf "$work"' EXIT
IFS= read -r -t 300 ready <&"${KEEPER[0]}"
if [ "${ready%$'\r'}" != ready ]; then
  echo "FAILED: wine did not start cmd"; exit 1
fi

image() {  # 64 KiB of 0xEE
  head -c 65536 /dev/zero | tr '\0' '\356' > "$1"
}

# The undo line of a --set on the name, with the program as the tool was invoked.
undo_of() {
  "$wine" "$exe" --set "$1" 2 1 2 3 4 5 6 7 8 2>&1 >/dev/null | tr -d '\r' | sed -n 's/^undo: //p'
}

failed=0
for name in 'my image.rom' 'a&b^c (1).rom' 'x!y;z,w.rom' 'semi;colon=.rom'; do
  for way in prompt batch; do
    rm -f ./*.rom ./*.bat && image "$name" && cp "$name" expected.rom.orig
    line=$(undo_of "$name")
    if [ -z "$line" ] || cmp -s "$name" expected.rom.orig; then
      echo "FAILED: $name: no write, or no undo line"; failed=1; continue
    fi
    if [ $way = prompt ]; then
      printf '%s\r\nexit\r\n' "$line" | "$wine" cmd > /dev/null 2>&1
    else
      printf '@%s\r\n' "$line" > undo.bat && "$wine" cmd /c undo.bat > /dev/null 2>&1
    fi
    if cmp -s "$name" expected.rom.orig; then
      echo "same: $name, the undo line at cmd's $way"
    else
      echo "FAILED: $name, the undo line at cmd's $way: $line"; failed=1
    fi
    rm -f expected.rom.orig
  done
done

# A % that cmd would expand, at its prompt and in a batch file alike: no line to run, the reason.
rm -f ./*.rom && image '100%PATH%.rom'
line=$(undo_of '100%PATH%.rom')
if [ "$line" = "none, for the file's name: cmd would take its % for a variable" ]; then
  echo "same: 100%PATH%.rom gets the reason in place of the line"
else
  echo "FAILED: 100%PATH%.rom: $line"; failed=1
fi
exit $failed
