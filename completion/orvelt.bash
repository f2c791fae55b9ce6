# bash completion for orvelt: its commands, each command's options and the
# words they take, as the program declares them. Printed by orvelt-completions
# (built with the program: `orvelt-completions bash`); do not edit.

_orvelt() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
  local command= options= arguments=
  # A command is the first word; the program's own options come without one.
  if ((COMP_CWORD > 1)) && [[ ${COMP_WORDS[1]} != -* ]]; then
    command=${COMP_WORDS[1]}
  fi
  case $command in
    '')
      case $prev in
        --data|--keys-file|--printer|--program|--snapshot|--splash-out) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        --dos-version|--free-memory|--heap|--keys|--printer-status) return ;;
      esac
      if ((COMP_CWORD == 1)) && [[ $cur != -* ]]; then
        COMPREPLY=($(compgen -W 'help build check lookup bom search xref families tables select export dump serve' -- "$cur")); return
      fi
      options=(--attrs --data --dos-version --free-memory --headless --heap --help --keys --keys-file --mono --no-mouse --printer --printer-status --program --snapshot --splash-out --version) ;;
    build)
      case $prev in
        --out) COMPREPLY=($(compgen -f -- "$cur")); return ;;
      esac
      options=(--help --out) arguments=dirs ;;
    check)
      options=(--help) arguments=files ;;
    lookup)
      case $prev in
        --data) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        --table) return ;;
      esac
      options=(--csv --data --help --json --table) ;;
    bom)
      case $prev in
        --format) COMPREPLY=($(compgen -W 'csv json text xlsx' -- "$cur")); return ;;
        --data|--out) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        --build|--column|--sheet|--table) return ;;
      esac
      options=(--build --column --data --format --help --loose --out --sheet --table) arguments=files ;;
    search)
      case $prev in
        --data) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        --table) return ;;
      esac
      options=(--csv --data --help --json --table) ;;
    xref)
      case $prev in
        --data) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        --table) return ;;
      esac
      options=(--csv --data --help --json --table) ;;
    families)
      case $prev in
        --data) COMPREPLY=($(compgen -f -- "$cur")); return ;;
      esac
      options=(--csv --data --help --json) ;;
    tables)
      case $prev in
        --data) COMPREPLY=($(compgen -f -- "$cur")); return ;;
      esac
      options=(--csv --data --help --json) ;;
    select)
      case $prev in
        --data) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        --table|--where) return ;;
      esac
      options=(--csv --data --help --json --table --where) ;;
    export)
      case $prev in
        --format) COMPREPLY=($(compgen -W 'json csv sqlite' -- "$cur")); return ;;
        --data) COMPREPLY=($(compgen -f -- "$cur")); return ;;
      esac
      options=(--data --format --help) arguments=files ;;
    dump)
      case $prev in
        --sources) COMPREPLY=($(compgen -d -- "$cur")); return ;;
      esac
      options=(--force --help --sources) arguments=files ;;
    serve)
      case $prev in
        --access-log) COMPREPLY=($(compgen -W 'combined json off' -- "$cur")); return ;;
        --data) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        --allow-host|--listen|--max-waiting|--threads) return ;;
      esac
      options=(--access-log --allow-host --data --help --listen --max-waiting --reload-on-replace --threads) ;;
    help)
      ((COMP_CWORD == 2)) && COMPREPLY=($(compgen -W 'build check lookup bom search xref families tables select export dump serve' -- "$cur"))
      return ;;
    *) return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "${options[*]}" -- "$cur"))
  elif [[ $arguments == files ]]; then
    COMPREPLY=($(compgen -f -- "$cur"))
  elif [[ $arguments == dirs ]]; then
    COMPREPLY=($(compgen -d -- "$cur"))
  fi
}

complete -F _orvelt orvelt
