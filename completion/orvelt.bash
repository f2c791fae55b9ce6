# bash completion for orvelt. Commands and options are read from the
# program's own help, so they cannot fall behind it.

_orvelt_commands() {
  "$1" --help 2>/dev/null | sed -n '/^Commands:/,$ s/^  \([a-z][a-z-]*\) .*/\1/p'
}

_orvelt_options() {
  "$@" --help 2>/dev/null | grep -o -- '--[a-z][a-z-]*' | sort -u
}

_orvelt() {
  local cur prev program command i
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  program=${COMP_WORDS[0]}
  command=
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      -*) ;;
      *) command=${COMP_WORDS[i]}; break ;;
    esac
  done

  case $prev in
    --data|--out|--sources|--keys-file|--snapshot|--printer|--program|--splash-out|--listen)
      COMPREPLY=($(compgen -f -- "$cur"))
      return ;;
    --format)
      COMPREPLY=($(compgen -W "json csv sqlite" -- "$cur"))
      return ;;
    --table|--where|--keys|--printer-status|--heap|--free-memory|--dos-version|--threads)
      return ;;
  esac

  if [[ -z $command ]]; then
    if [[ $cur == -* ]]; then
      COMPREPLY=($(compgen -W "$(_orvelt_options "$program")" -- "$cur"))
    else
      COMPREPLY=($(compgen -W "help $(_orvelt_commands "$program")" -- "$cur"))
    fi
  elif [[ $command == help ]]; then
    COMPREPLY=($(compgen -W "$(_orvelt_commands "$program")" -- "$cur"))
  elif [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(_orvelt_options "$program" "$command")" -- "$cur"))
  else
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}

complete -F _orvelt orvelt
