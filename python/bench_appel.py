"""Cost of one call of a degree-day method from Python on a 245-day season (1 March to
31 October of the bundled station), against the computation alone.

    PYTHONPATH=build/python /usr/bin/python3 python/bench_appel.py [data/NY_Ithaca_13_E-2022-hourly.csv]

Prints microseconds per call (best of several timeit repeats) for the forms a script uses.
"""

import os
import sys
import timeit

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "tests"))
if len(sys.argv) > 1:
    os.environ["QEL_DONNEES"] = os.path.dirname(os.path.abspath(sys.argv[1]))

import qel_vimbo10 as qv  # noqa: E402
from commun import journalier  # noqa: E402


def mesurer(énoncé, nombre=2000, répétitions=7):
    return min(timeit.repeat(énoncé, number=nombre, repeat=répétitions)) / nombre * 1e6


def main():
    _, tmax, tmin = journalier()
    m = qv.créer("clsHoplocampe")
    méthode = m.VimboHoplocampe
    tmax64, tmin64 = tmax.astype(np.float64), tmin.astype(np.float64)
    listes = tmax.tolist(), tmin.tolist()
    cas = [
        ("float32 arrays, keywords", lambda: m.VimboHoplocampe(températureMaxAir=tmax, températureMinAir=tmin)),
        ("float32 arrays, positional, method kept", lambda: méthode(tmax, tmin)),
        ("float64 arrays (converted)", lambda: méthode(tmax64, tmin64)),
        ("lists of float (converted)", lambda: méthode(*listes)),
        ("property read (TBase)", lambda: m.TBase),
    ]
    print(f"{len(tmax)} days, qel_vimbo10 {qv.__version__}")
    for nom, appel in cas:
        print(f"{nom:42s} {mesurer(appel):8.2f} µs per call")


if __name__ == "__main__":
    main()
