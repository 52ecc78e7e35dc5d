#!/usr/bin/env bash
# Runs the same redirected sessions through the Windows build under wine and the POSIX build, each
# in a fresh folder holding the same image, and fails unless transcript, summary, exit status and
# every file left in the folder are the same, byte for byte. The lines the program writes through
# the C++ streams (the summary, --show) end in CR LF on Windows, as its text does: the POSIX side's
# are compared with that line end added.
# usage: compare_sessions.sh tindre.exe posix-tindre   (WINE names wine; WINEPREFIX as wanted)
set -uo pipefail
exe=$(realpath "$1") posix=$(realpath "$2") wine=${WINE:-/usr/lib/wine/wine64}
export WINEDEBUG=${WINEDEBUG:--all}  # wine's own notes would land in the summary
# Wine reads the arguments in the locale's character set: UTF-8, as the POSIX build's names are.
export LC_ALL=C.UTF-8
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

# name|NO87 (empty: unset)|arguments, split at blanks|the bytes typed, printf-escaped
sessions=(
  'every value of one creature|||image.rom\r3\rk9\rk8\rk&HFF\rk254.5\rk-0.4\rk7\rk6\rk5\rk'
  'the name in another case|||IMAGE.ROM\r1\rk1\rk2\rk3\rk4\rk5\rk6\rk7\rk8\rk'
  'a missing file is created as typed|||Fresh.Rom\r2\rk1\rk2\rk3\rk4\rk5\rk6\rk7\rk8\rk'
  'NO87 is echoed first|  coprocessor off||image.rom\r1\rk1\rk'
  'the input ends mid-edit|||image.rom\r4\rk12'
  'a value out of range|||image.rom\r3\rk9\rk40000\rk'
  'a value that is no byte|||image.rom\r3\rk255.5\rk'
  'a bad file name|||a.b.c\r1\r'
  'a wildcard|||im?ge.bin\r1\r'
  'a missing folder|||nodir\\image.rom\r1\r'
  'a device in the byte mode|||lpt1:\r1\r'
  'an empty name|||\r1\r'
  'the file as a host path, the creature typed ahead||image.rom 5|k1\rk2\rk'
  'a host path in a folder, with a backup||--backup sub/image.rom 2|k7\rk7\rk7\rk7\rk7\rk7\rk7\rk7\rk'
  'a second backup takes the next name||--backup image.bak 1|k3\rk'
  'a missing host path||missing.rom|'
  'the batch form||--set --backup image.rom 6 1 &H10 = 255 0 0 0 1e2|'
  'the batch form refuses a value||--set image.rom 6 1 2 3 4 5 6 7 256|'
  'records shown||--show image.rom 1-3|'
  'records shown as JSON||--show --json image.rom 512|'
  'a record shown as a JASC palette||--show --format=pal image.rom 512|'
  'a record shown as a GIMP palette||--show --format=gpl image.rom 512|'
  'a colour looked for||--find=#73BDDE image.rom 1-3|'
  'a colour no record holds||--find=#FF0000 image.rom|'
  'two images compared||--diff image.rom hack.rom|'
  'two images compared as JSON||--diff --json image.rom hack.rom 1-5|'
  'a usage error||--show|'
  'a FILE outside the ANSI code page||--set ő.rom 6 1 2 3 4 5 6 7 8|'
  'a patch named outside ASCII||--set --patch=blä.ips image.rom 6 1 2 3 4 5 6 7 8|'
  'a BPS patch, its checksums over the image||--set --patch=p.bps image.rom 6 1 2 3 4 5 6 7 8|'
  'a patch in place of a file, a temporary beside it||--set --patch=old.ips image.rom 6 1 2 3 4 5 6 7 8|'
  'a FILE in no one code page||файл.rom 2|k1\rk2\rk3\rk4\rk5\rk6\rk7\rk8\rk'
  'a FILE whose trailing dot Windows would drop||image.rom. 1|'
  'a long name typed at the prompt|||palettefile\r1\rk1\rk2\rk3\rk4\rk5\rk6\rk7\rk8\rk'
  'the long name in its other spelling beside it|||PaletteFile\r1\rk9\rk9\rk9\rk9\rk9\rk9\rk9\rk9\rk'
  'a long folder name typed|||Downloads/x.rom\r1\rk5\rk'
  'a palette of two records||--load image.rom two.json|'
  'records shown as JSON loaded from standard input||--load image.rom -|[{"creature":1,"bytes":[1,2,3,4,5,6,7,8]},{"creature":2,"bytes":[9,10,11,12,13,14,15,16]},{"creature":3,"bytes":[17,18,19,20,21,22,23,24]}]'
)

image() {  # 64 KiB of 0xEE with a run of distinct bytes where the records are; a copy in a folder
  head -c 65536 /dev/zero | tr '\0' '\356' > "$1/image.rom"
  printf '\001\002\003\004\005\006\007\010\011\012' | dd of="$1/image.rom" bs=1 seek=4096 conv=notrunc status=none
  mkdir "$1/sub" && cp "$1/image.rom" "$1/sub/image.rom"
  cp "$1/image.rom" "$1/image.bak" && cp "$1/image.rom" "$1/image.bak.bak"
  # Names that only their own spelling reaches: o.rom is what a best fit makes of ő.rom.
  for name in o.rom ő.rom файл.rom palettefile PaletteFile; do
    cp "$1/image.rom" "$1/$name"
  done
  mkdir "$1/Downloads" && cp "$1/image.rom" "$1/Downloads/x.rom"
  printf '[{"creature":5,"bytes":[1,2,3,4,5,6,7,8]},{"creature":6,"bytes":[9,10,11,12,13,14,15,16]}]' \
    > "$1/two.json"
  printf 'an old patch' > "$1/old.ips" && printf 'a temporary of another run' > "$1/old.ips.tmp"
  cp "$1/image.rom" "$1/hack.rom"
  printf '\037\000' | dd of="$1/hack.rom" bs=1 seek=$((0xAD4D)) conv=notrunc status=none
}

failed=0
for session in "${sessions[@]}"; do
  IFS='|' read -r what no87 arguments typed <<< "$session"
  read -ra args <<< "$arguments"
  for side in posix windows; do
    dir=$work/$side
    rm -rf "$dir" && mkdir -p "$dir" && image "$dir"
    printf "$typed" > "$work/$side.input"
    if [ -n "$no87" ]; then export NO87=$no87; else unset NO87; fi
    if [ $side = posix ]; then
      (cd "$dir" && "$posix" "${args[@]}" < "$work/$side.input" > "$work/$side.transcript" \
        2> "$work/$side.summary")
    else
      (cd "$dir" && "$wine" "$exe" "${args[@]}" < "$work/$side.input" > "$work/$side.transcript" \
        2> "$work/$side.summary")
    fi
    echo $? > "$work/$side.status"
  done
  unset NO87
  sed -i 's/$/\r/' "$work/posix.summary"
  # The undo line names the program as each was invoked, and quotes a name for the host's own
  # shell: cmd's double quotes, a POSIX shell's single ones.
  sed -i -E "s/^undo: ('[^']*'|[^ ]*) /undo: tindre /" "$work/posix.summary"
  sed -i -E 's/^undo: ("[^"]*"|[^ ]*) /undo: tindre /' "$work/windows.summary"
  sed -i "/^undo: /s/\"/'/g" "$work/windows.summary"
  # The lines of --show, --find and --diff are messages; a palette on standard output is a file,
  # the same bytes on both.
  if [[ " ${args[*]} " == *" --show "* || " ${args[*]} " == *" --find="* ||
        " ${args[*]} " == *" --diff "* ]] &&
     [[ " ${args[*]} " != *" --json "* && " ${args[*]} " != *" --format="* ]]; then
    sed -i 's/$/\r/' "$work/posix.transcript"
  fi
  if ! cmp -s "$work/posix.transcript" "$work/windows.transcript" ||
     ! cmp -s "$work/posix.summary" "$work/windows.summary" ||
     ! cmp -s "$work/posix.status" "$work/windows.status" ||
     ! diff -r "$work/posix" "$work/windows" > /dev/null; then
    failed=1
    echo "FAILED: $what"
    diff <(od -c "$work/posix.transcript") <(od -c "$work/windows.transcript") | head -20
    diff "$work/posix.summary" "$work/windows.summary"
    echo "status: $(cat "$work/posix.status") against $(cat "$work/windows.status")"
    diff -r "$work/posix" "$work/windows"
  else
    echo "same: $what"
  fi
done

# The JASC palette the tool shows is a palette it reads back: a record set, shown, then loaded
# onto another record, on each side.
for side in posix windows; do
  dir=$work/$side
  rm -rf "$dir" && mkdir -p "$dir" && image "$dir"
  if [ $side = posix ]; then run=("$posix"); else run=("$wine" "$exe"); fi
  (cd "$dir" && "${run[@]}" --set -q image.rom 512 1 2 3 4 5 6 7 8 2> /dev/null &&
    "${run[@]}" --show --format=pal image.rom 512 > shown.pal &&
    "${run[@]}" --load -q image.rom shown.pal 10 2> "$work/$side.summary")
  echo $? > "$work/$side.status"
done
if ! cmp -s "$work/posix.status" "$work/windows.status" || [ "$(cat "$work/posix.status")" != 0 ] ||
   ! diff -r "$work/posix" "$work/windows" > /dev/null; then
  failed=1
  echo "FAILED: the JASC palette shown and loaded back"
  cat "$work/windows.summary"
  echo "status: $(cat "$work/posix.status") against $(cat "$work/windows.status")"
  diff -r "$work/posix" "$work/windows"
else
  echo "same: the JASC palette shown and loaded back"
fi

# Standard output and error closed: the null device stands in for them, and the edit is the same.
for side in posix windows; do
  dir=$work/$side
  rm -rf "$dir" && mkdir -p "$dir" && image "$dir"
  printf 'image.rom\r3\rk9\rk8\rk7\rk6\rk5\rk4\rk3\rk2\rk' > "$work/$side.input"
  if [ $side = posix ]; then
    (cd "$dir" && "$posix" < "$work/$side.input" >&- 2>&-)
  else
    (cd "$dir" && "$wine" "$exe" < "$work/$side.input" >&- 2>&-)
  fi
  echo $? > "$work/$side.status"
done
if ! cmp -s "$work/posix.status" "$work/windows.status" ||
   ! diff -r "$work/posix" "$work/windows" > /dev/null ||
   cmp -s "$work/windows/image.rom" "$work/windows/sub/image.rom"; then
  failed=1
  echo "FAILED: standard output and error closed"
  echo "status: $(cat "$work/posix.status") against $(cat "$work/windows.status")"
  diff -r "$work/posix" "$work/windows"
else
  echo "same: standard output and error closed"
fi
exit $failed
