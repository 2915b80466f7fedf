// The zsh completion script.
#include "cli/completion_script_text.h"
#include "cli/completion_scripts.h"

namespace tessarow::cli {
namespace {

// @PROG@ program name, @PROGQ@ the same quoted, @ID@ identifier form,
// @REQ@ request command.
constexpr std::string_view kZshScript = R"SCRIPT(#compdef _@ID@ @PROG@
# zsh completion for @PROG@                               -*- shell-script -*-
#
# Load it with:   source <(@PROG@ completion zsh)
# or save it as _@PROG@ in a directory of $fpath before compinit runs.

# Appends its arguments as one line to $BASH_COMP_DEBUG_FILE, when set.
__@ID@_trace() {
  [[ -n ${BASH_COMP_DEBUG_FILE-} ]] || return 0
  print -r -- "$*" >>"$BASH_COMP_DEBUG_FILE"
}

_@ID@() {
  local prog=${(Q)words[1]}
  [[ $prog == '~/'* ]] && prog=$HOME/${prog#'~/'}
  local cur=${(Q)PREFIX}
  local -a ask
  ask=("${(@Q)words[2,CURRENT-1]}" "$cur")

  __@ID@_trace ""
  __@ID@_trace "== @PROG@: words [${words[*]}] current $CURRENT"
  __@ID@_trace "run: $prog @REQ@ ${(j: :)${(q-)ask[@]}}"
  local out
  out=$("$prog" @REQ@ "${ask[@]}" 2>/dev/null)
  __@ID@_trace "got: ${out//$'\n'/ | }"

  # The last line is ":" and the directive; the lines above it are
  # candidates, each a word with an optional tab and description.
  local -a lines
  lines=("${(@f)out}")
  local directive=0
  if [[ ${lines[-1]-} =~ '^:[0-9]+$' ]]; then
    directive=${lines[-1]#:}
    lines[-1]=()
  fi
  __@ID@_trace "directive: $directive"
  if (( directive & 1 )); then
    __@ID@_trace "the program reported an error: nothing to offer"
    return 1
  fi

  # For "--flag=value" the candidates stand for the value alone.
  [[ $cur == -*=* ]] && compset -P 1 '*='

  local -a described words_only
  local line word
  for line in "${lines[@]}"; do
    [[ -n $line ]] || continue
    word=${line%%$'\t'*}
    words_only+=("$word")
    if [[ $line == *$'\t'* ]]; then
      described+=("${word//:/\\:}:${line#*$'\t'}")
    else
      described+=("${word//:/\\:}")
    fi
  done

  if (( directive & 8 )); then
    __@ID@_trace "file names ending in: ${words_only[*]}"
    # A lone "(yaml)" at the end would read as glob qualifiers.
    local pattern="*.${(b)words_only[1]}"
    (( ${#words_only} > 1 )) && pattern="*.(${(j:|:)${(@b)words_only}})"
    _files -g "$pattern"
    return
  fi
  if (( directive & 16 )); then
    __@ID@_trace "directory names"
    _files -/
    return
  fi

  if (( ${#described} )); then
    local -a nospace
    (( directive & 2 )) && nospace=(-S '')
    __@ID@_trace "offered: ${words_only[*]}"
    _describe -t @ID@-candidates '@PROG@ candidates' described "${nospace[@]}"
    return
  fi
  if (( directive & 4 )); then
    __@ID@_trace "no candidates and no file names"
    return 1
  fi
  __@ID@_trace "file names"
  _files
}

# Autoloaded from $fpath this file is the body of _@ID@ and must complete
# now; sourced, it only registers the function.
if [[ ${funcstack[1]-} == _@ID@ ]]; then
  _@ID@ "$@"
else
  compdef _@ID@ @PROGQ@
fi
)SCRIPT";

}  // namespace

// Fills the placeholders of kZshScript to build the zsh script. The script hands the program's
// request command the words before the cursor plus the typed prefix. It reads the last output line
// ":N" as the directive and offers the other lines as candidates. It tests bits 1, 8, 16, 2 and 4
// in that order. For example, output "build<TAB>Build it", "test", ":4" offers build with its
// description and test, and only with no candidates would bit 4 stop the fall back to file names.
std::string ZshCompletionScript(std::string_view name, bool descriptions) {
  // The identifier form goes into the script's function names and completion tag, where the raw
  // name may not fit.
  const std::string id = ShellIdentifier(name);
  // The quoted form appears only in the compdef line that registers the sourced script, where the
  // name is read as one shell word.
  const std::string quoted = PosixSingleQuoted(name);
  // With directive 8 and the candidates yaml and yml, the script globs *.(yaml|yml), while a
  // single candidate gives *.yaml without parentheses.
  return FillTemplate(kZshScript, {{"@PROGQ@", quoted},
                                   {"@PROG@", name},
                                   {"@ID@", id},
                                   {"@REQ@", CompletionRequestName(descriptions)}});
}

}  // namespace tessarow::cli
