# bash completion for halvorix-split

_halvorix_split() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}

    case $prev in
        -o | --output)
            COMPREPLY=($(compgen -d -- "$cur"))
            return
            ;;
        -s | --max-size)
            COMPREPLY=($(compgen -W '64K 512K 1M 2M 16M 1G' -- "$cur"))
            return
            ;;
        -h | --help | -V | --version | --name)
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-o --output -s --max-size --name -q --quiet -z --gzip --strict -h
            --help -V --version' -- "$cur"))
        return
    fi
    # The dump: SQL files, plain or compressed, or any file when none matches.
    local ext
    COMPREPLY=($(compgen -d -- "$cur"))
    for ext in '' .gz .bz2 .xz .zst; do
        COMPREPLY+=($(compgen -f -X "!*.[sS][qQ][lL]$ext" -- "$cur"))
    done
    if [[ ${#COMPREPLY[@]} -eq 0 ]]; then
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}
complete -o filenames -F _halvorix_split halvorix-split
