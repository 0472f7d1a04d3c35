"""The plan of a sweep: the lists of values of the command line, the inputs
edited answer by answer, the run directories named by their values, the
program found, and the sweep's directory prepared: what the tool writes
there listed first in its manifest (zapata.manifest), a directory holding
anything else or another sweep refused unless replaced, and then only the
tool's own files removed. zapata-sweep and zapata-design plan their runs
here."""

import dataclasses
import decimal
import hashlib
import itertools
import math
import os
import re
import shutil

from . import TOOLS_DIR
from . import arguments
from . import collect as zc
from . import files
from . import manifest
from . import results as zr
from . import runners as zrun

QE_ANSWER = 11  # the oscillating load is the eleventh of the thirteen answers
FR_ANSWER = 12  # the frequency the twelfth
# The thirteen answers by their short names, in the order they are asked.
ANSWER_NUMBER = {name: k + 1 for k, name in enumerate(
    ("B", "H_1", "dx", "dz", "ro_1", "E_1", "v_1", "ro_2", "E_2", "v_2", "Qe",
     "fr", "Q0"))}

# More runs than any sweep needs: a list beyond it is a typing slip.
MOST_RUNS = arguments.MOST_VALUES
# The longest name of a directory entry on the usual file systems.
NAME_MAX = 255


class SweepError(Exception):
    """A fault that stops the sweep before or instead of its runs."""


def parse_values(text, what="--fr", positive=True):
    """'2:40:2' (first:last:step, last included), 'first:last' (step 1),
    a single value, or a comma list of these; as exact decimals, in
    increasing order, each written without exponent so that the program
    and a directory name read it alike. Refused (ArgumentError) unless every
    value is one single precision holds."""
    return arguments.values(text, what, positive=positive)


def parse_frequencies(text):
    """The frequencies of --fr, Hz: positive."""
    return parse_values(text, "--fr")


def parse_vary(items, fr_option, rotating):
    """The lists of --vary NAME=LIST, with --fr as the list of fr: pairs
    (name, values) in the order of the answers, fr last among them."""
    lists = {}
    for item in items:
        name, eq, text = item.partition("=")
        name = name.strip()
        if not eq or name not in ANSWER_NUMBER:
            raise arguments.ArgumentError(f"--vary {arguments.shown(item)}: NAME=LIST with "
                                          "NAME one of " + ", ".join(ANSWER_NUMBER))
        if name in lists or (name == "fr" and fr_option is not None):
            raise arguments.ArgumentError(f"--vary: {name} is given twice")
        if name == "Qe" and rotating:
            raise arguments.ArgumentError("--vary Qe: --rotating sets Qe from fr")
        lists[name] = parse_values(text, f"--vary {name}", positive=name == "fr")
    if fr_option is not None:
        lists["fr"] = parse_frequencies(fr_option)
    if not lists:
        raise arguments.ArgumentError("give the frequencies (--fr) or another answer to "
                                      "vary (--vary NAME=LIST)")
    return sorted(lists.items(),
                  key=lambda item: (item[0] == "fr", ANSWER_NUMBER[item[0]]))


def answer_lines(input_bytes):
    """The indices of the answer lines of the input: the dialogue skips lines
    that are empty or hold only blanks and tabs, so those are not counted."""
    lines = input_bytes.splitlines(keepends=True)
    answers = [k for k, line in enumerate(lines)
               if line.rstrip(b"\r\n").strip(b" \t")]
    return lines, answers


def replace_answers(input_bytes, texts):
    """The input with answer number n (from 1) replaced by texts[n], for
    every n in `texts`; each line keeps its own ending."""
    lines, answers = answer_lines(input_bytes)
    for number, text in texts.items():
        if number > len(answers):
            raise SweepError(f"the input holds {len(answers)} answers; "
                             f"answer {number} is needed")
        k = answers[number - 1]
        body = lines[k].rstrip(b"\r\n")
        ending = lines[k][len(body):] or b"\n"
        lines[k] = text.encode("ascii") + ending
    return b"".join(lines)


def replace_frequency(input_bytes, fr_text):
    """The input with its twelfth answer, the frequency, replaced."""
    return replace_answers(input_bytes, {FR_ANSWER: fr_text})


# A value as the dialogue reads the usual forms: an optional repeat count
# r*, a sign, digits with one decimal point, an exponent E, D or Q or a bare
# signed exponent (2.1+10).
_VALUE = re.compile(r"(?:\d+\*)?([+-]?(?:\d+\.?\d*|\.\d+))"
                    r"(?:[EeDdQq]([+-]?\d+)|([+-]\d+))?")


_WIDE = decimal.Context(prec=200, Emax=99999, Emin=-99999)


def answer_value(input_bytes, number):
    """Answer `number` of the input as an exact decimal, or None when it is
    not a plain number (a null answer, an infinity, a form not read here)."""
    lines, answers = answer_lines(input_bytes)
    if number > len(answers):
        return None
    text = lines[answers[number - 1]].decode("latin-1").strip(" \t\r\n")
    item = re.split(r"[ \t,/]", text, maxsplit=1)[0]
    match = _VALUE.fullmatch(item)
    if not match:
        return None
    exponent = match.group(2) or match.group(3) or "0"
    # Beyond these a single-precision answer is infinite or zero; the
    # exponent is not scaled (a billion would overflow the arithmetic).
    if len(exponent.lstrip("+-")) > 4 or len(match.group(1)) > 100:
        return None
    return decimal.Decimal(match.group(1)).scaleb(int(exponent), _WIDE)


def rotating_load(qe, fr_input, fr_text):
    """Qe (f / fr)^2 as the text of an answer: the force of an unbalanced
    mass grows with the square of the speed."""
    ctx = decimal.Context(prec=9)
    ratio = ctx.divide(decimal.Decimal(fr_text), fr_input)
    return format(ctx.multiply(qe, ctx.multiply(ratio, ratio)).normalize(ctx), "f")


def plan_runs(original, varied, out_dir, rotating=False):
    """One SweepRun for each combination of the varied answers' values
    (pairs (name, values) as parse_vary gives them): its directory, named by
    its values, and the answers it gets."""
    names = [name for name, _ in varied]
    fr_input = answer_value(original, FR_ANSWER)
    if rotating:
        qe = answer_value(original, QE_ANSWER)
        if qe is None or fr_input is None or fr_input <= 0:
            raise SweepError("--rotating: the input's Qe (answer 11) and fr "
                             "(answer 12) must be plain numbers, fr positive")
    if "fr" not in names and (fr_input is None or fr_input <= 0):
        raise SweepError("the input's fr (answer 12) must be a positive plain "
                         "number when --fr is not given")
    count = math.prod(len(values) for _, values in varied)
    if count > MOST_RUNS:
        raise arguments.ArgumentError(f"the lists make {count} runs, more than {MOST_RUNS}")
    runs = []
    for combination in itertools.product(*(values for _, values in varied)):
        values = dict(zip(names, combination))
        fr = values.get("fr") or format(fr_input.normalize(), "f")
        edits = {ANSWER_NUMBER[name]: text for name, text in values.items()}
        if rotating:
            edits[QE_ANSWER] = rotating_load(qe, fr_input, fr)
        name = "_".join(f"{n}_{v}" for n, v in values.items())
        if len(os.fsencode(name)) > NAME_MAX:
            raise arguments.ArgumentError(
                f"the run directory {name[:40]}... would have a name longer than "
                f"{NAME_MAX} bytes: vary fewer answers, or with fewer digits")
        run_dir = os.path.abspath(os.path.join(out_dir, name))
        values.pop("fr", None)
        given = replace_answers(original, edits)
        expected = {short: answer_value(given, number)
                    for short, number in ANSWER_NUMBER.items()}
        runs.append(zc.SweepRun(fr, run_dir, given, values,
                                {k: v for k, v in expected.items() if v is not None}))
    return runs


def edge_check_runs(runs, every, options_of):
    """The check runs of a sweep with the absorbing layer (zapata.edgecheck):
    for each case (the same values besides fr), its frequencies 0, every,
    2 every, ... and the last, each again in bordes_<name>/ with a layer half
    as thick again as its own; `options_of(run, cells)` gives the options of
    the check run of `run` with a layer of `cells`. None of a grid where no
    wider layer fits."""
    from . import edgecheck as ze

    by_case = {}
    for run in runs:
        by_case.setdefault(zc.value_key(run.values), []).append(run)
    checks = []
    for key in sorted(by_case):
        case = sorted(by_case[key], key=lambda r: decimal.Decimal(r.fr))
        for k in ze.checked_indices(len(case), every):
            run = case[k]
            given = zr.option_values(run.options).get("pml-cells")
            cells = ze.check_pml_cells(echo_of(run), int(given) if given else None)
            if cells is None:
                continue
            head, name = os.path.split(run.run_dir)
            checks.append(dataclasses.replace(
                run, run_dir=os.path.join(head, EDGE_CHECK_PREFIX + name),
                options=tuple(options_of(run, cells)), edge_check=True))
    return checks


# The directory of a run's check run: bordes_<its name>.
EDGE_CHECK_PREFIX = "bordes_"


def echo_of(run):
    """What the grid counts need of a run's parameter echo, from its
    answers in single precision as the program holds them (Lx = 10 B,
    Lz = 7 B)."""
    import numpy as np

    f = np.float32
    B = f(float(run.expected.get("B", "nan")))
    return {"B": float(B), "dx": float(f(float(run.expected.get("dx", "nan")))),
            "dz": float(f(float(run.expected.get("dz", "nan")))),
            "Lx": float(f(10.0) * B), "Lz": float(f(7.0) * B)}


# The load history a run directory holds, as its options name it
# (zapata --load-history takes it from the run's own directory, which a
# remote host receives whole).
HISTORY_COPY = "carga.txt"
def history_options(history):
    """The options of a run under the history file of bytes `history` in
    its directory: its name and the digest its files record."""
    return (f"--load-history={HISTORY_COPY}",
            zrun.HISTORY_DIGEST_OPTION + hashlib.sha256(history).hexdigest()[:32])


def pulse_history(fc_text, qe):
    """The history file of zapata --load=pulse:FC of peak qe (N/m2) with
    its origin at t = 0 (zapata.transient.ricker_history): one line a step,
    each time the exact decimal of its step, so that the program takes each
    stress as written. The program's own pulse starts after the dead load's
    ramp, 0.3 s of nothing in a run without dead load."""
    from . import transient as zt

    steps, q = zt.ricker_history(float(fc_text), float(qe))
    head = (f"# Ricker pulse of {fc_text} Hz, peak {qe} N/m2, from t = 0\n"
            "# t (s)  stress (N/m2)\n")
    # repr of the single's double: exact, whatever precision reads it.
    lines = (f"{n // 100000}.{n % 100000:05d} {float(v)!r}\n" for n, v in zip(steps, q))
    return (head + "".join(lines)).encode("ascii")


def pulse_plan(original, frequencies, out_dir, rotating=False):
    """The runs of a sweep by the transient method: one for each pulse that
    zapata.transient.ricker_bands splits the frequencies into, the input's
    Q0 set to 0, in DIR/pulso_FC/; the load amplitude at each frequency is
    the input's Qe, or Qe (f / fr)^2 with `rotating`."""
    from . import transient as zt

    fr_input = answer_value(original, FR_ANSWER)
    qe = answer_value(original, QE_ANSWER)
    if qe is None or fr_input is None or fr_input <= 0:
        raise SweepError("--method=transient: the input's Qe (answer 11) and fr (answer 12) "
                         "must be plain numbers, fr positive")
    given = replace_answers(original, {ANSWER_NUMBER["Q0"]: "0"})
    expected = {short: answer_value(given, number) for short, number in ANSWER_NUMBER.items()}
    expected = {k: v for k, v in expected.items() if v is not None}
    by_value = {float(text): text for text in frequencies}
    runs = []
    for fc, band in zt.ricker_bands(by_value):
        texts = tuple(by_value[f] for f in band)
        amplitudes = tuple(rotating_load(qe, fr_input, text) if rotating
                           else format(qe.normalize(), "f") for text in texts)
        pulse = f"{fc:.4g}"
        runs.append(zc.PulseRun(format(fr_input.normalize(), "f"),
                                os.path.abspath(os.path.join(out_dir, f"pulso_{pulse}")),
                                given, {}, expected, pulse=pulse, band=texts,
                                amplitudes=amplitudes,
                                history=pulse_history(pulse, format(qe.normalize(), "f"))))
    return runs


def grid_points(original):
    """About the grid points of the input's model, (10 B / dx + 1) (7 B / dz
    + 1), for the threads of its runs; 0 when the answers are not plain
    numbers."""
    B, dx, dz = (answer_value(original, ANSWER_NUMBER[name])
                 for name in ("B", "dx", "dz"))
    if None in (B, dx, dz) or not (B > 0 and dx > 0 and dz > 0):
        return 0
    return int((10 * B / dx + 1) * (7 * B / dz + 1))


def find_zapata(given):
    """--zapata, else `zapata` on PATH, else the build tree's release build."""
    if given:
        candidates = [given]
    else:
        on_path = shutil.which("zapata")
        repo = os.path.dirname(TOOLS_DIR)
        candidates = [on_path] if on_path else []
        candidates.append(os.path.join(repo, "build", "release", "zapata"))
    for c in candidates:
        if os.path.isfile(c) and os.access(c, os.X_OK):
            return os.path.abspath(c)
    if given:
        raise SweepError(f"--zapata {given}: not an executable file")
    raise SweepError(
        "zapata not found: name it with --zapata PATH, put it on PATH, "
        "or build it into build/release/"
    )


# Far more than thirteen answers and their comments take: a larger file is
# not an input (a result file, an image) and is not read whole.
MOST_INPUT_BYTES = 1 << 20


def read_input(input_path):
    """The bytes of the input file; a FIFO or a directory is refused, not
    waited on, and so is a file larger than any input."""
    try:
        data = files.read_bytes(input_path, most=MOST_INPUT_BYTES + 1)
    except OSError as e:
        raise SweepError(f"{files.one_line(input_path)}: {e.strerror}") from None
    if len(data) > MOST_INPUT_BYTES:
        raise SweepError(f"{files.one_line(input_path)}: larger than {MOST_INPUT_BYTES} "
                         "bytes, not an input of thirteen answers")
    return data


# What a collect writes in the sweep's directory: tables, figures, reports.
SWEEP_OUTPUTS = re.compile(r"sweep.*\.(csv|png|json)|informe.*\.(pdf|json)")


def runner_files(args):
    """(names, patterns) of what the runners asked for write in the
    sweep's directory: the list of runs always, the host list with --hosts,
    the task script, the collect's log and the tasks' logs with --slurm."""
    names = [zrun.RUN_LIST]
    patterns = []
    if getattr(args, "hosts", None):
        names.append(zrun.HOSTS_FILE)
    if getattr(args, "slurm", False):
        names += [zrun.TASK_SCRIPT, zrun.COLLECT_LOG]
        patterns.append(zrun.TASK_LOGS)
    return names, patterns


# What each run directory holds: the tool's files and the program's.
RUN_FILES = (zr.RUN_INPUT, zr.RUN_ARGS, zr.RUN_STDERR, zr.RUN_STDOUT, zr.SETTLEMENT_FILE,
             zr.HISTORY_FILE, zr.POINTS_FILE, zr.FOOTING_FILE)


def listed_runs(out_dir):
    """The run directories a sweep in out_dir listed, or None."""
    try:
        data = files.read_bytes(os.path.join(out_dir, zrun.RUN_LIST), follow=False)
    except FileNotFoundError:
        return None
    except OSError:
        return []
    return data.decode("utf-8", "surrogateescape").split("\n")[:-1]


def other_sweep(out_dir, runs, out_files=None, tool=None):
    """Why out_dir holds another sweep than `runs`, or None: it holds the
    files of another tool, its list of run directories differs, or a run
    directory holds another input."""
    if out_files is not None and out_files.owner != tool and out_files.names:
        return f"its files are those of {out_files.owner}"
    listed = listed_runs(out_dir)
    names = [os.path.basename(run.run_dir) for run in runs]
    if listed is not None and listed != names:
        return f"its {zrun.RUN_LIST} lists other runs"
    for run in runs:
        try:
            if files.read_bytes(os.path.join(run.run_dir, zr.RUN_INPUT),
                                follow=False) != run.input:
                return f"{os.path.basename(run.run_dir)}/{zr.RUN_INPUT} holds another input"
        except FileNotFoundError:
            pass
        except OSError:
            return f"{os.path.basename(run.run_dir)}/{zr.RUN_INPUT} is not a regular file"
    return None


def open_out(args, runs, tool, what, outputs=SWEEP_OUTPUTS, known_outputs=()):
    """The --out of a sweep or a design, checked and its manifest returned.

    Refused (ArgumentError): the root, a home, the input's directory; one
    that holds anything the tool did not write, or another sweep, unless
    --replace; a name the tool writes that holds what it did not write,
    with or without --replace (`known_outputs`, the tables and figures the
    collect will write, are checked here too, before any run). Then what
    the tool wrote there earlier is removed (with --collect-only only its
    tables, figures and reports) and the names of the new runs are listed
    before any is written."""
    out = args.out
    out_files = manifest.open_out(out, tool, [args.input], replace=args.replace,
                                  create=not args.collect_only,
                                  refuse_foreign=not args.collect_only)
    if args.collect_only:
        out_files.remove(keep=lambda relpath: not outputs.fullmatch(relpath))
        out_files.check_free(known_outputs)
        out_files.save()
        return out_files
    why = other_sweep(out, runs, out_files, tool)
    if why and not args.replace:
        raise arguments.ArgumentError(
            f"--out {arguments.shown(out)}: holds another {what} ({why}); give "
            "--replace to remove it, or choose another --out")
    out_files.remove()
    directories = [os.path.basename(run.run_dir) for run in runs]
    names = [f"{d}/{name}" for d in directories for name in RUN_FILES]
    runner_names, runner_patterns = runner_files(args)
    out_files.check_free(runner_names + names + list(known_outputs), directories)
    out_files.add_directory(*directories)
    out_files.add(*runner_names, *names)
    for pattern in runner_patterns:
        out_files.add_pattern(pattern)
    out_files.save()
    return out_files


def claim(out_files, path):
    """Lists the output `path` (in the sweep's directory) in the manifest
    before it is written; refused when it holds what the tool did not
    write. Without a manifest (the collect of a caller of its own) nothing
    is listed."""
    if out_files is None:
        return
    relpath = os.path.relpath(path, out_files.out_dir).replace(os.sep, "/")
    out_files.check_free([relpath])
    out_files.add(relpath)
    out_files.save()


def prepare_runs(runs, out_dir):
    """Writes each run's directory with its own copy of the input; the
    earlier sweep's files there were removed by open_out, so none can be
    taken for new."""
    for run in runs:
        os.makedirs(run.run_dir, exist_ok=True)
        for name in (zr.SETTLEMENT_FILE, zr.HISTORY_FILE, zr.POINTS_FILE, zr.FOOTING_FILE,
                     zr.RUN_STDERR, zr.RUN_STDOUT):
            path = os.path.join(run.run_dir, name)
            files.check_replaceable(path)
            try:
                os.remove(path)
            except FileNotFoundError:
                pass
        files.write_bytes(os.path.join(run.run_dir, zr.RUN_INPUT), run.input)
        if run.history:
            files.write_bytes(os.path.join(run.run_dir, HISTORY_COPY), run.history)
    # The list a job array indexes: line k names the directory of task k.
    files.write_text(os.path.join(out_dir, zrun.RUN_LIST),
                     "".join(os.path.basename(run.run_dir) + "\n" for run in runs),
                     encoding="utf-8", errors="surrogateescape")
