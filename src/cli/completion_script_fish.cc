// The fish completion script.
#include "cli/completion_script_text.h"
#include "cli/completion_scripts.h"

namespace tessarow::cli {
namespace {

// `text` inside fish single quotes (backslash before a quote or backslash).
std::string FishSingleQuoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '\'';
  return quoted;
}

// @PROG@ program name, @PROGQ@ the same quoted, @ID@ identifier form,
// @REQ@ request command.
constexpr std::string_view kFishScript = R"SCRIPT(# fish completion for @PROG@                              -*- shell-script -*-
#
# Load it with:   @PROG@ completion fish | source

# Appends its arguments as one line to $BASH_COMP_DEBUG_FILE, when set.
function __@ID@_trace
    if test -n "$BASH_COMP_DEBUG_FILE"
        printf '%s\n' "$argv" >>$BASH_COMP_DEBUG_FILE
    end
end

# Prints the candidates for the token under the cursor, one per line, as
# "word<TAB>description"; fish filters and shows them.
function __@ID@_candidates
    set -l words (commandline -opc)
    set -l cur (commandline -ct)
    set -l prog $words[1]
    set -e words[1]

    __@ID@_trace ""
    __@ID@_trace "== @PROG@: line ["(commandline -c)"]"
    __@ID@_trace "run: $prog @REQ@ $words '$cur'"
    set -l out ($prog @REQ@ $words "$cur" 2>/dev/null)
    __@ID@_trace "got: "(string join ' | ' -- $out)

    # The last line is ":" and the directive; the lines above it are
    # candidates.
    set -l directive 0
    if set -q out[1]; and string match -qr -- '^:[0-9]+$' $out[-1]
        set directive (string sub -s 2 -- $out[-1])
        set -e out[-1]
    end
    __@ID@_trace "directive: $directive"
    if test (math "bitand($directive, 1)") -ne 0
        __@ID@_trace "the program reported an error: nothing to offer"
        return
    end

    # For "--flag=value" the candidates stand for the value alone; fish
    # matches against the whole token, so they get the flag back in front.
    set -l lead ""
    set -l value "$cur"
    if string match -qr -- '^-.*=' "$cur"
        set lead (string replace -r -- '=.*' '=' "$cur")
        set value (string replace -r -- '^[^=]*=' '' "$cur")
    end

    set -l candidates
    for line in $out
        test -n "$line"; and set -a candidates $line
    end

    if test (math "bitand($directive, 8)") -ne 0
        set -l exts (string replace -r -- '\t.*' '' $candidates | string escape --style=regex)
        __@ID@_trace "file names ending in: $exts"
        __fish_complete_path "$value" | string match -r -- '^[^\t]*(?:/|\.(?:'(string join '|' -- $exts)'))(?:\t.*)?$' | string replace -r -- '^' "$lead"
        return
    end
    if test (math "bitand($directive, 16)") -ne 0
        __@ID@_trace "directory names"
        __fish_complete_directories "$value" "" | string replace -r -- '^' "$lead"
        return
    end

    if set -q candidates[1]
        __@ID@_trace "offered: $candidates"
        set -l word (string replace -r -- '\t.*' '' $candidates[1])
        if test (math "bitand($directive, 2)") -ne 0; and not set -q candidates[2]; and not string match -qr -- '[=:/]$' "$word"
            # fish adds a space after a lone candidate unless it ends in one
            # of these; a second candidate extending it makes fish insert
            # only the common part.
            set -a candidates "$word."
        end
        printf '%s\n' $lead$candidates
        return
    end
    if test (math "bitand($directive, 4)") -ne 0
        __@ID@_trace "no candidates and no file names"
        return
    end
    __@ID@_trace "file names"
    __fish_complete_path "$value" | string replace -r -- '^' "$lead"
end

complete -c @PROGQ@ -e
complete -c @PROGQ@ -f -k -a '(__@ID@_candidates)'
)SCRIPT";

}  // namespace

// Produces the fish script for `name`, loaded by piping it into source. Its last two lines use the
// quoted name. The first erases any completions already registered for the command, so loading the
// script again does not stack rules. The second turns off fish's default file completion (-f) and
// keeps candidate order (-k), leaving file names to the function's own fallback when the directive
// allows them.
std::string FishCompletionScript(std::string_view name, bool descriptions) {
  // The identifier form names the helper functions; for example, "my-tool" gives
  // __my_tool_candidates and __my_tool_trace.
  const std::string id = ShellIdentifier(name);
  const std::string quoted = FishSingleQuoted(name);
  // With descriptions, the request command emits word<TAB>description lines, which fish shows as
  // its own descriptions; without them, only the bare words reach fish.
  return FillTemplate(kFishScript, {{"@PROGQ@", quoted},
                                    {"@PROG@", name},
                                    {"@ID@", id},
                                    {"@REQ@", CompletionRequestName(descriptions)}});
}

}  // namespace tessarow::cli
