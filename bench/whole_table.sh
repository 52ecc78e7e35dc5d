#!/usr/bin/env bash
# The batch forms over the whole table (32,767 records of a 1 MiB image), each beside the plain
# tool that does the same work, in the same run: --load of the table's JSON onto the same image
# (nothing changes) and onto zeros, against xxd -r of the same bytes as a hex dump; --find and
# --diff over every record, against cmp of the same two files.
# Times are medians of RUNS runs (default 7); memory is GNU time's peak resident size.
#   bash bench/whole_table.sh [path/to/tindre] [folder on the disk to measure on]
set -euo pipefail
tool=$(realpath "${1:-build/tindre}")
work=$(mktemp -d "${2:-${TMPDIR:-/tmp}}/tindre-table.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
runs=${RUNS:-7}

head -c 1048576 /dev/urandom > image.rom
head -c 1048576 /dev/zero > zeros.rom
"$tool" --show --json image.rom 1-32767 > table.json
# The table's bytes as xxd dumps them, at their offsets: xxd -r writes them back in place.
xxd -s 0xAD45 -l 262136 image.rom > table.hex

# The median wall time in milliseconds of the command, with the preparation before each run
# untimed.
median_ms() {
  local prepare=$1 command=$2 times=()
  for _ in $(seq "$runs"); do
    eval "$prepare"
    local start end
    start=$(date +%s%N)
    eval "$command" > /dev/null 2>&1 || true
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk -v n="$runs" \
    '{ t[NR] = $1 } END { printf "%.1f", t[int((n + 1) / 2)] / 1000 }'
}
peak_mib() {
  eval "$1"
  /usr/bin/time -f '%M' -o peak.txt sh -c "$2" > /dev/null 2>&1 || true
  awk '{ printf "%.1f", $1 / 1024 }' peak.txt
}

same='cp image.rom same.rom'
onto_zeros='cp zeros.rom onto.rom && sync'
xxd_ms=$(median_ms "$same" 'xxd -r table.hex same.rom')
load_same_ms=$(median_ms "$same" "'$tool' --load same.rom table.json")
load_zeros_ms=$(median_ms "$onto_zeros" "'$tool' --load onto.rom table.json")
load_zeros_quiet_ms=$(median_ms "$onto_zeros" "'$tool' --load -q onto.rom table.json")
eval "$onto_zeros"; "$tool" --load -q onto.rom table.json
cmp -s -i 44357:44357 -n 262136 onto.rom image.rom || { echo "onto zeros: the table differs"; exit 1; }

# --find of a colour one record in 64 holds; --diff of the image and a copy with one record in 64
# changed (512 records differ), and of the image and its copy (none differs).
colour=$("$tool" --show image.rom 64 | awk '{ print $14 }')
cp image.rom hack.rom
for creature in $(seq 64 64 32767); do
  printf '\377\177' | dd of=hack.rom bs=1 seek=$((0xAD45 + 8 * (creature - 1))) conv=notrunc \
    status=none
done
cp image.rom copy.rom
cmp_ms=$(median_ms : 'cmp image.rom hack.rom')
cmp_same_ms=$(median_ms : 'cmp image.rom copy.rom')
find_ms=$(median_ms : "'$tool' --find='$colour' image.rom")
diff_ms=$(median_ms : "'$tool' --diff image.rom hack.rom")
diff_same_ms=$(median_ms : "'$tool' --diff image.rom copy.rom")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }

echo "xxd -r of the table's bytes: $xxd_ms ms"
echo "--load of the table, nothing changes: $load_same_ms ms" \
  "($(awk -v a="$load_same_ms" -v b="$xxd_ms" 'BEGIN { printf "%.1f", a / b }')x xxd -r)," \
  "peak $(peak_mib "$same" "'$tool' --load same.rom table.json") MiB"
echo "--load of the table onto zeros: $load_zeros_ms ms (with -q: $load_zeros_quiet_ms ms)," \
  "peak $(peak_mib "$onto_zeros" "'$tool' --load onto.rom table.json") MiB"
echo "cmp of the image and the changed copy: $cmp_ms ms; of the image and its copy: $cmp_same_ms ms"
echo "--find of $colour over the table: $find_ms ms ($(ratio "$find_ms" "$cmp_same_ms")x cmp of the same)," \
  "$("$tool" --find="$colour" image.rom | wc -l) records"
echo "--diff of the changed copy: $diff_ms ms ($(ratio "$diff_ms" "$cmp_ms")x cmp)," \
  "$("$tool" --diff image.rom hack.rom | wc -l) lines; of the copy: $diff_same_ms ms" \
  "($(ratio "$diff_same_ms" "$cmp_same_ms")x cmp)"
