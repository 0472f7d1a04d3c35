#!/usr/bin/python3
"""How far the results of two builds of zapata lie apart on the same input.

Usage: platform-difference.py DIR_A DIR_B [FILE ...]

Each directory holds the files one run left (the console as stdout.txt and
the three result files). Every file must have the same layout in both: the
same bytes outside the numbers, each number in a field of the same columns
(a number of another sign or size may take more or fewer of the field's
padding spaces). Prints for each file two figures:
  any     the largest relative difference |a - b| / max(|a|, |b|) of any pair
          of numbers, which is large where a number crosses zero;
  column  the largest |a - b| over the largest |a| of the same column of the
          file (the k-th number of lines of the same kind), the difference
          measured against the size of the quantity.
Exits with status 1 when a layout differs.
"""

import math
import re
import sys
from pathlib import Path

NUMBER = re.compile(rb"-?(?:\d+\.?\d*|\.\d+)(?:[EeDd][-+]?\d+)?|NaN|-?Infinity")
FILES = ["stdout.txt", "asentamientosDominio.txt", "acelero2.txt", "puntosModelar.txt"]


def value(token):
    return float(token.replace(b"D", b"E").replace(b"d", b"e"))


FIELD = re.compile(rb" *(?:" + NUMBER.pattern + rb")")


def layout(text):
    """The text with every number, and the spaces that pad it to the width of
    its field, replaced by as many '#' as they have bytes."""
    return FIELD.sub(lambda m: b"#" * len(m.group()), text)


def numbers(text):
    """(kind, k, value) for each number: kind is its line's layout."""
    found = []
    for line in text.split(b"\n"):
        kind = layout(line)
        for k, m in enumerate(NUMBER.finditer(line)):
            found.append(((kind, k), value(m.group())))
    return found


def differences(a, b):
    """(any, column) for two texts, or None when their layouts differ."""
    if layout(a) != layout(b):
        return None
    pairs = list(zip(numbers(a), numbers(b)))
    largest = {}
    for (column, x), _ in pairs:
        if math.isfinite(x):
            largest[column] = max(largest.get(column, 0.0), abs(x))
    worst_any = worst_column = 0.0
    for (column, x), (_, y) in pairs:
        if x == y or (math.isnan(x) and math.isnan(y)):
            continue
        if not (math.isfinite(x) and math.isfinite(y)):
            return (math.inf, math.inf)
        worst_any = max(worst_any, abs(x - y) / max(abs(x), abs(y)))
        worst_column = max(worst_column, abs(x - y) / largest[column])
    return (worst_any, worst_column)


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    first, second = Path(argv[1]), Path(argv[2])
    status = 0
    for name in argv[3:] or FILES:
        d = differences((first / name).read_bytes(), (second / name).read_bytes())
        if d is None:
            print(f"{name}: layouts differ")
            status = 1
        else:
            print(f"{name}: any {d[0]:.3g}, column {d[1]:.3g}")
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
