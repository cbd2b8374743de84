#!/usr/bin/env bash
# Times Vorlane's kernels, its widget and its QML item side by side with what a user might pick
# instead (OpenCV, Qt, pixman, Qt Quick's Image), in one run on this machine, and prints a
# markdown table of the ratios against the goals. Not a test: CI never runs it.
#
# Fair to every peer: each peer runs in its fastest form that gives the same pixels (Qt turns
# with CompositionMode_Source into a kept image; OpenCV writes into a reused output, as Vorlane's
# buffers come from its pool of reused blocks); a Vorlane row that paints is compared with a peer
# that paints, and one that does not paint says so; memory is compared with what must be held for
# what is shown. How each figure is measured is written beside its code in bench/compare/.
#
# Every "one core" row (its argument ends in -1) runs pinned to one core with taskset, for every
# program alike: Qt's raster engine, OpenCV and Vorlane's kernels spread their work over threads
# of their own otherwise. The other rows run unpinned. Vorlane and its peers take turns round by
# round, so a change in the machine's load falls on all of them; each figure is the median of
# its rounds.
#
#   bash bench/compare.sh            every row
#   ROUNDS=5 bash bench/compare.sh   more rounds
#   COMPARE_RUNS=9 ...               more timed runs inside each round of a timed row
#   COMPARE_CORE=3 ...               the core the one-core rows run on (default: the last)
#   COMPARE_JOBS=8 ...               build jobs (default 8: the machine is shared)
#
# As root it installs what is missing; otherwise it prints the apt-get line and stops.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/deps.sh"
vorlane_install_deps libopencv-dev libpixman-1-dev python3-opencv python3-pil

build=${VORLANE_COMPARE_BUILD_DIR:-$top/build-compare}
cmake -S "$top/bench/compare" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "${COMPARE_JOBS:-8}" >/dev/null
# The Python rows run Debian's interpreter on the package as the build laid it out
# (bench/compare/PythonSide.py); without the package they are not measured.
if compgen -G "$build/vorlane/python/vorlane/_core*.so" >/dev/null; then
    printf '#!/bin/sh\nPYTHONPATH=%q exec /usr/bin/python3 %q "$@"\n' "$build/vorlane/python" \
        "$top/bench/compare/PythonSide.py" >"$build/compare_python"
    chmod +x "$build/compare_python"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work/runtime}
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
# The pictures every program reads, written once.
export COMPARE_PICTURES=${COMPARE_PICTURES:-$work/pictures}
"$build/compare_qt" pictures 2>/dev/null
rounds=${ROUNDS:-3}
core=${COMPARE_CORE:-$(($(nproc) - 1))}

# One row a line:
#   ours | our figure | peer | peer's figure | work | peer's form | unit | goal
# ours and peer: a program of $build without its compare_ prefix, and its arguments; peer "-":
# none. A figure is a name the program prints with its value. goal: xN at most N times the
# peer's figure, leN at most N in the row's unit, "-" for scale only.
rows=(
    "vorlane rotate2048-1|rotate2048-1|opencv rotate2048-1|rotate2048-1|rotation of 2048x2048 by 30 degrees, one core|OpenCV warpAffine into a reused output|ms|x0.5"
    "vorlane rotate2048-1|rotate2048-1|qt rotate2048-1|rotate2048-1|the same|Qt QPainter rotate, smooth, CompositionMode_Source into a kept image|ms|x0.6"
    "vorlane rotate2048-1|rotate2048-1|pixman rotate2048-1|rotate2048-1|the same|pixman bilinear transform|ms|-"
    "vorlane rotate2048-all|rotate2048-all|opencv rotate2048-all|rotate2048-all|the same, all $(nproc) cores|OpenCV warpAffine, all cores, reused output|ms|x0.4"
    "python vorlane-turn2048-1|vorlane-turn2048-1|python cv2-turn2048-1|cv2-turn2048-1|Python: vorlane.turn of a 2048x2048 RGBA array by 30 degrees, one core, a new array each call|cv2.warpAffine (python3-opencv) into a reused array|ms|-"
    "python vorlane-turn2048-1|vorlane-turn2048-1|python pil-turn2048-1|pil-turn2048-1|the same|Pillow Image.rotate(expand=True, resample=BILINEAR), the same box|ms|-"
    "vorlane rotate8192-1|rotate8192-1|opencv rotate8192-1|rotate8192-1|rotation of 8192x8192 by 30 degrees, one core|OpenCV warpAffine into a reused output|ms|x0.5"
    "vorlane quarter2048-1|quarter2048-1|vorlane quarter2048-1|general89.99-2048-1|90-degree turn of 2048x2048, one core (RotateBuffer)|Vorlane's general kernel turning it by 89.99 degrees: the quarter turn's cost through it|ms|x0.2"
    "vorlane quarter2048-1|quarter2048-1|opencv quarter2048-1|quarter2048-1|the same|OpenCV cv::rotate into a reused output|ms|-"
    "vorlane quarter2048-1|quarter2048-1|qt quarter2048-1|quarter2048-1|the same|Qt QImage::transformed, rotate(90)|ms|-"
    "vorlane scale4096to1024-1|scale4096to1024-1|opencv scale4096to1024-1|scale4096to1024-1|scaling 4096x4096 to 1024x1024, one core|OpenCV resize into a reused output|ms|x1.0"
    "vorlane scale4096to1024-1|scale4096to1024-1|qt scale4096to1024-1|scale4096to1024-1|the same|QImage::scaled, smooth|ms|-"
    "vorlane scale512to2048-1|scale512to2048-1|opencv scale512to2048-1|scale512to2048-1|scaling 512x512 to 2048x2048, one core|OpenCV resize into a reused output|ms|x1.0"
    "vorlane scale512to2048-1|scale512to2048-1|qt scale512to2048-1|scale512to2048-1|the same|QImage::scaled, smooth|ms|-"
    "vorlane compose1920x1080-1|compose1920x1080-1|qt compose1920x1080-1|compose1920x1080-1|composing 1920x1080 with mixed alpha onto the background, one core|Qt drawImage, premultiplied onto RGB32|ms|x1.0"
    "vorlane composeopaque1920x1080-1|composeopaque1920x1080-1|qt composeopaque1920x1080-1|composeopaque1920x1080-1|composing an opaque 1920x1080 picture, one core|Qt drawImage of an RGB32 picture onto RGB32 (a copy)|ms|x1.0"
    "rebuild turn4000x3000-all|turn4000x3000-all|qt turn4000x3000-all|turn4000x3000-all|turning a 4000x3000 picture into its whole turned box, all cores: an angle step until RotatedBuffer() is read, nothing painted|Qt QPainter turning it into a kept image of the box (CompositionMode_Source)|ms|x0.25"
    "rebuild rebuild4000x3000-all|rebuild4000x3000-all|qt rebuild4000x3000-all|rebuild4000x3000-all|rebuild after an edit of a 4000x3000 picture (capture, recovery, rotation) until RotatedBuffer() is read, all cores|Qt QPainter turning it into a kept image of the box (CompositionMode_Source)|ms|x1.0"
    "widget widget640x480-all|widget640x480-all|qt widget640x480-all|widget640x480-all|widget step: a Vorlane::Widget of 640x480 showing 4000x3000 centred, a new angle until painted, all cores|a plain QWidget painting it turned with QPainter, smooth|ms|x1.0"
    "widget widget640x480-1|widget640x480-1|qt widget640x480-1|widget640x480-1|the same, one core|the same, one core|ms|x2"
    "widget shrink529x425-all|shrink529x425-all|qt shrink529x425-all|shrink529x425-all|shrink-to-fit step: the same picture in 529x425, fillMode PreserveAspectFit, until painted, all cores|a plain QWidget painting it scaled and turned with QPainter, smooth|ms|x1.0"
    "widget shrink529x425-1|shrink529x425-1|qt shrink529x425-1|shrink529x425-1|the same, one core|the same, one core|ms|x2"
    "quick fit turned|fit-cpu|quick fit image|fit-cpu|QML: TurnedImage of 12 MP fitted in 800x600 (PreserveAspectFit), angle animating, software backend: CPU|Image { rotation } with the same picture and fill|%|x1.5"
    "quick fit turned|fit-p95|quick fit image|fit-p95|the same: frame time p95|the same|ms|le17"
    "quick hidden turned|hidden-cpu|quick hidden image|hidden-cpu|hidden TurnedImage (visible: false), angle animating: CPU|a hidden Image, rotation animating|%|le5"
    "quick outside turned|outside-cpu|quick outside image|outside-cpu|TurnedImage wholly outside its window (x: -10000), angle animating: CPU|an Image outside the window, rotation animating|%|le5"
    "quick_gap 1|gap|-|-|asynchronous TurnedImage of a 24 MP source: longest GUI-thread gap (load, turn, replace; Pad and PreserveAspectFit)|-|ms|le16"
    "widget memory|widget-memory|widget memory|widget-musthold|widget memory: 640x480 view of 4000x3000 at 30 degrees, resident after the paint less the picture-less baseline|what it must hold: the recovered source and the pixels shown|MiB|le60"
    "widget memory|step-memory|widget memory|step-musthold|peak memory of the next angle step of that view, beyond what was resident|what it must make: the pixels shown|MiB|-"
    "rebuild memory|rebuild-memory|rebuild memory|rebuild-musthold|peak memory of the rebuild after an edit until RotatedBuffer() is read, beyond what stays|what it must hold at its peak: the recovered source with the two 24-bit captures or with the turned buffer read|MiB|x1.15"
    "quick fifty turned|fifty-memory|quick fifty image|fifty-memory|fifty 1 MP TurnedImage items of one file: peak memory less the baseline|fifty Image items|MB|le100"
)

# One run of a program with its arguments, its figures kept in the round's folder; a program that
# was not built leaves none. The gap program's report becomes one figure: its worst gap.
run() {
    local out=$1 program=${2%% *} args=()
    read -r -a args <<<"${2#"$program"}"
    local pin=()
    case "${args[0]:-}" in *-1) pin=(taskset -c "$core") ;; esac
    [ -x "$build/compare_$program" ] || return 0
    if [ "$program" = quick_gap ]; then
        "$build/compare_$program" "${args[@]}" 2>/dev/null | awk '
            $1 == "worst" { for (i = 2; i < NF; ++i) if ($(i + 1) == "ms" && $i + 0 > m) m = $i + 0 }
            END { if (m > 0) print "gap", m }' >"$out" || true
    else
        "${pin[@]}" "$build/compare_$program" "${args[@]}" >"$out" 2>/dev/null || true
    fi
}

# The file that holds the figures of a program run in a round.
outfile() { echo "$work/round$1/$(echo "$2" | tr ' /' '__').out"; }

for ((i = 0; i < rounds; ++i)); do
    mkdir -p "$work/round$i"
    for line in "${rows[@]}"; do
        IFS='|' read -r ours ourfig peer peerfig what form unit goal <<<"$line"
        for program in "$ours" "$peer"; do
            [ "$program" = - ] && continue
            out=$(outfile "$i" "$program")
            [ -e "$out" ] || run "$out" "$program"
        done
    done
done

# The median over the rounds of one figure; empty when no round has it.
figure() {
    local i
    for ((i = 0; i < rounds; ++i)); do
        awk -v f="$2" '$1 == f && $2 == $2 + 0 { print $2 }' "$(outfile "$i" "$1")" 2>/dev/null || true
    done | sort -g | awk '{ v[NR] = $1 } END { if (NR > 0) print v[int((NR + 1) / 2)] }'
}

echo
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'); medians of $rounds rounds."
echo
echo "| work | Vorlane | peer | peer's figure | ratio | goal | met? |"
echo "|---|---|---|---|---|---|---|"
for line in "${rows[@]}"; do
    IFS='|' read -r ours ourfig peer peerfig what form unit goal <<<"$line"
    mine=$(figure "$ours" "$ourfig")
    theirs=""
    [ "$peer" != - ] && theirs=$(figure "$peer" "$peerfig")
    awk -v w="$what" -v m="$mine" -v f="$form" -v t="$theirs" -v u="$unit" -v g="$goal" 'BEGIN {
        digits = (u == "%" || u == "MB") ? 0 : (u == "ms" ? 2 : 1)
        fmt = "%." digits "f"
        mine = (m == "") ? "not measured" : sprintf(fmt, m) " " u
        theirs = (t == "") ? "-" : sprintf(fmt, t) " " u
        ratio = (m != "" && t != "" && t > 0) ? m / t : ""
        shown = (ratio == "") ? "-" : sprintf("%.2f", ratio)
        if (g == "-") { goal = "(for scale)"; met = "-" }
        else if (g ~ /^x/) { n = substr(g, 2); goal = "at most " n " x"; met = (ratio == "") ? "-" : ((ratio <= n + 0) ? "yes" : "no") }
        else { n = substr(g, 3); goal = "at most " n " " u; met = (m == "") ? "-" : ((m + 0 <= n + 0) ? "yes" : "no") }
        printf "| %s | %s | %s | %s | %s | %s | %s |\n", w, mine, f, theirs, shown, goal, met
    }'
done

# The whole command writing the turned buffer of the 4000x3000 picture, seconds.
if [ -x "$build/vorlane/cli/vorlane" ]; then
    samples=()
    for ((i = 0; i < rounds; ++i)); do
        start=$(date +%s.%N)
        "$build/vorlane/cli/vorlane" render "$COMPARE_PICTURES/picture-4000x3000.png" -o "$work/rotated.png" \
            --angle 30 --buffer rotated >/dev/null 2>&1
        samples+=("$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')")
    done
    printf '%s\n' "${samples[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }' | awk '{
        printf "| vorlane render --buffer rotated of 4000x3000, whole command | %.2f s | - | - | - | at most 1.5 s | %s |\n",
            $1, ($1 <= 1.5) ? "yes" : "no"
    }'
fi
