#!/bin/sh
# Makes the encoder corpus in DIR: GIFs written by the encoders people's files
# come from (ImageMagick, gifsicle, giflib's tools, Pillow, ffmpeg), one
# folder each, from ImageMagick's built-in pictures: photographs and flat art,
# 2 to 256 colours, local tables, transparency, interlace, many frames, odd
# sizes. An encoder that is not installed gets DIR/NAME.missing saying so
# instead of its folder; DIR/complete is written last. Every run starts afresh
# and makes the same pictures (the plasma is seeded).
set -eu
dir=${1:?usage: make-encoder-corpus.sh DIR}
rm -rf "$dir"
mkdir -p "$dir/sources"
cd "$dir"

missing() {
    echo "$2" >"$1.missing"
    echo "encoder corpus: $2" >&2
}

# The pictures every encoder is given, as PNG (and raw RGB for giflib).
have_magick=yes
command -v convert >/dev/null 2>&1 || have_magick=no
if [ $have_magick = yes ]; then
    convert rose: sources/rose.png
    convert logo: -resize '320x240!' sources/logo.png
    convert wizard: -resize '200x250!' sources/wizard.png
    convert granite: sources/granite.png
    convert -seed 7 -size 300x200 plasma:fractal sources/plasma.png
    convert -size 256x40 gradient:navy-orange sources/gradient.png
    # many frames: the rose turning, each frame its own colours
    for frame in 0 1 2 3 4 5 6 7; do
        convert rose: -background white -rotate $((frame * 30)) -resize '70x46!' \
            "sources/turn$frame.png"
    done
fi

make_imagemagick() {
    if [ $have_magick = no ]; then
        missing imagemagick "ImageMagick's convert is not installed (Debian: imagemagick)"
        return
    fi
    mkdir imagemagick
    cd imagemagick
    convert rose: ROSE.GIF
    convert logo: LOGO.GIF
    convert wizard: WIZARD.GIF
    convert granite: GRANITE.GIF
    convert ../sources/plasma.png PLASMA.GIF
    convert ../sources/gradient.png GRADIENT.GIF
    for colours in 2 4 8 16 32 64 128 256; do
        convert ../sources/plasma.png -colors "$colours" "PLASMA$colours.GIF"
    done
    convert ../sources/logo.png -dither None -colors 5 LOGO5FLAT.GIF
    convert ../sources/wizard.png -interlace GIF WIZARDI.GIF
    convert ../sources/logo.png -transparent white LOGOT.GIF
    # odd sizes: a dot, a column, a band wider than any screen, primes
    convert rose: -resize '1x1!' DOT.GIF
    convert rose: -resize '1x333!' COLUMN.GIF
    convert ../sources/plasma.png -resize '2049x3!' BAND.GIF
    convert ../sources/granite.png -resize '641x481!' BIG.GIF
    convert ../sources/gradient.png -resize '17x13!' -interlace GIF SMALLI.GIF
    # frames with tables of their own, placed apart
    convert -delay 10 ../sources/turn*.png -loop 0 TURN.GIF
    convert -delay 10 -page 160x120+0+0 ../sources/turn0.png -page +50+40 ../sources/turn3.png \
        -page +90+74 ../sources/turn6.png PAGES.GIF
    cd ..
}

make_gifsicle() {
    if ! command -v gifsicle >/dev/null 2>&1; then
        missing gifsicle "gifsicle is not installed (Debian: gifsicle)"
        return
    fi
    if [ ! -f imagemagick/TURN.GIF ]; then
        missing gifsicle "gifsicle's inputs need ImageMagick (Debian: imagemagick)"
        return
    fi
    mkdir gifsicle
    cd gifsicle
    for level in 1 2 3; do
        gifsicle -O"$level" ../imagemagick/TURN.GIF >"TURNO$level.GIF"
        gifsicle -O"$level" --colors 16 ../imagemagick/PAGES.GIF >"PAGESO$level.GIF"
    done
    gifsicle --interlace ../imagemagick/WIZARD.GIF >WIZARDI.GIF
    gifsicle --colors 4 ../imagemagick/ROSE.GIF >ROSE4.GIF
    gifsicle --colors 2 --dither ../imagemagick/GRANITE.GIF >GRANITE2.GIF
    gifsicle --crop 13,7+101x97 ../imagemagick/GRANITE.GIF >CROP.GIF
    gifsicle --resize 333x77 ../imagemagick/PLASMA.GIF >RESIZED.GIF
    gifsicle --lossy=80 -O3 ../imagemagick/PLASMA.GIF >LOSSY.GIF
    gifsicle --transparent '#FFFFFF' ../imagemagick/LOGO.GIF >LOGOT.GIF
    # frame options: delays, loops, disposal, a frame made local-coloured
    gifsicle --delay 5 --loopcount=3 --disposal background ../imagemagick/TURN.GIF \
        --colors 256 -O2 >FRAMES.GIF
    gifsicle --no-interlace ../imagemagick/TURN.GIF '#0-2' --interlace '#3-5' >MIXED.GIF
    gifsicle --merge ../imagemagick/ROSE.GIF ../imagemagick/LOGO5FLAT.GIF \
        ../imagemagick/SMALLI.GIF >MERGED.GIF
    gifsicle --explode -o EXPL ../imagemagick/PAGES.GIF
    for frame in EXPL.*; do
        mv "$frame" "EXPL${frame#EXPL.}.GIF"
    done
    cd ..
}

make_giflib() {
    if ! command -v gif2rgb >/dev/null 2>&1 || ! command -v giftool >/dev/null 2>&1 ||
        ! command -v gifbuild >/dev/null 2>&1; then
        missing giflib "giflib's tools are not installed (Debian: giflib-tools)"
        return
    fi
    if [ $have_magick = no ]; then
        missing giflib "giflib's inputs need ImageMagick (Debian: imagemagick)"
        return
    fi
    mkdir giflib
    cd giflib
    # gif2rgb -s quantises RGB to 2^bits colours.
    convert ../sources/rose.png -depth 8 rgb:rose.rgb
    convert ../sources/plasma.png -depth 8 rgb:plasma.rgb
    convert ../sources/wizard.png -depth 8 rgb:wizard.rgb
    for bits in 1 3 5 8; do
        gif2rgb -1 -c "$bits" -s 300 200 plasma.rgb >"PLASMA$bits.GIF"
    done
    gif2rgb -1 -c 8 -s 70 46 rose.rgb >ROSE.GIF
    gif2rgb -1 -c 6 -s 200 250 wizard.rgb >WIZARD.GIF
    rm -f ./*.rgb
    # giftool writes through giflib's encoder again: interlaced, moved,
    # and the frames of another encoder's animation.
    giftool -i 1 <WIZARD.GIF >WIZARDI.GIF
    giftool -p 5,9 <ROSE.GIF >MOVED.GIF
    giftool -i 1 <../imagemagick/TURN.GIF >TURNI.GIF
    # gifbuild writes the text form back: local tables and placed frames, a
    # transparent colour
    gifbuild -d ../imagemagick/PAGES.GIF >pages.txt
    gifbuild pages.txt >PAGES.GIF
    gifbuild -d ../imagemagick/LOGOT.GIF >logo.txt
    gifbuild logo.txt >LOGOT.GIF
    rm -f pages.txt logo.txt
    cd ..
}

# Pillow is searched on every python3 of the path: a private Python first
# on the path may lack it where the system's has it.
pillow_python() {
    old_ifs=$IFS
    IFS=:
    for folder in $PATH; do
        if [ -x "$folder/python3" ] && "$folder/python3" -c 'import PIL' 2>/dev/null; then
            IFS=$old_ifs
            echo "$folder/python3"
            return
        fi
    done
    IFS=$old_ifs
}

make_pillow() {
    python=$(pillow_python)
    if [ -z "$python" ]; then
        missing pillow "no python3 with Pillow (Debian: python3-pil)"
        return
    fi
    if [ $have_magick = no ]; then
        missing pillow "Pillow's inputs need ImageMagick (Debian: imagemagick)"
        return
    fi
    mkdir pillow
    "$python" - sources pillow <<'EOF'
import sys
from PIL import Image

sources, out = sys.argv[1], sys.argv[2]
rose = Image.open(f"{sources}/rose.png").convert("RGB")
plasma = Image.open(f"{sources}/plasma.png").convert("RGB")
wizard = Image.open(f"{sources}/wizard.png").convert("RGB")
logo = Image.open(f"{sources}/logo.png").convert("RGB")
rose.save(f"{out}/ROSE.GIF")
wizard.save(f"{out}/WIZARDI.GIF", interlace=True)
wizard.save(f"{out}/WIZARDN.GIF", interlace=False, optimize=True)
for colours in (2, 3, 16, 100, 256):
    plasma.quantize(colours).save(f"{out}/PLASMA{colours}.GIF", optimize=False)
plasma.convert("L").save(f"{out}/GREY.GIF")
logo.convert("1").save(f"{out}/BILEVEL.GIF")
logo.quantize(8).save(f"{out}/LOGOT.GIF", transparency=0)
plasma.resize((1, 1)).save(f"{out}/DOT.GIF")
plasma.resize((1023, 7)).save(f"{out}/BAND.GIF")
turns = [Image.open(f"{sources}/turn{a}.png").convert("RGB") for a in range(8)]
# frames each with their own table, and frames optimised to the changed box
turns[0].save(f"{out}/TURN.GIF", save_all=True, append_images=turns[1:], duration=80,
              loop=0, optimize=False)
turns[0].save(f"{out}/TURNOPT.GIF", save_all=True, append_images=turns[1:], duration=80,
              disposal=2, optimize=True)
EOF
}

make_ffmpeg() {
    if ! command -v ffmpeg >/dev/null 2>&1; then
        missing ffmpeg "ffmpeg is not installed (Debian: ffmpeg)"
        return
    fi
    if [ $have_magick = no ]; then
        missing ffmpeg "ffmpeg's inputs need ImageMagick (Debian: imagemagick)"
        return
    fi
    mkdir ffmpeg
    cd ffmpeg
    run_ffmpeg() {
        ffmpeg -nostdin -hide_banner -loglevel error -y "$@"
    }
    run_ffmpeg -i ../sources/rose.png ROSE.GIF
    run_ffmpeg -i ../sources/plasma.png -vf 'split[a][b];[a]palettegen[p];[b][p]paletteuse' \
        PLASMA.GIF
    run_ffmpeg -i ../sources/wizard.png \
        -vf 'split[a][b];[a]palettegen=max_colors=16[p];[b][p]paletteuse=dither=bayer' WIZARD16.GIF
    run_ffmpeg -i ../sources/granite.png -vf 'format=gray' GREY.GIF
    # frames offset to their changed box, with transparency between them
    run_ffmpeg -framerate 8 -i ../sources/turn%d.png TURN.GIF
    run_ffmpeg -f lavfi -i testsrc=size=161x97:rate=5 -frames:v 6 TESTSRC.GIF
    run_ffmpeg -f lavfi -i testsrc=size=161x97:rate=5 -frames:v 6 -gifflags 0 PLAIN.GIF
    run_ffmpeg -f lavfi -i testsrc2=size=64x48:rate=10 -frames:v 40 MANY.GIF
    run_ffmpeg -f lavfi -i mandelbrot=size=203x151:rate=5 -frames:v 4 \
        -vf 'split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1' LOCAL.GIF
    cd ..
}

make_imagemagick
make_gifsicle
make_giflib
make_pillow
make_ffmpeg
rm -rf sources
touch complete
