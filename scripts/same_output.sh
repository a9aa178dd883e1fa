#!/usr/bin/env bash
# Converts every document under the given folders (default: the shared
# corpus) with two docx2html builds and lists those whose HTML, messages or
# exit status differ. For changes that must not change the output.
#
#   scripts/same_output.sh OLD_DOCX2HTML NEW_DOCX2HTML [FOLDER...]
set -euo pipefail
if (($# < 2)); then
    echo "usage: scripts/same_output.sh OLD_DOCX2HTML NEW_DOCX2HTML [FOLDER...]" >&2
    exit 2
fi
old=$1 new=$2
shift 2
root="$(cd "$(dirname "$0")/.." && pwd)"
folders=("$@")
((${#folders[@]})) || folders=("$root/../shared/corpus")
for f in "${folders[@]}"; do
    [[ -d $f ]] || { echo "same_output.sh: no folder $f" >&2; exit 2; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
n=0 differ=0
while IFS= read -r -d '' doc; do
    n=$((n + 1))
    rc_old=0 rc_new=0
    "$old" -v "$doc" >"$work/old.html" 2>"$work/old.err" || rc_old=$?
    "$new" -v "$doc" >"$work/new.html" 2>"$work/new.err" || rc_new=$?
    # The summary line ends in the time taken, which may differ.
    sed -i 's/, in [0-9.]* s$//' "$work/old.err" "$work/new.err"
    if [[ $rc_old != "$rc_new" ]] || ! cmp -s "$work/old.html" "$work/new.html" || ! cmp -s "$work/old.err" "$work/new.err"; then
        differ=$((differ + 1))
        echo "differs: $doc (exit $rc_old → $rc_new)"
    fi
done < <(find "${folders[@]}" -type f \( -iname '*.docx' -o -iname '*.docm' -o -iname '*.dotx' -o -iname '*.dotm' \) -print0 | sort -z)
echo "$n documents, $differ differ"
((differ == 0))
