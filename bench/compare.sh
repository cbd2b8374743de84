#!/usr/bin/env bash
# Times Vorlane's kernels and the control side by side with the libraries a user might pick
# instead (OpenCV, Qt, pixman), in one run on this machine, and prints a markdown table of
# the ratios against the goals. Not a test: CI never runs it.
#
# Every "one core" row runs pinned to one core with taskset, for every library alike: Qt's
# raster engine and OpenCV spread their work over threads of their own otherwise. The
# "all cores" rows run unpinned. Vorlane and its peers take turns round by round, so a change
# in the machine's load falls on all of them.
#
#   bash bench/compare.sh            every row
#   ROUNDS=5 bash bench/compare.sh   more rounds (median of the rounds' medians)
#   COMPARE_RUNS=9 ...               more timed runs inside each round
#   COMPARE_CORE=3 ...               the core the one-core rows run on (default: the last)
#
# As root it installs what is missing; otherwise it prints the apt-get line and stops.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/deps.sh"
vorlane_install_deps libopencv-dev libpixman-1-dev

build=${VORLANE_COMPARE_BUILD_DIR:-$top/build-compare}
cmake -S "$top/bench/compare" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
rounds=${ROUNDS:-3}

core=${COMPARE_CORE:-$(($(nproc) - 1))}

# One timing: program, row -> milliseconds. A one-core row (its id ends in -1) is pinned.
time_row() {
    local pin=()
    case "$2" in *-1) pin=(taskset -c "$core") ;; esac
    "${pin[@]}" "$build/compare_$1" "$2" 2>/dev/null | awk -v r="$2" '$1 == r { print $2 }'
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else print v[int((NR + 1) / 2)] }'
}

# row id | work | peer program | peer's form | goal (at most this ratio)
rows=(
    "rotate2048-1|rotation of 2048x2048 by 30 degrees, one core|opencv|OpenCV warpAffine|0.5"
    "rotate2048-1|rotation of 2048x2048 by 30 degrees, one core|qt|Qt QPainter rotate, smooth|0.6"
    "rotate2048-1|rotation of 2048x2048 by 30 degrees, one core|pixman|pixman bilinear transform|-"
    "rotate2048-all|the same, all $(nproc) cores|opencv|OpenCV warpAffine, all cores|0.4"
    "rotate8192-1|rotation of 8192x8192 by 30 degrees, one core|opencv|OpenCV warpAffine|0.5"
    "scale4096to1024-1|scaling 4096x4096 to 1024x1024, one core|opencv|OpenCV resize|1.0"
    "scale4096to1024-1|scaling 4096x4096 to 1024x1024, one core|qt|QImage::scaled, smooth|-"
    "scale512to2048-1|scaling 512x512 to 2048x2048, one core|opencv|OpenCV resize|1.0"
    "scale512to2048-1|scaling 512x512 to 2048x2048, one core|qt|QImage::scaled, smooth|-"
    "compose1920x1080-1|composing 1920x1080 with mixed alpha onto the background, one core|qt|Qt drawImage, premultiplied onto RGB32|1.0"
    "turn4000x3000-all|steady rotation of a 4000x3000 picture, all cores: one angle step until the buffers are ready|qt|Qt QPainter painting it rotated|0.25"
    "proportional529x425-all|one angle step of a 4000x3000 picture shown Proportional in a 529x425 client area, until painted|qt|a Qt widget painting it turned and shrunk to fit|-"
    "rebuild4000x3000-all|rebuild after an edit of a 4000x3000 picture (capture, recovery, rotation), all cores|qt|Qt QPainter painting it rotated|1.0"
)

# The Vorlane side of a row comes from compare_vorlane, or for the control's rows from
# compare_rebuild, which exists only once the control builds.
vorlane_program() {
    case "$1" in
        rebuild* | turn* | proportional*) echo rebuild ;;
        *) echo vorlane ;;
    esac
}

declare -A ours peers
for ((i = 0; i < rounds; ++i)); do
    declare -A timed=()
    for line in "${rows[@]}"; do
        IFS='|' read -r row work peer form goal <<<"$line"
        own=$(vorlane_program "$row")
        if [ ! -x "$build/compare_$own" ]; then
            continue
        fi
        if [ -z "${timed[$row]:-}" ]; then
            ours[$row]+="$(time_row "$own" "$row") "
            timed[$row]=1
        fi
        peers[$row/$peer]+="$(time_row "$peer" "$row") "
    done
    unset timed
done
for key in "${!ours[@]}"; do ours[$key]=$(printf '%s\n' ${ours[$key]} | median); done
for key in "${!peers[@]}"; do peers[$key]=$(printf '%s\n' ${peers[$key]} | median); done

echo
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'); medians of $rounds rounds."
echo
echo "| work | Vorlane ms | peer | peer ms | ratio | goal | met? |"
echo "|---|---|---|---|---|---|---|"
for line in "${rows[@]}"; do
    IFS='|' read -r row work peer form goal <<<"$line"
    mine=${ours[$row]:-}
    theirs=${peers[$row/$peer]:-}
    if [ -z "$mine" ]; then
        echo "| $work | not built | $form | - | - | at most $goal | - |"
        continue
    fi
    awk -v w="$work" -v m="$mine" -v f="$form" -v t="$theirs" -v g="$goal" 'BEGIN {
        ratio = (t > 0) ? m / t : 0
        if (g == "-") { goal = "(for scale)"; met = "-" }
        else { goal = "at most " g " x"; met = (ratio <= g + 0) ? "yes" : "no" }
        printf "| %s | %.2f | %s | %.2f | %.2f | %s | %s |\n", w, m, f, t, ratio, goal, met
    }'
done

# Peak memory of an angle step and of a rebuild after an edit, against the bytes each must hold.
if [ -x "$build/compare_rebuild" ]; then
    "$build/compare_rebuild" memory 2>/dev/null | awk '
        $1 == "memory-turn" { what = "peak memory of that angle step" }
        $1 == "memory-rebuild" { what = "peak memory of that rebuild after an edit" }
        what != "" {
            printf "| %s | %.1f MB | buffers it must hold | %.1f MB | %.2f | at most 1.15 x | %s |\n",
                what, $2 / 1e6, $3 / 1e6, $2 / $3, ($2 / $3 <= 1.15) ? "yes" : "no"
            what = ""
        }'
fi

# The whole command writing the turned buffer of a 4000x3000 picture, seconds.
if [ -x "$build/vorlane/cli/vorlane" ] && [ -x "$build/compare_rebuild" ]; then
    work=$(mktemp -d)
    "$build/compare_rebuild" picture "$work/picture.png" 2>/dev/null
    samples=()
    for ((i = 0; i < rounds; ++i)); do
        start=$(date +%s.%N)
        "$build/vorlane/cli/vorlane" render "$work/picture.png" -o "$work/rotated.png" --angle 30 --buffer rotated >/dev/null 2>&1
        samples+=("$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')")
    done
    rm -rf "$work"
    printf '%s\n' "${samples[@]}" | median | awk '{
        printf "| vorlane render --buffer rotated of 4000x3000, whole command | %.2f s | - | - | - | at most 1.5 s | %s |\n",
            $1, ($1 <= 1.5) ? "yes" : "no"
    }'
fi
