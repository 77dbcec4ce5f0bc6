#!/bin/sh
# filedesk-door.sh: an example of the script a bulletin board calls to run
# filedesk for its sysop. Adapt it to your board: the places to change are
# marked ADAPT.
#
# Usage: filedesk-door.sh MODE WORKDIR [VIEWER-COMMAND]
#
#   MODE            S (sysop menu), V (view), D (download) or U (local upload)
#   WORKDIR         a directory for the exchange file (the node's work directory)
#   VIEWER-COMMAND  the command the browser runs on an entry with V, such as
#                   'less -R'; without it, V does nothing
#
# It writes the viewer command as the exchange file's first line, runs
# "filedesk MODE EXCHANGEFILE" and acts on the result:
#   mode S        the chosen keyword (**VIEW, **DL, **UL, **EDIT or **!) is
#                 printed on standard output;
#   modes V, D, U the host path of each flagged file is printed on standard
#                 output, one per line (and handed to act_on_file below); in
#                 mode U the total size goes to standard error.
# Its exit status: 0 done, 1 no results or an unusable result, 2 wrong usage,
# 255 the sysop broke off, anything else filedesk's own unexpected status.
#
# filedesk is the binary named by FILEDESK, or "filedesk" from PATH. It draws
# on /dev/tty, so this script's standard input and output may be anything.

set -u

# ADAPT: the drives of your file area. Each FILEDESK_DRIVE_x holds the host
# directory that is that drive's root; with none set, drive C is "/". The
# drive dialog offers drives D onwards up to the first missing letter.
# FILEDESK_DRIVE_C=/srv/bbs/files; export FILEDESK_DRIVE_C
# FILEDESK_DRIVE_D=/srv/bbs/uploads; export FILEDESK_DRIVE_D

# ADAPT: the browser starts in the working directory when a drive's root
# holds it (otherwise at the root of the first drive): cd there first.
# cd /srv/bbs/files || exit 1

program=${0##*/}
cr=$(printf '\r')
nl='
'

say() { printf '%s: %s\n' "$program" "$*" >&2; }
usage() {
  printf 'usage: %s MODE WORKDIR [VIEWER-COMMAND]\n' "$program" >&2
  printf '  MODE is S, V, D or U\n' >&2
  exit 2
}

# ADAPT: what the board does with the menu's choice.
act_on_keyword() {
  case $1 in
    '**VIEW') printf '%s\n' "$1" ;;  # e.g. run this script again in mode V
    '**DL') printf '%s\n' "$1" ;;    # ... in mode D
    '**UL') printf '%s\n' "$1" ;;    # ... in mode U
    '**EDIT') printf '%s\n' "$1" ;;  # e.g. open the caller's record
    '**!') printf '%s\n' "$1" ;;     # nothing further to do
    *)
      say "unexpected keyword in the exchange file: $1"
      return 1
      ;;
  esac
}

# ADAPT: what the board does with each flagged file. $1 is the mode letter,
# $2 the file's host path: any bytes but NUL and line feed, blanks included,
# possibly beginning with "-" (so pass it after "--" to other commands).
act_on_file() {
  case $1 in
    V) printf '%s\n' "$2" ;;  # PLACEHOLDER: show the file to the caller
    D) printf '%s\n' "$2" ;;  # PLACEHOLDER: queue it for the caller's download
    U) printf '%s\n' "$2" ;;  # PLACEHOLDER: take it as a local upload
  esac
}

if [ "$#" -lt 2 ] || [ "$#" -gt 3 ]; then usage; fi
case $1 in
  S | s) mode=S ;;
  V | v) mode=V ;;
  D | d) mode=D ;;
  U | u) mode=U ;;
  *) usage ;;
esac
workdir=$2
viewer=${3-}
filedesk=${FILEDESK:-filedesk}

[ -d "$workdir" ] || {
  say "no such directory: $workdir"
  exit 2
}
# An absolute name, so that a work directory named "-x" is no option.
case $workdir in
  /*) ;;
  *) workdir=$(pwd)/$workdir ;;
esac
# filedesk ends the command at the first CR or LF: a second line would be lost.
case $viewer in
  *"$cr"* | *"$nl"*)
    say "the viewer command must be a single line"
    exit 2
    ;;
esac
command -v "$filedesk" >/dev/null 2>&1 || {
  say "cannot find filedesk (set FILEDESK to the binary): $filedesk"
  exit 2
}

# The exchange file and the list of host paths are temporary; the traps remove
# them however the script ends (a hang-up of the caller's line included).
exchange=
paths=
# shellcheck disable=SC2317 # run by the EXIT trap
cleanup() {
  if [ -n "$exchange" ]; then rm -f -- "$exchange"; fi
  if [ -n "$paths" ]; then rm -f -- "$paths"; fi
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

exchange=$(mktemp "$workdir/filedesk-exchange.XXXXXX") || {
  say "cannot create the exchange file in $workdir"
  exit 1
}
# The first line is the viewer command, LF-terminated as a Linux board writes
# it. Mode S does not read it, and writes the keyword over it.
printf '%s\n' "$viewer" >"$exchange" || exit 1

"$filedesk" "$mode" "$exchange"
status=$?

case $status in
  0) ;;
  1)
    say "filedesk wrote no results (its message above says why)"
    exit 1
    ;;
  255)
    say "the sysop broke off; no results"
    exit 255
    ;;
  *)
    say "filedesk ended unexpectedly with exit status $status"
    exit "$status"
    ;;
esac

# Mode S: one line, the keyword, ended by CR LF.
if [ "$mode" = S ]; then
  keyword=
  IFS= read -r keyword <"$exchange"
  act_on_keyword "${keyword%"$cr"}" || exit 1
  exit 0
fi

# Modes V, D and U: the flagged paths as host paths, one per line. A host path
# never holds a line feed (filedesk lists no name with a control character),
# so reading one line per path is exact.
paths=$(mktemp "$workdir/filedesk-paths.XXXXXX") || {
  say "cannot create a temporary file in $workdir"
  exit 1
}
"$filedesk" --host-paths "$exchange" >"$paths"
paths_status=$?
case $paths_status in
  0 | 1) ;;
  *)
    say "filedesk --host-paths ended unexpectedly with exit status $paths_status"
    exit 1
    ;;
esac

while IFS= read -r path; do
  act_on_file "$mode" "$path"
done <"$paths"

# Mode U: the line after "**" is the total size of the flagged files in bytes.
if [ "$mode" = U ]; then
  total=
  after_end=false
  while IFS= read -r line; do
    line=${line%"$cr"}
    if [ "$after_end" = true ]; then
      total=$line
      break
    fi
    if [ "$line" = '**' ]; then after_end=true; fi
  done <"$exchange"
  say "total size of the flagged files: $total bytes"
fi

# Status 1: some lines could not be turned into host paths (standard error
# named them); the others were handled, and the board should still notice.
if [ "$paths_status" -ne 0 ]; then
  say "some results could not be turned into host paths"
  exit 1
fi
exit 0
