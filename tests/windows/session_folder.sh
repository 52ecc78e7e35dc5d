#!/usr/bin/env bash
# Fills a new folder with the files every session of the shared table starts from: a 64 KiB image
# of 0xEE with a run of distinct bytes where the records are, copies of it under names that only
# their own spelling reaches, palettes in each format, the sample image and its sprite.
# usage: session_folder.sh FOLDER sample.rom sprite.png
set -euo pipefail
dir=$1 sample=$2 sprite=$3
mkdir -p "$dir"
head -c 65536 /dev/zero | tr '\0' '\356' > "$dir/image.rom"
printf '\001\002\003\004\005\006\007\010\011\012' | dd of="$dir/image.rom" bs=1 seek=4096 conv=notrunc status=none
mkdir "$dir/sub" && cp "$dir/image.rom" "$dir/sub/image.rom"
cp "$dir/image.rom" "$dir/image.bak" && cp "$dir/image.rom" "$dir/image.bak.bak"
# Names that only their own spelling reaches: o.rom is what a best fit makes of ő.rom.
for name in o.rom ő.rom файл.rom palettefile PaletteFile; do
  cp "$dir/image.rom" "$dir/$name"
done
mkdir "$dir/Downloads" && cp "$dir/image.rom" "$dir/Downloads/x.rom"
printf '[{"creature":5,"bytes":[1,2,3,4,5,6,7,8]},{"creature":6,"bytes":[9,10,11,12,13,14,15,16]}]' \
  > "$dir/two.json"
printf 'an old patch' > "$dir/old.ips" && printf 'a temporary of another run' > "$dir/old.ips.tmp"
# Names holding a blank or a letter outside ASCII, for each mode.
cp "$dir/image.rom" "$dir/my image.rom" && cp "$dir/image.rom" "$dir/imäge.bin"
# Names a POSIX file system holds and Windows does not.
cp "$dir/image.rom" "$dir/\"hack\".rom" && cp "$dir/image.rom" "$dir/a,\"b.rom"
cp "$dir/two.json" "$dir/päl.json"
cp "$sample" "$dir/sample.rom"
cp "$sprite" "$dir/sprite.png" && cp "$sprite" "$dir/spräte.png" && cp "$sprite" "$dir/my sprite.png"
mkdir -p "$dir/bilder/ä" && cp "$sprite" "$dir/bilder/ä/1.png"
# Beside a name outside the ANSI code page, what a best fit of it would reach instead.
cp "$sprite" "$dir/ő.png" && printf 'no picture' > "$dir/o.png"
printf '[{"creature":7,"bytes":[1,2,3,4,5,6,7,8]}]' > "$dir/ő.json" && printf '[]' > "$dir/o.json"
printf 'an old patch' > "$dir/o.ips"
printf 'GIMP Palette\nName: c\n#\n255 0 0\tnormal 1\n0 255 0\tnormal 2\n0 0 255\tshiny 1\n8 16 24\tshiny 2\n' \
  > "$dir/c.gpl"
cp "$dir/c.gpl" "$dir/my palette.gpl"
printf 'JASC-PAL\r\n0100\r\n4\r\n248 0 0\r\n0 248 0\r\n0 0 248\r\n8 16 24\r\n' > "$dir/c.pal"
{ printf 'GIMP Palette\n#\n'; for n in 1 2 3 4 5 6 7 8; do echo "$((n * 8)) $((n * 16)) $((n * 24))"; done; } \
  > "$dir/long.gpl"
cp "$dir/long.gpl" "$dir/läng palette.gpl"
# Another image, creature 2 changed: what --diff compares with.
cp "$dir/image.rom" "$dir/hack.rom"
printf '\037\000' | dd of="$dir/hack.rom" bs=1 seek=$((0xAD4D)) conv=notrunc status=none
cp "$dir/hack.rom" "$dir/häck.rom" && cp "$dir/hack.rom" "$dir/my hack.rom"
# An image named as a patch would be, and a folder where a patch would go.
cp "$dir/image.rom" "$dir/self.ips"
mkdir "$dir/folder.ips"
