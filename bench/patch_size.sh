#!/usr/bin/env bash
# A patch of a large image against cksum of the same file: the median wall time of several runs
# of each, and the peak memory (maximum resident set) of one.
#   bash bench/patch_size.sh [path/to/tindre] [MiB]
set -euo pipefail
tool=$(realpath "${1:-build/tindre}")
mib=${2:-64}
runs=15
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c $((mib * 1024 * 1024)) /dev/urandom > image.rom
cat image.rom > /dev/null  # in the page cache for every side alike

median_ms() {  # the command's median wall time over the runs, in milliseconds
  local times=() start end
  for _ in $(seq "$runs"); do
    start=$(date +%s%N); "$@" > /dev/null; end=$(date +%s%N)
    times+=($(( (end - start) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.1f", t[int((NR + 1) / 2)] / 1000 }'
}
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 > /dev/null | tail -1; }

set_args=(--set -q image.rom 2 1 2 3 4 5 6 7 8)
peer=$(median_ms cksum image.rom)
echo "image: $mib MiB; cksum: $peer ms, $(peak_kib cksum image.rom) KiB"
for kind in ips bps; do
  ms=$(median_ms "$tool" --patch "p.$kind" "${set_args[@]}")
  kib=$(peak_kib "$tool" --patch "p.$kind" "${set_args[@]}")
  echo "--patch p.$kind: $ms ms ($(awk -v a="$ms" -v b="$peer" 'BEGIN { printf "%.2f", a / b }')x cksum), $kib KiB"
done
