# Time against size for every benchmark series of one orbbench run, log-log, one panel per
# family. Called by scripts/bench.sh with data= (the prefix given to orbbenchcheck --data) and
# output= (the PNG to write).
set terminal pngcairo size 1500,1000 font ",10"
set output output
set logscale xy
set format x "10^{%L}"
set format y "%g"
set grid
set key left top font ",8" spacing 0.9 noenhanced
set ylabel "time per run (ms), least of the repetitions"
set multiplot layout 2,3 title "orbbench, one run"
panels = "collection apply write_back sym_pol points whole"
titles = "collection_(quads) one_APPLY_adjust_(quads) write-back_build_(quads) " . \
         "UV_Sym_Pol_(polygon_pairs) point_commands_(selected_points) whole_orbhost_runs_and_floors_(quads)"
do for [i=1:words(panels)] {
    file = sprintf("%s-%s.dat", data, word(panels, i))
    stats file using 1 nooutput
    set title noenhanced
    set title system(sprintf("echo '%s' | tr _ ' '", word(titles, i)))
    panel = word(panels, i)
    set xlabel panel eq "sym_pol" ? "polygon pairs" : (panel eq "points" ? "points" : "quads")
    plot for [b=0:STATS_blocks-1] file index b using 1:2 with linespoints pt 7 ps 0.6 \
        title columnheader(1)
}
unset multiplot
