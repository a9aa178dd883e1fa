# gnuplot -e "dat='compare.dat'; out='compare.png'" scripts/compare_plot.gp
# Grouped bars: one group per document, one bar per converter, log time axis.
set terminal pngcairo size 1000,560 font "sans,11"
set output out
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set logscale y 10
set yrange [0.005:*]
set ylabel "median wall time, seconds (log scale)"
set format y "%g"
set grid ytics mytics
set key top left
set title "docx → HTML: median wall time per document"
set xtics noenhanced
set key noenhanced
cols = system("head -1 '".dat."' | wc -w") + 0
rows = system("tail -n +2 '".dat."' | wc -l") + 0
set xrange [-0.5:rows - 0.5]
plot for [i=2:cols] dat using i:xtic(1) title columnheader(i)
