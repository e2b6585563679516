#!/usr/bin/env bash
# The ostrel commands are one list in the tool (`ostrel --commands`); the
# help, the man page, the bash completion and docs/json.md must each carry
# every command of it and nothing the list does not have, so a command
# cannot be half-added.
# Usage: test_ostrel_registry.sh PATH_TO_OSTREL DOCS_JSON COMPLETION_SCRIPT [MAN_PAGE]
set -u

# shellcheck source=tool_test_lib.sh
. "$(dirname "$0")/tool_test_lib.sh" "$@"
docs=${2:?usage: $0 OSTREL DOCS_JSON COMPLETION [MAN_PAGE]}
completion=${3:?usage: $0 OSTREL DOCS_JSON COMPLETION [MAN_PAGE]}
man_page=${4:-}
# Completion runs the tool by the word typed; some checks run it elsewhere.
tool=$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")

run --commands
if [ "$rc" -ne 0 ] || [ -s "$work/err" ] || [ ! -s "$work/out" ]; then
    fail "--commands: want status 0 and the list"
    show
    finish "ostrel command list"
fi
cp "$work/out" "$work/registry"

# complete_words WORDS...: the completions of the last word, sorted, one line.
complete_words() {
    bash -c '
        . "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        _ostrel; printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "
    ' _ "$completion" "$@"
}

"$tool" --help >"$work/help"
command_words=$(complete_words "$tool" "")
names=""
while IFS=$'\t' read -r name operands options heading; do
    names+="$name "
    [ "$options" = - ] && options=""
    case $operands in
        files | criteria | format) ;;
        *) fail "$name: operands '$operands' are none of files, criteria, format" ;;
    esac
    grep -qE "^  $name +[^ ]" "$work/help" || fail "$name: not in the command list of 'ostrel --help'"
    [[ " $command_words " == *" $name "* ]] || fail "$name: not completed as a command (got '$command_words')"

    run "$name" --help
    [ "$rc" -eq 0 ] && grep -q "^Usage: ostrel $name " "$work/out" ||
        { fail "$name --help: want status 0 and its usage"; show; }
    cp "$work/out" "$work/command_help"
    got=$(complete_words "$tool" "$name" --)
    for option in --json $options; do
        option=${option%%=*}
        grep -qE -- "(^|[ [])$option([] =]|$)" "$work/command_help" ||
            fail "$name: option $option is not in its --help"
        [[ " $got" == *" $option "* ]] || fail "$name: option $option is not completed (got '$got')"
    done

    [ "${heading#"ostrel $name --json"}" != "$heading" ] ||
        fail "$name: JSON heading '$heading' does not start with 'ostrel $name --json'"
    grep -qxF -- "## \`$heading\`" "$docs" || fail "$name: docs/json.md has no section '## \`$heading\`'"
    if [ -n "$man_page" ]; then
        grep -qxF -- ".SS ostrel $name" "$man_page" || fail "$name: the man page has no section for it"
    fi
done <"$work/registry"

# Nothing documented or completed that the list lacks.
while read -r documented; do
    [[ " $names" == *" $documented "* ]] || fail "docs/json.md describes 'ostrel $documented', which is no command"
done < <(sed -n 's/^## `ostrel \([^ `]*\) .*/\1/p' "$docs")
for word in $command_words; do
    case $word in
        -*) ;;
        *) [[ " $names" == *" $word "* ]] || fail "completion offers '$word', which is no command" ;;
    esac
done
if [ -n "$man_page" ]; then
    while read -r section; do
        [[ " $names" == *" $section "* ]] || fail "the man page has a section for '$section', which is no command"
    done < <(sed -n 's/^\.SS ostrel \([^ ]*\)$/\1/p' "$man_page")
fi

# A value option's argument is not taken for the command, and a FILE
# option completes graph files.
mkdir "$work/files" && touch "$work/files/a.xml" "$work/files/b.txt"
got=$(cd "$work/files" && complete_words "$tool" frame-params --port "")
[ -z "${got// /}" ] || fail "completion after --port: want nothing, got '$got'"
got=$(cd "$work/files" && complete_words "$tool" frame-params --settings "")
[ "$got" = "a.xml " ] || fail "completion after --settings: want the graph file, got '$got'"
got=$(complete_words "$tool" --json frame-params --p)
[ "$got" = "--port " ] || fail "completion of frame-params options after --json: got '$got'"

finish "ostrel command list: help, man page, completion and docs/json.md"
