# fish completion for jex: its options, then file names for path items.

# True while no "--" stands before the word being completed.
function __jex_before_dashes
    not contains -- -- (commandline -opc)
end

complete -c jex -n __jex_before_dashes -s h -l help -d 'Show the usage screen on standard output'
complete -c jex -n __jex_before_dashes -s V -l version -d 'Show the version'
complete -c jex -n __jex_before_dashes -l native -d 'Write full names in native form'
complete -c jex -n __jex_before_dashes -l show-errors -d 'Name each directory that cannot be read'
complete -c jex -n __jex_before_dashes -s l -l files-with-matches -d 'List each file with a hit, as grep -l'
complete -c jex -n __jex_before_dashes -l files-without-match -d 'List each searched file without a hit'
complete -c jex -n __jex_before_dashes -l count -d 'Write NAME:N for each file with hits'
complete -c jex -n __jex_before_dashes -s q -l quiet -d 'Write nothing; status 0 when a hit is found'
complete -c jex -n __jex_before_dashes -l word -d 'Hits only as whole words, as grep -w'
complete -c jex -n __jex_before_dashes -l invert -d 'Lines without a hit are the hits, as grep -v'
complete -c jex -n __jex_before_dashes -l max-count -x -d 'End a file after N hit lines'
complete -c jex -n __jex_before_dashes -l full-lines -d 'Write wide hit lines whole'
complete -c jex -n __jex_before_dashes -l patterns-from -r -F -d 'Search for each line of a file'
complete -c jex -n __jex_before_dashes -l context -x -d 'Write N lines around each hit'
complete -c jex -n __jex_before_dashes -l before -x -d 'Write N lines before each hit'
complete -c jex -n __jex_before_dashes -l after -x -d 'Write N lines after each hit'
complete -c jex -n __jex_before_dashes -l regex -x -d 'Search for a POSIX extended expression, as grep -E'
complete -c jex -n __jex_before_dashes -l max-depth -x -d 'List entries at most N levels down'
complete -c jex -n __jex_before_dashes -l min-depth -x -d 'List entries at least N levels down'
complete -c jex -n __jex_before_dashes -l archive-depth -x -d 'Open archives in archives N levels down'
complete -c jex -n __jex_before_dashes -l exclude-dir -x -d 'Neither list nor walk directories matching a mask'
complete -c jex -n __jex_before_dashes -l type -x -a 'f\tfile d\tdirectory l\tlink s\tspecial' -d 'List only entries of this type'
complete -c jex -n __jex_before_dashes -l brief -d 'Leave out the lines that announce drives and options'
complete -c jex -n __jex_before_dashes -l here -d 'Search items without a drive or a slash below this directory'
complete -c jex -n __jex_before_dashes -l follow -d 'Follow symbolic links, as find -L'
complete -c jex -n __jex_before_dashes -l exec -x -a '(__fish_complete_command)' -d 'Run a command for each hit (its words end at ;)'
complete -c jex -n __jex_before_dashes -l exec-batch -x -a '(__fish_complete_command)' -d 'Run a command for many hits at once (its words end at ;)'
complete -c jex -n __jex_before_dashes -l sort -x -a 'name\tname path\tpath size\tsize date\tdate' -d 'Sort the listing lines of the run'
complete -c jex -n __jex_before_dashes -l reverse -d 'Write the listing lines in the opposite order'
complete -c jex -n __jex_before_dashes -l no-progress -d 'Show no progress line on the terminal'
complete -c jex -n __jex_before_dashes -l ignore-vcs -d 'Leave out what .gitignore and .ignore files ignore'
complete -c jex -n __jex_before_dashes -l vimgrep -d 'Write PATH:LINE:COLUMN:TEXT for each match'
complete -c jex -n __jex_before_dashes -l json -d "Write ripgrep's JSON messages"
complete -c jex -n __jex_before_dashes -l binary -x -a 'text\tsearch\ as\ text skip\tleave\ out notice\tsay\ it\ matches' -d 'What to do with binary files'
complete -c jex -n __jex_before_dashes -l color -x -a 'auto always never' -d 'Colour the matches and headings'
complete -c jex -n '__jex_before_dashes; and string match -q -- "-*" (commandline -ct)' --arguments=-- -d 'Take the arguments that follow as paths'
complete -c jex -n '__jex_before_dashes; and string match -q -- "/*" (commandline -ct)' -a '/TOTALS /NOLIST /NET /CD /NUL /PAUSE /DO /+D /IC /SL /SG /G /L /= /# /W /! /OF /PRE /POST /FILE /TEXT= /CASE /LINE# /REGEXP= /STATS /25 /50 /ZR /ZH /ZS /ZA'
