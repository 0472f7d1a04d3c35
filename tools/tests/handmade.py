"""Small result files written by hand from the layout rules of the program:
Latin-1, CR LF, a blank before every text, reals in 15-character fields
(fixed form right-aligned in 11 characters with 4 blanks behind, exponent
form right-aligned in 15, NaN and Infinity left-aligned after one blank),
integers in 12-character fields."""

import os

CRLF = b"\r\n"


def fixed(digits):
    return digits.rjust(11) + "    "


def expo(digits):
    return digits.rjust(15)


ZERO = expo("0.0000000E+00")
NAN = " NaN" + " " * 11
INF = " Infinity" + " " * 6
NINF = " -Infinity" + " " * 5


def integer(value):
    return str(value).rjust(12)


def text(s):
    """A record holding only the text `s`."""
    return " " + s


# The parameters of the hand-made run and the echo line of each, typed out
# label by label (the accented letters as Latin-1 escapes).
PARAMS = {
    "B": 2.0, "Lx": 20.0, "Lz": 14.0, "H_1": 1.5, "dx": 0.5, "dz": 0.5,
    "dt": 9.9999997e-06, "ro_1": 1800.0, "E_1": 5.0e7, "v_1": 0.3,
    "ro_2": 2000.0, "E_2": 1.0e8, "v_2": 0.25, "Qe": 5000.0, "fr": 10.0,
    "Q0": 50000.0,
}
ECHO = [
    " Ancho faja de carga (m) = " + fixed("2.000000"),
    " Ancho dominio de suelo (m) = " + fixed("20.00000"),
    " Profundidad dominio de suelo (m) = " + fixed("14.00000"),
    " Espesor estrato 1 (m) = " + fixed("1.500000"),
    " Incrementos en X, dx (m) = " + fixed("0.5000000"),
    " Incrementos en Z, dz (m) = " + fixed("0.5000000"),
    " Incrementos en el tiempo, dt (m) = " + expo("9.9999997E-06"),
    " Densidad estrato 1, ro_1 (kg/cm3) = " + fixed("1800.000"),
    " M\xf3dulo elasticidad estrato 1, E_1 (N/m3) = " + expo("5.0000000E+07"),
    " Coeficiente de Poisson estrato 1, v_1 = " + fixed("0.3000000"),
    " Densidad estrato 2, ro_2 (kg/cm3) = " + fixed("2000.000"),
    " M\xf3dulo elasticidad estrato 2, E_2 (N/m3) = " + expo("1.0000000E+08"),
    " Coeficiente de Poisson estrato 2, v_2 = " + fixed("0.2500000"),
    " Carga exc\xe9ntrica u oscilante, Qe (N) = " + fixed("5000.000"),
    " Frecuencia de oscilaci\xf3n, fr (rev/s \xf3 Hz) = " + fixed("10.00000"),
    " Carga muerta,peso m\xe1quina y cimentaci\xf3n, Q0 (N) = " + fixed("50000.00"),
]

SETTLEMENT_LINES = [
    text("        #columna        SumaAsentamientoColumna"),
    fixed("2.000000") + expo("-2.2849083E-09"),
    fixed("3.000000") + NAN,
    fixed("4.000000") + fixed("-0.5000000"),
] + ECHO

HISTORY_HEADER = [
    " " + "        nt        Sz(nD,1)       Vx(nD,1)         Vz(nD,1)"
    "           Sz(nD,41) ",
    " " + "       Asentamiento(nD,41)",
]
TOTAL = text("Asentamiento total (m) = ") + expo("-6.5766950E-03")
# Three samples, steps 1, 21 and 41; the first is the all-zero row.
HISTORY_SAMPLES = [
    ZERO * 5, ZERO,
    fixed("21.00000") + fixed("12.50000") + expo("-1.0000000E-03")
    + expo("2.4999999E-03") + fixed("-3.750000"), expo("1.5000001E-07"),
    fixed("41.00000") + INF + NAN + NINF + fixed("9999999."), NAN,
]
HISTORY_TAIL = [
    TOTAL,
    text("M\xe1ximo de Szsig  ") + fixed("9560.897") + "  Szsig ("
    + integer(28) + " ," + integer(10) + " )",
    text("M\xe1ximo de Vsig  ") + expo("7.1927585E-02") + "  Vsig ("
    + integer(50) + " ," + integer(2) + " )",
]
HISTORY_LINES = HISTORY_HEADER + HISTORY_SAMPLES + HISTORY_TAIL + ECHO

# A 3 x 2 section of interior points, column by column.
POINTS_LINES = [
    text("        X        Z       Sz"),
    fixed("0.5000000") + fixed("0.5000000") + fixed("95.00000"),
    fixed("0.5000000") + fixed("1.000000") + fixed("45.00000"),
    fixed("1.000000") + fixed("0.5000000") + NAN,
    fixed("1.000000") + fixed("1.000000") + INF,
    fixed("1.500000") + fixed("0.5000000") + expo("5.0000001E-02"),
    fixed("1.500000") + fixed("1.000000") + fixed("-3.000000"),
    TOTAL,
] + ECHO


def encode(lines):
    return b"".join(line.encode("latin-1") + CRLF for line in lines)


def write(path, lines):
    with open(path, "wb") as f:
        f.write(encode(lines))
    return path


def write_run(run_dir):
    """The three result files of a hand-made run in `run_dir`."""
    write(os.path.join(run_dir, "asentamientosDominio.txt"), SETTLEMENT_LINES)
    write(os.path.join(run_dir, "acelero2.txt"), HISTORY_LINES)
    write(os.path.join(run_dir, "puntosModelar.txt"), POINTS_LINES)


def real(value):
    """A real field as the program writes one in exponent form."""
    if value != value:
        return NAN
    return expo(f"{value:.7E}")


def echo(**changes):
    """The echo of PARAMS with some values changed, in exponent form."""
    lines = list(ECHO)
    for k, short in enumerate(PARAMS):
        if short in changes:
            label = lines[k][: len(lines[k]) - 15]
            lines[k] = label + real(changes[short])
    return lines


def synthetic_history(vz, sz41=None, fr=10.0, steps=100001, qe=5000.0, q0=50000.0):
    """The lines of a complete acelero2.txt of `steps` steps, sampled every
    20, whose load is the program's (dead-load ramp to step 30000, the
    oscillating amplitude ramped to Qe by step 60000) and whose Vz(nD,1)
    and Sz(nD,41) are vz(t) and sz41(t), t = step x 1e-5 s (both 0 before
    step 30000). The echo holds fr and Qe."""
    import math

    samples = [ZERO * 5, ZERO]
    for n in range(21, steps + 1, 20):
        t = n * 1.0e-5
        if n <= 30000:
            load, v, s = n * q0 / 30000.0, 0.0, 0.0
        else:
            ramp = min(1.0, 0.5 * n / 30000.0)
            load = ramp * qe * math.cos(2.0 * math.pi * fr * t) + q0
            v, s = vz(t), (sz41(t) if sz41 else 0.0)
        samples += [real(float(n)) + real(load) + ZERO + real(v) + real(s), ZERO]
    return (HISTORY_HEADER + samples + HISTORY_TAIL
            + echo(fr=fr, Qe=qe, Q0=q0))


def write_finite_run(run_dir, vz=None):
    """A hand-made run with nothing but finite values: the settlement and
    points files of write_run with their NaN and Infinity replaced, and a
    synthetic history at 10 Hz (surface velocity vz(t), default a steady
    1 mm/s cosine in phase with the force, as on a dashpot, so that the
    displacement lags the force by 90 degrees)."""
    import math

    w = 2.0 * math.pi * 10.0
    vz = vz or (lambda t: 1.0e-3 * math.cos(w * t))
    settlement = [ln.replace(NAN, fixed("-1.250000")) for ln in SETTLEMENT_LINES]
    points = [ln.replace(NAN, fixed("60.00000")).replace(INF, fixed("30.00000"))
              for ln in POINTS_LINES]
    write(os.path.join(run_dir, "asentamientosDominio.txt"), settlement)
    write(os.path.join(run_dir, "acelero2.txt"), synthetic_history(vz))
    write(os.path.join(run_dir, "puntosModelar.txt"), points)


def add_options(run_dir, options, files=("asentamientosDominio.txt", "acelero2.txt",
                                          "puntosModelar.txt")):
    """Appends to the files of a run the lines the program writes after the
    echo for the options it was given ('--boundary=pml', ...)."""
    for name in files:
        with open(os.path.join(run_dir, name), "ab") as f:
            f.write(encode([text("Opci\xf3n de la orden: " + o) for o in options]))


FOOTING_HEADER = text("        nt      Desplazamiento   Velocidad        Reacci\xf3n         Fuerza")


def load_stress(n, qe=5000.0, fr=10.0, q0=50000.0):
    """The program's surface load of step n (negative: a compression)."""
    import math

    if n <= 30000:
        return -n * q0 / 30000.0
    amplitude = min(1.0, 0.5 * n / 30000.0) * qe
    return -(amplitude * math.cos(2.0 * math.pi * fr * n * 1.0e-5) + q0)


def synthetic_footing(compliance, mass, fr=10.0, steps=100001, qe=5000.0, q0=50000.0,
                      width=2.0, static=1.0e-8):
    """The lines of a complete zapataRigida.txt of `steps` steps whose block
    answers the force of the program's load, -q(n) width, with the complex
    compliance u / F at fr (the displacement of step n being that of
    (n + 1) dt) on a static compliance `static` (m per N/m); the echo holds
    fr, Qe and Q0."""
    import cmath
    import math

    w = 2.0 * math.pi * fr
    lines = [FOOTING_HEADER]
    for n in range(1, steps + 1, 20):
        force = -load_stress(n, qe, fr, q0) * width
        dead = min(n, 30000) / 30000.0 * q0 * width
        amplitude = min(1.0, 0.5 * n / 30000.0) * qe * width if n > 30000 else 0.0
        u = static * dead + (amplitude * compliance
                             * cmath.exp(1j * w * (n + 1) * 1.0e-5)).real
        lines.append(real(float(n)) + real(u) + real(0.0) + real(force) + real(force))
    lines += [text("Masa del bloque (kg/m) = ") + real(mass),
              text("Ancho del bloque (m) = ") + real(width)]
    return lines + echo(fr=fr, Qe=qe, Q0=q0)


FOOTING_MOTION_HEADERS = [
    text("DesplazamientoX    VelocidadX      Reacci\xf3nX        FuerzaX           Giro"),
    text(" VelocidadGiro   MomentoSuelo        Momento"),
]


def motions_footing(records, mass=0.0, width=2.0, inertia=0.0, height=0.0, options=()):
    """The lines of a zapataRigida.txt of --motion: `records` rows of the
    twelve values after each step (1, 21, 41, ...), three lines a record."""
    lines = [FOOTING_HEADER] + FOOTING_MOTION_HEADERS
    for r, values in enumerate(records):
        n = 1 + 20 * r
        fields = [real(float(n))] + [real(v) for v in values]
        lines += ["".join(fields[:5]), "".join(fields[5:10]), "".join(fields[10:])]
    lines += [text("Masa del bloque (kg/m) = ") + real(mass),
              text("Ancho del bloque (m) = ") + real(width),
              text("Inercia del bloque (kg m) = ") + real(inertia),
              text("Altura del centro de gravedad (m) = ") + real(height)]
    return lines + echo() + [text("Opci\xf3n de la orden: " + o) for o in options]


def synthetic_motions_footing(motion, compliance, mass, fr=10.0, coupling=0.0, inertia=0.0,
                              height=0.0, steps=100001, qe=5000.0, q0=50000.0, width=2.0,
                              static=1.0e-8):
    """The lines of a complete zapataRigida.txt of --motion=horizontal or
    rocking, `steps` steps, whose block answers the program's oscillating
    load as a horizontal force h W or a moment h W^2 / 6 (h with its ramps)
    with the complex compliance u / Fx or theta / Ma at fr, the sliding one
    turning by `coupling` (theta / Fx) too; the dead load settles it by
    `static` (m per N/m). The displacements and turns of step n are those of
    (n + 1) dt, as the program writes them; the echo holds fr, Qe and Q0."""
    import cmath
    import math

    w = 2.0 * math.pi * fr
    arm = 1.0 if motion == "horizontal" else width / 6.0
    records = []
    for n in range(1, steps + 1, 20):
        dead = min(n, 30000) / 30000.0 * q0 * width
        amplitude = min(1.0, 0.5 * n / 30000.0) * qe * width * arm if n > 30000 else 0.0
        load = amplitude * math.cos(w * n * 1.0e-5)
        late = cmath.exp(1j * w * (n + 1) * 1.0e-5)
        moved = (amplitude * compliance * late).real
        if motion == "horizontal":
            turn = (amplitude * coupling * late).real
            horizontal = [moved, 0.0, load, load]
            turning = [turn, 0.0, 0.0, 0.0]
        else:
            horizontal = [-height * moved, 0.0, 0.0, 0.0]
            turning = [moved, 0.0, load, load]
        records.append([static * dead, 0.0, dead, dead] + horizontal + turning)
    lines = motions_footing(records, mass, width, inertia, height)
    return lines[:-len(ECHO)] + echo(fr=fr, Qe=qe, Q0=q0)
