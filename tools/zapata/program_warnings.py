"""The program's warnings in Spanish, for the Spanish reports: zapata writes
them in English on standard error ("zapata: warning: TOPIC: TEXT"); each
known form is matched whole, its numbers kept as written.

    in_spanish(line) -> the line in Spanish, or as it is when its form is
                        not known (a later warning the table does not hold)
"""

import re

N = r"(-?[\d.]+(?:e[+-]?\d+)?)"  # a number as the program writes it

# (topic, the English text as a pattern, the Spanish with the groups in order)
FORMS = (
    ("edges", r"the damping bands leave (\d+) of the (\d+) columns(?: \((\d+) to (\d+)\))? and "
     r"(\d+) of the (\d+) rows(?: \((\d+) to (\d+)\))? undamped, fewer than half: the soil they "
     r"hold back makes the settlement and the vibration those of a smaller, stiffer model \(the "
     r"settlement 15 % or more below that of a grid of half the spacings\); use (.*), or "
     r"--boundary=pml",
     lambda g: f"las bandas de amortiguamiento dejan sin amortiguar {g[0]} de las {g[1]} columnas"
     + (f" ({g[2]} a {g[3]})" if g[2] else "") + f" y {g[4]} de las {g[5]} filas"
     + (f" ({g[6]} a {g[7]})" if g[6] else "") + ", menos de la mitad: el suelo que retienen "
     "da el asentamiento y la vibraci\u00f3n de un modelo m\u00e1s peque\u00f1o y m\u00e1s "
     "r\u00edgido (el asentamiento 15 % o m\u00e1s por debajo del de una malla de la mitad de "
     f"los espaciamientos); use {spacing_advice(g[8])}, o --boundary=pml"),
    ("edges", r"the absorbing layer of (\d+) cells takes columns of the loaded strip \(columns "
     r"(\d+) to (\d+)\): the load acts inside the layer, which absorbs what it should carry; "
     r"use (?:(--pml-cells=\d+) or less|(a finer grid))",
     lambda g: f"la capa absorbente de {g[0]} celdas toma columnas de la faja cargada (columnas "
     f"{g[1]} a {g[2]}): la carga act\u00faa dentro de la capa, que absorbe lo que debe "
     "transmitir; use " + (f"{g[3]} o menos" if g[3] else "una malla m\u00e1s fina")),
    ("history row", r"row 41, where the progress lines and the history read the stress, lies at "
     rf"depth 40 dz = {N} m inside the bottom (damping band|absorbing layer) \(rows (\d+) to "
     rf"(\d+)\): the stress recorded there is damped; use dz of at most {N} m",
     lambda g: "la fila 41, donde las l\u00edneas de avance y el historial leen el esfuerzo, "
     f"est\u00e1 a la profundidad 40 dz = {g[0]} m dentro "
     + ("de la banda de amortiguamiento" if g[1] == "damping band" else "de la capa absorbente")
     + f" del fondo (filas {g[2]} a {g[3]}): el esfuerzo que registra est\u00e1 amortiguado; "
     f"use dz de a lo sumo {g[4]} m"),
    ("loaded width", rf"the strip loads 2 nB = (\d+) columns, 2 nB dx = {N} m, {N} % off "
     rf"B = {N} m: Qe and Q0 act as a stress on that width; choose dx so that B / dx is an even "
     r"whole number",
     lambda g: f"la faja carga 2 nB = {g[0]} columnas, 2 nB dx = {g[1]} m, {g[2]} % distinto "
     f"de B = {g[3]} m: Qe y Q0 act\u00faan como esfuerzo sobre ese ancho; elija dx de modo "
     "que B / dx sea un entero par"),
    ("loaded width", rf"B / dx = {N} is below 2: no column is loaded, nothing moves and every "
     r"percentage is 0/0; use dx of at most B / 2",
     lambda g: f"B / dx = {g[0]} es menor que 2: ninguna columna est\u00e1 cargada, nada se "
     "mueve y cada porcentaje es 0/0; use dx de a lo sumo B / 2"),
    ("steady state", rf"only {N} periods of the {N} Hz load fit between step (\d+) \(where its "
     r"amplitude reaches Qe\) and the end, fewer than 4: the results show the transient, not "
     rf"the steady vibration; that needs fr of at least {N} Hz, or (--steps=\d+)",
     lambda g: f"solo {g[0]} periodos de la carga de {g[1]} Hz caben entre el paso {g[2]} "
     "(donde su amplitud alcanza Qe) y el final, menos de 4: los resultados muestran el "
     "transitorio, no la vibraci\u00f3n estacionaria; para ella hace falta fr de al menos "
     f"{g[3]} Hz, o {g[4]}"),
    ("resolution", rf"the shortest shear wavelength, Vs / fr = {N} / {N} = {N} m in stratum "
     rf"(\d), spans {N} grid spacings of {N} m, fewer than 10: the grid disperses the waves; "
     rf"use spacings of at most {N} m",
     lambda g: f"la longitud de onda de corte m\u00e1s corta, Vs / fr = {g[0]} / {g[1]} = "
     f"{g[2]} m en el estrato {g[3]}, abarca {g[4]} espaciamientos de {g[5]} m, menos de 10: "
     f"la malla dispersa las ondas; use espaciamientos de a lo sumo {g[6]} m"),
    ("stability", r"C = dt Vp sqrt\(1/dx\^2 \+ 1/dz\^2\) = (.*) (?:is|are) above (.*), the most "
     r"measured to stay finite with the (edge damping|absorbing layer): the run (will turn to "
     rf"NaN|is close to the stability bound); for these soils use dx = dz of at least {N} m",
     lambda g: "C = dt Vp sqrt(1/dx^2 + 1/dz^2) = " + stability_which(g[0]) + " supera "
     + g[1].replace(" and at most ", " y no pasa de ") + ", lo m\u00e1s que se midi\u00f3 "
     "finito con " + ("el amortiguamiento de borde" if g[2] == "edge damping"
                      else "la capa absorbente") + ": "
     + ("la corrida dar\u00e1 NaN" if g[3].startswith("will") else
        "la corrida est\u00e1 cerca del l\u00edmite de estabilidad")
     + f"; para estos suelos use dx = dz de al menos {g[4]} m"),
    ("load", r"the amplitude (Qe \(answer 11\) = \S+) N/m2 exceeds the dead load (Q0 \(answer "
     r"13\) = \S+) N/m2: the strip pulls on the soil for (part|half|more than half) of each "
     r"cycle, where a footing would lift off, which the linear model cannot know; its answers "
     r"hold for Qe up to Q0",
     lambda g: f"la amplitud {g[0]} N/m2 supera la carga muerta {g[1]} N/m2: la faja tira del "
     "suelo durante " + {"part": "parte", "half": "la mitad",
                         "more than half": "m\u00e1s de la mitad"}[g[2]]
     + " de cada ciclo, donde una zapata se despegar\u00eda, lo que el modelo lineal no "
     "puede saber; sus respuestas valen para Qe hasta Q0"),
    ("load", r"the frequency (fr \(answer 12\) = \S+) Hz is zero: from step 30001 the load is "
     r"0/0, not a number, and so is every result; give a positive frequency",
     lambda g: f"la frecuencia {g[0]} Hz es cero: desde el paso 30001 la carga es 0/0, no es "
     "un n\u00famero, y tampoco lo es ning\u00fan resultado; d\u00e9 una frecuencia positiva"),
    ("load", r"the frequency (fr \(answer 12\) = \S+) Hz is negative: the oscillating load is "
     r"not ramped in; give a positive frequency",
     lambda g: f"la frecuencia {g[0]} Hz es negativa: la carga oscilante no entra por su "
     "rampa; d\u00e9 una frecuencia positiva"),
    ("load", r"Qe \(answer 11\) and Q0 \(answer 13\) are both zero: nothing loads the soil, "
     r"and every percentage is 0/0",
     lambda g: "Qe (respuesta 11) y Q0 (respuesta 13) son ambas cero: nada carga el suelo, y "
     "cada porcentaje es 0/0"),
)

TOPICS = {"edges": "bordes", "history row": "fila del historial", "loaded width": "ancho cargado",
          "steady state": "estado estacionario", "resolution": "resoluci\u00f3n",
          "stability": "estabilidad", "load": "carga", "material": "material"}
PREFIX = "zapata: warning: "
PREFIX_ES = "zapata: aviso: "


def spacing_advice(text):
    """"dx of at most 0.257 m and dz of at most 0.357 m" in Spanish."""
    return text.replace(" of at most ", " de a lo sumo ").replace(" and ", " y ")


def stability_which(text):
    """"0.865 in stratum 1 (Vp = 1223 m/s, rows 1 to 150 only)" in Spanish."""
    text = re.sub(r"rows (\d+) to (\d+) only", r"solo las filas \1 a \2", text)
    return text.replace(" in stratum ", " en el estrato ").replace(" and ", " y ")


_COMPILED = [(topic, re.compile(pattern), spanish) for topic, pattern, spanish in FORMS]


def in_spanish(line):
    """A warning line of the program in Spanish: "zapata: aviso: bordes:
    ...", with whatever leads it (a sweep's "fr = 2, fr = 4: ") kept; a
    line of another form comes back as it is."""
    at = line.find(PREFIX)
    if at < 0:
        return line
    lead, rest = line[:at], line[at + len(PREFIX):]
    topic, _, text = rest.partition(": ")
    for known, pattern, spanish in _COMPILED:
        if known != topic:
            continue
        match = pattern.fullmatch(text)
        if match:
            said = spanish(match.groups()).replace("(answer ", "(respuesta ")
            return f"{lead}{PREFIX_ES}{TOPICS[topic]}: {said}"
    return line
