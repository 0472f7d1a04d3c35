"""The texts the tools write for a reader, in Spanish (es, the program's
language and the default) and in English (en), by key: one entry holds both
languages, so neither can be missing, and the two take the same fields.

    text("report.key_results", "en")            -> "Key results"
    text("report.results_in", "es", path="x")   -> "Resultados en x"

The figures are drawn in Spanish and put into English phrase by phrase
(FIGURE_PHRASES, figures.translate), so that the numbers drawn in them stay
as drawn.
"""

LANGUAGES = ("es", "en")

# key: (Spanish, English); the fields in braces, formatted as str.format.
MESSAGES = {
    # --- the report of a run and of a sweep (reports) ---
    "report.no_grid": (
        "  (la malla no se deriva: un espaciamiento no es un n\u00famero finito)",
        "  (no grid derived: a spacing is not a finite number)"),
    "report.grid": (
        "  nx = {nx} columnas, nz = {nz} filas; nB = {nB}, nD = {nD} (columna central)",
        "  nx = {nx} columns, nz = {nz} rows; nB = {nB}, nD = {nD} (centre column)"),
    "report.loaded_width": (
        "  ancho cargado 2 nB dx = {width:.6g} m (B = {B:g} m): columnas {first} a {last}",
        "  loaded width 2 nB dx = {width:.6g} m (B = {B:g} m): columns {first} to {last}"),
    "report.row41": (
        "  fila 41 del historial a la profundidad z = 40 dz = {depth:.6g} m",
        "  row 41 of the history at depth z = 40 dz = {depth:.6g} m"),
    "report.edges.damping": ("bandas de amortiguamiento", "damping bands"),
    "report.edges.pml": ("capa absorbente C-PML (--boundary=pml)",
                         "C-PML absorbing layer (--boundary=pml)"),
    "report.edges": (
        "  bordes: {what} de {left}, {right} y {bottom} celdas (izquierda, derecha, fondo)",
        "  edges: {what} of {left}, {right} and {bottom} cells (left, right, bottom)"),
    "report.steps": (
        "  pasos: {steps} (t final = {t:g} s); muestras del historial: {samples} "
        "(cada 20 pasos)",
        "  steps: {steps} (final t = {t:g} s); history samples: {samples} "
        "(every 20 steps)"),
    "report.stderr_not_saved": (
        "  (no se guard\u00f3: no hay {name} junto a los resultados)",
        "  (not saved: no {name} beside the results)"),
    "report.none": ("  ninguna", "  none"),
    "report.more_lines": (
        "  ... y {count} l\u00edneas m\u00e1s en {path}",
        "  ... and {count} more lines in {path}"),
    "report.maximum.Sz": (
        "mayor tracci\u00f3n (esfuerzo vertical positivo SzN) de la mitad izquierda en "
        "el \u00faltimo paso",
        "largest tension (positive vertical stress SzN) of the left half at the last step"),
    "report.maximum.V": (
        "mayor velocidad vertical positiva (VzN, hacia abajo) de la mitad izquierda en "
        "el \u00faltimo paso",
        "largest positive (downward) vertical velocity VzN of the left half at the last "
        "step"),
    "report.maximum_none": ("  {what}: ninguna (ning\u00fan valor positivo)",
                            "  {what}: none (no positive value)"),
    "report.maximum": (
        "  {what}: {value:.6g} {unit} en la columna {i}, fila {j}: x = {x:.6g} m, "
        "z = {z:.6g} m",
        "  {what}: {value:.6g} {unit} at column {i}, row {j}: x = {x:.6g} m, "
        "z = {z:.6g} m"),
    "report.no_steady_window": (
        "  sin ventana estacionaria: no hay muestras despu\u00e9s del paso {step}",
        "  no steady window: no samples after step {step}"),
    "report.steady": ("estacionaria", "steady"),
    "report.not_steady": ("NO estacionaria: {why}", "NOT steady: {why}"),
    "report.fit": (
        "  ajuste a fr = {fr:g} Hz entre los pasos {first} y {last} ({periods:.1f} "
        "periodos): {state}",
        "  fit at fr = {fr:g} Hz from step {first} to {last} ({periods:.1f} periods): "
        "{state}"),
    "report.displacement": (
        "  desplazamiento bajo el centro: {uz:.4g} mm, fase {phase:.1f} grados respecto "
        "a la fuerza",
        "  displacement under the centre: {uz:.4g} mm, phase {phase:.1f} degrees from "
        "the force"),
    "report.velocity": (
        "  velocidad bajo el centro: {vz:.4g} mm/s (zona de la carta de severidad: {zone})",
        "  velocity under the centre: {vz:.4g} mm/s (zone of the severity chart: {zone})"),
    "report.row41_bottom": (
        "  esfuerzo de la fila 41: es la fila del fondo de la malla, ruido de redondeo, "
        "no un resultado",
        "  stress of row 41: the bottom row of the grid, rounding noise, not a result"),
    "report.stress41": (
        "  esfuerzo a z = 40 dz: {Sz:.4g} N/m2, fase {phase:.1f} grados",
        "  stress at z = 40 dz: {Sz:.4g} N/m2, phase {phase:.1f} degrees"),
    "report.stiffness": (
        "  rigidez din\u00e1mica por metro de zapata: Re K = {k:.4g} N/m por m, "
        "c = Im K / w = {c:.4g} N s/m por m, \u00e1ngulo de p\u00e9rdida {loss:.1f} grados",
        "  dynamic stiffness per metre of footing: Re K = {k:.4g} N/m per m, "
        "c = Im K / w = {c:.4g} N s/m per m, loss angle {loss:.1f} degrees"),
    "report.results_in": ("Resultados en {path}", "Results in {path}"),
    "report.parameters": ("Par\u00e1metros del caso (eco de los archivos de resultados)",
                          "Parameters of the case (echo of the result files)"),
    "report.options": ("  opciones de la orden: ", "  command-line options: "),
    "report.no_options": ("ninguna", "none"),
    "report.grid_head": ("Malla y n\u00fameros derivados", "Grid and derived numbers"),
    "report.warnings_head": ("Advertencias del programa ({name})",
                             "Warnings of the program ({name})"),
    "report.key_results": ("Resultados clave", "Key results"),
    "report.total_settlement": (
        "  asentamiento total bajo el centro (archivos de resultados): {total:.4g} mm en "
        "t = {t:g} s (negativo: hacia abajo); el desplazamiento de la figura del "
        "historial es otra cosa, la integral de la velocidad de la superficie",
        "  total settlement under the centre (result files): {total:.4g} mm at "
        "t = {t:g} s (negative: downward); the displacement of the history figure is "
        "another number, the integral of the surface velocity"),
    "report.note": ("Nota: ", "Note: "),
    "report.run_title": ("Informe de la corrida de zapata", "Report of the zapata run"),
    "report.sweep_head": ("Barrido de {count} frecuencias", "Sweep of {count} frequencies"),
    "report.sweep_of": (" de {name}", " of {name}"),
    "report.sweep_rotating": ("; carga de m\u00e1quina rotatoria Qe (f / fr)^2",
                              "; load of a rotating machine Qe (f / fr)^2"),
    "report.sweep_parameters": ("Par\u00e1metros del caso (eco de la primera corrida)",
                                "Parameters of the case (echo of the first run)"),
    "report.sweep_each_own": ("(el de la primera corrida; cada una tiene el suyo)",
                              "(the first run's; each has its own)"),
    "report.sweep_warnings_head": ("Advertencias del programa ({name} de cada corrida)",
                                   "Warnings of the program ({name} of each run)"),
    "report.failed_head": ("Corridas fallidas (fuera de la tabla y de la figura)",
                           "Failed runs (left out of the table and the figure)"),
    "report.summary": ("Resumen", "Summary"),
    "report.sweep_title": ("Informe del barrido de frecuencias de zapata",
                           "Report of the zapata frequency sweep"),
    "report.table_title": ("Tabla del barrido (sweep.csv)", "Table of the sweep (sweep.csv)"),
    # The table's headers and words.
    "table.steady": ("est.", "st."),
    "table.phase": ("fase", "phase"),
    "table.loss": ("p\u00e9rd.", "loss"),
    "table.zone": ("zona", "zone"),
    "table.yes": ("s\u00ed", "yes"),
    "table.no": ("no", "no"),
}


def text(key, lang, **fields):
    """The message `key` in the language `lang` (es or en), its fields filled."""
    spanish, english = MESSAGES[key]
    return (english if lang == "en" else spanish).format(**fields)
