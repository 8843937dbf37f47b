#!/usr/bin/env bash
# Draws the about window's picture (295 x 371, 24-bit BMP): pure magenta outside the window's
# rounded shape, a dark caption band the window is dragged by, and a small gold mark where a
# click opens the developer window. Needs ImageMagick; the picture is committed beside it.
set -euo pipefail
cd "$(dirname "$0")"
font=$(fc-match -f '%{file}' 'Liberation Sans:bold')
body=$(fc-match -f '%{file}' 'Liberation Sans')
convert -size 295x371 xc:magenta +antialias \
  -fill '#1f3b63' -draw 'roundrectangle 0,0 294,370 22,22' \
  -fill '#fbf6ea' -draw 'rectangle 6,50 288,346' \
  -fill '#fbf6ea' -draw 'roundrectangle 6,300 288,364 16,16' \
  -fill '#c8a040' -draw 'rectangle 6,50 288,53' \
  -fill '#e0b84a' -draw 'circle 255,83 258,83' \
  -antialias \
  -font "$font" -pointsize 15 -fill white -annotate +18+32 'О программе' \
  -fill '#1f3b63' -draw 'roundrectangle 40,96 110,186 4,4' \
  -fill '#fbf6ea' -draw 'rectangle 48,104 102,178' \
  -fill '#1f3b63' -draw 'line 56,116 94,116' -draw 'line 56,126 94,126' \
  -draw 'line 56,136 94,136' -draw 'line 56,146 84,146' \
  -font "$font" -pointsize 17 -fill '#1f3b63' -annotate +124+130 'Электронная' \
  -annotate +124+152 'книга' \
  -font "$body" -pointsize 12 -fill '#333333' \
  -annotate +24+222 'Программа для чтения электронных' \
  -annotate +24+238 'книг издательства: оглавление,' \
  -annotate +24+254 'поиск, закладки, экспорт и печать.' \
  -annotate +24+290 'Версия 1.0' \
  -fill '#1f3b63' -annotate +24+330 '© ИД «Тальмаран»' \
  -type TrueColor BMP3:about.bmp
