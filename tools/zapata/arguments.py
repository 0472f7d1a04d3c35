"""The numbers of the tools' command lines: reals, counts, lists and ranges.

Every number a tool takes ends, one way or another, as an answer or an
option of the program, which holds it in single precision; a number that
single precision cannot hold (1e400, 1e-999999999), one that is not a
number at all (NaN, Inf, '', 'abc') or one out of its option's range is
refused here with one line, before any arithmetic is done on it: an
exponent of a billion would otherwise reach the decimal arithmetic of a
range (an overflow) or a directory name (a million digits).

    real(text, what, ...)     -> float
    count(text, what, ...)    -> int
    values(text, what, ...)   -> [text, ...]   '2:40:2', '5e7,1e8', ...
    Parser                    argparse, its refusals one line, status 2

Every refusal is an ArgumentError, whose text names the option; a tool
prints it as 'TOOL: error: TEXT' and exits with BAD_ARGUMENTS.
"""

import argparse
import decimal
import re
import sys

BAD_ARGUMENTS = 2

# The largest finite single-precision real, and the smallest normal one:
# the program flushes smaller ones to zero.
FLOAT_MAX = decimal.Decimal("3.40282347e38")
FLOAT_MIN = decimal.Decimal("1.17549435e-38")
# More significant digits than any answer needs, and few enough that a value
# written out in full stays a short directory name.
MOST_DIGITS = 17
# A number's text beyond this is a slip, whatever it holds.
MOST_CHARACTERS = 64
# More values than any list needs: a list beyond it is a typing slip.
MOST_VALUES = 10000

# A plain number: digits with at most one decimal point, an optional
# exponent, an optional sign. No NaN or infinity: no answer can take one.
_PLAIN = re.compile(r"[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?")
_NOT_FINITE = re.compile(r"[+-]?(?:nan|inf(?:inity)?)", re.IGNORECASE)

# Wide enough that a range's values (at most MOST_DIGITS digits each, their
# exponents within single precision's) are added exactly.
_EXACT = decimal.Context(prec=200, Emax=999, Emin=-999,
                         traps=[decimal.InvalidOperation, decimal.DivisionByZero,
                                decimal.Overflow])


class ArgumentError(Exception):
    """A command line a tool refuses: one line, exit status BAD_ARGUMENTS."""


def shown(text):
    """The text as a refusal quotes it: control characters visible, and a
    long text cut, so that the refusal stays one short line."""
    quoted = repr(text[:MOST_CHARACTERS] + ("..." if len(text) > MOST_CHARACTERS else ""))
    return quoted


def _digits(value):
    """The significant digits of a finite decimal, trailing zeros dropped."""
    digits = value.as_tuple().digits
    while len(digits) > 1 and digits[-1] == 0:
        digits = digits[:-1]
    return len(digits)


def decimal_number(text, what):
    """A number of the command line as an exact decimal that single
    precision holds: finite, at most FLOAT_MAX in size, zero or at least
    FLOAT_MIN, at most MOST_DIGITS significant digits."""
    stripped = text.strip(" \t")
    if not stripped:
        raise ArgumentError(f"{what}: an empty value; give a number")
    if _NOT_FINITE.fullmatch(stripped):
        raise ArgumentError(f"{what}: {shown(text)} is not a finite number")
    if len(stripped) > MOST_CHARACTERS or not _PLAIN.fullmatch(stripped):
        raise ArgumentError(f"{what}: {shown(text)} is not a number")
    value = decimal.Decimal(stripped)
    # adjusted() is the exponent of the leading digit, read without any
    # arithmetic, so it cannot overflow however large the exponent typed.
    if value and value.copy_abs().adjusted() > FLOAT_MAX.adjusted():
        raise ArgumentError(f"{what}: {shown(text)} is beyond single precision "
                            "(at most 3.4e38)")
    if value and value.copy_abs().adjusted() < FLOAT_MIN.adjusted() - 1:
        raise ArgumentError(f"{what}: {shown(text)} is too small for single "
                            "precision (0, or at least 1.2e-38 in size)")
    if value and not FLOAT_MIN <= value.copy_abs() <= FLOAT_MAX:
        raise ArgumentError(f"{what}: {shown(text)} is beyond single precision "
                            "(0, or 1.2e-38 to 3.4e38 in size)")
    if value and _digits(value) > MOST_DIGITS:
        raise ArgumentError(f"{what}: {shown(text)} has more than {MOST_DIGITS} "
                            "significant digits")
    # -0 is 0: a directory named fr_-0 would not be the run of fr_0.
    return value if value else decimal.Decimal(0)


def _check_range(value, what, text, positive, least, most, below, above=None):
    if positive and not value > 0:
        raise ArgumentError(f"{what}: {shown(text)} must be positive")
    if above is not None and not value > above:
        raise ArgumentError(f"{what}: {shown(text)} must be more than {above}")
    if least is not None and value < least:
        raise ArgumentError(f"{what}: {shown(text)} must be at least {least}")
    if most is not None and value > most:
        raise ArgumentError(f"{what}: {shown(text)} must be at most {most}")
    if below is not None and not value < below:
        raise ArgumentError(f"{what}: {shown(text)} must be less than {below}")


def real(text, what, positive=False, least=None, most=None, below=None, above=None):
    """A real of the command line as a float, refused (ArgumentError) unless
    single precision holds it and it is within the limits given."""
    value = decimal_number(text, what)
    _check_range(value, what, text, positive, least, most, below, above)
    return float(value)


def decimal_text(value):
    """A decimal written without exponent and without trailing zeros, as
    the program and a directory name read it alike."""
    return format(_EXACT.normalize(value), "f")


def single_value(text, what, positive=True):
    """One plain number of the command line as its text without exponent."""
    if "," in text or ":" in text:
        raise ArgumentError(f"{what}: {shown(text)} is a list; give one value")
    value = decimal_number(text, what)
    _check_range(value, what, text, positive, None, None, None)
    return decimal_text(value)


def count(text, what, least=1, most=None):
    """A whole number written in decimal digits alone, least to most."""
    stripped = text.strip(" \t")
    span = f"{least} to {most}" if most is not None else f"{least} up"
    if not stripped.isascii() or not stripped.isdigit() or len(stripped) > 10:
        raise ArgumentError(f"{what}: {shown(text)} is not a whole number "
                            f"({span})")
    n = int(stripped)
    if n < least or (most is not None and n > most):
        raise ArgumentError(f"{what}: {shown(text)} is out of range ({span})")
    return n


def values(text, what, positive=True, least=None, below=None, most_values=MOST_VALUES):
    """'2:40:2' (first:last:step, last included), 'first:last' (step 1), a
    single value, or a comma list of these: the values as texts without
    exponent, in increasing order. Each value single precision holds; every
    one positive when `positive`, at least `least`, below `below`."""
    found = []
    for part in text.split(","):
        pieces = part.split(":")
        if len(pieces) > 3:
            raise ArgumentError(f"{what}: {shown(part)} is not first:last:step")
        numbers = [decimal_number(p, what) for p in pieces]
        if len(numbers) == 1:
            found.append(numbers[0])
            continue
        first, last = numbers[0], numbers[1]
        step = numbers[2] if len(numbers) == 3 else decimal.Decimal(1)
        if not step > 0:
            raise ArgumentError(f"{what}: the step of {shown(part)} must be positive")
        if last < first:
            raise ArgumentError(f"{what}: {shown(part)} runs backwards")
        if _EXACT.divide(_EXACT.subtract(last, first), step) >= most_values:
            raise ArgumentError(f"{what}: {shown(part)} makes more than "
                                f"{most_values} values")
        k = 0
        while True:
            value = _EXACT.add(first, _EXACT.multiply(k, step))
            if value > last:
                break
            if _digits(value) > MOST_DIGITS:
                raise ArgumentError(f"{what}: {shown(part)} makes values of more "
                                    f"than {MOST_DIGITS} significant digits")
            found.append(value)
            k += 1
        if len(found) > most_values:
            raise ArgumentError(f"{what}: more than {most_values} values")
    if len(found) > most_values:
        raise ArgumentError(f"{what}: more than {most_values} values")
    for value in found:
        _check_range(value, what, decimal_text(value), positive, least, None, below)
    texts = [decimal_text(v) for v in sorted(found)]
    if len(set(texts)) != len(texts):
        raise ArgumentError(f"{what}: a value is given twice")
    return texts


def reals(text, what, **limits):
    """A comma list of reals (no ranges) as floats, in the order given."""
    return [real(item, what, **limits) for item in text.split(",")]


def words(text, what, choices, single=False):
    """A comma list of words each one of `choices` (one word when
    `single`), in the order given, none twice."""
    found = text.split(",")
    if single and len(found) != 1:
        raise ArgumentError(f"{what}: {shown(text)}: one of {', '.join(choices)}, "
                            "not a list")
    for word in found:
        if word not in choices:
            raise ArgumentError(f"{what}: {shown(word)} is not one of "
                                + ", ".join(choices))
    if len(set(found)) != len(found):
        raise ArgumentError(f"{what}: a value is given twice")
    return found


# --- argparse --------------------------------------------------------------


def option_type(function, what, **limits):
    """An argparse type that reads with `function` (real, count, values,
    ...), its refusal argparse's own: one line through Parser.error."""

    def read(text):
        try:
            return function(text, what, **limits)
        except ArgumentError as e:
            raise argparse.ArgumentTypeError(str(e)) from None

    read.__name__ = function.__name__
    return read


class Parser(argparse.ArgumentParser):
    """argparse whose refusal is one line, 'PROG: error: TEXT', and exit
    status BAD_ARGUMENTS; the usage is left to --help."""

    def error(self, message):
        refuse(self.prog, message)

    def _print_message(self, message, file=None):
        # --help and --version to a closed standard output: argparse would
        # write the text to stderr instead and exit 0, as if it were given.
        if message and file is None:
            try:
                sys.stderr.write(f"{self.prog}: standard output is closed; nothing "
                                 "written\n")
            except (AttributeError, OSError):
                pass
            sys.exit(1)
        super()._print_message(message, file)

    def _get_value(self, action, arg_string):
        # A type's own refusal already names the option; argparse would
        # prefix it with 'argument --fr:' a second time.
        type_func = self._registry_get("type", action.type, action.type)
        try:
            return type_func(arg_string)
        except argparse.ArgumentTypeError as e:
            raise argparse.ArgumentError(None, str(e)) from None
        except (TypeError, ValueError):
            raise argparse.ArgumentError(
                action, f"invalid value: {shown(arg_string)}") from None


def refuse(prog, message):
    """Writes the refusal line and exits with BAD_ARGUMENTS."""
    # One line whatever the message holds: a name it quotes is already
    # escaped (shown), argparse's own texts may wrap.
    line = str(message).replace("\r", " ").replace("\n", " ")
    try:
        sys.stderr.write(f"{prog}: error: {line}\n")
        sys.stderr.flush()
    except OSError:
        pass
    sys.exit(BAD_ARGUMENTS)
