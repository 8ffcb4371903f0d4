# SPDX-License-Identifier: GPL-3.0-or-later
# fish completion for mirva: the options, then file names of the kinds that fit the position.

# The kinds each position takes, in any letter case.
set -g __mirva_sources scr tap sp sna sit z80 slt szx tzx pzx trd scl dsk gif pcx png jpg jpeg zip gz
set -g __mirva_picture_sources gif pcx png jpg jpeg
set -g __mirva_screen_destinations scr tap
set -g __mirva_destinations scr tap gif pcx png

# The files named so far on the line, options left out.
function __mirva_files
    for word in (commandline -opc)[2..-1]
        switch (string lower -- $word)
            case -b -i '--scale=*' --border --flash --resize '--dither=*' --load --terminal '--thumbnail=*' \
                --info '--info=*' '--to=*' '--into=*'
            case '*'
                echo $word
        end
    end
end

# True when the line so far holds an option starting with the text given.
function __mirva_has
    string match -q -- "$argv[1]*" (commandline -opc)
end

# The names, in the current folder or the one being typed, whose extension is one of the kinds
# given, in any letter case; and the folders.
function __mirva_names_of_kinds
    set -l token (commandline -ct)
    set -l kinds $argv
    for name in $token*
        if test -d $name
            echo $name/
        else if contains -- (string lower -- (string replace -r '.*\.' '' -- $name)) $kinds
            echo $name
        end
    end
end

function __mirva_position_names
    set -l files (__mirva_files)
    # With --to every file is a source; --info takes one source alone.
    if __mirva_has --to=
        __mirva_names_of_kinds $__mirva_sources
        return
    end
    if __mirva_has --info; and test (count $files) -gt 0
        return
    end
    switch (count $files)
        case 0
            __mirva_names_of_kinds $__mirva_sources
        case 1
            set -l source_kind (string lower -- (string replace -r '.*\.' '' -- $files[1]))
            # A picture becomes a screen; an archive stands for its member, whose kind the name
            # does not tell.
            if contains -- $source_kind $__mirva_picture_sources
                __mirva_names_of_kinds $__mirva_screen_destinations
            else
                __mirva_names_of_kinds $__mirva_destinations
            end
    end
end

complete -c mirva -f
complete -c mirva -a "(__mirva_position_names)"
complete -c mirva -s b -d 'black and white: bright white ink on black paper, or greys'
complete -c mirva -s i -d 'inverse: ink and paper swapped, or every colour inverted'
complete -c mirva -l scale -x -a '1 2 3 4 5 6 7 8' -d 'every pixel as NxN in the written picture (N from 1 to 8)'
complete -c mirva -l border -d 'the written picture has the border (320x240 before scaling)'
complete -c mirva -l flash -d 'the written picture alternates the flash phases (GIF and PNG)'
complete -c mirva -l resize -d 'scales larger GIF and PCX pictures down to 256x192'
complete -c mirva -l dither -x -a 'none floyd atkinson ordered' -d 'dithering when making a screen: none, floyd, atkinson or ordered'
complete -c mirva -l terminal -d 'shows SOURCE in the terminal even where a window could open'
complete -c mirva -l load -d 'loads the tape on a Spectrum even when it has a screen block; without DESTINATION, shows the load'
complete -c mirva -l thumbnail -x -d 'a PNG thumbnail with border, at most N pixels a side (1 to 4096)'
complete -c mirva -n 'not __mirva_has --to=' -l info -d 'prints what is read from SOURCE, and how'
complete -c mirva -n 'string match -q -- "--info=*" (commandline -ct)' -a '--info=json' -d 'the same as one JSON object'
complete -c mirva -n 'not __mirva_has --info; and not __mirva_has --to=' -l to -x -a "$__mirva_destinations" -d 'converts every SOURCE into SOURCE.KIND'
complete -c mirva -n 'not __mirva_has --info; and not __mirva_has --into=' -l into -x -a '(__fish_complete_directories (string replace -r -- "^--into=" "" (commandline -ct)))' -d 'with --to, writes NAME.KIND into FOLDER'
complete -c mirva -s h -l help -d 'prints this help and stops'
complete -c mirva -l version -d 'prints the version and stops'
