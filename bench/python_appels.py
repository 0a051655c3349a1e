"""The Python module against the same work in C++ (bench/python_reference.cpp): saison() on the
bundled station, and a model call on tiny NumPy arrays. Run from the source folder after a
build with the benchmarks:

    PYTHONPATH=build/python /usr/bin/python3 bench/python_appels.py [build]

Each figure is the median of many timeit repeats; with the build folder given, the C++ cases are
run too and the ratio of saison() to the pipeline, and the microseconds a call costs beyond the
registry call, are printed beside them.
"""

import json
import os
import statistics
import subprocess
import sys
import timeit

import numpy as np

import qel_vimbo10 as qv

ICI = os.path.dirname(os.path.abspath(__file__))
STATION = os.path.join(ICI, "..", "data", "NY_Ithaca_13_E-2022-hourly.csv")


def médiane(appel, nombre, répétitions):
    """Median time of one call, in microseconds."""
    return statistics.median(timeit.repeat(appel, number=nombre, repeat=répétitions)) / nombre * 1e6


# The tiny inputs, made by the formulas of bench/python_reference.cpp.
def jours(n=8):
    i = np.arange(n)
    return (10.0 + 0.5 * i).astype(np.float32), (2.0 + 0.25 * i).astype(np.float32)


def heures(n=24):
    i = np.arange(n)
    dates = np.datetime64("2022-04-20T01:00:00") + i.astype("timedelta64[h]")
    return (
        dates.astype("datetime64[s]"),
        (9.0 + 0.25 * i).astype(np.float32),
        (7.0 + 0.25 * i).astype(np.float32),
        (8.0 + 0.25 * i).astype(np.float32),
        np.full(n, 95.0, dtype=np.float32),
        np.where(i < 12, 0.5, 0.0).astype(np.float32),
        np.zeros(n, dtype=np.int16),
    )


def référence(build):
    """The C++ figures (microseconds) by benchmark name, or {} without a build folder."""
    if not build:
        return {}
    sortie = subprocess.run(
        [os.path.join(build, "bench_python_reference"), "--benchmark_format=json", "--benchmark_repetitions=9",
         "--benchmark_report_aggregates_only=true"],
        capture_output=True, text=True, check=True).stdout
    facteur = {"ns": 1e-3, "us": 1.0, "ms": 1e3}
    return {b["run_name"]: b["real_time"] * facteur[b["time_unit"]]
            for b in json.loads(sortie)["benchmarks"] if b.get("aggregate_name") == "median"}


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else None
    tmax, tmin = jours()
    hoplocampe = qv.créer("clsHoplocampe")
    méthode = hoplocampe.VimboHoplocampe
    tavelure = qv.créer("clsTavelureQelVorp")
    séries = heures()
    qv.saison(STATION)  # the first run loads what the models read once

    appels = [
        ("saison(path)", "BM_SaisonPipeline", lambda: qv.saison(STATION), 1, 31),
        ("VimboHoplocampe, 8 days, method kept", "BM_RegistreHoplocampe", lambda: méthode(tmax, tmin), 5000, 31),
        ("VimboHoplocampe, 8 days, late-bound", "BM_RegistreHoplocampe",
         lambda: hoplocampe.VimboHoplocampe(tmax, tmin), 5000, 31),
        ("VimboHoplocampe, 8 days, keywords", "BM_RegistreHoplocampe",
         lambda: méthode(températureMaxAir=tmax, températureMinAir=tmin), 5000, 31),
        ("VimboTavelureQelVorp, 24 hours, late-bound", "BM_RegistreTavelureQelVorp",
         lambda: tavelure.VimboTavelureQelVorp(*séries), 2000, 31),
    ]
    c = référence(build)
    print(f"qel_vimbo10 {qv.__version__}, medians")
    for nom, nomC, appel, nombre, répétitions in appels:
        t = médiane(appel, nombre, répétitions)
        ligne = f"{nom:46s} {t:10.2f} µs"
        if nomC in c:
            if nombre == 1:
                ligne += f"   C++ {c[nomC]:10.2f} µs   ratio {t / c[nomC]:.2f}"
            else:
                ligne += f"   C++ {c[nomC]:10.2f} µs   overhead {t - c[nomC]:6.2f} µs"
        print(ligne)


if __name__ == "__main__":
    main()
