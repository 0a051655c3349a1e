"""The Python module against the same work in C++ (bench/python_reference.cpp): saison() on the
bundled station, and a model call on tiny NumPy arrays. Run from the source folder after a
build with the benchmarks:

    PYTHONPATH=build/python /usr/bin/python3 bench/python_appels.py [build [rounds]]

Each figure is the median CPU time of many timeit repeats; with the build folder given, the C++ cases are
run after each round of the Python ones (5 rounds by default), and the ratio of saison() to the
pipeline, and the microseconds a call costs beyond the registry call, are printed beside them
(medians of the rounds' own ratios and differences).
"""

import json
import os
import statistics
import subprocess
import sys
import time
import timeit

import numpy as np

import qel_vimbo10 as qv

ICI = os.path.dirname(os.path.abspath(__file__))
STATION = os.path.join(ICI, "..", "data", "NY_Ithaca_13_E-2022-hourly.csv")


def médiane(appel, nombre, répétitions):
    """Median CPU time of one call, in microseconds (the process's own time: on a shared machine
    the time it waits for a core is not its work)."""
    return statistics.median(timeit.repeat(appel, number=nombre, repeat=répétitions, timer=time.process_time)) \
        / nombre * 1e6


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
        [os.path.join(build, "bench_python_reference"), "--benchmark_format=json", "--benchmark_repetitions=3",
         "--benchmark_report_aggregates_only=true"],
        capture_output=True, text=True, check=True).stdout
    facteur = {"ns": 1e-3, "us": 1.0, "ms": 1e3}
    return {b["run_name"]: b["cpu_time"] * facteur[b["time_unit"]]
            for b in json.loads(sortie)["benchmarks"] if b.get("aggregate_name") == "median"}


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else None
    tours = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    tmax, tmin = jours()
    hoplocampe = qv.créer("clsHoplocampe")
    méthode = hoplocampe.VimboHoplocampe
    tavelure = qv.créer("clsTavelureQelVorp")
    séries = heures()
    qv.saison(STATION)  # the first run loads what the models read once

    appels = [
        ("saison(path)", "BM_SaisonPipeline", lambda: qv.saison(STATION), 1, 15),
        ("VimboHoplocampe, 8 days, method kept", "BM_RegistreHoplocampe", lambda: méthode(tmax, tmin), 5000, 15),
        ("VimboHoplocampe, 8 days, late-bound", "BM_RegistreHoplocampe",
         lambda: hoplocampe.VimboHoplocampe(tmax, tmin), 5000, 15),
        ("VimboHoplocampe, 8 days, keywords", "BM_RegistreHoplocampe",
         lambda: méthode(températureMaxAir=tmax, températureMinAir=tmin), 5000, 15),
        ("VimboTavelureQelVorp, 24 hours, late-bound", "BM_RegistreTavelureQelVorp",
         lambda: tavelure.VimboTavelureQelVorp(*séries), 2000, 15),
        # the same with each output's values read, which makes its NumPy array
        ("VimboTavelureQelVorp, every output read", "BM_RegistreTavelureQelVorp",
         lambda: [s.valeurs for s in tavelure.VimboTavelureQelVorp(*séries).values()], 2000, 15),
    ]
    # Rounds of the Python cases, each followed by the C++ ones, so that both sides of a
    # comparison see the same load of a shared machine; the medians of the rounds are printed.
    python = {nom: [] for nom, *_ in appels}
    cpp = {nom: [] for nom, *_ in appels}
    for _ in range(tours if build else 1):
        for nom, _, appel, nombre, répétitions in appels:
            python[nom].append(médiane(appel, nombre, répétitions))
        c = référence(build)
        for nom, nomC, *_ in appels:
            if nomC in c:
                cpp[nom].append((c[nomC], python[nom][-1]))
    print(f"qel_vimbo10 {qv.__version__}, medians of {tours if build else 1} rounds")
    for nom, _, _, nombre, _ in appels:
        ligne = f"{nom:46s} {statistics.median(python[nom]):10.2f} µs"
        if cpp[nom]:
            c = statistics.median(t for t, _ in cpp[nom])
            if nombre == 1:
                ratio = statistics.median(p / t for t, p in cpp[nom])
                ligne += f"   C++ {c:10.2f} µs   ratio {ratio:.2f}"
            else:
                surcoût = statistics.median(p - t for t, p in cpp[nom])
                ligne += f"   C++ {c:10.2f} µs   overhead {surcoût:6.2f} µs"
        print(ligne)


if __name__ == "__main__":
    main()
