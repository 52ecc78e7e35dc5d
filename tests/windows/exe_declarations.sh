#!/usr/bin/env bash
# What tindre.exe declares and what it ships without: a manifest (long paths, Windows 10 and later,
# no elevation), a version resource with the product's name and the version --version says, no
# debug information and no symbol table.
# usage: exe_declarations.sh tindre.exe windres objdump   (WINE names wine)
set -uo pipefail
exe=$1 windres=$2 objdump=$3 wine=${WINE:-/usr/lib/wine/wine64}
export WINEDEBUG=${WINEDEBUG:--all}
failed=0
check() {  # what, then the command that must succeed
  local what=$1; shift
  if "$@"; then echo "holds: $what"; else echo "FAILED: $what"; failed=1; fi
}
resources=$("$windres" -i "$exe" -O rc) || { echo "FAILED: the resources cannot be read"; exit 1; }
version=$("$wine" "$exe" --version | tr -d '\r' | sed -n 's/^tindre //p')
check "--version says a version" test -n "$version"
check "a manifest" grep -q 'RT_MANIFEST' <<< "$resources"
check "long paths" grep -q '>true</longPathAware>' <<< "$resources"
check "Windows 10 and 11 supported" grep -q 'supportedOS Id=""{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}""' <<< "$resources"
check "run as invoked" grep -q 'requestedExecutionLevel level=""asInvoker""' <<< "$resources"
check "the product's name" grep -q 'VALUE "ProductName", "tindre"' <<< "$resources"
check "the product's version, as --version says" grep -q "VALUE \"ProductVersion\", \"$version\"" <<< "$resources"
check "the file's version, as --version says" grep -q "FILEVERSION ${version%%.*}, ${version#*.}, 0, 0" <<< "$resources"
check "no debug information" bash -c "! '$objdump' -h '$exe' | grep -q '[.]debug_'"
check "no symbol table" bash -c "'$objdump' -t '$exe' | grep -q '^no symbols'"
check "the debug information kept beside it" test -s "$exe.debug"
exit $failed
