# bash completion for halvorix-split

# The word being completed as the shell will read it: without the opening quote, and with
# backslash escapes taken away, so that «My\ D» and «"My D» both complete to «My Dumps».
_halvorix_split_dequote() {
    local word=$1 plain='' i
    case $word in
        \'* | \"*)
            plain=${word:1}
            ;;
        *)
            for ((i = 0; i < ${#word}; i++)); do
                [[ ${word:i:1} == \\ ]] && ((i++))
                plain+=${word:i:1}
            done
            ;;
    esac
    printf '%s' "$plain"
}

_halvorix_split() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    COMPREPLY=()

    case $prev in
        -o | --output)
            # One candidate a line: a path with blanks stays one candidate.
            mapfile -t COMPREPLY < <(compgen -d -- "$(_halvorix_split_dequote "$cur")")
            return
            ;;
        -s | --max-size | --max-sql-size)
            # In size order, not in bash's order of words.
            compopt -o nosort 2>/dev/null
            COMPREPLY=($(compgen -W '64K 512K 1M 2M 16M 1G' -- "$cur"))
            return
            ;;
        --gzip-level)
            COMPREPLY=($(compgen -W '1 2 3 4 5 6 7 8 9' -- "$cur"))
            return
            ;;
        --for)
            COMPREPLY=($(compgen -W 'mysql phpmyadmin adminer psql query-tool' -- "$cur"))
            return
            ;;
        --dialect)
            COMPREPLY=($(compgen -W 'mysql postgresql sqlite' -- "$cur"))
            return
            ;;
        -h | --help | -V | --version | --name)
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-o --output -s --max-size --max-sql-size --name -q --quiet -z --gzip --gzip-level --for --dialect -n --dry-run --strict -h
            --help -V --version' -- "$cur"))
        return
    fi
    # The dump: SQL files, plain or compressed, or any file when none matches.
    local ext path
    path=$(_halvorix_split_dequote "$cur")
    mapfile -t COMPREPLY < <(compgen -d -- "$path")
    for ext in '' .gz .bz2 .xz .zst; do
        mapfile -t -O ${#COMPREPLY[@]} COMPREPLY < <(compgen -f -X "!*.[sS][qQ][lL]$ext" -- "$path")
    done
    if [[ ${#COMPREPLY[@]} -eq 0 ]]; then
        mapfile -t COMPREPLY < <(compgen -f -- "$path")
    fi
}
complete -o filenames -F _halvorix_split halvorix-split
