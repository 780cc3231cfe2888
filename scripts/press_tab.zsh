# Types lines into an interactive shell on a pseudo-terminal, presses Tab
# after each, and writes the line the shell then holds, one a line, to OUT.
# What the terminal showed goes to OUT.screen.
#
#   zsh -f scripts/press_tab.zsh OUT DIR COMMAND LINE...
#
# COMMAND starts the shell in DIR. Its prompt must be "<ready> " and Ctrl-X
# Ctrl-D must append the line being edited to the file $JEX_TAB_OUT, then
# take an empty line (so that the next prompt comes).
zmodload zsh/zpty || exit 1
out=$1 dir=$2 command=$3
shift 3
: >$out
cd $dir || exit 1
export JEX_TAB_OUT=$out
zpty shell $command || exit 1
screen=

# The number of prompts that the shell has shown.
prompts() {
  local rest=$screen count=0
  while [[ $rest == *'<ready> '* ]]; do
    rest=${rest#*'<ready> '}
    (( ++count ))
  done
  print $count
}

# Reads what the shell writes until the test $1 holds, for at most ten
# seconds: a shell that never answers fails the run instead of hanging it.
await() {
  local chunk i
  for i in {1..200}; do
    eval $1 && return 0
    while zpty -r -t shell chunk; do screen+=$chunk; done
    sleep 0.05
  done
  print -r -- "press_tab: the shell did not answer; it showed: $screen" >&2
  return 1
}

await '(( $(prompts) > 0 ))' || exit 1
n=0
for line in $@; do
  zpty -w -n shell $line$'\t\x18\x04'
  (( ++n ))
  await '(( $(prompts) > n ))' || exit 1
done
zpty -w shell exit
while zpty -r -t shell chunk; do screen+=$chunk; done
zpty -d shell
print -r -- $screen >$out.screen
