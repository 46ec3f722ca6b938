#!/usr/bin/env bash
# Fails when a C++ file below the front-ends holds a Japanese string literal
# outside the message table.
#   scripts/check-words.sh [ROOT]   ROOT: the source tree (default: this one)
#
# The words the user reads are in messages/wording.cpp (and the practice
# view's in messages/practice_words.cpp, a class's results' in
# messages/class_words.cpp, printing's dialogs' in
# messages/print_words.cpp); the layers report a cause with its
# facts. Captions have tables of their own and stay where
# they are: the buttons' (commands/command_table.*) and the window's labels
# and papers shared with the browser (api/window_layout.h, api/papers.h).
# The front-ends' own captions (app/, web/page/) are theirs. Tests and their
# helpers (tests/, testing/) may say anything. Comments are not read.
#
# Each offending literal is printed as FILE:LINE.
set -euo pipefail

root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
source "$(dirname "$0")/source-files.sh"
cd "$root"

files=()
while IFS= read -r -d '' file; do
    case $file in
        messages/wording.cpp | messages/practice_words.cpp | messages/class_words.cpp | \
            messages/print_words.cpp) ;;
        commands/command_table.* | api/window_layout.h | api/papers.h) ;;
        */tests/* | */testing/*) ;;
        problems/* | messages/* | printing/* | commands/* | api/* | platform/* | web/core/*)
            files+=("$file") ;;
    esac
done < <(source_files .cpp .h)

# Reads each file as C++: drops comments, keeps string and character
# literals, and prints FILE:LINE for each string literal with kana or kanji.
found=$(perl -CSD -e '
    my $total = 0;
    for my $file (@ARGV) {
        open(my $in, "<:encoding(UTF-8)", $file) or die "$file: $!";
        my $text = do { local $/; <$in> };
        close $in;
        my $line = 1;
        my $state = "code";  # code, block (a /* comment), string, char
        my $literal = "";
        my $start = 0;
        for (my $i = 0; $i < length $text; $i++) {
            my $c = substr($text, $i, 1);
            my $next = substr($text, $i + 1, 1);
            if ($state eq "code") {
                if ($c eq "/" && $next eq "/") {
                    my $end = index($text, "\n", $i);
                    $end = length $text if $end < 0;
                    $i = $end - 1;
                } elsif ($c eq "/" && $next eq "*") {
                    $state = "block"; $i++;
                } elsif ($c eq "\"") {
                    $state = "string"; $literal = ""; $start = $line;
                } elsif ($c eq "\x27" && !($i > 0 && substr($text, $i - 1, 1) =~ /[0-9A-Fa-f]/
                                             && $next =~ /[0-9A-Fa-f]/)) {
                    $state = "char";  # not a digit separator (1\x27000)
                }
            } elsif ($state eq "block") {
                if ($c eq "*" && $next eq "/") { $state = "code"; $i++; }
            } elsif ($state eq "string" || $state eq "char") {
                if ($c eq "\\") {
                    $i++;
                    $line++ if substr($text, $i, 1) eq "\n";
                    next;
                }
                if (($state eq "string" && $c eq "\"") || ($state eq "char" && $c eq "\x27")) {
                    if ($state eq "string" &&
                        $literal =~ /[\x{3040}-\x{30ff}\x{4e00}-\x{9fff}\x{ff00}-\x{ffef}]/) {
                        print "$file:$start: a Japanese text outside the message table\n";
                        $total++;
                    }
                    $state = "code";
                    next;
                }
                $literal .= $c;
            }
            $line++ if $c eq "\n";
        }
    }
    exit($total > 0 ? 1 : 0);
' "${files[@]}") || {
    echo "$found"
    echo "check-words: $(grep -c . <<< "$found") Japanese text(s) outside messages/wording.cpp"
    exit 1
}
echo "check-words: every Japanese text below the front-ends is in the message table"
