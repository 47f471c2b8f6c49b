#!/bin/bash
# The bash completion as bash-completion loads it, over a folder of files:
# each case is the words typed (the last one being completed) and the
# completions expected, sorted and joined with commas; "nospace" after them
# when the completion must not add a blank.
set -u
completion=$1
loader=/usr/share/bash-completion/bash_completion
if [ ! -r "$loader" ]; then
    echo "completion test skipped: bash-completion is not installed"
    exit 77
fi
# shellcheck source=/dev/null
source "$loader"
# shellcheck source=/dev/null
source "$completion"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch -- a.gif B.GIF c.Gif notes.txt show.sld OLD.SLD -x.gif
mkdir sub "my pics"
touch sub/in.sld

# compopt works only inside a real completion; the test notes what was asked.
compopt() {
    options_asked+=" $*"
}

failures=0
check() {
    local expected=$1
    shift
    COMP_WORDS=(vistrel "$@")
    COMP_CWORD=$#
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    options_asked=""
    _vistrel vistrel "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd,)
    [[ $options_asked == *nospace* ]] && got+=" nospace"
    if [[ $got != "$expected" ]]; then
        echo "vistrel $*<TAB>: expected '$expected', got '$got'"
        failures=$((failures + 1))
    fi
}

# The options, before the first file only (after it, a - begins a name).
check "-,--,--help,--version,-a,-e,-f,-g,-h,-m,-t,-v" -
check "--,--help,--version" --
check "--help" --h
check "-m nospace" -m
check "-v" -v -t -v
check "-v" /v -v
check "-x.gif" a.gif -
check "" sub -v
# Pictures in any case of .gif and directories; other files not.
check "-x.gif,B.GIF,a.gif,c.Gif,my pics,sub" ""
check "a.gif" -v a
check "" n
check "-x.gif,B.GIF,a.gif,c.Gif,my pics,sub" a.gif ""
# After -- and after the - of standard input, files only.
check "-x.gif" -- -
check "-x.gif" - -
# Slide files after @, in any case of .sld, and directories to go into.
check "@OLD.SLD,@my pics,@show.sld,@sub" @
check "@show.sld" @sh
check "@sub/ nospace" @su
check "@sub/in.sld" @sub/
# The DOS form of an option where the word could be one, beside the paths.
check "/e,/etc" /e
check "/etc" a.gif /e
check "/etc" /etc

if [ "$failures" -ne 0 ]; then
    echo "$failures completion cases failed"
    exit 1
fi
echo "completion ok"
