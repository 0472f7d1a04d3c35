"""The texts the tools write for a reader, in Spanish (es, the program's
language and the default) and in English (en), by key: one entry holds both
languages, so neither can be missing, and the two take the same fields.

    text("report.key_results", "en")            -> "Key results"
    text("report.results_in", "es", path="x")   -> "Resultados en x"

The figures draw their words from here too (keys "figure.*"), in the
language they are asked for.
"""

LANGUAGES = ("es", "en")

# key: (Spanish, English); the fields in braces, formatted as str.format.
MESSAGES = {
    # --- the reports (reports): their words, the answer's rows, the tables ---
    "report.run_title": ("Informe de la corrida de zapata", "Report of the zapata run"),
    "report.sweep_title": ("Informe del barrido de frecuencias de zapata",
                    "Report of the zapata frequency sweep"),
    "report.project": ("Proyecto", "Project"),
    "report.case": ("Caso", "Case"),
    "report.date": ("Fecha", "Date"),
    "report.version": ("Versi\u00f3n del programa", "Program version"),
    "report.input": ("Archivo de entrada", "Input file"),
    "report.results_dir": ("Resultados en", "Results in"),
    "report.not_given": ("(no indicado: --project)", "(not given: --project)"),
    "report.not_recorded": ("(no registrado junto a los resultados)",
                     "(not recorded beside the results)"),
    "report.answer": ("Resultados", "Results"),
    "report.quantity": ("Magnitud", "Quantity"),
    "report.value": ("Valor", "Value"),
    "report.unit": ("Unidad", "Unit"),
    "report.note": ("Nota", "Note"),
    "report.figures": ("Figuras", "Figures"),
    "report.parameters": ("Par\u00e1metros del caso", "Parameters of the case"),
    "report.parameters_note": ("Eco de los archivos de resultados, con las cifras que su precisi\u00f3n "
                        "simple conserva.",
                        "The echo of the result files, with the digits their single "
                        "precision carries."),
    "report.symbol": ("S\u00edmbolo", "Symbol"),
    "report.meaning": ("Significado", "Meaning"),
    "report.grid": ("Malla y n\u00fameros derivados", "Grid and derived numbers"),
    "report.options": ("Opciones", "Options"),
    "report.program_options": ("Opciones de la orden (registradas en los archivos)",
                        "Command-line options (recorded in the files)"),
    "report.none": ("ninguna", "none"),
    "report.warnings": ("Advertencias", "Warnings"),
    "report.no_stderr": ("no se guard\u00f3: no hay stderr.txt junto a los resultados",
                  "not saved: no stderr.txt beside the results"),
    "report.and_more": ("... y {n} l\u00edneas m\u00e1s en {path}", "... and {n} more lines in {path}"),
    "report.settlement": ("Asentamiento total bajo el centro", "Total settlement under the centre"),
    "report.settlement_note": ("negativo: hacia abajo; en t = {t:.4g} s", "negative: downward; at "
                        "t = {t:.4g} s"),
    "report.window": ("Ventana del ajuste a fr = {fr:g} Hz", "Window of the fit at fr = {fr:g} Hz"),
    "report.window_value": ("pasos {a} a {b}: {state}", "steps {a} to {b}: {state}"),
    "report.periods": ("periodos", "periods"),
    "report.steady": ("estacionaria", "steady"),
    "report.not_steady": ("NO estacionaria: {why}", "NOT steady: {why}"),
    "report.not_steady_plain": ("NO estacionaria", "NOT steady"),
    "report.no_window": ("sin ventana: no hay muestras despu\u00e9s del paso 60000",
                  "no window: no samples after step 60000"),
    "report.uz": ("Amplitud del desplazamiento bajo el centro", "Displacement amplitude under the centre"),
    "report.uz_phase": ("Fase del desplazamiento respecto a la fuerza",
                 "Phase of the displacement from the force"),
    "report.vz": ("Amplitud de la velocidad bajo el centro", "Velocity amplitude under the centre"),
    "report.zone": ("Zona de la carta de severidad (maquinaria general)",
             "Zone of the severity chart (general machinery)"),
    "report.sz41": ("Amplitud del esfuerzo vertical a z = 40 dz = {z:g} m",
             "Vertical stress amplitude at z = 40 dz = {z:g} m"),
    "report.sz41_phase": ("Fase de ese esfuerzo respecto a la fuerza",
                   "Phase of that stress from the force"),
    "report.sz41_bottom": ("la fila 41 es la del fondo de la malla: ruido de redondeo, no un resultado",
                    "row 41 is the bottom row of the grid: rounding noise, not a result"),
    "report.K": ("Rigidez din\u00e1mica Re K por metro de zapata",
          "Dynamic stiffness Re K per metre of footing"),
    "report.c": ("Amortiguamiento c = Im K / w", "Damping c = Im K / w"),
    "report.loss": ("\u00c1ngulo de p\u00e9rdida", "Loss angle"),
    "report.max_sz": ("Mayor tracci\u00f3n SzN de la mitad izquierda (\u00faltimo paso)",
               "Largest tension SzN of the left half (last step)"),
    "report.max_v": ("Mayor velocidad VzN hacia abajo de la mitad izquierda (\u00faltimo paso)",
              "Largest downward velocity VzN of the left half (last step)"),
    "report.at": ("columna {i}, fila {j}: x = {x:.6g} m, z = {z:.6g} m",
           "column {i}, row {j}: x = {x:.6g} m, z = {z:.6g} m"),
    "report.no_positive": ("ninguna (ning\u00fan valor positivo)", "none (no positive value)"),
    "report.block_head": ("Bloque r\u00edgido y suelo ({file})", "Rigid block and soil ({file})"),
    "report.block_note": ("El bloque de masa M se mueve como u = F / (K - M w\u00b2): la impedancia "
                   "del suelo es K = F / u + M w\u00b2, la del bloque F / u = K - M w\u00b2 "
                   "(fuerza y desplazamiento positivos hacia abajo).",
                   "The block of mass M moves as u = F / (K - M w\u00b2): the soil's "
                   "impedance is K = F / u + M w\u00b2, the block's F / u = K - M w\u00b2 "
                   "(force and displacement downward positive)."),
    "report.mass": ("Masa del bloque M", "Mass of the block M"),
    "report.block_width": ("Ancho del bloque W = 2 nB dx", "Width of the block W = 2 nB dx"),
    "report.block_force": ("Amplitud de la fuerza aplicada F", "Amplitude of the applied force F"),
    "report.block_u": ("Amplitud del desplazamiento del bloque", "Displacement amplitude of the block"),
    "report.block_phase": ("Fase del bloque respecto a la fuerza", "Phase of the block from the force"),
    "report.block_window": ("Ajuste del bloque", "Fit of the block"),
    "report.soil_K": ("Impedancia del suelo: Re K", "The soil's impedance: Re K"),
    "report.soil_c": ("Impedancia del suelo: c = Im K / w", "The soil's impedance: c = Im K / w"),
    "report.soil_loss": ("Impedancia del suelo: \u00e1ngulo de p\u00e9rdida",
                  "The soil's impedance: loss angle"),
    "report.block_K": ("Bloque: Re (F / u) = Re K - M w\u00b2", "Block: Re (F / u) = Re K - M w\u00b2"),
    "report.block_loss": ("Bloque: \u00e1ngulo de p\u00e9rdida de F / u",
                   "Block: loss angle of F / u"),
    "report.no_block_fit": ("sin periodo entero despu\u00e9s del paso 60000 para ajustar",
                     "no whole period after step 60000 to fit"),
    "report.fig_settlement": ("Asentamiento de cada columna al final de la corrida.",
                       "Settlement of each column at the end of the run."),
    "report.fig_history": ("Historia bajo el centro de la zapata: carga, velocidad, desplazamiento "
                    "y esfuerzo de la fila 41.",
                    "History under the centre of the footing: load, velocity, displacement "
                    "and the stress of row 41."),
    "report.fig_stress": ("Bulbo de esfuerzos verticales en % de la carga en superficie.",
                   "Bulb of vertical stress in % of the surface load."),
    "report.fig_sweep": ("Respuesta estacionaria contra frecuencia.",
                  "Steady response against frequency."),
    "report.nx": ("Columnas nx, filas nz", "Columns nx, rows nz"),
    "report.nB": ("nB (mitad de las columnas cargadas), nD (columna central)",
           "nB (half the loaded columns), nD (centre column)"),
    "report.width": ("Ancho cargado 2 nB dx (B = {B:g} m): columnas {a} a {b}",
              "Loaded width 2 nB dx (B = {B:g} m): columns {a} to {b}"),
    "report.row41": ("Fila 41 del historial, a la profundidad 40 dz",
              "Row 41 of the history, at the depth 40 dz"),
    "report.edges": ("Bordes (izquierda, derecha, fondo)", "Edges (left, right, bottom)"),
    "report.edges_damping": ("bandas de amortiguamiento de {l}, {r} y {b} celdas",
                      "damping bands of {l}, {r} and {b} cells"),
    "report.edges_pml": ("capa absorbente C-PML (--boundary=pml) de {l}, {r} y {b} celdas",
                  "C-PML absorbing layer (--boundary=pml) of {l}, {r} and {b} cells"),
    "report.steps": ("Pasos, muestras del historial (cada 20 pasos)",
              "Steps, samples of the history (every 20 steps)"),
    "report.no_grid": ("la malla no se deriva: un espaciamiento no es un n\u00famero finito",
                "no grid: a spacing is not a finite number"),
    "report.cells": ("celdas", "cells"),
    "report.degrees": ("grados", "degrees"),
    "report.N/m per m": ("N/m por m", "N/m per m"),
    "report.N s/m per m": ("N s/m por m", "N s/m per m"),
    "report.sweep_head": ("Barrido de {n} frecuencias", "Sweep of {n} frequencies"),
    "report.rotating": ("carga de m\u00e1quina rotatoria Qe (f / fr)\u00b2",
                 "load of a rotating machine Qe (f / fr)\u00b2"),
    "report.summary": ("Resumen", "Summary"),
    "report.failed": ("Corridas fallidas (fuera de la tabla y de la figura)",
               "Failed runs (left out of the table and the figure)"),
    "report.table": ("Tabla del barrido (sweep.csv)", "Table of the sweep (sweep.csv)"),
    "report.varies": ("(el de la primera corrida; cada una tiene el suyo)",
               "(the first run's; each has its own)"),
    "report.sweep_warnings": ("Advertencias del programa (stderr.txt de cada corrida)",
                       "Warnings of the program (stderr.txt of each run)"),
    "report.run_warnings": ("Advertencias del programa (stderr.txt)",
                     "Warnings of the program (stderr.txt)"),
    "report.yes": ("s\u00ed", "yes"),
    "report.no": ("no", "no"),
    "report.warning": ("AVISO: ", "WARNING: "),
    "report.figure": ("Figura", "Figure"),
    "report.page": ("p\u00e1gina", "page"),
    "report.of": ("de", "of"),
    # --- the sweep's table: its headers ---
    "table.fr": ("fr", "fr"),
    "table.steady": ("estac.", "steady"),
    "table.uz": ("uz", "uz"),
    "table.phase": ("fase", "phase"),
    "table.vz": ("vz", "vz"),
    "table.Sz41": ("Sz41", "Sz41"),
    "table.ReK": ("Re K", "Re K"),
    "table.c": ("c", "c"),
    "table.loss": ("p\u00e9rdida", "loss"),
    "table.zone": ("zona", "zone"),
    # --- the design check (commands.design): the verdict, its criterion, the numbers ---
    "design.verdict_pass": ("VEREDICTO: CUMPLE", "VERDICT: PASSES"),
    "design.verdict_fail": ("VEREDICTO: NO CUMPLE", "VERDICT: FAILS"),
    "design.no_resonance": (
        "ninguna resonancia entre {lo:g} y {hi:g} Hz: la separaci\u00f3n no se muestra "
        "(ampl\u00ede --fr)",
        "no resonance between {lo:g} and {hi:g} Hz: the separation is not shown (widen --fr)"),
    "design.too_close": (
        "la frecuencia de operaci\u00f3n est\u00e1 a {sep:.1f} % de la resonancia ({res:.3g} "
        "Hz), menos del {asked:g} % pedido: faltan {short:.1f} puntos",
        "the operating frequency is {sep:.1f} % from the resonance ({res:.3g} Hz), less than "
        "the {asked:g} % asked: short by {short:.1f} points"),
    "design.outside": (
        "la frecuencia de operaci\u00f3n {f:g} Hz cae fuera de las barridas ({lo:g} a {hi:g} Hz)",
        "the operating frequency {f:g} Hz lies outside the swept range {lo:g} to {hi:g} Hz"),
    "design.class.precision": ("maquinaria de precisi\u00f3n", "precision machinery"),
    "design.class.general": ("maquinaria general", "general machinery"),
    "design.class.heavy": ("maquinaria pesada y robusta", "heavy, rugged machinery"),
    "design.over_displacement": (
        "amplitud de desplazamiento {value:.4g} mm, mayor que el l\u00edmite {limit:g} mm en "
        "{over:.0f} %",
        "displacement amplitude {value:.4g} mm exceeds the limit {limit:g} mm by {over:.0f} %"),
    "design.over_velocity": (
        "amplitud de velocidad {value:.4g} mm/s, mayor que el l\u00edmite {limit:g} mm/s en "
        "{over:.0f} %",
        "velocity amplitude {value:.4g} mm/s exceeds the limit {limit:g} mm/s by {over:.0f} %"),
    "design.over_zone": (
        "velocidad {value:.4g} mm/s en la zona \"{zone}\" de la carta de severidad: el "
        "criterio de {machine} pide \"{accepted}\" o mejor, por debajo de {limit:.3g} mm/s "
        "({over:.0f} % por encima)",
        "velocity {value:.4g} mm/s in the zone \"{zone}\" of the severity chart: the "
        "criterion of {machine} asks \"{accepted}\" or better, below {limit:.3g} mm/s "
        "({over:.0f} % above)"),
    "design.criterion_separation": (
        "separaci\u00f3n de la resonancia de al menos {asked:g} % (--separation)",
        "a separation from the resonance of at least {asked:g} % (--separation)"),
    "design.criterion_class": (
        "{machine} (--machine-class {name}): velocidad de pico en la operaci\u00f3n por debajo "
        "del borde superior de \"{accepted}\" en la carta de severidad, {limit:.3g} mm/s "
        "({inches:g} in/s)",
        "{machine} (--machine-class {name}): peak velocity at the operating frequency below "
        "the upper edge of \"{accepted}\" on the severity chart, {limit:.3g} mm/s "
        "({inches:g} in/s)"),
    "design.criterion_displacement": (
        "amplitud de desplazamiento de a lo sumo {limit:g} mm (--max-displacement)",
        "a displacement amplitude of at most {limit:g} mm (--max-displacement)"),
    "design.criterion_velocity": (
        "amplitud de velocidad de a lo sumo {limit:g} mm/s (--max-velocity)",
        "a velocity amplitude of at most {limit:g} mm/s (--max-velocity)"),
    "design.weight": (
        "el peso del bloque M g = {weight:.4g} kN/m difiere de la carga muerta Q0 W = "
        "{dead:.4g} kN/m de la entrada en {difference:.0f} % (m\u00e1s de {tolerance:g} %): "
        "son la misma carga, el bloque y su m\u00e1quina; corrija --mass o Q0",
        "the block's weight M g = {weight:.4g} kN/m differs from the input's dead load "
        "Q0 W = {dead:.4g} kN/m by {difference:.0f} % (more than {tolerance:g} %): they are "
        "the same load, the block and its machine; correct --mass or Q0"),
    "design.static_caveat": (
        "en deformaci\u00f3n plana la rigidez est\u00e1tica es una propiedad de la caja finita "
        "del modelo: sobre un semiespacio k -> 0 (el asentamiento crece con el logaritmo de "
        "la longitud de onda), y la de la caja depende de su tama\u00f1o y de sus bordes",
        "in plane strain the static stiffness is a property of the model's finite box: on a "
        "half-space k -> 0 (the settlement grows with the logarithm of the wavelength), and "
        "the box's depends on its size and its edges"),
    "design.static_none": ("rigidez est\u00e1tica: no medida (sin carga muerta Q0)",
                           "static stiffness: not measured (no dead load Q0)"),
    "design.static_spread": (
        " ({lo:.4g} a {hi:.4g} entre las corridas: sigue asent\u00e1ndose)",
        " ({lo:.4g} to {hi:.4g} over the runs: still settling)"),
    "design.static": (
        "rigidez est\u00e1tica de la caja del modelo, Q0 W / asentamiento medio de la "
        "ventana: k = {k:.4g} N/m por m (corrida sin masa de {f:g} Hz){spread}",
        "static stiffness of the model's box, Q0 W / mean settlement of the window: "
        "k = {k:.4g} N/m per m (massless run at {f:g} Hz){spread}"),
    "design.criterion": ("criterio:", "criterion:"),
    "design.warning": ("aviso: ", "warning: "),
    "design.note": ("nota: ", "note: "),
    "design.force_rotating": (
        "fuerza de una masa rotatoria, {force:.4g} N/m a {f:g} Hz, crece con (f / fr)^2",
        "force of a rotating mass, {force:.4g} N/m at {f:g} Hz, growing as (f / fr)^2"),
    "design.force_constant": ("fuerza constante {force:.4g} N/m (Qe por el ancho)",
                              "constant force {force:.4g} N/m (Qe times the width)"),
    "design.input": (
        "entrada: {name}; bloque de M = {mass:g} kg/m, ancho 2 nB dx = {width:g} m; {force}",
        "input: {name}; block of M = {mass:g} kg/m, width 2 nB dx = {width:g} m; {force}"),
    "design.failed_count": (
        "{count} corridas fallaron: sus frecuencias quedan fuera (ver el detalle)",
        "{count} runs failed: their frequencies are left out (see the details)"),
    "design.resonance": (
        "resonancia del bloque sobre el suelo (ra\u00edz de Re K = M w^2): {f:.4g} Hz",
        "resonance of the block on the soil (root of Re K = M w^2): {f:.4g} Hz"),
    "design.above": ("por encima", "above"),
    "design.below": ("por debajo", "below"),
    "design.separation": (
        "frecuencia de operaci\u00f3n {f:g} Hz: {sep:.1f} % {side} de la resonancia (se pide "
        "{asked:g} %)",
        "operating frequency {f:g} Hz: {sep:.1f} % {side} the resonance ({asked:g} % asked)"),
    "design.coupled_crossing": (
        "las corridas acopladas pasan por -90 grados a {f:.4g} Hz",
        "the coupled runs pass through -90 degrees at {f:.4g} Hz"),
    "design.peak": ("pico de |u| de K - M w^2: {u:.4g} mm a {f:.4g} Hz",
                    "peak of |u| from K - M w^2: {u:.4g} mm at {f:.4g} Hz"),
    "design.operating_model": (
        "en la operaci\u00f3n, de K - M w^2: u = {u:.4g} mm, v = {v:.4g} mm/s; zona de la "
        "carta de severidad: {zone}",
        "at the operating frequency, from K - M w^2: u = {u:.4g} mm, v = {v:.4g} mm/s; zone "
        "on the severity chart: {zone}"),
    "design.operating_coupled": (
        "de las corridas acopladas (interpoladas): u = {u:.4g} mm, v = {v:.4g} mm/s; zona: "
        "{zone}",
        "from the coupled runs (interpolated): u = {u:.4g} mm, v = {v:.4g} mm/s; zone: {zone}"),
    "design.difference": (
        "corridas acopladas contra F / (K - M w^2) en las frecuencias barridas: hasta "
        "{amp:.2f} % en amplitud y {phase:.2f} grados en fase",
        "coupled runs against F / (K - M w^2) at the swept frequencies: up to {amp:.2f} % in "
        "amplitude and {phase:.2f} degrees in phase"),
    "design.impedance_head": (
        "impedancia del suelo por metro, K = k + i w c (corridas sin masa):",
        "the soil's impedance per metre, K = k + i w c (massless runs):"),
    "design.impedance_columns": (
        "   fr (Hz)   k (N/m por m)  c (N s/m por m)  |u| acoplada (mm)  |u| K-Mw2 (mm)",
        "   fr (Hz)   k (N/m per m)  c (N s/m per m)  |u| coupled (mm)   |u| K-Mw2 (mm)"),
    "design.impedance_edges": ("  bordes %/grados", "  edges %/degrees"),
    "design.not_steady": ("  no estacionaria", "  not steady"),
    "design.not_trustworthy_edges": ("  no fiable (bordes)", "  not trustworthy (edges)"),
    "design.not_trustworthy_grid": ("  no fiable (malla)", "  not trustworthy (grid)"),
    "design.impedance_grid": ("  malla %/grados", "  grid %/degrees"),
    "design.grid_error": (
        "error de la malla en K (la pendiente de cada fila por el corrimiento de frecuencia "
        "de la malla): hasta {amplitude:.1f} % y {phase:.1f} grados",
        "grid error of K (each row's slope times the grid's shift of frequency): up to "
        "{amplitude:.1f} % and {phase:.1f} degrees"),
    "design.grid_untrustworthy": (
        "NO FIABLE: la malla puede mover K en m\u00e1s de {percent:g} % o {degrees:g} grados "
        "a fr = {frequencies} Hz",
        "NOT TRUSTWORTHY: the grid may move K by more than {percent:g} % or {degrees:g} "
        "degrees at fr = {frequencies} Hz"),
    "design.from_neighbours": ("  * de las frecuencias vecinas medidas, la mayor",
                               "  * the larger of the neighbouring measured frequencies'"),
    "design.edge_error": (
        "error de los bordes en K (una capa la mitad m\u00e1s gruesa, medido en {measured} de "
        "{n} frecuencias): hasta {amplitude:.1f} % y {phase:.1f} grados",
        "edge error of K (a layer half as thick again, measured at {measured} of {n} "
        "frequencies): up to {amplitude:.1f} % and {phase:.1f} degrees"),
    "design.edge_untrustworthy": (
        "NO FIABLE: los bordes mueven K en m\u00e1s de {percent:g} % o {degrees:g} grados a "
        "fr = {frequencies} Hz",
        "NOT TRUSTWORTHY: the edges move K by more than {percent:g} % or {degrees:g} degrees "
        "at fr = {frequencies} Hz"),
    "design.edge_resonance": ("  la resonancia est\u00e1 entre ellas: no es fiable",
                              "  the resonance lies among them: it is not trustworthy"),
    "design.edge_operating": (
        "  las amplitudes en la operaci\u00f3n est\u00e1n entre ellas: no son fiables",
        "  the amplitudes at the operating frequency lie among them: they are not "
        "trustworthy"),
    "design.failed_head": ("corridas fallidas (fuera del c\u00e1lculo):", "failed runs (left out):"),
    "design.warnings_head": ("avisos de las corridas:", "warnings of the runs:"),
    # the report's table of results and its headings
    "design.row.resonance": ("Resonancia del bloque sobre el suelo (Re K = M w\u00b2)",
                             "Resonance of the block on the soil (Re K = M w\u00b2)"),
    "design.row.operating": ("Frecuencia de operaci\u00f3n", "Operating frequency"),
    "design.row.separation": ("{sep:.1f} % {side} de la resonancia (se pide {asked:g} %)",
                              "{sep:.1f} % {side} the resonance ({asked:g} % asked)"),
    "design.row.no_resonance": ("ninguna resonancia en el intervalo barrido",
                                "no resonance in the swept range"),
    "design.row.u": ("Amplitud de desplazamiento en la operaci\u00f3n, F / (K - M w\u00b2)",
                     "Displacement amplitude at the operating frequency, F / (K - M w\u00b2)"),
    "design.row.v": ("Amplitud de velocidad en la operaci\u00f3n",
                     "Velocity amplitude at the operating frequency"),
    "design.row.u_coupled": ("Desplazamiento de las corridas acopladas (interpolado)",
                             "Displacement of the coupled runs (interpolated)"),
    "design.row.v_coupled": ("Velocidad de las corridas acopladas (interpolada)",
                             "Velocity of the coupled runs (interpolated)"),
    "design.row.crossing": ("Las corridas acopladas pasan por -90 grados a",
                            "The coupled runs pass through -90 degrees at"),
    "design.row.peak": ("Pico de |u| de K - M w\u00b2", "Peak of |u| from K - M w\u00b2"),
    "design.row.peak_at": ("a {f:.4g} Hz", "at {f:.4g} Hz"),
    "design.row.difference": ("Corridas acopladas contra F / (K - M w\u00b2): diferencia mayor",
                              "Coupled runs against F / (K - M w\u00b2): largest difference"),
    "design.row.difference_phase": ("{phase:.2f} grados en fase", "{phase:.2f} degrees in phase"),
    "design.row.rotating": ("masa rotatoria: crece con (f / fr)\u00b2",
                            "rotating mass: grows as (f / fr)\u00b2"),
    "design.row.constant": ("constante (Qe por el ancho)", "constant (Qe times the width)"),
    "design.row.mass": ("Masa del bloque M", "Mass of the block M"),
    "design.row.width": ("Ancho del bloque 2 nB dx", "Width of the block 2 nB dx"),
    "design.row.force": ("Fuerza de la m\u00e1quina a {f:g} Hz", "Force of the machine at {f:g} Hz"),
    "design.row.weight": ("Peso del bloque M g", "Weight of the block M g"),
    "design.row.dead_load": ("Carga muerta de la entrada Q0 W", "Dead load of the input Q0 W"),
    "design.row.differ": ("difieren en m\u00e1s de 5 %", "they differ by more than 5 %"),
    # the sliding and rocking of the block (--motion horizontal, rocking)
    "design.force_given": ("fuerza constante {force:.4g} N/m (--force-vertical)",
                           "constant force {force:.4g} N/m (--force-vertical)"),
    "design.row.given": ("constante (--force-vertical)", "constant (--force-vertical)"),
    "design.sr.head": ("deslizamiento y cabeceo acoplados del bloque:",
                       "the block's coupled sliding and rocking:"),
    "design.sr.forces": (
        "fuerza horizontal Fx = {Fx:.4g} N/m en el eje y momento {Ma:.4g} N m/m, constantes",
        "horizontal force Fx = {Fx:.4g} N/m at the axis and moment {Ma:.4g} N m/m, constant"),
    "design.sr.forces_rotating": (
        "fuerza horizontal Fx = {Fx:.4g} N/m en el eje y momento {Ma:.4g} N m/m a {f:g} Hz, "
        "crecen con (f / {f:g})^2",
        "horizontal force Fx = {Fx:.4g} N/m at the axis and moment {Ma:.4g} N m/m at "
        "{f:g} Hz, growing as (f / {f:g})^2"),
    "design.sr.block": (
        "  bloque de M = {mass:g} kg/m, J = {J:g} kg m/m respecto de su centro de gravedad, "
        "a H = {H:g} m sobre la base; eje de la m\u00e1quina a {z:g} m; {forces}",
        "  block of M = {mass:g} kg/m, J = {J:g} kg m/m about its centre of gravity, "
        "H = {H:g} m above the base; the machine's axis at {z:g} m; {forces}"),
    "design.sr.mode": (
        "  modo {mode} (ra\u00edz de det(Re K - w^2 M_b) = 0): {f:.4g} Hz; la operaci\u00f3n "
        "est\u00e1 {sep:.1f} % {side} (se pide {asked:g} %)",
        "  mode {mode} (root of det(Re K - w^2 M_b) = 0): {f:.4g} Hz; the operating "
        "frequency {sep:.1f} % {side} it ({asked:g} % asked)"),
    "design.sr.modes_found": (
        "  {count} de los dos modos entre {lo:g} y {hi:g} Hz (ampl\u00ede --fr)",
        "  {count} of the two modes between {lo:g} and {hi:g} Hz (widen --fr)"),
    "design.sr.modes_missing": (
        "deslizamiento y cabeceo: {count} de los dos modos acoplados entre {lo:g} y {hi:g} "
        "Hz: la separaci\u00f3n del otro no se muestra (ampl\u00ede --fr)",
        "sliding and rocking: {count} of the two coupled modes between {lo:g} and {hi:g} Hz: "
        "the other's separation is not shown (widen --fr)"),
    "design.sr.too_close": (
        "la frecuencia de operaci\u00f3n est\u00e1 a {sep:.1f} % del modo {mode} de "
        "deslizamiento y cabeceo ({res:.3g} Hz), menos del {asked:g} % pedido: faltan "
        "{short:.1f} puntos",
        "the operating frequency is {sep:.1f} % from the sliding and rocking mode {mode} "
        "({res:.3g} Hz), less than the {asked:g} % asked: short by {short:.1f} points"),
    "design.sr.at_axis": ("en el eje de la m\u00e1quina, en horizontal: ",
                          "at the machine's axis, horizontally: "),
    "design.sr.operating_base": (
        "  en la operaci\u00f3n {f:g} Hz, de la matriz de impedancia: la base se desliza "
        "u = {u:.4g} mm (v = {v:.4g} mm/s, zona {zone}) y gira {theta:.4g} mrad (sus "
        "bordes suben y bajan {edge:.4g} mm)",
        "  at the operating frequency {f:g} Hz, from the impedance matrix: the base slides "
        "u = {u:.4g} mm (v = {v:.4g} mm/s, zone {zone}) and turns {theta:.4g} mrad (its "
        "edges move up and down {edge:.4g} mm)"),
    "design.sr.operating_axis": (
        "  en el eje de la m\u00e1quina, a {z:g} m: u + z theta = {u:.4g} mm, v = {v:.4g} "
        "mm/s; zona de la carta de severidad: {zone}",
        "  at the machine's axis, {z:g} m up: u + z theta = {u:.4g} mm, v = {v:.4g} mm/s; "
        "zone on the severity chart: {zone}"),
    "design.sr.difference_horizontal": (
        "  corridas acopladas del bloque que se desliza (M = {I:g} kg/m) contra "
        "1 / (1 / C_hh - M w^2): hasta {amp:.2f} % en amplitud y {phase:.2f} grados en fase",
        "  coupled runs of the sliding block (M = {I:g} kg/m) against 1 / (1 / C_hh - M w^2): "
        "up to {amp:.2f} % in amplitude and {phase:.2f} degrees in phase"),
    "design.sr.difference_rocking": (
        "  corridas acopladas del bloque que cabecea (J = {I:g} kg m/m) contra "
        "1 / (1 / C_rr - J w^2): hasta {amp:.2f} % en amplitud y {phase:.2f} grados en fase",
        "  coupled runs of the rocking block (J = {I:g} kg m/m) against 1 / (1 / C_rr - J w^2): "
        "up to {amp:.2f} % in amplitude and {phase:.2f} degrees in phase"),
    "design.sr.crossing": (
        "    resonancia de la curva {root:.4g} Hz, las corridas acopladas pasan por -90 grados "
        "a {crossing:.4g} Hz ({error:+.2f} %)",
        "    the curve's resonance {root:.4g} Hz, the coupled runs pass through -90 degrees at "
        "{crossing:.4g} Hz ({error:+.2f} %)"),
    "design.sr.edge_horizontal": (
        "  error de los bordes en 1 / C_hh: hasta {amplitude:.1f} % y {phase:.1f} grados",
        "  edge error of 1 / C_hh: up to {amplitude:.1f} % and {phase:.1f} degrees"),
    "design.sr.edge_rocking": (
        "  error de los bordes en 1 / C_rr: hasta {amplitude:.1f} % y {phase:.1f} grados",
        "  edge error of 1 / C_rr: up to {amplitude:.1f} % and {phase:.1f} degrees"),
    "design.sr.edge_coupling": (
        "  error de los bordes en C_hr (giro / Fx): hasta {amplitude:.1f} % y {phase:.1f} grados",
        "  edge error of C_hr (turn / Fx): up to {amplitude:.1f} % and {phase:.1f} degrees"),
    "design.sr.grid_horizontal": (
        "  error de la malla en 1 / C_hh: hasta {amplitude:.1f} % y {phase:.1f} grados",
        "  grid error of 1 / C_hh: up to {amplitude:.1f} % and {phase:.1f} degrees"),
    "design.sr.grid_rocking": (
        "  error de la malla en 1 / C_rr: hasta {amplitude:.1f} % y {phase:.1f} grados",
        "  grid error of 1 / C_rr: up to {amplitude:.1f} % and {phase:.1f} degrees"),
    "design.sr.not_steady": (
        "  NO FIABLE a fr = {frequencies} Hz: corridas no estacionarias o bordes o malla "
        "fuera de tolerancia",
        "  NOT TRUSTWORTHY at fr = {frequencies} Hz: runs not steady or edges or grid beyond "
        "their tolerance"),
    "design.sr.coupling_note": (
        "K_h, K_r y K_hr son la inversa de las flexibilidades de las corridas sin masa: "
        "u / Fx y el giro / Fx del bloque que se desliza (su contacto no toma momento), el "
        "giro / Ma del que cabecea (su contacto no toma corte)",
        "K_h, K_r and K_hr are the inverse of the massless runs' compliances: u / Fx and "
        "the turn / Fx of the sliding block (its contact takes no moment), the turn / Ma of "
        "the rocking one (its contact takes no shear)"),
    "design.sr.impedance_head": (
        "matriz de impedancia del suelo por metro en el centro de la base, K = Re K + i w c "
        "(corridas sin masa):",
        "the soil's impedance matrix per metre at the base's centre, K = Re K + i w c "
        "(massless runs):"),
    "design.sr.impedance_table_head": (
        "Matriz de impedancia del suelo por metro en el centro de la base (corridas sin masa)",
        "The soil's impedance matrix per metre at the base's centre (massless runs)"),
    "design.sr.impedance_columns": (
        "   fr (Hz)    Re K_h (N/m)     c_h (N s/m)   Re K_r (N m)    c_r (N m s)  "
        "Re K_hr (N)    c_hr (N s)",
        "   fr (Hz)    Re K_h (N/m)     c_h (N s/m)   Re K_r (N m)    c_r (N m s)  "
        "Re K_hr (N)    c_hr (N s)"),
    "design.sr.impedance_edges": ("  bordes h/r %", "  edges h/r %"),
    "design.sr.criterion_separation": (
        "separaci\u00f3n de cada modo de deslizamiento y cabeceo de al menos {asked:g} %, y "
        "la amplitud horizontal en el eje de la m\u00e1quina dentro de los l\u00edmites",
        "a separation from each sliding and rocking mode of at least {asked:g} %, and the "
        "horizontal amplitude at the machine's axis within the limits"),
    "design.sr.input": (
        "entrada: {name}; ancho del bloque 2 nB dx = {width:g} m",
        "input: {name}; width of the block 2 nB dx = {width:g} m"),
    "design.sr.case": ("M = {mass:g} kg/m, J = {J:g} kg m/m, operaci\u00f3n {f:g} Hz",
                       "M = {mass:g} kg/m, J = {J:g} kg m/m, operating {f:g} Hz"),
    "design.sr.caption": (
        "Matriz de impedancia del suelo (corridas sin masa), amplitudes horizontales de la "
        "base y del eje contra frecuencia, las corridas acopladas contra sus curvas, y el eje "
        "sobre la carta de severidad.",
        "The soil's impedance matrix (massless runs), the horizontal amplitudes of the base "
        "and the axis against frequency, the coupled runs against their curves, and the axis "
        "on the severity chart."),
    "design.sr.row.mode": ("Modo {mode} de deslizamiento y cabeceo",
                           "Sliding and rocking mode {mode}"),
    "design.sr.row.separation": (
        "la operaci\u00f3n, {sep:.1f} % {side} (se pide {asked:g} %)",
        "the operating frequency {sep:.1f} % {side} it ({asked:g} % asked)"),
    "design.sr.row.modes_found": ("Modos de deslizamiento y cabeceo hallados",
                                  "Sliding and rocking modes found"),
    "design.sr.row.between": ("de dos, entre {lo:g} y {hi:g} Hz",
                              "of two, between {lo:g} and {hi:g} Hz"),
    "design.sr.row.u_base": ("Deslizamiento de la base en la operaci\u00f3n",
                             "Slide of the base at the operating frequency"),
    "design.sr.row.theta": ("Giro de la base en la operaci\u00f3n",
                            "Turn of the base at the operating frequency"),
    "design.sr.row.u_axis": ("Desplazamiento horizontal en el eje (a {z:g} m)",
                             "Horizontal displacement at the axis ({z:g} m up)"),
    "design.sr.row.v_axis": ("Velocidad horizontal en el eje", "Horizontal velocity at the axis"),
    "design.sr.row.difference_horizontal": (
        "Corridas acopladas que se deslizan contra su curva: diferencia mayor",
        "Coupled sliding runs against their curve: largest difference"),
    "design.sr.row.difference_rocking": (
        "Corridas acopladas que cabecean contra su curva: diferencia mayor",
        "Coupled rocking runs against their curve: largest difference"),
    "design.sr.row.inertia": ("Inercia del bloque J (centro de gravedad)",
                              "Inertia of the block J (centre of gravity)"),
    "design.sr.row.height": ("Altura del centro de gravedad H", "Height of the centre of gravity H"),
    "design.sr.row.axis": ("Altura del eje de la m\u00e1quina", "Height of the machine's axis"),
    "design.sr.row.force_x": ("Fuerza horizontal de la m\u00e1quina a {f:g} Hz",
                              "Horizontal force of the machine at {f:g} Hz"),
    "design.sr.row.moment": ("Momento de la m\u00e1quina a {f:g} Hz",
                             "Moment of the machine at {f:g} Hz"),
    "design.sr.row.constant": ("constante", "constant"),
    "design.sr.fig.impedance": ("Matriz de impedancia del suelo por metro (corridas sin masa)",
                                "The soil's impedance matrix per metre (massless runs)"),
    "design.sr.fig.base": ("base", "base"),
    "design.sr.fig.ux": ("ux en el eje, amplitud (mm)", "ux at the axis, amplitude (mm)"),
    "design.sr.vertical": ("modo vertical: ", "vertical mode: "),
    "design.sr.fig.axis": ("eje, a {z:g} m", "axis, {z:g} m up"),
    "design.sr.fig.amplitude": ("Amplitud horizontal del bloque, de la matriz",
                                "The block's horizontal amplitude, from the matrix"),
    "design.sr.fig.model_horizontal": ("1 / (1 / C_hh - M w\u00b2)", "1 / (1 / C_hh - M w\u00b2)"),
    "design.sr.fig.model_rocking": ("1 / (1 / C_rr - J w\u00b2)", "1 / (1 / C_rr - J w\u00b2)"),
    "design.sr.fig.check": ("Corridas acopladas contra sus curvas (relativas a su pico)",
                            "Coupled runs against their curves (relative to their peak)"),
    "design.sr.fig.chart": ("El eje, a {z:g} m, sobre la carta de severidad",
                            "The axis, {z:g} m up, on the severity chart"),
    "design.sr.fig.title": (
        "Deslizamiento y cabeceo: M = {mass:g} kg/m, J = {J:g} kg m/m, H = {H:g} m, "
        "operaci\u00f3n {f:g} Hz",
        "Sliding and rocking: M = {mass:g} kg/m, J = {J:g} kg m/m, H = {H:g} m, "
        "operating {f:g} Hz"),
    "design.table.k": ("k (N/m por m)", "k (N/m per m)"),
    "design.table.c": ("c (N s/m por m)", "c (N s/m per m)"),
    "design.table.u_coupled": ("|u| acoplada (mm)", "|u| coupled (mm)"),
    "design.table.steady": ("estacionaria", "steady"),
    "design.title": ("Comprobaci\u00f3n de dise\u00f1o de la cimentaci\u00f3n",
                     "Design check of the foundation"),
    "design.case": ("M = {mass:g} kg/m, operaci\u00f3n {f:g} Hz", "M = {mass:g} kg/m, operating {f:g} Hz"),
    "design.criterion_head": ("Criterio del veredicto", "The verdict's criterion"),
    "design.caption": (
        "Impedancia del suelo (corridas sin masa), amplitud y fase del bloque contra "
        "frecuencia, y la amplitud sobre la carta de severidad.",
        "The soil's impedance (massless runs), the block's amplitude and phase against "
        "frequency, and the amplitude on the severity chart."),
    "design.impedance_table_head": (
        "Impedancia del suelo por metro, K = k + i w c (corridas sin masa)",
        "The soil's impedance per metre, K = k + i w c (massless runs)"),
    "design.tool_options": ("Opciones de zapata-design", "Options of zapata-design"),
    "design.failed_table_head": ("Corridas fallidas (fuera del c\u00e1lculo)", "Failed runs (left out)"),
    "design.fig.k": ("k = Re K (N/m por m)", "k = Re K (N/m per m)"),
    "design.fig.impedance": ("Impedancia del suelo por metro (corridas sin masa)",
                             "The soil's impedance per metre (massless runs)"),
    "design.fig.coupled": ("corridas acopladas", "coupled runs"),
    "design.fig.frequency": ("frecuencia (Hz)", "frequency (Hz)"),
    "design.fig.amplitude": ("Amplitud del bloque", "The block's amplitude"),
    "design.fig.phase": ("fase respecto a la fuerza (grados)", "phase against the force (degrees)"),
    "design.fig.phase_title": ("Fase del bloque (negativa: atrasada)",
                               "The block's phase (negative: lagging)"),
    "design.fig.resonance": ("resonancia {f:.3g} Hz", "resonance {f:.3g} Hz"),
    "design.fig.operating": ("operaci\u00f3n {f:g} Hz", "operating {f:g} Hz"),
    # --- the engineering numbers (analysis): the edges' notes, the steady window ---
    "analysis.box_caveat": (
        "LOS N\u00daMEROS DIN\u00c1MICOS RESPONDEN POR UNA CAJA DE SUELO, no por el "
        "semiespacio: las bandas de amortiguamiento (--boundary=damping) reflejan casi la "
        "mitad de una onda, de modo que la velocidad estacionaria bajo la faja sale entre "
        "0.15 y 1.4 veces la del semiespacio, su fase hasta 59 grados desviada, con las "
        "resonancias de la caja en un barrido; la capa absorbente (zapata --boundary=pml, la "
        "del barrido por omisi\u00f3n) la deja a menos de 7 % y 7 grados",
        "THE DYNAMIC NUMBERS ANSWER FOR A BOX OF SOIL, not the half-space: the damping "
        "bands (--boundary=damping) reflect almost half of a wave, so that the steady "
        "velocity under the strip comes out 0.15 to 1.4 times the half-space value, its "
        "phase up to 59 degrees off, with the box's resonances in a sweep; the absorbing "
        "layer (zapata --boundary=pml, the sweep's default) brings it within 7 % and 7 "
        "degrees"),
    "analysis.layer_note": (
        "corrida con la capa absorbente (--boundary=pml, {cells} celdas) en lugar de las "
        "bandas de amortiguamiento",
        "run with the absorbing layer (--boundary=pml, {cells} cells) in place of the "
        "damping bands"),
    "analysis.few_periods": ("la ventana abarca {periods:.1f} periodos, menos de {least:g}",
                             "the window holds {periods:.1f} periods, fewer than {least:g}"),
    "analysis.halves": (
        "los ajustes de Vz en las dos mitades de la ventana difieren en {percent:.1f} % de "
        "amplitud",
        "the fits of Vz over the two halves of the window differ by {percent:.1f} % in "
        "amplitude"),
    # --- the sweep's summary (collect) ---
    "sweep.note": ("nota: ", "note: "),
    "sweep.not_steady": ("fr = {fr} Hz no estacionaria: {why}", "fr = {fr} Hz not steady: {why}"),
    "sweep.peaks": ("picos del desplazamiento: {peaks}", "peaks of the displacement: {peaks}"),
    "sweep.no_peak": ("picos del desplazamiento: ninguno dentro del intervalo barrido",
                      "peaks of the displacement: none inside the swept range"),
    "sweep.operating_outside": (
        "frecuencia de operaci\u00f3n {f:g} Hz: fuera del intervalo barrido",
        "operating frequency {f:g} Hz: outside the swept range"),
    "sweep.between": (" (interpolada entre {lo:g} y {hi:g} Hz)",
                      " (interpolated between {lo:g} and {hi:g} Hz)"),
    "sweep.operating": (
        "frecuencia de operaci\u00f3n {f:g} Hz{where}: uz = {uz:.4g} mm, vz = {vz:.4g} mm/s"
        "{stress}; zona: {zone}",
        "operating frequency {f:g} Hz{where}: uz = {uz:.4g} mm, vz = {vz:.4g} mm/s"
        "{stress}; zone: {zone}"),
    "runs.done": ("{done}/{total} hecha ({label}{where}{note})",
                  "{done}/{total} done ({label}{where}{note})"),
    "runs.on": (" en {host}", " on {host}"),
    "runs.this_machine": ("esta m\u00e1quina", "this machine"),
    "runs.host": ("el servidor {host}", "host {host}"),
    "runs.failed": (", fall\u00f3", ", failed"),
    "design.response.block": (
        "bloque de M = {mass:g} kg/m, ancho {width:g} m, bajo {load} sin carga muerta (la "
        "respuesta a la carga sola)",
        "block of M = {mass:g} kg/m, width {width:g} m, under {load} without dead load (the "
        "response to the load alone)"),
    "design.response.peak_u": (
        "desplazamiento m\u00e1ximo del bloque: {u:.4g} mm (hacia abajo positivo) a "
        "t = {t:.4f} s",
        "peak displacement of the block: {u:.4g} mm (downward positive) at t = {t:.4f} s"),
    "design.response.peak_v": (
        "velocidad m\u00e1xima del bloque: {v:.4g} mm/s a t = {t:.4f} s; zona de la carta "
        "de severidad: {zone}",
        "peak velocity of the block: {v:.4g} mm/s at t = {t:.4f} s; zone on the severity "
        "chart: {zone}"),
    "design.response.no_rocking": (
        "el bloque se traslada en vertical sin girar (el modelo no tiene balanceo): el eje "
        "de la m\u00e1quina se mueve con \u00e9l",
        "the block moves vertically without rotating (the model has no rocking): the "
        "machine's axis moves with it"),
    "design.response.largest_force": ("fuerza m\u00e1xima aplicada: {F:.4g} N/m",
                                      "largest applied force: {F:.4g} N/m"),
    "design.response.over_displacement": (
        "desplazamiento m\u00e1ximo {value:.4g} mm, mayor que el l\u00edmite {limit:g} mm en "
        "{over:.0f} %",
        "peak displacement {value:.4g} mm exceeds the limit {limit:g} mm by {over:.0f} %"),
    "design.response.over_velocity": (
        "velocidad m\u00e1xima {value:.4g} mm/s, mayor que el l\u00edmite {limit:g} mm/s en "
        "{over:.0f} %",
        "peak velocity {value:.4g} mm/s exceeds the limit {limit:g} mm/s by {over:.0f} %"),
    "design.response.fig_load": ("Carga aplicada al bloque", "The load on the block"),
    "design.response.fig_u": ("Desplazamiento del bloque (hacia abajo positivo)",
                              "The block's displacement (downward positive)"),
    "design.response.fig_v": ("Velocidad del bloque", "The block's velocity"),
    "design.response.title": ("Respuesta del bloque a una historia de carga",
                              "The block's response to a load history"),
    "design.response.case": ("M = {mass:g} kg/m bajo {load}", "M = {mass:g} kg/m under {load}"),
    "design.response.caption": (
        "Carga aplicada, desplazamiento y velocidad del bloque en el tiempo; el punto rojo, "
        "el m\u00e1ximo.",
        "The applied load, the block's displacement and velocity in time; the red dot, the "
        "peak."),
    "sweep.edge_untrustworthy": (
        "fr = {fr} Hz no fiable: los bordes mueven uz en {error}, m\u00e1s de {percent:g} % "
        "o {degrees:g} grados",
        "fr = {fr} Hz not trustworthy: the edges move uz by {error}, more than {percent:g} % "
        "or {degrees:g} degrees"),
    "sweep.edge_not_measured": (
        "error de los bordes: no medido (--edge-check 0, o ninguna capa m\u00e1s gruesa cabe "
        "en la malla)",
        "edge error: not measured (--edge-check 0, or no thicker layer fits the grid)"),
    "sweep.edge_error": (
        "error de los bordes: hasta {amplitude:.1f} % y {phase:.1f} grados (medido en "
        "{measured} de {n} frecuencias con una capa la mitad m\u00e1s gruesa); {verdict}",
        "edge error: up to {amplitude:.1f} % and {phase:.1f} degrees (measured at {measured} "
        "of {n} frequencies with a layer half as thick again); {verdict}"),
    "sweep.grid_untrustworthy": (
        "fr = {fr} Hz no fiable: la malla puede mover uz en {error}, m\u00e1s de {percent:g} % "
        "o {degrees:g} grados",
        "fr = {fr} Hz not trustworthy: the grid may move uz by {error}, more than {percent:g} % "
        "or {degrees:g} degrees"),
    "sweep.grid_error": (
        "error de la malla: hasta {amplitude:.1f} % y {phase:.1f} grados (la pendiente de "
        "cada fila por el corrimiento de frecuencia de la malla); {verdict}",
        "grid error: up to {amplitude:.1f} % and {phase:.1f} degrees (each row's slope times "
        "the grid's shift of frequency); {verdict}"),
    "sweep.grid_bad": ("{bad} de {n} frecuencias no son fiables por la malla",
                       "{bad} of {n} frequencies are not trustworthy for the grid"),
    "sweep.edge_bad": ("{bad} de {n} frecuencias no son fiables por los bordes",
                       "{bad} of {n} frequencies are not trustworthy for the edges"),
    "sweep.edge_within": ("dentro de la tolerancia en todas las frecuencias",
                          "within the tolerance at every frequency"),
    # --- the zones of the severity chart (analysis.zone_name), by their English names ---
    "zone.extremely smooth": ("extremadamente suave", "extremely smooth"),
    "zone.very smooth": ("muy suave", "very smooth"),
    "zone.smooth": ("suave", "smooth"),
    "zone.very good": ("muy buena", "very good"),
    "zone.good": ("buena", "good"),
    "zone.fair": ("aceptable", "fair"),
    "zone.slightly rough": ("algo \u00e1spera", "slightly rough"),
    "zone.rough": ("\u00e1spera", "rough"),
    "zone.very rough": ("muy \u00e1spera", "very rough"),
    # --- the edge error of one answer (edgecheck) ---
    "edge.error": ("{amplitude:.1f} % y {phase:.1f} grados{source}",
                   "{amplitude:.1f} % and {phase:.1f} degrees{source}"),
    "edge.from_neighbours": (" (de las vecinas)", " (from the neighbours)"),
    "grid.error": ("{amplitude:.1f} % y {phase:.1f} grados",
                   "{amplitude:.1f} % and {phase:.1f} degrees"),
    # --- the figures (figures): titles, axes, legends and captions ---
    "figure.ramp_dead_load": ("fin de la rampa de la carga muerta", "end of the dead-load ramp"),
    "figure.ramp_amplitude": ("fin de la rampa de amplitud de Qe",
                              "end of the amplitude ramp of Qe"),
    "figure.edges_damping": (
        "El amortiguamiento de borde del modelo refleja ondas: las amplitudes incluyen "
        "resonancias de la caja del modelo (--boundary=pml las absorbe).",
        "The edge damping of the model reflects waves: the amplitudes carry resonances of "
        "the model's box (--boundary=pml absorbs them)."),
    "figure.edges_pml": (
        "Bordes: capa absorbente (--boundary=pml, {cells} celdas) en lugar de las bandas de "
        "amortiguamiento.",
        "Edges: absorbing layer (--boundary=pml, {cells} cells) in place of the damping "
        "bands."),
    "figure.band_damping": ("bandas de amortiguamiento (valores sin sentido f\u00edsico)",
                            "damping bands (values without physical meaning)"),
    "figure.band_pml": ("capa absorbente (valores sin sentido f\u00edsico)",
                        "absorbing layer (values without physical meaning)"),
    "figure.case": (
        "B = {B:g} m, H_1 = {H_1:g} m, dx = {dx:g} m, dz = {dz:g} m; estrato 1: ro = "
        "{ro_1:g}, E = {E_1:g}, v = {v_1:g}; estrato 2: ro = {ro_2:g}, E = {E_2:g}, v = "
        "{v_2:g}; {loads}",
        "B = {B:g} m, H_1 = {H_1:g} m, dx = {dx:g} m, dz = {dz:g} m; stratum 1: ro = "
        "{ro_1:g}, E = {E_1:g}, v = {v_1:g}; stratum 2: ro = {ro_2:g}, E = {E_2:g}, v = "
        "{v_2:g}; {loads}"),
    "figure.loaded_width": ("ancho cargado 2 nB dx = {width:g} m",
                            "loaded width 2 nB dx = {width:g} m"),
    "figure.b_centred": ("B = {B:g} m (centrado en la franja cargada)",
                         "B = {B:g} m (centred on the loaded strip)"),
    "figure.settlement_axis": ("asentamiento de la columna (mm; negativo: hacia abajo)",
                               "settlement of the column (mm; negative: downward)"),
    "figure.settlement_title": (
        "Asentamiento por columna: instant\u00e1nea en t = {t:.3g} s (paso {step})",
        "Settlement of each column: snapshot at t = {t:.3g} s (step {step})"),
    "figure.surface_stress": (
        "Esfuerzo vertical aplicado en la superficie (compresi\u00f3n positiva)",
        "Vertical stress applied at the surface (compression positive)"),
    "figure.surface_velocity": (
        "Velocidad vertical en la superficie bajo el centro (hacia abajo positiva)",
        "Vertical velocity of the surface under the centre (downward positive)"),
    "figure.surface_displacement": (
        "Desplazamiento de la superficie bajo el centro: integral de Vz, hacia abajo "
        "positivo (no es el asentamiento de los archivos)",
        "Displacement of the surface under the centre: the integral of Vz, downward "
        "positive (not the settlement of the files)"),
    "figure.row41_stress": ("Esfuerzo vertical a z = 40 dz = {depth:g} m bajo el centro (fila 41)",
                            "Vertical stress at z = 40 dz = {depth:g} m under the centre (row 41)"),
    "figure.bottom_row": (": la fila del fondo, ruido de redondeo, no un resultado",
                          ": the bottom row, rounding noise, not a result"),
    "figure.history_title": ("Respuesta bajo el centro de la zapata (columna nD)",
                             "Response under the centre of the footing (column nD)"),
    "figure.no_window": ("sin ventana estacionaria (no hay muestras tras el paso 60000)",
                         "no steady window (no samples after step 60000)"),
    "figure.window": (
        "ajuste a fr = {fr:g} Hz (coseno, seno, constante y deriva) entre los pasos {first} y "
        "{last}: {periods:.1f} periodos; {state}",
        "fit at fr = {fr:g} Hz (cosine, sine, constant and drift) between steps {first} and "
        "{last}: {periods:.1f} periods; {state}"),
    "figure.steady": ("estacionaria", "steady"),
    "figure.not_steady": ("NO estacionaria: {why}", "NOT steady: {why}"),
    "figure.few_periods": ("menos de {least:g} periodos en la ventana",
                           "fewer than {least:g} periods in the window"),
    "figure.halves_differ": (
        "los ajustes de Vz en las dos mitades de la ventana difieren en {percent:.1f} % de "
        "amplitud (m\u00e1s de {tolerance:g} %)",
        "the fits of Vz over the two halves of the window differ by {percent:.1f} % in "
        "amplitude (more than {tolerance:g} %)"),
    "figure.amplitude": ("amplitud {amplitude}", "amplitude {amplitude}"),
    "figure.amplitude_phase": ("amplitud {amplitude}, fase {phase}\u00b0 respecto a la fuerza",
                               "amplitude {amplitude}, phase {phase}\u00b0 from the force"),
    "figure.stress_axis": ("esfuerzo vertical (% de la carga en superficie)",
                           "vertical stress (% of the surface load)"),
    "figure.interface": ("contacto estrato 1 / estrato 2 (H_1 = {H_1:g} m)",
                         "interface stratum 1 / stratum 2 (H_1 = {H_1:g} m)"),
    "figure.row41_line": ("z = 40 dz = {depth:g} m (fila 41 del historial)",
                          "z = 40 dz = {depth:g} m (row 41 of the history)"),
    "figure.depth_axis": ("profundidad z (m)", "depth z (m)"),
    "figure.stress_title": (
        "Bulbo de esfuerzos: Sz en % de la carga en superficie, instant\u00e1nea en "
        "t = {t:.3g} s\nisobaras de 10, 20, 50 y 80 %",
        "Stress bulb: Sz in % of the surface load, snapshot at t = {t:.3g} s\nisobars of 10, "
        "20, 50 and 80 %"),
    "figure.load_frequency_axis": ("frecuencia de carga fr (Hz)", "load frequency fr (Hz)"),
    "figure.displacement_amplitude": ("Amplitud de desplazamiento vertical bajo el centro",
                                      "Amplitude of the vertical displacement under the centre"),
    "figure.velocity_amplitude": ("Amplitud de velocidad vertical bajo el centro",
                                  "Amplitude of the vertical velocity under the centre"),
    "figure.stress_amplitude": ("Amplitud de esfuerzo vertical a z = 40 dz = {depth:g} m",
                                "Amplitude of the vertical stress at z = 40 dz = {depth:g} m"),
    "figure.row41_curve": ("Sz a 40 dz", "Sz at 40 dz"),
    "figure.phase_axis": ("fase respecto a la fuerza (\u00b0)", "phase from the force (\u00b0)"),
    "figure.phase_title": ("Fase (negativa: atrasada respecto a la fuerza)",
                           "Phase (negative: lagging the force)"),
    "figure.stiffness_axis": ("rigidez Re K (N/m por m)", "stiffness Re K (N/m per m)"),
    "figure.stiffness_title": ("Rigidez y amortiguamiento din\u00e1micos por metro de zapata",
                               "Dynamic stiffness and damping per metre of footing"),
    "figure.damping_axis": ("amortiguamiento c (N s/m por m)", "damping c (N s/m per m)"),
    "figure.operating": ("operaci\u00f3n {fr:g} Hz", "operating {fr:g} Hz"),
    "figure.rotating_load": ("Qe(f) = Qe (f / fr)\u00b2 (m\u00e1quina rotatoria)",
                             "Qe(f) = Qe (f / fr)\u00b2 (rotating machine)"),
    "figure.constant_load": ("Qe constante", "constant Qe"),
    "figure.sweep_title": (
        "Respuesta estacionaria contra frecuencia (ajuste a fr despu\u00e9s del paso {step}); "
        "{force}; marcador hueco: no estacionaria o no fiable por los bordes",
        "Steady response against frequency (fit at fr after step {step}); {force}; hollow "
        "marker: not steady, or not trustworthy for the edges"),
    "figure.failed": ("Fallaron (no dibujadas): fr = {frequencies} Hz",
                      "Failed (not drawn): fr = {frequencies} Hz"),
    "figure.off_scale": ("hay puntos fuera de escala (u casi nula)",
                         "points off the scale (u nearly zero)"),
    "figure.frequency_axis": ("frecuencia (Hz)", "frequency (Hz)"),
    "figure.severity_axis": ("uz, amplitud (mm)", "uz, amplitude (mm)"),
    "figure.severity_title": (
        "L\u00edmites de vibraci\u00f3n: carta de severidad para maquinaria general",
        "Vibration limits: severity chart for general machinery"),
    # --- what each parameter of the echo is ---
    "parameter.B": ("ancho de la faja de carga", "width of the loaded strip"),
    "parameter.Lx": ("ancho del dominio de suelo, 10 B", "width of the soil domain, 10 B"),
    "parameter.Lz": ("profundidad del dominio, 7 B", "depth of the domain, 7 B"),
    "parameter.H_1": ("espesor del estrato 1", "thickness of stratum 1"),
    "parameter.dx": ("espaciamiento horizontal de la malla", "horizontal grid spacing"),
    "parameter.dz": ("espaciamiento vertical de la malla", "vertical grid spacing"),
    "parameter.dt": ("paso de tiempo", "time step"),
    "parameter.ro_1": ("densidad del estrato 1", "density of stratum 1"),
    "parameter.E_1": ("m\u00f3dulo de elasticidad del estrato 1", "elastic modulus of stratum 1"),
    "parameter.v_1": ("coeficiente de Poisson del estrato 1", "Poisson's ratio of stratum 1"),
    "parameter.ro_2": ("densidad del estrato 2", "density of stratum 2"),
    "parameter.E_2": ("m\u00f3dulo de elasticidad del estrato 2", "elastic modulus of stratum 2"),
    "parameter.v_2": ("coeficiente de Poisson del estrato 2", "Poisson's ratio of stratum 2"),
    "parameter.Qe": ("amplitud de la carga oscilante (esfuerzo)", "amplitude of the oscillating load "
           "(a stress)"),
    "parameter.fr": ("frecuencia de la carga", "frequency of the load"),
    "parameter.Q0": ("carga muerta: peso de la m\u00e1quina y la cimentaci\u00f3n (esfuerzo)",
           "dead load: weight of the machine and the foundation (a stress)"),
    "table.edge": ("bordes %/\u00b0", "edges %/deg"),
    "table.grid": ("malla %/\u00b0", "grid %/deg"),
    "table.yes": ("s\u00ed", "yes"),
    "table.no": ("no", "no"),
}


def text(key, lang, **fields):
    """The message `key` in the language `lang` (es or en), its fields filled."""
    spanish, english = MESSAGES[key]
    return (english if lang == "en" else spanish).format(**fields)
