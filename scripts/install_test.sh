#!/usr/bin/env bash
# Installs the build in BUILD_DIR into a temporary prefix and checks that
# the program, the manual page, the example profile, the package's
# copyright and changelog and the completions for bash, zsh and fish are
# where they belong, that the installed program runs, that man renders the
# page, that each completion offers what it should (zsh and fish when they
# are installed), and that lintian passes the package when it is installed.
#
#   scripts/install_test.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: install_test.sh BUILD_DIR}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

status=0
installed_files="bin/jex share/man/man1/jex.1.gz share/doc/jex/jex.ini
  share/doc/jex/copyright share/doc/jex/changelog.Debian.gz
  share/bash-completion/completions/jex share/zsh/vendor-completions/_jex
  share/fish/vendor_completions.d/jex.fish"
for file in $installed_files; do
  if [ ! -f "$prefix/$file" ]; then
    echo "install_test: $file is missing" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] || exit 1

version=$("$prefix/bin/jex" --version)
case $version in
  "JEX "[0-9]*) ;;
  *) echo "install_test: --version printed '$version'" >&2; exit 1 ;;
esac
bash -n "$prefix/share/bash-completion/completions/jex"
gzip -t "$prefix/share/man/man1/jex.1.gz" \
  "$prefix/share/doc/jex/changelog.Debian.gz"

# The completions, tried in a directory of awkward names.
names="$prefix/names"
mkdir -p "$names/sub dir"
touch "$names/my file.txt" "$names/it's.txt" "$names/a\$b.txt" "$names/plain"
fail() { echo "install_test: $*" >&2; exit 1; }

# bash: the function itself, called as bash calls it; one candidate a line.
bash_complete() {
  (cd "$names" && bash -c '
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _jex
    printf "%s\n" "${COMPREPLY[@]}"' _ \
    "$prefix/share/bash-completion/completions/jex" "$@")
}
check_bash() {  # expected words (one a line), then the words of the line
  local expected=$1 got; shift
  got=$(bash_complete "$@")
  [ "$got" = "$expected" ] ||
    fail "bash completion of [$*] gave [$got], not [$expected]"
}
check_bash "my file.txt" jex 'my'
check_bash "my file.txt" jex 'my\ f'
check_bash "my file.txt" jex "'my f"
check_bash "it's.txt" jex 'it'
check_bash 'a$b.txt' jex 'a\$'
check_bash "sub dir" jex 'su'
check_bash "--color=" jex '--col'
check_bash $'auto\nalways\nnever' jex --color = ''
check_bash "never" jex --color = 'n'
check_bash "/TEXT=" jex '/te'
check_bash "" jex -- '--na'
check_bash "--native" jex '--na'
check_bash "--type=" jex '--ty'
check_bash $'f\nd\nl\ns' jex --type = ''
check_bash "--brief" jex '--br'
check_bash "--follow" jex '--fo'
check_bash "--here" jex '--her'
check_bash $'--max-count=\n--max-depth=\n--min-depth=' jex '--m'
check_bash "--patterns-from=" jex '--pa'
check_bash "my file.txt" jex --patterns-from = 'my'
check_bash $'--color=\n--count\n--context=' jex '--co'
check_bash $'--exec\n--exec-batch' jex '--exe'
check_bash "my file.txt" jex --exec ls '-l' 'my'
check_bash "my file.txt" jex --exec-batch ls ';' 'my'
check_bash "--native" jex --exec ls '\;' '--na'
check_bash "--sort=" jex '--so'
check_bash $'name\npath\nsize\ndate' jex --sort = ''
check_bash "size" jex --sort = 's'
check_bash "--reverse" jex '--rev'
check_bash "--no-progress" jex '--no'
check_bash "--ignore-vcs" jex '--ig'
check_bash "--regex=" jex '--reg'
check_bash "--vimgrep" jex '--vi'
check_bash "--json" jex '--js'
check_bash $'text\nskip\nnotice' jex --binary = ''
check_bash "skip" jex --binary = 's'

# zsh: the function with the completion system's builtins replaced by ones
# that print what would be offered.
if command -v zsh >/dev/null; then
  zsh_complete() {
    (cd "$names" && zsh -f -c '
      file=$1; shift
      compadd() {
        local -a out; local a
        while (( $# )); do
          case $1 in
            -S|-M|-P|-J|-X) shift 2 ;;
            -a) out+=("${(@P)2}"); shift 2 ;;
            --) shift; out+=("$@"); break ;;
            *) shift ;;
          esac
        done
        out=("${(M)out[@]:#${PREFIX}*}")
        (( $#out )) && print -rl -- "${out[@]}"
        return 0
      }
      _describe() { local -a names=("${(@P)4%%:*}"); compadd -a names; }
      _files() { local -a found=(${PREFIX}*(N)); compadd -a found; }
      compset() { [[ $1 == -P ]] && PREFIX=${PREFIX#$2}; }
      functions[_jex]=$(<$file)
      words=(jex "$@"); CURRENT=$#words; PREFIX=${words[CURRENT]}
      _jex' _ "$prefix/share/zsh/vendor-completions/_jex" "$@")
  }
  zsh -n "$prefix/share/zsh/vendor-completions/_jex"
  got=$(zsh_complete --color=a | sort | tr '\n' ' ')
  [ "$got" = "always auto " ] || fail "zsh: --color=a gave [$got]"
  got=$(zsh_complete --na | tr '\n' ' ')
  [ "$got" = "--native " ] || fail "zsh: --na gave [$got]"
  got=$(zsh_complete --type= | sort | tr '\n' ' ')
  [ "$got" = "d f l s " ] || fail "zsh: --type= gave [$got]"
  got=$(zsh_complete --exc | tr '\n' ' ')
  [ "$got" = "--exclude-dir= " ] || fail "zsh: --exc gave [$got]"
  got=$(zsh_complete --patterns-from=my | tr '\n' ' ')
  [ "$got" = "my file.txt " ] || fail "zsh: --patterns-from=my gave [$got]"
  got=$(zsh_complete --exe | tr '\n' ' ')
  [ "$got" = "--exec --exec-batch " ] || fail "zsh: --exe gave [$got]"
  got=$(zsh_complete --exec ls -l my | tr '\n' ' ')
  [ "$got" = "my file.txt " ] || fail "zsh: --exec ls -l my gave [$got]"
  got=$(zsh_complete --exec ls '\;' --na | tr '\n' ' ')
  [ "$got" = "--native " ] || fail "zsh: --exec ls ; --na gave [$got]"
  got=$(zsh_complete --sort= | sort | tr '\n' ' ')
  [ "$got" = "date name path size " ] || fail "zsh: --sort= gave [$got]"
  got=$(zsh_complete --rev | tr '\n' ' ')
  [ "$got" = "--reverse " ] || fail "zsh: --rev gave [$got]"
  got=$(zsh_complete --ig | tr '\n' ' ')
  [ "$got" = "--ignore-vcs " ] || fail "zsh: --ig gave [$got]"
  got=$(zsh_complete --reg | tr '\n' ' ')
  [ "$got" = "--regex= " ] || fail "zsh: --reg gave [$got]"
  got=$(zsh_complete --binary= | sort | tr '\n' ' ')
  [ "$got" = "notice skip text " ] || fail "zsh: --binary= gave [$got]"
  got=$(zsh_complete --vi | tr '\n' ' ')
  [ "$got" = "--vimgrep " ] || fail "zsh: --vi gave [$got]"
  got=$(zsh_complete /TE | tr '\n' ' ')
  [ "$got" = "/TEXT= " ] || fail "zsh: /TE gave [$got]"
  got=$(zsh_complete -- my | tr '\n' ' ')
  [ "$got" = "my file.txt " ] || fail "zsh: -- my gave [$got]"
  got=$(zsh_complete -- --n | tr '\n' ' ')
  [ "$got" = "" ] || fail "zsh: -- --n gave [$got]"
else
  echo "install_test: zsh is not installed; its completion is not tried" >&2
fi

# Tab pressed in the interactive shells as their users have them: zsh with
# compinit and bash with bash-completion, each finding the installed file
# where it looks for completions, on a pseudo-terminal that zsh drives.
# Each row: the line typed, the line zsh then holds, the line bash holds.
tab_rows=(
  'jex /TE'        'jex /TEXT='           'jex /TEXT='
  'jex /te'        'jex /TEXT='           'jex /TEXT='
  'jex /LINE'      'jex /LINE\#'          'jex /LINE#'
  'jex /ZR'        'jex /ZR'              'jex /ZR'
  'jex --na'       'jex --native '        'jex --native '
  'jex --color=al' 'jex --color=always '  'jex --color=always '
  'jex --ty'       'jex --type='          'jex --type='
  'jex --type=l'   'jex --type=l '        'jex --type=l '
  'jex --bri'      'jex --brief '         'jex --brief '
  'jex --fol'      'jex --follow '        'jex --follow '
  'jex --exec-b'   'jex --exec-batch '    'jex --exec-batch '
  'jex --exec ls -l my' 'jex --exec ls -l my\ file.txt ' 'jex --exec ls -l my\ file.txt '
  'jex --sort=p'   'jex --sort=path '     'jex --sort=path '
  'jex --rev'      'jex --reverse '       'jex --reverse '
  'jex --ig'       'jex --ignore-vcs '    'jex --ignore-vcs '
  'jex my'         'jex my\ file.txt '    'jex my\ file.txt '
  'jex it'         "jex it\\'s.txt "      "jex it\\'s.txt "
  'jex a\$'        'jex a\$b.txt '        'jex a\$b.txt '
  'jex su'         'jex sub\ dir/'        'jex sub\ dir/'
  'jex -- my'      'jex -- my\ file.txt ' 'jex -- my\ file.txt '
  'jex -- --n'     'jex -- --n'           'jex -- --n'
)
# Presses Tab after each typed line of the table in the shell that the
# command $2 starts, and checks the lines left against column $1 (2 zsh,
# 3 bash) and the terminal for error messages.
check_tab() {
  local column=$1 command=$2 shell=${2%% *} typed=() got=() i want
  for ((i = 0; i < ${#tab_rows[@]}; i += 3)); do
    typed+=("${tab_rows[i]}")
  done
  zsh -f "$(dirname "$0")/press_tab.zsh" "$prefix/tab.$shell" "$names" \
    "$command" "${typed[@]}" || fail "$shell did not answer"
  if grep -E 'bad pattern|_jex|not found|bash:|zsh:' \
    "$prefix/tab.$shell.screen" >&2; then
    fail "$shell showed an error on Tab"
  fi
  mapfile -t got <"$prefix/tab.$shell"
  for ((i = 0; i < ${#typed[@]}; i++)); do
    want=${tab_rows[3 * i + column - 1]}
    [ "${got[i]-}" = "$want" ] ||
      fail "$shell: Tab after [${typed[i]}] left [${got[i]-}], not [$want]"
  done
}
if command -v zsh >/dev/null; then
  mkdir -p "$prefix/home"
  cat >"$prefix/home/.zshrc" <<'EOF'
fpath=($JEX_PREFIX/share/zsh/vendor-completions $fpath)
autoload -U compinit && compinit -u
PS1='<ready> '
tab_out() { print -r -- "$BUFFER" >>$JEX_TAB_OUT; BUFFER=; zle accept-line }
zle -N tab_out
bindkey '^X^D' tab_out
EOF
  HOME=$prefix/home ZDOTDIR=$prefix/home JEX_PREFIX=$prefix TERM=dumb \
    check_tab 2 'zsh -i'
  if [ ! -f /usr/share/bash-completion/bash_completion ]; then
    fail "bash-completion is not installed (apt-get install bash-completion)"
  fi
  cat >"$prefix/home/.bashrc" <<'EOF'
source /usr/share/bash-completion/bash_completion
PS1='<ready> '
tab_out() { printf '%s\n' "$READLINE_LINE" >>"$JEX_TAB_OUT"; READLINE_LINE=; }
bind -x '"\C-x\C-e": tab_out'
bind '"\C-x\C-d": "\C-x\C-e\C-m"'
EOF
  : >"$prefix/home/.inputrc"
  HOME=$prefix/home INPUTRC=$prefix/home/.inputrc \
    XDG_DATA_DIRS=$prefix/share TERM=dumb check_tab 3 'bash -i'
else
  echo "install_test: zsh is not installed; Tab is not pressed in zsh or bash" >&2
fi

# fish: its own completion engine, finding the installed file where it
# looks for the completions of a command on the PATH.
if command -v fish >/dev/null; then
  fish_complete() {
    (cd "$names" && HOME=$prefix/home XDG_CONFIG_HOME=$prefix/home/.config \
      XDG_DATA_DIRS=$prefix/share PATH=$prefix/bin:$PATH \
      fish -c "complete -C '$1'" | cut -f1 | sort | tr '\n' ' ')
  }
  got=$(fish_complete 'jex --color=a')
  [ "$got" = "--color=always --color=auto " ] ||
    fail "fish: --color=a gave [$got]"
  got=$(fish_complete 'jex --na')
  [ "$got" = "--native " ] || fail "fish: --na gave [$got]"
  got=$(fish_complete 'jex --type=')
  [ "$got" = "--type=d --type=f --type=l --type=s " ] ||
    fail "fish: --type= gave [$got]"
  got=$(fish_complete 'jex --exe')
  [ "$got" = "--exec --exec-batch " ] || fail "fish: --exe gave [$got]"
  got=$(fish_complete 'jex --sort=')
  [ "$got" = "--sort=date --sort=name --sort=path --sort=size " ] ||
    fail "fish: --sort= gave [$got]"
  got=$(fish_complete 'jex --no-p')
  [ "$got" = "--no-progress " ] || fail "fish: --no-p gave [$got]"
  got=$(fish_complete 'jex --binary=')
  [ "$got" = "--binary=notice --binary=skip --binary=text " ] ||
    fail "fish: --binary= gave [$got]"
  got=$(fish_complete 'jex --js')
  [ "$got" = "--json " ] || fail "fish: --js gave [$got]"
  got=$(fish_complete 'jex --br')
  [ "$got" = "--brief " ] || fail "fish: --br gave [$got]"
  got=$(fish_complete 'jex --fo')
  [ "$got" = "--follow " ] || fail "fish: --fo gave [$got]"
  got=$(fish_complete 'jex --ig')
  [ "$got" = "--ignore-vcs " ] || fail "fish: --ig gave [$got]"
  got=$(fish_complete 'jex /TE')
  [ "$got" = "/TEXT= " ] || fail "fish: /TE gave [$got]"
  got=$(fish_complete 'jex my')
  [ "$got" = "my file.txt " ] || fail "fish: my gave [$got]"
  got=$(fish_complete 'jex -- --n')
  [ "$got" = "" ] || fail "fish: -- --n gave [$got]"
  got=$(fish_complete 'jex /LINE')
  [ "$got" = "/LINE# " ] || fail "fish: /LINE gave [$got]"
  got=$(fish_complete 'jex -- my')
  [ "$got" = "my file.txt " ] || fail "fish: -- my gave [$got]"
else
  echo "install_test: fish is not installed; its completion is not tried" >&2
fi

if ! command -v man >/dev/null; then
  echo "install_test: man is not installed (apt-get install man-db)" >&2
  exit 1
fi
page=$(MANWIDTH=80 man -l "$prefix/share/man/man1/jex.1.gz" 2>"$prefix/man.err")
if [ -s "$prefix/man.err" ]; then
  echo "install_test: man reported:" >&2
  cat "$prefix/man.err" >&2
  exit 1
fi
for heading in NAME SYNOPSIS ITEMS OPTIONS "LAYOUT TOKENS" PROFILE DRIVES \
               ENVIRONMENT "EXIT STATUS"; do
  if ! grep -q "^$heading" <<<"$page"; then
    echo "install_test: the page has no section $heading" >&2
    exit 1
  fi
done
# man finds the page by name below the prefix as well.
MANPATH="$prefix/share/man" MANWIDTH=80 man jex 2>/dev/null | grep -q '/NUL'

# The Debian package holds the same files.
if command -v cpack >/dev/null && command -v dpkg-deb >/dev/null; then
  cpack -G DEB -B "$prefix/package" --config "$build/CPackConfig.cmake" \
    >"$prefix/cpack.log" 2>&1 || { cat "$prefix/cpack.log" >&2; exit 1; }
  deb=$(ls "$prefix"/package/jex_*.deb)
  contents=$(dpkg-deb -c "$deb")
  for file in $installed_files; do
    file=usr/$file
    if ! grep -q " \./$file\$" <<<"$contents"; then
      echo "install_test: the package lacks /$file" >&2
      exit 1
    fi
  done
  dpkg-deb -f "$deb" Depends | grep -q libc6
  # lintian, when it is installed, passes the package with no error and no
  # warning.
  if command -v lintian >/dev/null; then
    if ! lintian --fail-on error,warning "$deb" >"$prefix/lintian.log" 2>&1
    then
      cat "$prefix/lintian.log" >&2
      fail "lintian finds fault with the package"
    fi
  else
    echo "install_test: lintian is not installed; the package is not checked" >&2
  fi
fi
echo "install_test: files, program, manual page, completions and package are in place"
