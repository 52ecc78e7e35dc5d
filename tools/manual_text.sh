#!/bin/sh
# The manual page as plain UTF-8 text on standard output, as `man` lays it out at 100 columns,
# without bold, underline or hyphenation: docs/tindre.txt is made with it from tindre.1, the one
# source (`make docs`), and a test compares the two.
set -e
exec groff -man -Tutf8 -P-cbou -rLL=100n -rHY=0 "$1"
