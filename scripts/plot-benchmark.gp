# Plots a benchmark's frames and their floors: gnuplot (Debian package gnuplot-nox) with
#   gnuplot -e "csv='bench.csv'; png='bench.png'; title='1280x720'" scripts/plot-benchmark.gp
# where bench.csv comes from kvt --benchmark --out bench.csv.
if (!exists("csv")) csv = "bench.csv"
if (!exists("png")) png = "bench.png"
if (!exists("title")) title = ""
set terminal pngcairo size 1400,500 font "DejaVu Sans,11"
set output png
set datafile separator ","
set key top left
set xlabel "music time (s); each window drawn at 1/60 s steps"
set ylabel "ms per frame"
set grid ytics
set yrange [0:*]
set title "kvt --benchmark ".title.": each frame, and its floor (constant-colour shading)"
plot csv every ::1 using 2:3 with points pt 7 ps 0.35 lc rgb "#d03030" title "frame", \
     "" every ::1 using 2:4 with points pt 7 ps 0.35 lc rgb "#3060c0" title "floor", \
     16.667 with lines dt 2 lc rgb "#208020" title "60 fps"
