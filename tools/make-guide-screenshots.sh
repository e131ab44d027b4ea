#!/usr/bin/env bash
# Regenerates the screenshots of docs/快速上手.md from a live demo run, so that
# they never go stale by hand: runs ./run-demo (tessuvo.exe against the demo
# chat window under Wine), then crops, marks and renders into docs/images/:
#   calibration-points.png  the chat window with the probe point and the input point marked
#   probe-point.png         the probe point, enlarged: the blank lower-left corner of the bubble
#   console-dialogue.png    the console of the calibration dialogue, as the program printed it
#   console-reply.png       the console of one answered command (/hello bot)
#   chat-commands.png       the chat after /setPassphrase, /天气 and /passphraseList
#   tools/make-guide-screenshots.sh            run the demo, then make the images
#   tools/make-guide-screenshots.sh --no-run   use the last run in build/demo-run/
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export LC_ALL=C.UTF-8
run=$root/build/demo-run
images=$root/docs/images

if [ "${1:-}" != "--no-run" ]; then
  "$root/run-demo"
fi
for file in calibrated.png list.png events.tsv tessuvo-stdout.log; do
  [ -s "$run/$file" ] || { echo "$run/$file is missing: run ./run-demo first" >&2; exit 1; }
done
# A Chinese font for the captions and the console text (./run-demo installs it
# for the demo window too).
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
if [ ! -f "$font" ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends fonts-wqy-microhei >/dev/null
fi
mkdir -p "$images"

# Where the demo window put its probe point and its input box.
ready=$(awk -F'\t' '$3 == "ready" { print $4; exit }' "$run/events.tsv")
read -r probe_x probe_y < <(sed -n 's/.*probe=\([0-9]*\),\([0-9]*\).*/\1 \2/p' <<<"$ready")
read -r input_x input_y < <(sed -n 's/.*input=\([0-9]*\),\([0-9]*\).*/\1 \2/p' <<<"$ready")
[ -n "$probe_x" ] && [ -n "$input_x" ] || { echo "no probe or input point in $run/events.tsv" >&2; exit 1; }

# A numbered red ring at a point, its caption on a white ground above it, and
# a line from the caption down to the ring.
mark() {
  local x=$1 y=$2 number=$3 caption=$4 rise=$5
  local label_y=$((y - rise))
  printf '%s\n' -stroke '#e02020' -strokewidth 3 -fill none -draw "circle $x,$y $((x + 9)),$y" \
    -strokewidth 2 -draw "line $x,$((y - 9)) $x,$((label_y + 8))" \
    -stroke none -fill '#e02020' -draw "circle $x,$label_y $((x + 12)),$label_y" \
    -fill white -pointsize 16 -annotate "+$((x - 5))+$((label_y + 6))" "$number" \
    -fill '#e02020' -undercolor white -pointsize 18 -annotate "+$((x + 18))+$((label_y + 7))" " $caption " \
    -undercolor none
}
mapfile -t marks < <(mark "$probe_x" "$probe_y" 1 "探测点：最新消息气泡左下角的空白处" 110
                     mark "$input_x" "$input_y" 2 "输入框内任意一点" 30)
convert "$run/calibrated.png" -font "$font" "${marks[@]}" -resize 75% +dither -colors 64 \
  -strip "$images/calibration-points.png"

# The corner enlarged four times, with more contrast so that the white bubble
# stands out from the light grey window, the probe pixel ringed.
size=60
left=$((probe_x - 20)); top=$((probe_y - size + 20))
convert "$run/calibrated.png" -crop "${size}x${size}+$left+$top" +repage -filter point -resize 400% -level 80%,100% \
  -stroke '#e02020' -strokewidth 3 -fill none \
  -draw "circle $(((probe_x - left) * 4 + 2)),$(((probe_y - top) * 4 + 2)) $(((probe_x - left) * 4 + 16)),$(((probe_y - top) * 4 + 2))" \
  -strip "$images/probe-point.png"

# Text as a console shows it: light grey on black. One label per line (label:
# takes only a few kilobytes of text), stacked.
console_image() {
  local line labels=()
  while IFS= read -r line; do
    # label: reads % and \ as escapes; double them.
    line=${line//\\/\\\\}
    line=${line//%/%%}
    # label: drops leading spaces and fails on an empty text: no-break spaces
    # keep the indent, an ideographic space keeps the empty line.
    line=${line// /$'\xc2\xa0'}
    labels+=("label:${line:-　}")
  done
  convert -background '#0c0c0c' -fill '#cccccc' -font "$font" -pointsize 14 "${labels[@]}" -append \
    -bordercolor '#0c0c0c' -border 12 +dither -colors 16 -strip "$1"
}
console=$(tr -d '\r' <"$run/tessuvo-stdout.log")
# The dialogue: from the first line to the start of the polling cycle.
awk '{ print } /^\[INFO\]进入主函数$/ { exit }' <<<"$console" | console_image "$images/console-dialogue.png"
# One answered command: its copy gesture, the three command lines, the reply's click.
awk '/^\[INFO\]模拟鼠标移动成功$/ && !found { block = "" }
     { block = block $0 "\n" }
     /^\[INFO\]收到消息：\/hello bot$/ { found = 1 }
     found && /^\[INFO\]根据指令库自动回复$/ { replied = 1 }
     replied && /^\[INFO\]模拟点击成功$/ { printf "%s", block; exit }' <<<"$console" \
  | console_image "$images/console-reply.png"

# The conversation part of the window at the list reply.
convert "$run/list.png" -crop 800x460+0+40 +repage -resize 75% +dither -colors 64 -strip "$images/chat-commands.png"

ls -l "$images"
