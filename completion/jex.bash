# bash completion for jex: its options, then file names for path items.
# Names with blanks, quotes or '$' stay whole: candidates are read one a
# line, and bash quotes them as file names when it puts them in.

# The word being completed as the program will get it: the quotes and
# backslashes typed around its characters taken away. Nothing in it is
# expanded or run.
_jex_dequote() {
  local word=$1 out= quote= c i
  for ((i = 0; i < ${#word}; i++)); do
    c=${word:i:1}
    if [[ $quote == "'" ]]; then
      if [[ $c == "'" ]]; then quote=; else out+=$c; fi
    elif [[ $quote == '"' ]]; then
      if [[ $c == '"' ]]; then
        quote=
      elif [[ $c == '\' && ${word:i+1:1} == [\"\\\$\`] ]]; then
        out+=${word:i+1:1}
        ((i++))
      else
        out+=$c
      fi
    elif [[ $c == "'" || $c == '"' ]]; then
      quote=$c
    elif [[ $c == '\' ]]; then
      out+=${word:i+1:1}
      ((i++))
    else
      out+=$c
    fi
  done
  printf '%s' "$out"
}

# Appends the file names that begin with $1 to COMPREPLY, one each. Only
# when it found some does bash quote the candidates as file names: an
# option such as /TEXT= goes in as it is.
_jex_files() {
  local name before=${#COMPREPLY[@]}
  while IFS= read -r name; do
    COMPREPLY+=("$name")
  done < <(compgen -f -- "$1")
  [[ ${#COMPREPLY[@]} -gt $before ]] && compopt -o filenames 2>/dev/null
  return 0
}

_jex() {
  local cur prev i
  cur=$(_jex_dequote "${COMP_WORDS[COMP_CWORD]}")
  prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} == -- ]]; then
      _jex_files "$cur"
      return
    fi
  done
  # '=' breaks words: "--color=al" comes as "--color" "=" "al".
  if [[ $prev == = && ${COMP_WORDS[COMP_CWORD - 2]} == --color ]]; then
    COMPREPLY=($(compgen -W 'auto always never' -- "$cur"))
    return
  fi
  if [[ $cur == = && $prev == --color ]]; then
    COMPREPLY=(auto always never)
    return
  fi
  if [[ $prev == = && ${COMP_WORDS[COMP_CWORD - 2]} == --type ]]; then
    COMPREPLY=($(compgen -W 'f d l s' -- "$cur"))
    return
  fi
  if [[ $cur == = && $prev == --type ]]; then
    COMPREPLY=(f d l s)
    return
  fi
  if [[ $prev == = && ${COMP_WORDS[COMP_CWORD - 2]} == --binary ]]; then
    COMPREPLY=($(compgen -W 'text skip notice' -- "$cur"))
    return
  fi
  if [[ $cur == = && $prev == --binary ]]; then
    COMPREPLY=(text skip notice)
    return
  fi
  case $cur in
    -*)
      COMPREPLY=($(compgen -W '-- --help --version --native --show-errors --color=
        --files-with-matches --files-without-match --count --quiet
        --max-depth= --min-depth= --exclude-dir= --type= --brief --vimgrep
        --json --binary= -h -V -l -q' \
        -- "$cur"))
      [[ ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
      ;;
    /*)
      # Options begin with '/', as absolute paths do: offer both.
      local options='/TOTALS /NOLIST /NET /CD /NUL /PAUSE /DO /+D /IC /SL /SG
        /G /L /= /# /W /! /OF /PRE /POST /FILE /TEXT= /CASE /LINE# /REGEXP=
        /STATS /25 /50 /ZR /ZH /ZS /ZA'
      COMPREPLY=($(compgen -W "$options" -- "${cur^^}"))
      if [[ ${#COMPREPLY[@]} -gt 0 ]]; then
        compopt -o nospace 2>/dev/null
      fi
      _jex_files "$cur"
      ;;
    *)
      _jex_files "$cur"
      ;;
  esac
}
complete -F _jex jex
