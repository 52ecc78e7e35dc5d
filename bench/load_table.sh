#!/usr/bin/env bash
# --load of the whole table: the --show --json of all 32,767 records of a 1 MiB image loaded back
# onto the same image (nothing changes), against `xxd -r` writing the same records' bytes back
# onto a copy of it from their hex dump; then the palette read alone and the reader's peak memory.
# Median wall time of RUNS runs each, and the tool's peak resident memory.
#   bash bench/load_table.sh [path/to/tindre] [RUNS]
set -euo pipefail
tool=$(realpath "${1:-build-bench/tindre}")
runs=${2:-11}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# The same image every run: bytes of a fixed seed.
(set +o pipefail
 openssl enc -aes-128-ctr -pass pass:tindre -nosalt -pbkdf2 </dev/zero 2>/dev/null |
   head -c 1048576 > image.rom)
"$tool" --show --json image.rom 1-32767 > table.json
xxd -s 44357 -l $((32767 * 8)) image.rom > table.hex
cp image.rom copy.rom

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
microseconds() {  # the median wall time of the command
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N); "$@" >/dev/null 2>&1; end=$(date +%s%N)
    echo $(((end - start) / 1000))
  done | median
}

echo "palette: $(stat -c %s table.json) bytes; records' hex dump: $(stat -c %s table.hex) bytes"
load=$(microseconds "$tool" --load image.rom table.json)
xxd=$(microseconds xxd -r table.hex copy.rom)
cmp -s image.rom copy.rom
awk -v l="$load" -v x="$xxd" 'BEGIN {
  printf "--load of the whole table: %.1f ms; xxd -r: %.1f ms; ratio %.1fx\n", l / 1000, x / 1000, l / x }'
/usr/bin/time -f "%M" -o memory.txt "$tool" --load image.rom table.json 2>/dev/null
echo "--load peak resident memory: $(($(cat memory.txt) / 1024)) MiB"
dry=$(microseconds "$tool" --load --dry-run image.rom table.json)
awk -v l="$dry" 'BEGIN { printf "--load --dry-run of the whole table: %.1f ms\n", l / 1000 }'
