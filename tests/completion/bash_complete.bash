# Runs one completion in bash the way readline would, without a terminal:
# loads bash-completion (unless told not to) and a completion script, fills
# COMP_* for a command line with the cursor at its end, calls the registered
# function and prints what it produced.
#
# Usage: bash --norc --noprofile bash_complete.bash SCRIPT LINE [COMP_TYPE [plain]]
#        (plain: without bash-completion, as in root's shell on Debian)
# Output: one "reply:<entry>" line per COMPREPLY entry, then one
# "compopt:<arguments>" line per compopt call the function made.

script=$1 line=$2 type=${3:-9} package=${4:-bash-completion}

if [[ $package == bash-completion ]]; then
    source /usr/share/bash-completion/bash_completion || exit 2
fi
source "$script" || exit 2

# Outside a real completion compopt refuses to work; record its calls.
compopt() { local IFS=" "; __recorded_compopt+=("$*"); }
__recorded_compopt=()

# Split the line like readline: words at blanks, and each run of
# COMP_WORDBREAKS characters (other than blanks) is a word of its own.
words=() word= breaks=${COMP_WORDBREAKS//[[:space:]]/}
for (( i = 0; i < ${#line}; i++ )); do
    c=${line:i:1}
    if [[ $c == [[:space:]] ]]; then
        [[ -n $word ]] && words+=("$word")
        word=
    elif [[ $breaks == *"$c"* ]]; then
        if [[ -n $word && $breaks != *"${word: -1}"* ]]; then words+=("$word"); word=; fi
        word+=$c
    else
        if [[ -n $word && $breaks == *"${word: -1}"* ]]; then words+=("$word"); word=; fi
        word+=$c
    fi
done
words+=("$word")

COMP_LINE=$line
COMP_POINT=${#line}
COMP_WORDS=("${words[@]}")
COMP_CWORD=$(( ${#words[@]} - 1 ))
COMP_TYPE=$type
COMP_KEY=9
COLUMNS=${COLUMNS:-100}

spec=$(complete -p "${words[0]}") || exit 3
function=${spec#* -F }
function=${function%% *}
"$function" "${words[0]}" "${words[COMP_CWORD]}" "${words[COMP_CWORD-1]}"

for entry in "${COMPREPLY[@]}"; do printf 'reply:%s\n' "$entry"; done
for entry in "${__recorded_compopt[@]}"; do printf 'compopt:%s\n' "$entry"; done
