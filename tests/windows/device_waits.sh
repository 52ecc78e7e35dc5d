#!/usr/bin/env bash
# A device that gives nothing (AUX, COM1, whatever the name's extension) with standard input
# redirected: as on POSIX, the input's byte 3 ends the wait as *Break* and its end as Input past
# end of file, whether the keys come from a pipe or a file, typed at the prompt or with --show.
# usage: device_waits.sh tindre.exe   (WINE names wine; WINEPREFIX as wanted)
set -uo pipefail
exe=$(realpath "$1") wine=${WINE:-/usr/lib/wine/wine64}
export WINEDEBUG=${WINEDEBUG:--all}
# Wine's COM1 (and AUX) is the host's first serial port: without one there is no wait to end.
port=$(readlink "${WINEPREFIX:-$HOME/.wine}/dosdevices/com1" 2>/dev/null)
if [ -z "$port" ] || [ ! -c "$port" ] || ! : < "$port" 2>/dev/null; then
  echo "skipped: wine's COM1 leads to no serial port that opens here"
  exit 0
fi
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
head -c 65536 /dev/zero > com1.rom  # a file of the name: the device wins all the same

# what|how the keys come (pipe, file)|arguments|the keys, printf-escaped|exit status|what ends
# standard output (the transcript) or standard error (--show)
cases=(
  'aux typed, the break|pipe||aux\r1\rab\003|0|*Break*'
  'aux typed, the end|pipe||aux\r1\rab|1|Input past end of file in module TINDRE   at address 1223:0042\r\n'
  'com1.rom typed, the break|pipe||com1.rom\r1\r\003|0|*Break*'
  'aux typed, the end of a file|file||aux\r1\r|1|Input past end of file in module TINDRE   at address 1223:0042\r\n'
  '--show aux, the break|pipe|--show aux|ab\003|1|tindre: aux: *Break*\r\n'
  '--show aux, the end|pipe|--show aux||1|tindre: aux: Input past end of file\r\n'
  '--show com1.rom, the end of a file|file|--show com1.rom 1||1|tindre: com1.rom: Input past end of file\r\n'
)
failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r what how arguments keys status ending <<< "$c"
  read -ra args <<< "$arguments"
  printf "$keys" > keys
  if [ "$how" = pipe ]; then
    cat keys | timeout 60 "$wine" "$exe" "${args[@]}" > out 2> err
  else
    timeout 60 "$wine" "$exe" "${args[@]}" < keys > out 2> err
  fi
  got=$?
  if [ -n "$arguments" ]; then shown=err; else shown=out; fi
  expected=$(printf "$ending"; echo x)
  actual=$(tail -c "$(( ${#expected} - 1 ))" "$shown"; echo x)
  if [ "$got" = "$status" ] && [ "$actual" = "$expected" ]; then
    echo "same: $what"
  else
    echo "FAILED: $what (status $got; ends: $(tail -c 80 "$shown" | od -c | head -3))"; failed=1
  fi
done
exit $failed
