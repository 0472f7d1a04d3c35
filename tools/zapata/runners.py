"""Where the analyses of a sweep run: here, on other hosts over ssh, or as a
Slurm job array.

    run_local(runs, zapata, jobs, keep_stdout)         -> {run_dir: Outcome}
    run_hosts(runs, out_dir, hosts_file, zapata, ...)  -> {run_dir: Outcome}
    submit_slurm(runs, args, zapata, collect_argv)     -> exit status

and the sweep's options for them (add_arguments, check_arguments) and for
the program itself (--boundary, --pml-cells, --damping, --steps: run_args).

`runs` are the prepared run directories (objects with `run_dir` and a
`label` such as "fr = 4"), each holding input.txt, the answers, and
args.txt, the program's options one a line. Every runner starts the same
shell function in each directory (RUN_FUNCTION), so a run is the same
command wherever it goes.
"""

import dataclasses
import fractions
import math
import os
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile

from . import arguments
from . import files
from . import messages as msg
from . import options as zo
from . import results as zr

RUN_LIST = "runs.txt"
HOSTS_FILE = "sshlogins.txt"
TASK_LOGS = "slurm-*.log"  # slurm-<array>_<task>.log, as sbatch names them
TASK_SCRIPT = "slurm-task.sh"
COLLECT_LOG = "collect.log"

# Exit statuses of the run function that are not the program's own.
NO_RUN_DIR = 125
NOT_EXECUTABLE = 126
NOT_FOUND = 127
SSH_FAILED = 255  # what ssh returns when it cannot connect or is cut off

# run ZAPATA STDOUT THREADS DIR [HERE]: one analysis in directory DIR, or
# HERE/DIR when DIR is not there (a ':' line of a host list runs on this
# machine, where parallel's working directory holds no transferred copy).
# Its options come from args.txt one a line, so no value is ever split or
# expanded by a shell.
RUN_FUNCTION = r"""run() {
  z=$1 out=$2 threads=$3 dir=$4 here=$5
  cd "$dir" 2>/dev/null || { [ -n "$here" ] && cd "$here/$dir" 2>/dev/null; } || return 125
  command -v "$z" >/dev/null 2>&1 || return 127
  set --
  if [ -f args.txt ]; then
    while IFS= read -r a || [ -n "$a" ]; do set -- "$@" "$a"; done < args.txt
  fi
  OMP_NUM_THREADS=$threads "$z" "$@" < input.txt > "$out" 2> stderr.txt
}
"""

# The local runner's job: the status goes first in the record it prints,
# and the record ends in a NUL, so that no directory name can change it
# (printf's format is fixed; echo would read a backslash in the name, and a
# line end in the name would split a line).
LOCAL_JOB = RUN_FUNCTION + 'run "$@"; printf "%d %s\\0" "$?" "$4"'
REMOTE_JOB = RUN_FUNCTION + 'run "$@"'

# The time step, exactly: the single-precision value nearest to 1e-5 s.
DT = fractions.Fraction(struct.unpack("f", struct.pack("f", zr.STEP_SECONDS))[0])
MOST_STEPS = 1000000000  # what the program accepts
# Grid points for each thread of an analysis, as zapata chooses its count.
THREAD_POINTS = 4096
# A host list beyond this is not one (a file named by mistake).
MOST_HOSTS_BYTES = 1 << 20
# More analyses at once than any machine or host list runs: a slip.
MOST_JOBS = 4096
PML_PERIODS = 8


class RunnerError(Exception):
    """A fault that stops the runs before they start."""


@dataclasses.dataclass
class Run:
    run_dir: str  # absolute
    label: str  # how a line names it: "fr = 4"
    # The exit statuses of a run that went to its end: 3 as well for a run
    # without dead load, whose percentages are 0/0 once its load is over.
    finished: tuple = (0,)


@dataclasses.dataclass
class Outcome:
    code: int  # exit status of the run; 0 when it finished
    host: str = None  # where it ran, for a host list
    why: str = None  # what the runner knows of a failure


def pml_steps(fr_text):
    """Steps for a run at frequency fr (Hz) with the absorbing layer: at
    least PML_PERIODS periods of the load after the amplitude ramp, never
    fewer than the program's own run length."""
    periods = fractions.Fraction(PML_PERIODS) / (fractions.Fraction(fr_text) * DT)
    return max(zr.DEFAULT_STEPS, zr.RAMP_END_STEP + math.ceil(periods))


def damping_text(text, what):
    """--damping's value as given, XI or XI1,XI2, refused (ArgumentError)
    unless the program would take it."""
    parts = text.split(",")
    if len(parts) > 2:
        raise arguments.ArgumentError(f"{what}: {arguments.shown(text)}: one damping ratio, "
                                      "or two separated by a comma")
    for part in parts:
        arguments.real(part, what, least=0, most=zo.DAMPING_MOST)
    return text


def zapata_args(fr_text, boundary=None, pml_cells=None, steps=None, damping=None):
    """The program's options for one run: the absorbing layer unless the
    damping bands are asked for, since only the layer answers for the soil
    rather than for a box of it; the boundary is always given, so that the
    run's files record it; the soil's damping when it is asked for."""
    boundary = boundary or "pml"
    args = [f"--boundary={boundary}"]
    if pml_cells is not None:
        args.append(f"--pml-cells={pml_cells}")
    if damping is not None:
        args.append(f"--damping={damping}")
    if steps is None and boundary == "pml":
        steps = pml_steps(fr_text)
    if steps is not None:
        args.append(f"--steps={steps}")
    return args


# The program's record of a load history's digest, which a run's files must
# hold: an option the tools check, never one they give.
HISTORY_DIGEST_OPTION = "--load-history-sha256="


def write_args(run_dir, args):
    files.write_text(os.path.join(run_dir, zr.RUN_ARGS), "".join(
        a + "\n" for a in args if not a.startswith(HISTORY_DIGEST_OPTION)))


def _threads(each=1):
    # The analyses fill the cores side by side; on the small grids of a sweep
    # one thread each runs faster than a share of threads (0.5 s against
    # 2.7 s for 26 x 41 with 7 threads). A tool with fewer analyses than
    # cores gives each its share (`each`). Set OMP_NUM_THREADS to choose.
    return os.environ.get("OMP_NUM_THREADS") or str(each)


def _stdout_target(keep_stdout):
    return zr.RUN_STDOUT if keep_stdout else os.devnull


# --- here ------------------------------------------------------------------

def local_command(jobs):
    """GNU parallel when installed, else xargs -P; both read the run
    directories NUL-separated on standard input and append each one to the
    job's arguments."""
    if shutil.which("parallel"):
        return ["parallel", "--will-cite", "-0", "-j", str(jobs), "-q"]
    return ["xargs", "-0", "-P", str(jobs), "-n", "1"]


def run_local(runs, zapata, jobs, keep_stdout, threads=1, lang="en"):
    """Runs every analysis on this machine, `jobs` at a time, on `threads`
    threads each; prints k/N as they finish."""
    job = ["sh", "-c", LOCAL_JOB, "sh", zapata, _stdout_target(keep_stdout),
           _threads(threads)]
    by_dir = {run.run_dir: run for run in runs}
    outcomes = {}
    proc = subprocess.Popen(local_command(jobs) + job, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE)
    proc.stdin.write(b"".join(run.run_dir.encode("utf-8", "surrogateescape") + b"\0"
                              for run in runs))
    proc.stdin.close()
    try:
        for raw in _records(proc.stdout):
            code, _, run_dir = raw.decode("utf-8", "surrogateescape").partition(" ")
            if run_dir not in by_dir or not code.isdigit():
                continue
            outcomes[run_dir] = Outcome(int(code))
            _progress(len(outcomes), len(runs), by_dir[run_dir], outcomes[run_dir], lang)
    except KeyboardInterrupt:
        # Ctrl-C at a terminal reaches the runs as well; an interrupt sent to
        # the sweep alone is handed on, so that no run goes on without it.
        proc.send_signal(signal.SIGINT)
        proc.wait()
        raise
    proc.wait()
    return outcomes


def _records(stream):
    """The NUL-ended records of a stream as they arrive."""
    pending = b""
    while True:
        chunk = stream.read1(65536) if hasattr(stream, "read1") else stream.read(65536)
        if not chunk:
            return
        pending += chunk
        *done, pending = pending.split(b"\0")
        yield from done


def default_jobs(loadavg=None, usable=None, online=None):
    """Analyses at once when --jobs is not given: the CPUs this process may
    use that other runnable tasks do not take now, at least one. The
    running tasks are the fourth field of /proc/loadavg ("running/total",
    this process among them), as zapata counts them for its threads;
    without it, every usable CPU."""
    if usable is None:
        try:
            usable = len(os.sched_getaffinity(0))
        except (AttributeError, OSError):
            usable = os.cpu_count() or 1
    online = online or os.cpu_count() or usable
    if loadavg is None:
        try:
            with open("/proc/loadavg") as f:
                loadavg = f.read()
        except OSError:
            return usable
    try:
        running = int(loadavg.split()[3].split("/")[0])
    except (ValueError, IndexError):
        return usable
    others = max(0, running - 1)
    return max(1, min(usable, online - others))


def _where(host, lang="en"):
    return (msg.text("runs.this_machine", lang) if host == ":"
            else msg.text("runs.host", lang, host=host))


def _progress(done, total, run, outcome, lang="en"):
    where = msg.text("runs.on", lang, host=_where(outcome.host, lang)) if outcome.host else ""
    note = "" if outcome.code in run.finished else msg.text("runs.failed", lang)
    print(msg.text("runs.done", lang, done=done, total=total, label=run.label, where=where,
                   note=note), flush=True)


# --- other hosts -------------------------------------------------------------

def hosts_command(hosts_file, shared_fs, jobs):
    """GNU parallel over the sshlogins of `hosts_file`, started in the sweep
    directory with the run directories' names on standard input. Without a
    shared file system each run's directory goes over whole into a working
    directory of its own (its answers, its options and any file they name,
    such as a load history) and comes back whole."""
    cmd = ["parallel", "--will-cite", "-0", "--sshloginfile", hosts_file,
           "--joblog", "-", "--tag"]
    if jobs is not None:
        cmd += ["-j", str(jobs)]
    if not shared_fs:
        cmd += ["--workdir", "...", "--transferfile", "{}", "--return", "{}",
                "--cleanup"]
    return cmd + ["-q"]


def check_hosts_file(path):
    """The sshlogins of a host list, one a line: `[N/]login` or `:` (the
    login may be an ssh command and its host, `ssh -p 2222 host`), with
    blank lines, blanks around an entry and `#` comments (whole lines or
    after an entry) left out. Refused, naming the line, when an entry is not
    one GNU parallel reads as meant: a count N that is not a whole number
    from 1, a login that begins with '-', a byte that is not ASCII, or a
    file that names no host."""
    try:
        data = files.read_bytes(path, most=MOST_HOSTS_BYTES + 1)
    except OSError as e:
        raise RunnerError(f"--hosts {files.one_line(path)}: {e.strerror}") from None
    if len(data) > MOST_HOSTS_BYTES:
        raise RunnerError(f"--hosts {files.one_line(path)}: larger than {MOST_HOSTS_BYTES} "
                          "bytes, not a list of hosts")
    logins = []
    for number, raw in enumerate(data.splitlines(), 1):
        where = f"--hosts {files.one_line(path)}, line {number}"
        try:
            line = raw.decode("ascii")
        except UnicodeDecodeError:
            raise RunnerError(f"{where}: a byte that is not ASCII") from None
        entry = line.split("#", 1)[0].strip()
        if not entry:
            continue
        # A count is what comes before the first '/' when that holds no blank
        # ("8/host", "8/ssh -p 2222 host"); a '/' after a blank or first of
        # all belongs to an ssh command ("ssh -i ~/.ssh/k host", "/usr/bin/ssh h").
        count, slash, login = entry.partition("/")
        if not slash or not count or any(c.isspace() for c in count):
            count, slash, login = "", "", entry
        if slash and not (count.isdigit() and int(count) >= 1):
            raise RunnerError(f"{where}: {entry!r}: the count before '/' must be "
                              "a whole number from 1")
        login = " ".join(login.split())
        if not login or login.startswith("-"):
            raise RunnerError(f"{where}: {entry!r} is not a host (user@host, "
                              "N/host, an ssh command and its host, or ':')")
        logins.append(f"{int(count)}/{login}" if slash else login)
    if not logins:
        raise RunnerError(f"--hosts {path}: no host in the file")
    return logins


def run_hosts(runs, out_dir, hosts_file, zapata, shared_fs=True,
              keep_stdout=False, jobs=None, lang="en"):
    """Runs every analysis on the hosts of `hosts_file` (GNU parallel's
    --sshloginfile: `user@host`, `N/host`, `:` for this machine) with the
    program `zapata` of each host. Prints k/N as they finish."""
    if not shutil.which("parallel"):
        raise RunnerError("--hosts needs GNU parallel (Debian: parallel)")
    if not shared_fs and not shutil.which("rsync"):
        raise RunnerError("--no-shared-fs needs rsync here and on the hosts "
                          "(Debian: rsync)")
    logins = check_hosts_file(hosts_file)
    here = os.path.abspath(out_dir)
    # GNU parallel reads the entries as they are checked here, one a line.
    hosts_file = os.path.join(here, HOSTS_FILE)
    files.write_text(hosts_file, "".join(login + "\n" for login in logins))
    names = [os.path.relpath(run.run_dir, here) for run in runs]
    if shared_fs:
        names = [run.run_dir for run in runs]  # the same path on every host
    job = ["sh", "-c", REMOTE_JOB, "sh", zapata, _stdout_target(keep_stdout),
           _threads(), "{}", here]
    cmd = hosts_command(os.path.abspath(hosts_file), shared_fs, jobs) + job
    outcomes = {}
    with tempfile.TemporaryFile() as err:
        proc = subprocess.Popen(cmd, cwd=here, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=err)
        proc.stdin.write(b"".join(n.encode() + b"\0" for n in names))
        proc.stdin.close()
        for raw in proc.stdout:
            # The job log: Seq Host Starttime JobRuntime Send Receive Exitval
            # Signal Command, tab-separated, one line as each job ends.
            fields = raw.decode(errors="replace").rstrip("\n").split("\t")
            if len(fields) < 9 or not fields[0].isdigit():
                continue
            seq = int(fields[0])
            if not 1 <= seq <= len(runs):
                continue
            run = runs[seq - 1]
            code, signal = int(fields[6]), int(fields[7])
            outcome = Outcome(code if not signal else 128 + signal, fields[1])
            if signal:
                outcome.why = f"killed by signal {signal}"
            outcomes[run.run_dir] = outcome
            _progress(len(outcomes), len(runs), run, outcome, lang)
        proc.wait()
        err.seek(0)
        messages = err.read().decode("latin-1").splitlines()
    tagged = {n: [] for n in names}
    for line in messages:
        name, tab, text = line.partition("\t")
        if tab and name in tagged:
            if text.strip():
                tagged[name].append(text.strip())
        elif line.strip():
            print(line, file=sys.stderr)  # parallel's own warnings
    for run, name in zip(runs, names):
        outcome = outcomes.setdefault(run.run_dir, Outcome(-1))
        if outcome.code != 0 and outcome.why is None:
            outcome.why = remote_failure(outcome.code, zapata, tagged[name])
    return outcomes


def remote_failure(code, zapata, lines):
    """What a host list's failure code says, or None when it is the
    analysis's own (its stderr.txt tells)."""
    if code == SSH_FAILED:
        said = next((ln for ln in lines if ln.startswith("ssh:")),
                    lines[0] if lines else None)
        return "cannot be reached" + (f" ({said})" if said else "")
    if code == NOT_FOUND:
        return f"{zapata}: not found there (name it with --remote-zapata PATH)"
    if code == NOT_EXECUTABLE:
        return f"{zapata}: not executable there"
    if code == NO_RUN_DIR:
        return ("the run directory is not there (a sweep directory that is "
                "not shared needs --no-shared-fs)")
    if code == -1:
        return "the run did not report back" + (f" ({lines[-1]})" if lines else "")
    return None


# --- Slurm ---------------------------------------------------------------------

def task_script(zapata, keep_stdout):
    """The job array's script: task k runs the directory on line k of
    runs.txt, on the CPUs Slurm gave it."""
    return (
        "#!/bin/sh\n"
        "# One analysis of the sweep: task k runs the directory on line k of "
        f"{RUN_LIST}.\n"
        + RUN_FUNCTION
        + f'dir=$(sed -n "${{SLURM_ARRAY_TASK_ID}}p" {RUN_LIST})\n'
        + f"run {shlex.quote(zapata)} {_stdout_target(keep_stdout)} "
        '"${SLURM_CPUS_PER_TASK:-1}" "$dir"\n'
        # The collect step reads what went wrong from the run's stderr.txt.
        "s=$?\n"
        f'[ $s = {NOT_FOUND} ] && echo "$z: not found on node $(hostname)" > {zr.RUN_STDERR}\n'
        f'[ $s = {NOT_EXECUTABLE} ] && echo "$z: not executable on node $(hostname)" > {zr.RUN_STDERR}\n'
        "exit $s\n"
    )


def _sbatch(args, wait=False):
    """Submits with sbatch --parsable; returns (job id, process) with the
    process still running when `wait`."""
    cmd = ["sbatch", "--parsable"] + (["--wait"] if wait else []) + args
    try:
        proc = subprocess.Popen(cmd, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
    except FileNotFoundError:
        raise RunnerError("--slurm needs sbatch (Debian: slurm-client)") from None
    line = proc.stdout.readline().strip()
    job = line.split(";")[0]
    if not job.isdigit():
        proc.wait()
        said = (proc.stderr.read().strip().splitlines() or [line or "no job id"])[-1]
        raise RunnerError(f"sbatch: {said}")
    return job, proc


def submit_slurm(runs, args, zapata, collect_argv):
    """Submits the runs as one job array, one task and one CPU a run, and
    the collect step as a job that starts when every task has ended
    (afterany), whatever their status. Prints the two job ids; with `wait`,
    waits for the collect job and returns its exit status."""
    here = os.path.abspath(args.out)
    script = os.path.join(here, TASK_SCRIPT)
    files.write_text(script, task_script(zapata, args.keep_stdout))
    os.chmod(script, 0o755)
    common = []
    if args.partition:
        common.append(f"--partition={args.partition}")
    if args.time:
        common.append(f"--time={args.time}")
    array, _ = _sbatch(common + [
        "--job-name=zapata-sweep", f"--array=1-{len(runs)}",
        "--cpus-per-task=1", f"--chdir={here}",
        f"--output={os.path.join(here, 'slurm-%A_%a.log')}", script])
    print(f"{array} runs (job array of {len(runs)} tasks)", flush=True)
    collect, proc = _sbatch(common + [
        "--job-name=zapata-sweep-collect", f"--dependency=afterany:{array}",
        "--cpus-per-task=1", f"--chdir={os.getcwd()}",
        f"--output={os.path.join(here, COLLECT_LOG)}",
        "--wrap", shlex.join(collect_argv)], wait=args.wait)
    print(f"{collect} collect (after {array}; writes "
          f"{os.path.join(args.out, COLLECT_LOG)})", flush=True)
    if not args.wait:
        proc.wait()
        return 0
    proc.wait()
    try:
        with files.open_text(os.path.join(here, COLLECT_LOG), errors="replace") as f:
            sys.stdout.write(f.read())
    except OSError:
        pass
    return proc.returncode


# --- the sweep's command line ------------------------------------------------

# Options of the runners, which the collect step (the Slurm collect job)
# has no use for. --steps is not one of them: the collect checks that each
# run made the steps the sweep gave it.
RUN_SIDE = {"jobs", "zapata", "keep_stdout", "prepare_only", "collect_only",
            "hosts", "no_shared_fs", "remote_zapata", "slurm", "partition",
            "time", "wait"}


def add_arguments(parser):
    """The sweep's options of where the analyses run and of what every
    analysis is told."""
    where = parser.add_argument_group(
        "where the analyses run (default: here, --jobs at a time)")
    where.add_argument("--hosts", metavar="FILE",
                       help="run them over ssh on the hosts of FILE, through GNU "
                            "parallel (its --sshloginfile: user@host, N/host, "
                            "':' for this machine); --jobs is then per host")
    where.add_argument("--no-shared-fs", action="store_true",
                       help="with --hosts: the hosts do not share the sweep "
                            "directory; each run's directory goes over and "
                            "comes back")
    where.add_argument("--remote-zapata", metavar="PATH",
                       help="the zapata of the hosts or of the Slurm nodes "
                            "(default: zapata on their PATH; for Slurm the one "
                            "found here)")
    where.add_argument("--slurm", action="store_true",
                       help="submit them as a Slurm job array and the collect "
                            "step as a job after it; print the job ids")
    where.add_argument("--partition", help="with --slurm: the partition")
    where.add_argument("--time", metavar="T",
                       help="with --slurm: the time limit of each job")
    where.add_argument("--wait", action="store_true",
                       help="with --slurm: wait for the collect job and exit "
                            "with its status")
    told = parser.add_argument_group("options given to every analysis")
    told.add_argument("--boundary", choices=("pml", "damping"),
                      help="zapata --boundary=KIND (default: pml, the "
                           "absorbing layer; damping answers for a box of "
                           "soil)")
    told.add_argument("--pml-cells", metavar="N",
                      type=arguments.option_type(arguments.count, "--pml-cells",
                                                 least=1, most=zo.PML_CELLS_MOST),
                      help="zapata --pml-cells=N")
    told.add_argument("--damping", metavar="XI",
                      type=arguments.option_type(damping_text, "--damping"),
                      help="zapata --damping=XI: the soil's own damping ratio, "
                           "0 to 0.2, or XI1,XI2 one for each stratum")
    told.add_argument("--steps", metavar="N",
                      type=arguments.option_type(arguments.count, "--steps",
                                                 least=zr.DEFAULT_STEPS, most=MOST_STEPS),
                      help=f"zapata --steps=N (at least {zr.DEFAULT_STEPS}); with "
                           f"the absorbing layer the default leaves {PML_PERIODS} "
                           f"periods of the load after step {zr.RAMP_END_STEP}")


def check_arguments(args):
    """Refuses options that do not go together."""
    if args.hosts and args.slurm:
        raise RunnerError("--hosts and --slurm: choose one")
    if (args.hosts or args.slurm) and (args.prepare_only or args.collect_only):
        raise RunnerError("--prepare-only and --collect-only run nothing: "
                          "leave out --hosts and --slurm")
    if args.no_shared_fs and not args.hosts:
        raise RunnerError("--no-shared-fs goes with --hosts")
    for flag, given in (("--partition", args.partition), ("--time", args.time),
                        ("--wait", args.wait)):
        if given and not args.slurm:
            raise RunnerError(f"{flag} goes with --slurm")
    if args.remote_zapata and not (args.hosts or args.slurm):
        raise RunnerError("--remote-zapata goes with --hosts or --slurm "
                          "(here: --zapata)")
    if args.hosts and args.zapata:
        raise RunnerError("--zapata names the program here; the hosts' is "
                          "--remote-zapata")
    if args.steps is not None and not zr.DEFAULT_STEPS <= args.steps <= MOST_STEPS:
        raise RunnerError(f"--steps takes {zr.DEFAULT_STEPS} to {MOST_STEPS}")
    if args.pml_cells is not None and args.pml_cells < 1:
        raise RunnerError("--pml-cells must be at least 1")
    if args.pml_cells is not None and args.boundary == "damping":
        raise RunnerError("--pml-cells goes with the absorbing layer, not "
                          "--boundary=damping")
    if args.hosts:
        check_hosts_file(args.hosts)


def program(args, find_here):
    """The zapata the runs start: on the hosts the one named or on their
    PATH; for Slurm the one named or the one found here, a path the nodes
    share; here the one `find_here` finds. None when nothing runs."""
    if args.prepare_only or args.collect_only:
        return None
    if args.hosts:
        return args.remote_zapata or "zapata"
    if args.slurm and args.remote_zapata:
        return args.remote_zapata
    return find_here(args.zapata)


def run(runs, args, zapata, points=0):
    """Runs every analysis, on the hosts or here. Here, with fewer analyses
    than the jobs, each takes its share of them as threads, one per
    THREAD_POINTS of its `points` grid points at most, as zapata itself
    counts them."""
    if args.hosts:
        return run_hosts(runs, args.out, args.hosts, zapata,
                         not args.no_shared_fs, args.keep_stdout, args.jobs, args.lang)
    jobs = args.jobs or default_jobs()
    threads = max(1, min(jobs // max(len(runs), 1), points // THREAD_POINTS))
    return run_local(runs, zapata, jobs, args.keep_stdout, threads, args.lang)


def run_args(args, fr_text):
    """The program's options for the run at frequency `fr_text`."""
    options = zapata_args(fr_text, args.boundary, args.pml_cells, args.steps,
                          getattr(args, "damping", None))
    for option in options:
        if option.startswith("--steps=") and int(option[8:]) > MOST_STEPS:
            raise RunnerError(f"fr = {fr_text}: {PML_PERIODS} periods need "
                              f"more than {MOST_STEPS} steps")
    return options


def collect_argv(parser, args, tool):
    """The sweep's command line for its collect step alone: the arguments it
    was given, less those of the runners, and --collect-only."""
    argv = [sys.executable, tool]
    for action in parser._actions:
        if action.dest in RUN_SIDE or action.dest == "help":
            continue
        value = getattr(args, action.dest, None)
        if not action.option_strings:
            argv.append(os.path.abspath(value) if action.dest == "input" else value)
            continue
        option = action.option_strings[-1]
        if isinstance(value, bool):
            if value:
                argv.append(option)
        elif isinstance(value, list):
            argv += [f"{option}={v}" for v in value]
        elif value is not None and value != action.default:
            argv.append(f"{option}={value}")
    return argv + ["--collect-only"]


def edges(args):
    """What meets the waves at the edges of the runs, for the collect step."""
    from . import analysis as za
    if args.boundary == "damping":
        return za.DAMPING
    return za.Edges("pml", args.pml_cells or za.DAMPING.cells)


def explain(outcome, own_line):
    """The failure line of a run: the runner's word on it, else the run's own
    error line, after the host it ran on."""
    why = (outcome.why if outcome else None) or own_line
    if outcome and outcome.host:
        return f"{_where(outcome.host)}: {why}"
    return why
