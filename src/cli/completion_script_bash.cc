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
# It relies on the bash-completion package (_init_completion, _filedir,
# __ltrim_colon_completions), which must be loaded first.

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
    _filedir "${2-}"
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
    _init_completion -n =: || return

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
        __ltrim_colon_completions "$cur"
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

if [[ $(type -t _init_completion) != function ]]; then
    __@ID@_trace "bash-completion is not loaded; @PROG@ completion needs it"
fi
complete -F __@ID@_complete -- @PROGQ@
)SCRIPT";

}  // namespace

std::string BashCompletionScript(std::string_view name, bool descriptions) {
  const std::string id = ShellIdentifier(name);
  const std::string quoted = PosixSingleQuoted(name);
  return FillTemplate(kBashScript, {{"@PROGQ@", quoted},
                                    {"@PROG@", name},
                                    {"@ID@", id},
                                    {"@REQ@", CompletionRequestName(descriptions)}});
}

}  // namespace tessarow::cli
