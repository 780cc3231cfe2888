# bash completion for jex: its options, then file names for path items.

_jex() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local i
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} == -- ]]; then
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -f -- "$cur"))
      return
    fi
  done
  case $cur in
    -*)
      COMPREPLY=($(compgen -W '-- --help --version -h -V' -- "$cur"))
      ;;
    /*)
      # Options begin with '/', as absolute paths do: offer both.
      local options='/TOTALS /NOLIST /NET /CD /NUL /PAUSE /DO /+D /IC /SL /SG
        /G /L /= /# /W /! /OF /PRE /POST /FILE /TEXT= /CASE /LINE# /REGEXP=
        /STATS /25 /50 /ZR /ZH /ZS /ZA'
      compopt -o nospace 2>/dev/null
      COMPREPLY=($(compgen -W "$options" -- "${cur^^}")
                 $(compgen -f -- "$cur"))
      ;;
    *)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -f -- "$cur"))
      ;;
  esac
}
complete -F _jex jex
