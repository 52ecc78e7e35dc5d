#!/usr/bin/env bash
# Runs the same redirected sessions through the Windows build under wine and the POSIX build, each
# in a fresh folder holding the same image, and fails unless transcript, exit status and every
# file left in the folder are the same, byte for byte.
# usage: compare_sessions.sh tindre.exe posix-tindre   (WINE names wine; WINEPREFIX as wanted)
set -uo pipefail
exe=$(realpath "$1") posix=$(realpath "$2") wine=${WINE:-/usr/lib/wine/wine64}
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

# name|NO87 (empty: unset)|the bytes typed, printf-escaped
sessions=(
  'every value of one creature||image.rom\r3\rk9\rk8\rk&HFF\rk254.5\rk-0.4\rk7\rk6\rk5\rk'
  'the name in another case||IMAGE.ROM\r1\rk1\rk2\rk3\rk4\rk5\rk6\rk7\rk8\rk'
  'a missing file is created as typed||Fresh.Rom\r2\rk1\rk2\rk3\rk4\rk5\rk6\rk7\rk8\rk'
  'NO87 is echoed first|  coprocessor off|image.rom\r1\rk1\rk'
  'the input ends mid-edit||image.rom\r4\rk12'
  'a value out of range||image.rom\r3\rk9\rk40000\rk'
  'a value that is no byte||image.rom\r3\rk255.5\rk'
  'a bad file name||a.b.c\r1\r'
  'a wildcard||im?ge.bin\r1\r'
  'a missing folder||nodir\\image.rom\r1\r'
  'a device in the byte mode||lpt1:\r1\r'
  'an empty name||\r1\r'
)

image() {  # 64 KiB of 0xEE with a run of distinct bytes where the records are
  head -c 65536 /dev/zero | tr '\0' '\356' > "$1/image.rom"
  printf '\001\002\003\004\005\006\007\010\011\012' | dd of="$1/image.rom" bs=1 seek=4096 conv=notrunc status=none
}

failed=0
for session in "${sessions[@]}"; do
  IFS='|' read -r what no87 typed <<< "$session"
  for side in posix windows; do
    dir=$work/$side
    rm -rf "$dir" && mkdir -p "$dir" && image "$dir"
    printf "$typed" > "$work/$side.input"
    if [ -n "$no87" ]; then export NO87=$no87; else unset NO87; fi
    if [ $side = posix ]; then
      (cd "$dir" && "$posix" < "$work/$side.input" > "$work/$side.transcript")
    else
      (cd "$dir" && "$wine" "$exe" < "$work/$side.input" > "$work/$side.transcript")
    fi
    echo $? > "$work/$side.status"
  done
  unset NO87
  if ! cmp -s "$work/posix.transcript" "$work/windows.transcript" ||
     ! cmp -s "$work/posix.status" "$work/windows.status" ||
     ! diff -r "$work/posix" "$work/windows" > /dev/null; then
    failed=1
    echo "FAILED: $what"
    diff <(od -c "$work/posix.transcript") <(od -c "$work/windows.transcript") | head -20
    echo "status: $(cat "$work/posix.status") against $(cat "$work/windows.status")"
    diff -r "$work/posix" "$work/windows"
  else
    echo "same: $what"
  fi
done
exit $failed
