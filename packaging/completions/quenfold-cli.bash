# bash completion for quenfold-cli                                      -*- shell-script -*-

_quenfold_cli()
{
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion || return
    else
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi

    local global="--profile --json --verbose --help"

    # The command so far: the first two words that are neither options nor their values.
    local i word group="" action=""
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        case $word in
            --profile | --purpose | --filter | --store | --status | --max | --file)
                ((i++))
                continue
                ;;
            -*) continue ;;
        esac
        if [[ -z $group ]]; then
            group=$word
        elif [[ -z $action ]]; then
            action=$word
        fi
    done

    case $prev in
        --profile)
            local IFS=$'\n'
            COMPREPLY=($(compgen -W "$(quenfold-cli profiles 2>/dev/null | cut -f2)" -- "$cur"))
            return
            ;;
        --purpose)
            COMPREPLY=($(compgen -W "assistants batch fine-tune vision user_data evals" -- "$cur"))
            return
            ;;
        --status)
            COMPREPLY=($(compgen -W "in_progress completed failed cancelled" -- "$cur"))
            return
            ;;
        --filter | --store | --max | --file)
            return
            ;;
    esac

    if [[ -z $group ]]; then
        COMPREPLY=($(compgen -W "profiles files stores $global --version" -- "$cur"))
        return
    fi
    if [[ -z $action ]]; then
        case $group in
            files) COMPREPLY=($(compgen -W "list delete upload --help" -- "$cur")) ;;
            stores) COMPREPLY=($(compgen -W "list files add create rename delete search --help" -- "$cur")) ;;
            *) COMPREPLY=($(compgen -W "$global" -- "$cur")) ;;
        esac
        return
    fi

    local options=$global
    case "$group $action" in
        "files list") options+=" --purpose --filter --not-in-any-store" ;;
        "files delete") options+=" --dry-run --yes" ;;
        "files upload")
            options+=" --purpose --store"
            if [[ $cur != -* ]]; then
                if declare -F _filedir >/dev/null; then
                    _filedir
                else
                    local IFS=$'\n'
                    COMPREPLY=($(compgen -f -- "$cur"))
                fi
                return
            fi
            ;;
        "stores files") options+=" --status" ;;
        "stores create") options+=" --file" ;;
        "stores delete") options+=" --with-files --yes" ;;
        "stores search") options+=" --max" ;;
    esac
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
}
complete -F _quenfold_cli quenfold-cli
