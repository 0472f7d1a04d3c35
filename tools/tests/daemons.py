"""Real servers for the sweep's remote runners, started for a test and
stopped after it: OpenSSH's sshd and a single-node Slurm cluster (munged,
slurmctld, slurmd), each listening on 127.0.0.1 only, on free ports, with
its keys, configuration and state in a temporary directory.

In CI (CI=true) a server that cannot be had is a failure showing its log;
elsewhere the tests that need it are skipped with a message when its
packages are missing."""

import os
import shutil
import socket
import subprocess
import time
import unittest

IN_CI = os.environ.get("CI") == "true"
LOOPBACK = "127.0.0.1"
START_SECONDS = 30.0


class DaemonError(Exception):
    """A server that did not come up; the text holds its log."""


def require(programs, why):
    """Skips the calling test (outside CI) or fails it (in CI) when one of
    `programs` is missing or this process is not root."""
    missing = [p for p in programs if not shutil.which(p)]
    problem = None
    if missing:
        problem = (f"{why}: {', '.join(missing)} not installed "
                   "(tools/install-deps.sh installs them)")
    elif os.geteuid() != 0:
        problem = f"{why}: the servers are started as root"
    if problem:
        if IN_CI:
            raise AssertionError(problem)
        raise unittest.SkipTest(problem)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind((LOOPBACK, 0))
        return s.getsockname()[1]


def _log(path):
    try:
        with open(path, errors="replace") as f:
            return f.read()[-4000:]
    except OSError:
        return "(no log)"


def wait_until(ready, proc, what, log):
    """Polls `ready()` every 0.1 s until it holds; fails with the log when
    the process ends first or START_SECONDS pass."""
    deadline = time.monotonic() + START_SECONDS
    while not ready():
        if proc is not None and proc.poll() is not None:
            raise DaemonError(f"{what} ended with status {proc.returncode}:\n"
                              + _log(log))
        if time.monotonic() > deadline:
            raise DaemonError(f"{what} not ready after {START_SECONDS:g} s:\n"
                              + _log(log))
        time.sleep(0.1)


def listening(port):
    def ready():
        try:
            with socket.create_connection((LOOPBACK, port), timeout=1.0):
                return True
        except OSError:
            return False
    return ready


def stop(procs):
    """Stops the processes this module started, by their own handles."""
    for proc in procs:
        if proc.poll() is None:
            proc.terminate()
    for proc in procs:
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def _spawn(argv, log, env=None):
    out = open(log, "ab")
    try:
        return subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=out,
                                stderr=subprocess.STDOUT, env=env)
    finally:
        out.close()


class SshHosts:
    """Two sshd servers on 127.0.0.1 that stand for two hosts, h1 and h2,
    each with a home directory of its own (the working directory of every
    command sent to it), and h3, an address with nothing listening. The
    client side is the ssh configuration `config` (PARALLEL_SSH="ssh -F
    config"), with its key and known-hosts file."""

    NAMES = ("h1", "h2")

    def __init__(self, root):
        self.root = root
        self.procs = []
        self.config = os.path.join(root, "ssh_config")
        self.homes = {}

    def start(self):
        sshd = shutil.which("sshd") or "/usr/sbin/sshd"
        keygen = ["ssh-keygen", "-q", "-t", "ed25519", "-N", ""]
        host_key = os.path.join(self.root, "host_key")
        client_key = os.path.join(self.root, "client_key")
        subprocess.run(keygen + ["-f", host_key], check=True)
        subprocess.run(keygen + ["-f", client_key], check=True)
        authorized = os.path.join(self.root, "authorized_keys")
        shutil.copy(client_key + ".pub", authorized)
        with open(host_key + ".pub") as f:
            host_pub = " ".join(f.read().split()[:2])
        known = os.path.join(self.root, "known_hosts")
        # sshd refuses to start as root without its privilege-separation
        # directory, which a machine that never ran the service lacks.
        os.makedirs("/run/sshd", mode=0o755, exist_ok=True)
        ports = {name: free_port() for name in self.NAMES + ("h3",)}
        client = []
        known_lines = []
        for name in self.NAMES:
            port = ports[name]
            home = os.path.join(self.root, "home-" + name)
            os.mkdir(home)
            self.homes[name] = home
            conf = os.path.join(self.root, f"sshd_{name}")
            with open(conf, "w") as f:
                f.write(
                    f"ListenAddress {LOOPBACK}:{port}\n"
                    f"HostKey {host_key}\n"
                    f"AuthorizedKeysFile {authorized}\n"
                    "PidFile none\n"
                    "StrictModes no\n"
                    "UsePAM no\n"
                    "PasswordAuthentication no\n"
                    "KbdInteractiveAuthentication no\n"
                    "PermitRootLogin prohibit-password\n"
                    # A login of its own: this home, and every command
                    # started in it, as a login's would be.
                    f"SetEnv HOME={home}\n"
                    'ForceCommand cd "$HOME" && exec "$SHELL" -c '
                    '"$SSH_ORIGINAL_COMMAND"\n')
            log = os.path.join(self.root, f"sshd_{name}.log")
            proc = _spawn([sshd, "-D", "-e", "-f", conf], log)
            self.procs.append(proc)
            wait_until(listening(port), proc, f"sshd for {name}", log)
            known_lines.append(f"[{LOOPBACK}]:{port} {host_pub}\n")
        with open(known, "w") as f:
            f.writelines(known_lines)
        for name in self.NAMES + ("h3",):
            client.append(
                f"Host {name}\n"
                f"  HostName {LOOPBACK}\n"
                f"  Port {ports[name]}\n"
                "  User root\n"
                f"  IdentityFile {client_key}\n"
                "  IdentitiesOnly yes\n"
                f"  UserKnownHostsFile {known}\n"
                "  StrictHostKeyChecking yes\n"
                "  BatchMode yes\n"
                "  ConnectTimeout 10\n")
        with open(self.config, "w") as f:
            f.writelines(client)
        return self

    def env(self, base=None):
        """The environment under which parallel reaches these hosts."""
        env = dict(base if base is not None else os.environ)
        env["PARALLEL_SSH"] = f"ssh -F {self.config}"
        return env

    def stop(self):
        stop(self.procs)


class SlurmCluster:
    """munged, slurmctld and slurmd on this machine, the only node, with the
    cluster's configuration, keys, state and logs under `root`. The client
    commands find it through SLURM_CONF (env())."""

    NODE = "zapatanode"
    PARTITION = "sweep"

    def __init__(self, root):
        self.root = root
        self.procs = []
        self.conf = os.path.join(root, "slurm.conf")
        self.logs = {}

    def start(self):
        munge_dir = os.path.join(self.root, "munge")
        state = os.path.join(self.root, "state")
        spool = os.path.join(self.root, "spool")
        for d in (munge_dir, state, spool):
            os.mkdir(d)
        os.chmod(munge_dir, 0o711)  # munged wants its socket's directory searchable
        key = os.path.join(munge_dir, "munge.key")
        socket_path = os.path.join(munge_dir, "munge.socket")
        subprocess.run(["mungekey", "--create", f"--keyfile={key}"], check=True)
        log = self._log("munged")
        munged = _spawn(["munged", "--foreground", "--force",
                         f"--socket={socket_path}", f"--key-file={key}",
                         f"--log-file={log}",
                         f"--pid-file={os.path.join(munge_dir, 'munged.pid')}",
                         f"--seed-file={os.path.join(munge_dir, 'munged.seed')}"],
                        log)
        self.procs.append(munged)
        wait_until(lambda: os.path.exists(socket_path), munged, "munged", log)

        hardware = subprocess.run(["slurmd", "-C"], capture_output=True,
                                  text=True, check=True).stdout.splitlines()[0]
        node = " ".join(w for w in hardware.split()
                        if not w.startswith(("NodeName=", "RealMemory=")))
        host = socket.gethostname().split(".")[0]
        ctld_port, d_port = free_port(), free_port()
        with open(self.conf, "w") as f:
            f.write(
                "ClusterName=zapatatest\n"
                f"SlurmctldHost={host}({LOOPBACK})\n"
                f"SlurmctldPort={ctld_port}\n"
                f"SlurmdPort={d_port}\n"
                "SlurmUser=root\n"
                "SlurmdUser=root\n"
                "AuthType=auth/munge\n"
                "CredType=cred/munge\n"
                f"AuthInfo=socket={socket_path}\n"
                f"StateSaveLocation={state}\n"
                f"SlurmdSpoolDir={spool}\n"
                f"SlurmctldPidFile={os.path.join(self.root, 'slurmctld.pid')}\n"
                f"SlurmdPidFile={os.path.join(self.root, 'slurmd.pid')}\n"
                "ProctrackType=proctrack/linuxproc\n"
                "TaskPlugin=task/none\n"
                "SelectType=select/cons_tres\n"
                "SelectTypeParameters=CR_Core\n"
                "MpiDefault=none\n"
                "SwitchType=switch/none\n"
                "JobAcctGatherType=jobacct_gather/none\n"
                "AccountingStorageType=accounting_storage/none\n"
                "MailProg=/bin/true\n"
                "ReturnToService=2\n"
                f"NodeName={self.NODE} NodeHostname={host} NodeAddr={LOOPBACK} "
                f"{node} RealMemory=1000 State=UNKNOWN\n"
                f"PartitionName={self.PARTITION} Nodes={self.NODE} Default=YES "
                "MaxTime=INFINITE State=UP\n")
        env = self.env()
        ctld = _spawn(["slurmctld", "-D", "-i"], self._log("slurmctld"), env)
        self.procs.append(ctld)
        slurmd = _spawn(["slurmd", "-D", "-N", self.NODE], self._log("slurmd"), env)
        self.procs.append(slurmd)

        def idle():
            for proc, name in ((ctld, "slurmctld"), (slurmd, "slurmd")):
                if proc.poll() is not None:
                    raise DaemonError(f"{name} ended with status "
                                      f"{proc.returncode}:\n"
                                      + _log(self._log(name)))
            done = subprocess.run(["sinfo", "-h", "-n", self.NODE, "-o", "%t"],
                                  capture_output=True, text=True, env=env)
            return done.stdout.strip() == "idle"

        try:
            wait_until(idle, None, "the Slurm node", self._log("slurmd"))
        except DaemonError as e:
            raise DaemonError(f"{e}\nslurmctld:\n{_log(self._log('slurmctld'))}") from None
        return self

    def _log(self, name):
        return self.logs.setdefault(name, os.path.join(self.root, name + ".log"))

    def env(self, base=None):
        env = dict(base if base is not None else os.environ)
        env["SLURM_CONF"] = self.conf
        return env

    def stop(self):
        # Jobs of a test that failed half way are cancelled while the
        # daemons are there to end them; then slurmd before slurmctld.
        if len(self.procs) == 3 and all(p.poll() is None for p in self.procs):
            subprocess.run(["scancel", f"--partition={self.PARTITION}"],
                           env=self.env(), capture_output=True, timeout=30)
        stop(list(reversed(self.procs)))
