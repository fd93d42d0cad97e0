#!/usr/bin/env bash
# Draws the pictures of the web album's page design (resources/album/Images/) with
# ImageMagick (Debian package imagemagick). The pictures are committed, so building needs no
# run of this script; after changing it, run it and commit the pictures. styles.css beside
# them is written by hand. The build packs the folder into the image pack.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/resources/album/Images"
mkdir -p "$out"
cd "$out"

ink='#173f5a'; blue='#25648b'; mid='#3a7fae'; sky='#8ec3e6'; pale='#eaf4fb'; amber='#f4b63f'
im() { convert "${@:1:$#-1}" -strip "${@: -1}"; }

# Header banner and page background.
im -size 760x96 gradient:"$ink"-"$blue" \
   -fill "$sky" -draw "circle 690,48 690,20" -fill "$ink" -draw "circle 700,48 700,30" \
   -fill "$amber" -draw "polygon 693,38 693,58 710,48" +dither -colors 64 title.gif
im -size 8x8 xc:"$pale" -fill '#e3eef7' -draw "point 0,0 point 4,4" tlo1.gif

# Frame of the content area: corners, edges, strips (05xmas_020 … 029).
im -size 16x16 xc:none -fill white -draw "roundrectangle 0,0 31,31 10,10" 05xmas_020.gif
im -size 1x16 xc:white 05xmas_021.gif
im -size 16x16 xc:none -fill white -draw "roundrectangle -16,0 15,31 10,10" 05xmas_022.gif
im -size 16x1 xc:white 05xmas_023.gif
im -size 16x1 xc:white 05xmas_024.gif
im -size 16x16 xc:none -fill white -draw "roundrectangle 0,-16 31,15 10,10" 05xmas_025.gif
im -size 1x16 xc:white 05xmas_026.gif
im -size 16x16 xc:none -fill white -draw "roundrectangle -16,-16 15,15 10,10" 05xmas_027.gif
im -size 1x40 gradient:"$blue"-"$ink" 05xmas_028.gif
im -size 1x48 gradient:"$ink"-'#0f2b3e' 05xmas_029.gif

# Cells and rows of thumbnails.
im -size 139x150 xc:white -fill none -stroke '#d5e4ef' -draw "rectangle 0,0 138,149" box_1.gif
im -size 712x36 xc:none -fill "$blue" -draw "roundrectangle 0,0 711,35 8,8" \
   -fill "$amber" -draw "rectangle 16,12 27,23" -fill white -draw "rectangle 34,16 120,19" ny_012.gif
im -size 117x114 gradient:"$pale"-'#d7e7f3' -fill none -stroke "$sky" -strokewidth 2 \
   -draw "roundrectangle 38,37 78,77 6,6" -fill "$sky" -stroke none -draw "polygon 52,47 52,67 68,57" NoImg.gif
im -size 12x12 xc:none -fill "$amber" -draw "polygon 2,1 2,11 11,6" pp.gif
im -size 1x1 xc:none pxt.gif
im -size 16x16 xc:none -fill "$blue" -draw "roundrectangle 0,2 15,13 3,3" \
   -fill white -draw "polygon 6,5 6,11 11,8" icon04.gif
im -size 600x2 gradient:white-"$sky" -rotate 90 -rotate -90 gr1.gif

# Row frame pieces.
im -size 4x4 xc:"$sky" r1.gif
im -size 1x4 xc:"$sky" r1_1.gif
im -size 4x4 xc:"$sky" r1_2.gif
im -size 4x1 xc:"$sky" r1_3.gif
im -size 4x4 xc:'#d5e4ef' r2.gif
im -size 1x4 xc:'#d5e4ef' r2_1.gif
im -size 4x1 xc:'#d5e4ef' r2_2.gif
im -size 4x4 xc:"$pale" r3.gif

# Menu tabs, side strips and shadows.
im -size 1x32 gradient:"$mid"-"$blue" mn1.gif
im -size 1x32 gradient:"$amber"-'#e39a17' mn2.gif
im -size 8x1 gradient:none-'#c8d9e6' -rotate 90 sr1.gif
im -size 1x8 gradient:'#c8d9e6'-none sr1_1.gif
im -size 8x8 xc:none -fill '#c8d9e6' -draw "circle 0,0 6,0" sr1_2.gif
im -size 1x12 gradient:'#b8cedd'-"$pale" sro.gif
im -size 760x12 gradient:'#b8cedd'-"$pale" -quality 92 sro.jpg
im -size 760x48 gradient:"$ink"-'#0f2b3e' strefa1.gif

# The way back to the index on a movie's page: normal and highlighted.
im -size 96x28 xc:none -fill "$blue" -draw "roundrectangle 0,0 95,27 6,6" \
   -fill white -draw "polygon 12,14 22,7 22,21" -background "$pale" -flatten -quality 95 EXIT1.JPG
im -size 96x28 xc:none -fill "$amber" -draw "roundrectangle 0,0 95,27 6,6" \
   -fill "$ink" -draw "polygon 12,14 22,7 22,21" -background "$pale" -flatten -quality 95 EXIT2.JPG
