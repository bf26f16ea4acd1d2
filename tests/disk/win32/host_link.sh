#!/bin/sh
# Linux symbolic links for the Windows tests under Wine, which cannot make one through its own
# calls. Started by the tests with Linux paths; Wine gives no exit code of a Linux process, so
# each command ends by writing its status to DONE.
# Usage: host_link.sh link TARGET NAME DONE
#          makes NAME a link to TARGET
#        host_link.sh swap FOLDER OUTSIDE STOP DONE
#          until STOP exists, swaps FOLDER for a link to OUTSIDE and back, ending with FOLDER
set -u
for argument; do [ -n "$argument" ] || exit 1; done
case "$1" in
  link)
    ln -s "$2" "$3"
    echo $? > "$4"
    ;;
  swap)
    folder=$2 outside=$3 stop=$4 done=$5
    # Each state held a moment, so that what a build opens meets both.
    while [ ! -e "$stop" ]; do
      mv "$folder" "$folder.aside" && ln -s "$outside" "$folder"
      sleep 0.003
      rm "$folder" && mv "$folder.aside" "$folder"
      sleep 0.003
    done
    echo 0 > "$done"
    ;;
esac
