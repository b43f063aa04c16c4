# Scan time against list size, from bench/run's scan-times.dat (lines, module, grep, bound in ms).
# Usage: gnuplot -e "data='FILE'; output='PNG'" bench/scan_times.gp
set terminal pngcairo size 800,520 font ",11"
set output output
set title "Word list scan under wine, absent password (median per call)"
set xlabel "lines in the list (random passwords of 6 to 14 characters, LF)"
set ylabel "ms per call"
set logscale xy
set xrange [500:2e7]
set format x "10^{%L}"
set grid
set key top left
plot data using 1:3 with linespoints lw 2 pt 7 title "grep -Fxq", \
     data using 1:2 with linespoints lw 2 pt 5 title "PasswordFilter (Lexsieve.dll)", \
     data using 1:4 with linespoints lw 2 pt 9 dt 2 title "fresh-map bound (open, map, read once, unmap)"
