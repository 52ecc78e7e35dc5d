#!/usr/bin/env bash
# Runs the redirected sessions of the shared table (sessions.table beside this script) through the
# Windows build under wine and the POSIX build, each in a fresh folder holding the same files, and
# fails unless standard output, standard error, exit status and every file left in the folder are
# the same, byte for byte, but for the differences the table states in its header.
# usage: compare_sessions.sh tindre.exe posix-tindre sample.rom sprite.png
#        (WINE names wine; WINEPREFIX as wanted)
set -uo pipefail
exe=$(realpath "$1") posix=$(realpath "$2") wine=${WINE:-/usr/lib/wine/wine64}
sample=$(realpath "$3") sprite=$(realpath "$4")
here=$(dirname "$(realpath "$0")")
table=$here/sessions.table
export WINEDEBUG=${WINEDEBUG:--all}  # wine's own notes would land in the summary
# Wine reads the arguments in the locale's character set: UTF-8, as the POSIX build's names are.
export LC_ALL=C.UTF-8
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

# Words split at blanks, a '...' part kept whole, into the array words.
split_words() {
  local text=$1 word='' quoted=0 started=0 c i
  words=()
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1}
    if ((quoted)); then
      if [ "$c" = "'" ]; then quoted=0; else word+=$c; fi
    elif [ "$c" = "'" ]; then
      quoted=1 started=1
    elif [ "$c" = ' ' ]; then
      if ((started)); then words+=("$word"); fi
      word='' started=0
    else
      word+=$c started=1
    fi
  done
  if ((started)); then words+=("$word"); fi
}

# A field with the blanks around it taken off.
trimmed() {
  local text=$1
  text=${text#"${text%%[! ]*}"}
  printf '%s' "${text%"${text##*[! ]}"}"
}

# The folder every session starts in, the same on both sides.
image() {
  bash "$here/session_folder.sh" "$1" "$sample" "$sprite"
}

failed=0
while IFS= read -r row; do
  case $row in '#'* | '') continue ;; esac
  IFS='|' read -r what environment arguments typed kind known <<< "$row"
  what=$(trimmed "$what") kind=$(trimmed "$kind") known=$(trimmed "$known")
  [ "$kind" = console ] && continue  # run on a terminal by the wine terminal suite
  split_words "$(trimmed "$environment")" && settings=("${words[@]}")
  split_words "$(trimmed "$arguments")" && args=()
  for word in "${words[@]}"; do args+=("$(printf '%b' "$word")"); done
  for side in posix windows; do
    dir=$work/$side
    rm -rf "$dir" && mkdir -p "$dir" && image "$dir"
    input=$(trimmed "$typed")
    case $input in
      '<'*) cp "$dir/${input#<}" "$work/$side.input" ;;  # a file of the folder, as it stands
      *) printf '%b' "$input" > "$work/$side.input" ;;
    esac
    if [ $side = posix ]; then run=("$posix"); else run=("$wine" "$exe"); fi
    (cd "$dir" && for setting in "${settings[@]}"; do export "$setting"; done &&
      "${run[@]}" "${args[@]}" < "$work/$side.input" > "$work/$side.transcript" \
        2> "$work/$side.summary")
    echo $? > "$work/$side.status"
  done
  sed -i 's/$/\r/' "$work/posix.summary"
  # The undo line names the program as each was invoked, and quotes a name for the host's own
  # shell: cmd's double quotes, a POSIX shell's single ones.
  sed -i -E "s/^undo: ('[^']*'|[^ ]*) /undo: tindre /" "$work/posix.summary"
  sed -i -E 's/^undo: ("[^"]*"|[^ ]*) /undo: tindre /' "$work/windows.summary"
  sed -i "/^undo: /s/\"/'/g" "$work/windows.summary"
  if [ "$kind" = message ]; then sed -i 's/$/\r/' "$work/posix.transcript"; fi
  if ! cmp -s "$work/posix.transcript" "$work/windows.transcript" ||
     ! cmp -s "$work/posix.summary" "$work/windows.summary" ||
     ! cmp -s "$work/posix.status" "$work/windows.status" ||
     ! diff -r "$work/posix" "$work/windows" > /dev/null; then
    if [ -n "$known" ]; then
      echo "known difference: $what (${known#known: })"
      continue
    fi
    failed=1
    echo "FAILED: $what"
    diff <(od -c "$work/posix.transcript") <(od -c "$work/windows.transcript") | head -20
    diff "$work/posix.summary" "$work/windows.summary"
    echo "status: $(cat "$work/posix.status") against $(cat "$work/windows.status")"
    diff -r "$work/posix" "$work/windows"
  elif [ -n "$known" ]; then
    echo "same, though marked known: $what (take the mark off)"
  else
    echo "same: $what"
  fi
done < "$table"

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
