#!/usr/bin/env bash
# Regenerates the plain-text fixtures of tests/export/rtf (tests/data/export/rtf) with printf and iconv.
# mixed: Greek and CJK lines, which code page 1252 cannot hold; its UTF-8 form with a byte-order mark and CR LF
# line ends is what saving any of the mixed files writes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/tests/data/export/rtf"
mkdir -p "$out"
cd "$out"

mixed='Ελληνικό κείμενο\n中文文本，日本語のテキスト\nplain ASCII\n'
printf "$mixed" > utf8_nomark.txt
printf "$mixed" | sed 's/$/\r/' > "crlf.tmp"
{ printf '\xEF\xBB\xBF'; cat crlf.tmp; } > utf8_mark.txt
{ printf '\xFF\xFE'; iconv -f UTF-8 -t UTF-16LE crlf.tmp; } > utf16le_mark.txt
{ printf '\xFE\xFF'; iconv -f UTF-8 -t UTF-16BE crlf.tmp; } > utf16be_mark.txt
rm crlf.tmp

# Every character code page 1252 defines from 0x80 to 0xFF, with CR LF after each line: no valid UTF-8.
printf '€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ\r\n\xC2\xA0¡¢£¤¥¦§¨©ª«¬­®¯°±²³´µ¶·¸¹º»¼½¾¿\r\nÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞß\r\nàáâãäåæçèéêëìíîïðñòóôõö÷øùúûüýþÿ\r\ncafé naïve\r\n' |
  iconv -f UTF-8 -t CP1252 > cp1252.txt
# Saving it writes UTF-8 with a byte-order mark, as for any text that is not pure ASCII.
{ printf '\xEF\xBB\xBF'; iconv -f CP1252 -t UTF-8 cp1252.txt; } > cp1252_saved.txt
if iconv -f UTF-8 -t UTF-8 cp1252.txt > /dev/null 2>&1; then
  echo "cp1252.txt must not be valid UTF-8" >&2
  exit 1
fi

# Line ends of every kind, and what saving them writes.
printf 'one\rtwo\nthree\r\nfour\n\rfive' > line_ends.txt
printf 'one\r\ntwo\r\nthree\r\nfour\r\n\r\nfive\r\n' > line_ends_saved.txt

# A page of dark text for the viewer's screenshot check.
for i in $(seq 1 40); do printf 'MWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMW %02d\n' "$i"; done > screen.txt
