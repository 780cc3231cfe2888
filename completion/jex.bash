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

# Offers the values |2| of the option |1| written with '=': '=' breaks
# words, so "--color=al" comes as "--color" "=" "al". Fails when the word
# is no such value.
_jex_value() {
  if [[ $prev == = && ${COMP_WORDS[COMP_CWORD - 2]} == "$1" ]]; then
    COMPREPLY=($(compgen -W "$2" -- "$cur"))
    return 0
  fi
  if [[ $cur == = && $prev == "$1" ]]; then
    COMPREPLY=($2)
    return 0
  fi
  return 1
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
  # Inside the command of --exec or --exec-batch, up to a lone ";": a
  # program's name, then its arguments, which may name files.
  for ((i = COMP_CWORD - 1; i > 0; i--)); do
    [[ $(_jex_dequote "${COMP_WORDS[i]}") == ';' ]] && break
    if [[ ${COMP_WORDS[i]} == --exec || ${COMP_WORDS[i]} == --exec-batch ]]; then
      if ((i == COMP_CWORD - 1)); then
        COMPREPLY=($(compgen -c -- "$cur"))
      else
        _jex_files "$cur"
      fi
      return
    fi
  done
  # '=' breaks words: "--color=al" comes as "--color" "=" "al".
  _jex_value --color 'auto always never' && return
  _jex_value --type 'f d l s' && return
  _jex_value --sort 'name path size date' && return
  # The file of --patterns-from=FILE.
  if [[ $prev == = && ${COMP_WORDS[COMP_CWORD - 2]} == --patterns-from ]]; then
    _jex_files "$cur"
    return
  fi
  if [[ $cur == = && $prev == --patterns-from ]]; then
    _jex_files ""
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
      COMPREPLY=($(compgen -W '-- --help --version --native --show-errors --color= --regex=
        --files-with-matches --files-without-match --count --quiet
        --word --invert --max-count= --full-lines --patterns-from= --context=
        --before= --after=
        --max-depth= --min-depth= --archive-depth= --exclude-dir= --type=
        --brief --here
        --follow --exec --exec-batch --sort= --reverse --no-progress
        --ignore-vcs --vimgrep --json --binary=
        -h -V -l -q' \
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
