// The bash completion script.
#include "cli/completion_script_text.h"
#include "cli/completion_scripts.h"

namespace tessarow::cli {
namespace {

// @PROG@ program name, @PROGQ@ the same quoted, @ID@ identifier form,
// @REQ@ request command.
constexpr std::string_view kBashScript = R"SCRIPT(# bash completion V2 for @PROG@                          -*- shell-script -*-
#
# Load it with:   source <(@PROG@ completion bash)
# It uses the bash-completion package (_init_completion, _filedir,
# __ltrim_colon_completions) when that is loaded; without it (root's shell on
# Debian, a shell started with --norc) a plainer word split and bash's own
# file-name completion stand in.

# Appends its arguments as one line to $BASH_COMP_DEBUG_FILE, when set.
__@ID@_trace()
{
    [[ -n ${BASH_COMP_DEBUG_FILE-} ]] || return 0
    printf '%s\n' "$*" >>"$BASH_COMP_DEBUG_FILE"
}

# Files for the word being completed; $1 is empty, -d (directories only) or
# an extension pattern such as yaml|yml.
__@ID@_files()
{
    local cur=$1
    __@ID@_trace "file names for '$cur' (${2:-any})"
    if declare -F _filedir >/dev/null; then
        _filedir "${2-}"
        return
    fi
    if [[ ${2-} == -d ]]; then
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
    elif [[ -n ${2-} ]]; then
        local ext
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        for ext in ${2//|/ }; do
            mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -f -X "!*.$ext" -- "$cur")
        done
    else
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
    __@ID@_ltrim_colon "$cur"
    compopt -o filenames 2>/dev/null
}

# Without bash-completion: cur, prev, words and cword of the caller as
# "_init_completion -n =:" sets them. Readline splits "--flag=value" and
# "host:port" at the "=" and ":"; the pieces it split off without a blank
# between them are joined again, and the word under the cursor ends there.
__@ID@_split_words()
{
    local line=${COMP_LINE:0:COMP_POINT} at=0 i piece blanks
    words=() cword=0
    for (( i = 0; i <= COMP_CWORD && i < ${#COMP_WORDS[@]}; i++ )); do
        piece=${COMP_WORDS[i]}
        blanks=${line:at}
        blanks=${blanks%%[![:space:]]*}
        at=$(( at + ${#blanks} ))
        if (( i == COMP_CWORD )); then piece=${line:at}; fi
        if (( i > 0 )) && [[ -z $blanks && ( $piece == [=:]* || ${words[cword]} == *[=:] ) ]]; then
            words[cword]+=$piece
        else
            if (( i > 0 )); then cword=$(( cword + 1 )); fi
            words[cword]=$piece
        fi
        at=$(( at + ${#piece} ))
    done
    cur=${words[cword]}
    prev=${words[cword-1]-}
}

# Readline replaces only the text after the last ":" of the word (when ":"
# is among COMP_WORDBREAKS): drop what comes before it from each candidate.
__@ID@_ltrim_colon()
{
    if declare -F __ltrim_colon_completions >/dev/null; then
        __ltrim_colon_completions "$1"
        return
    fi
    [[ $1 == *:* && $COMP_WORDBREAKS == *:* ]] || return 0
    local before=${1%"${1##*:}"} i
    for i in "${!COMPREPLY[@]}"; do
        COMPREPLY[i]=${COMPREPLY[i]#"$before"}
    done
}

# Adds " (description)" to each candidate, for the list bash prints when
# several candidates remain; every entry fits on one screen line.
__@ID@_describe_list()
{
    local width=${COLUMNS:-80} longest=0 i word entry
    for word in "${COMPREPLY[@]}"; do
        (( ${#word} > longest )) && longest=${#word}
    done
    for i in "${!COMPREPLY[@]}"; do
        [[ -n ${__@ID@_descs[i]} ]] || continue
        printf -v entry '%-*s  (%s)' "$longest" "${COMPREPLY[i]}" "${__@ID@_descs[i]}"
        if (( ${#entry} >= width )); then
            entry="${entry:0:width-5}...)"
        fi
        COMPREPLY[i]=$entry
    done
}

__@ID@_complete()
{
    local cur prev words cword
    COMPREPLY=()
    # Keep "--flag=value" and "a:b" whole: the program splits them itself.
    if declare -F _init_completion >/dev/null; then
        _init_completion -n =: || return
    else
        __@ID@_split_words
    fi

    __@ID@_trace ""
    __@ID@_trace "== @PROG@: line [$COMP_LINE] point $COMP_POINT type $COMP_TYPE"

    # Ask the program under the name it has on this line.
    local prog=${words[0]}
    [[ $prog == '~/'* ]] && prog=$HOME/${prog#'~/'}
    local -a ask=("${words[@]:1:cword-1}" "$cur")
    if [[ -n ${BASH_COMP_DEBUG_FILE-} ]]; then
        local shown
        printf -v shown ' %q' "${ask[@]}"
        __@ID@_trace "run: $prog @REQ@$shown"
    fi
    local out
    out=$("$prog" @REQ@ "${ask[@]}" 2>/dev/null)
    __@ID@_trace "got: ${out//$'\n'/ | }"

    # The last line is ":" and the directive; the lines above it are
    # candidates, each a word with an optional tab and description.
    local directive=0 last=${out##*$'\n'} body=$out
    if [[ $last =~ ^:([0-9]+)$ ]]; then
        directive=${BASH_REMATCH[1]}
        if [[ $out == *$'\n'* ]]; then body=${out%$'\n'*}; else body=; fi
    fi
    __@ID@_trace "directive: $directive"
    if (( directive & 1 )); then
        __@ID@_trace "the program reported an error: nothing to offer"
        return
    fi

    # For "--flag=value" the candidates stand for the value alone.
    local lead= value=$cur
    if [[ $cur == -*=* ]]; then
        lead=${cur%%=*}=
        value=${cur#*=}
    fi

    local -a __@ID@_words=() __@ID@_descs=()
    local line word
    while IFS= read -r line; do
        [[ -n $line ]] || continue
        word=${line%%$'\t'*}
        [[ $word == "$value"* ]] || (( directive & 8 )) || continue
        __@ID@_words+=("$word")
        if [[ $line == *$'\t'* ]]; then __@ID@_descs+=("${line#*$'\t'}"); else __@ID@_descs+=(""); fi
    done <<<"$body"

    if (( directive & 8 )); then
        local IFS='|'
        __@ID@_files "$value" "${__@ID@_words[*]}"
        return
    fi
    if (( directive & 16 )); then
        __@ID@_files "$value" -d
        return
    fi

    if (( ${#__@ID@_words[@]} == 0 )); then
        if (( directive & 4 )); then
            __@ID@_trace "no candidates and no file names"
        else
            __@ID@_files "$value"
        fi
        return
    fi

    COMPREPLY=("${__@ID@_words[@]/#/$lead}")
    # Readline replaces only the text after the last "=" or ":" of the word.
    if [[ -n $lead && $value != *:* && $COMP_WORDBREAKS == *=* ]]; then
        COMPREPLY=("${COMPREPLY[@]#"${cur%"${cur##*=}"}"}")
    else
        __@ID@_ltrim_colon "$cur"
    fi
    (( directive & 2 )) && compopt -o nospace
    # Keep the program's order (file names above are left to bash's sorting).
    compopt -o nosort 2>/dev/null

    # Descriptions only in a listing (not on the first TAB, not in menu
    # completion), and never for a single candidate that will be inserted.
    if (( ${#COMPREPLY[@]} > 1 )) && [[ $COMP_TYPE != 9 && $COMP_TYPE != 37 ]]; then
        __@ID@_describe_list
    fi
    __@ID@_trace "offered: ${COMPREPLY[*]}"
}

if ! declare -F _init_completion >/dev/null; then
    __@ID@_trace "bash-completion is not loaded (yet); @PROG@ completion splits words itself until it is"
fi
complete -F __@ID@_complete -- @PROGQ@
)SCRIPT";

}  // namespace

// Produces the bash script for the program called `name`, ready to be sourced. The script runs the
// request command with the words before the cursor plus the current word. It reads the final ":N"
// line as a bit set and the lines above it as candidates. Bit 1 drops everything, 8 turns the
// candidates into file extensions, and 16 asks for directories. Bit 4 forbids falling back to file
// names, and 2 keeps bash from adding a space. Output without a ":N" line counts as directive 0.
std::string BashCompletionScript(std::string_view name, bool descriptions) {
  // The identifier form names the script's helper functions and its local arrays, whose names bash
  // requires to be identifiers. For example, "my-tool.v2" gives __my_tool_v2_complete and
  // __my_tool_v2_descs, so the scripts of several programs loaded into one shell keep separate
  // functions.
  const std::string id = ShellIdentifier(name);
  // The quoted form appears only in the final `complete -F ... -- @PROGQ@` line, so a name with
  // blanks or quotes registers as one word; for example, it's becomes 'it'\''s'. The plain name
  // fills the comments, the load hint and the trace lines, where it only has to read well.
  const std::string quoted = PosixSingleQuoted(name);
  // Substitution is one left-to-right pass, so text inside a substituted name is never taken for a
  // placeholder: a program called "x@ID@" keeps "@ID@" literally in its comments. The descriptions
  // choice only selects which request command the script runs. The script itself adds descriptions
  // only when bash lists several candidates.
  return FillTemplate(kBashScript, {{"@PROGQ@", quoted},
                                    {"@PROG@", name},
                                    {"@ID@", id},
                                    {"@REQ@", CompletionRequestName(descriptions)}});
}

}  // namespace tessarow::cli
