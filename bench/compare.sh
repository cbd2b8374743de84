#!/usr/bin/env bash
# Times Vorlane's kernels side by side with the libraries a user might pick instead
# (OpenCV, Qt, pixman), in one run on this machine, and prints a markdown table of the
# ratios against the goals. Not a test: CI never runs it.
#
#   bash bench/compare.sh            every row
#   ROUNDS=5 bash bench/compare.sh   more rounds (median of the rounds' medians)
#   COMPARE_RUNS=9 ...               more timed runs inside each round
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

# One timing: program, row -> milliseconds.
time_row() {
    "$build/compare_$1" "$2" 2>/dev/null | awk -v r="$2" '$1 == r { print $2 }'
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else print v[int((NR + 1) / 2)] }'
}

# row id | work | peer program | peer's form | goal (at most this ratio)
rows=(
    "rotate2048-1|rotation of 2048x2048 by 30 degrees, one thread|opencv|OpenCV warpAffine|0.5"
    "rotate2048-1|rotation of 2048x2048 by 30 degrees, one thread|qt|Qt QPainter rotate, smooth|0.6"
    "rotate2048-1|rotation of 2048x2048 by 30 degrees, one thread|pixman|pixman bilinear transform|-"
    "rotate2048-all|the same, all $(nproc) cores|opencv|OpenCV warpAffine, all cores|0.9"
    "rotate8192-1|rotation of 8192x8192 by 30 degrees, one thread|opencv|OpenCV warpAffine|0.5"
    "scale4096to1024-1|scaling 4096x4096 to 1024x1024, one thread|opencv|OpenCV resize|1.0"
    "scale4096to1024-1|scaling 4096x4096 to 1024x1024, one thread|qt|QImage::scaled, smooth|-"
    "scale512to2048-1|scaling 512x512 to 2048x2048, one thread|opencv|OpenCV resize|1.0"
    "scale512to2048-1|scaling 512x512 to 2048x2048, one thread|qt|QImage::scaled, smooth|-"
    "compose1920x1080-1|composing 1920x1080 with mixed alpha onto the background, one thread|qt|Qt drawImage, premultiplied onto RGB32|1.0"
    "rebuild4000x3000-all|rebuild after an angle change of a 4000x3000 picture, all cores|qt|Qt QPainter painting it rotated once|1.0"
)

# The Vorlane side of a row comes from compare_vorlane, or for the rebuild from
# compare_rebuild, which exists only once the control builds.
vorlane_program() {
    case "$1" in
        rebuild*) echo rebuild ;;
        *) echo vorlane ;;
    esac
}

declare -A ours peers
for line in "${rows[@]}"; do
    IFS='|' read -r row work peer form goal <<<"$line"
    own=$(vorlane_program "$row")
    if [ ! -x "$build/compare_$own" ]; then
        continue
    fi
    if [ -z "${ours[$row]:-}" ]; then
        samples=()
        for ((i = 0; i < rounds; ++i)); do samples+=("$(time_row "$own" "$row")"); done
        ours[$row]=$(printf '%s\n' "${samples[@]}" | median)
    fi
    samples=()
    for ((i = 0; i < rounds; ++i)); do samples+=("$(time_row "$peer" "$row")"); done
    peers[$row/$peer]=$(printf '%s\n' "${samples[@]}" | median)
done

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

# Peak memory of the rebuild against the bytes it must hold.
if [ -x "$build/compare_rebuild" ]; then
    "$build/compare_rebuild" memory 2>/dev/null | awk '$1 == "memory" {
        printf "| peak memory of that rebuild | %.1f MB | buffers it must hold | %.1f MB | %.2f | at most 1.15 x | %s |\n",
            $2 / 1e6, $3 / 1e6, $2 / $3, ($2 / $3 <= 1.15) ? "yes" : "no"
    }'
fi
