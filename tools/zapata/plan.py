"""The plan of a sweep: the lists of values of the command line, the inputs
edited answer by answer, the run directories named by their values, the
program found, and the sweep's directory prepared (another sweep refused
unless replaced). zapata-sweep and zapata-design plan their runs here."""

import decimal
import itertools
import math
import os
import re
import shutil

from . import TOOLS_DIR
from . import collect as zc
from . import results as zr
from . import runners as zrun

QE_ANSWER = 11  # the oscillating load is the eleventh of the thirteen answers
FR_ANSWER = 12  # the frequency the twelfth
# The thirteen answers by their short names, in the order they are asked.
ANSWER_NUMBER = {name: k + 1 for k, name in enumerate(
    ("B", "H_1", "dx", "dz", "ro_1", "E_1", "v_1", "ro_2", "E_2", "v_2", "Qe",
     "fr", "Q0"))}

# More runs than any sweep needs: a list beyond it is a typing slip.
MOST_RUNS = 10000
# A number of a list: digits with one decimal point, an exponent, a sign.
_NUMBER = re.compile(r"[+-]?(?:(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?|nan|inf(?:inity)?)",
                     re.IGNORECASE)


class SweepError(Exception):
    """A fault that stops the sweep before or instead of its runs."""


def parse_values(text, what="--fr", positive=True):
    """'2:40:2' (first:last:step, last included), 'first:last' (step 1),
    a single value, or a comma list of these; as exact decimals, in
    increasing order, each written without exponent so that the program
    and a directory name read it alike."""
    values = []
    for part in text.split(","):
        if not all(_NUMBER.fullmatch(p.strip()) for p in part.split(":")):
            raise SweepError(f"{what}: not a number in {part!r}")
        pieces = [decimal.Decimal(p.strip()) for p in part.split(":")]
        if len(pieces) == 1:
            values.append(pieces[0])
            continue
        if len(pieces) > 3:
            raise SweepError(f"{what}: {part!r} is not first:last:step")
        first, last = pieces[0], pieces[1]
        step = pieces[2] if len(pieces) == 3 else decimal.Decimal(1)
        if not step.is_finite() or step <= 0:
            raise SweepError(f"{what}: the step of {part!r} must be positive")
        if not (first.is_finite() and last.is_finite()) or last < first:
            raise SweepError(f"{what}: {part!r} runs backwards or is not finite")
        if (last - first) / step >= MOST_RUNS:
            raise SweepError(f"{what}: {part!r} makes more than {MOST_RUNS} "
                             "values")
        k = 0
        while first + k * step <= last:
            values.append(first + k * step)
            k += 1
        if len(values) > MOST_RUNS:
            raise SweepError(f"{what}: more than {MOST_RUNS} values")
    for v in values:
        if not v.is_finite() or (positive and v <= 0):
            raise SweepError(f"{what}: {v} must be "
                             + ("positive" if positive else "finite"))
    texts = [format(v.normalize(), "f") for v in sorted(values)]
    if len(set(texts)) != len(texts):
        raise SweepError(f"{what}: a value is given twice")
    return texts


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
            raise SweepError(f"--vary {item}: NAME=LIST with NAME one of "
                             + ", ".join(ANSWER_NUMBER))
        if name in lists or (name == "fr" and fr_option):
            raise SweepError(f"--vary: {name} is given twice")
        if name == "Qe" and rotating:
            raise SweepError("--vary Qe: --rotating sets Qe from fr")
        lists[name] = parse_values(text, f"--vary {name}", positive=name == "fr")
    if fr_option:
        lists["fr"] = parse_frequencies(fr_option)
    if not lists:
        raise SweepError("give the frequencies (--fr) or another answer to "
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
    return decimal.Decimal(match.group(1)).scaleb(int(exponent))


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
        raise SweepError(f"the lists make {count} runs, more than {MOST_RUNS}")
    runs = []
    for combination in itertools.product(*(values for _, values in varied)):
        values = dict(zip(names, combination))
        fr = values.get("fr") or format(fr_input.normalize(), "f")
        edits = {ANSWER_NUMBER[name]: text for name, text in values.items()}
        if rotating:
            edits[QE_ANSWER] = rotating_load(qe, fr_input, fr)
        name = "_".join(f"{n}_{v}" for n, v in values.items())
        run_dir = os.path.abspath(os.path.join(out_dir, name))
        values.pop("fr", None)
        given = replace_answers(original, edits)
        expected = {short: answer_value(given, number)
                    for short, number in ANSWER_NUMBER.items()}
        runs.append(zc.SweepRun(fr, run_dir, given, values,
                                {k: v for k, v in expected.items() if v is not None}))
    return runs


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


def read_input(input_path):
    try:
        with open(input_path, "rb") as f:
            return f.read()
    except OSError as e:
        raise SweepError(f"{input_path}: {e.strerror}") from None


# What a sweep writes in its directory besides the run directories.
SWEEP_OUTPUTS = re.compile(r"(sweep.*\.(csv|png)|informe.*\.pdf|sshlogins\.txt|"
                           r"slurm-.*\.log|collect\.log|slurm-task\.sh)")


def listed_runs(out_dir):
    """The run directories a sweep in out_dir listed, or None."""
    try:
        with open(os.path.join(out_dir, zrun.RUN_LIST), "rb") as f:
            return f.read().decode("utf-8", "surrogateescape").split("\n")[:-1]
    except FileNotFoundError:
        return None


def other_sweep(out_dir, runs):
    """Why out_dir holds another sweep than `runs`, or None: its list of run
    directories differs, or a run directory holds another input."""
    listed = listed_runs(out_dir)
    names = [os.path.basename(run.run_dir) for run in runs]
    if listed is not None and listed != names:
        return f"its {zrun.RUN_LIST} lists other runs"
    for run in runs:
        try:
            with open(os.path.join(run.run_dir, zr.RUN_INPUT), "rb") as f:
                if f.read() != run.input:
                    return f"{os.path.basename(run.run_dir)}/{zr.RUN_INPUT} holds another input"
        except FileNotFoundError:
            pass
    return None


def clear_out(out_dir, runs, replace):
    """Refuses an out_dir that holds another sweep unless `replace`, which
    removes that sweep's run directories; then removes the figures, tables
    and reports of an earlier collect, so that none is left beside new ones."""
    why = other_sweep(out_dir, runs)
    if why and not replace:
        raise SweepError(f"--out {out_dir}: holds another sweep ({why}); give "
                         "--replace to remove it, or choose another --out")
    if why:
        for name in listed_runs(out_dir) or []:
            path = os.path.join(out_dir, name)
            # Only the run directories the list names, as a sweep made them.
            if (name and "/" not in name and name not in (".", "..")
                    and os.path.isfile(os.path.join(path, zr.RUN_INPUT))):
                shutil.rmtree(path)
    for name in os.listdir(out_dir):
        if SWEEP_OUTPUTS.fullmatch(name) and os.path.isfile(os.path.join(out_dir, name)):
            os.remove(os.path.join(out_dir, name))


def prepare_runs(runs, out_dir):
    """Writes each run's directory with its own copy of the input; results
    of an earlier sweep there are removed so none can be taken for new."""
    for run in runs:
        os.makedirs(run.run_dir, exist_ok=True)
        for name in (zr.SETTLEMENT_FILE, zr.HISTORY_FILE, zr.POINTS_FILE,
                     zr.RUN_STDERR, zr.RUN_STDOUT):
            try:
                os.remove(os.path.join(run.run_dir, name))
            except FileNotFoundError:
                pass
        with open(os.path.join(run.run_dir, zr.RUN_INPUT), "wb") as f:
            f.write(run.input)
    # The list a job array indexes: line k names the directory of task k.
    with open(os.path.join(out_dir, zrun.RUN_LIST), "w") as f:
        f.writelines(os.path.basename(run.run_dir) + "\n" for run in runs)
