#!/usr/bin/python3
"""Throughput of many stations and of a grid: qel_vimbo10.saisons() on one core, from files and
from columns in memory, from threads; batches on a Dask LocalCluster of processes against a
multiprocessing.Pool of the same batches; a synthetic grid on the same cluster.

    PYTHONPATH=build/python /usr/bin/python3 bench/dask_stations.py [--stations 1000] [--travailleurs 8]
        [--lot 25,64,100,125] [--saturation inf]

The pool and the cluster run the same batches, in turn at each batch size, each the best of
--fois runs; before each Dask run the station files get a new modification time, so that
every run computes tasks of new keys (a key the cluster still knows would be a reuse, not a run).
The peak memory of each worker process is read at the end (getrusage).

The stations are copies of the bundled season, each with its temperatures shifted, written to a
temporary folder. Prints one line per measure; docs/python.md gives the figures of one run.
"""

import argparse
import csv
import multiprocessing
import os
import shutil
import sys
import tempfile
import threading
import time

import numpy as np

import qel_vimbo10 as qv

ICI = os.path.dirname(os.path.abspath(__file__))
SAISON = os.path.join(ICI, "..", "data", "NY_Ithaca_13_E-2022-hourly.csv")
SITE = (42.44, -76.25, -5)
# the units of the bundled season's columns, as a weather product declares them
UNITÉS = {"températureMoyAir": "degC", "températureMaxAir": "degC", "températureMinAir": "degC",
          "humiditéRelative": "%", "précipitations": "mm", "radiationSolaire": "W m-2", "températureSol5cm": "degC"}
TEMPÉRATURES = ("températureMoyAir", "températureMaxAir", "températureMinAir", "températureSol5cm")


def lire_saison():
    with open(SAISON, encoding="utf-8", newline="") as f:
        lignes = list(csv.reader(f))
    return lignes[0], lignes[1:]


def écrire_stations(dossier, n):
    """n station files: the bundled season with temperatures shifted by −2 to +2 °C."""
    entêtes, lignes = lire_saison()
    colonnes_t = [entêtes.index(c) for c in TEMPÉRATURES]
    variantes = []
    for k in range(20):
        décalage = -2 + 4 * k / 19
        texte = [",".join(entêtes)]
        for l in lignes:
            l = list(l)
            for c in colonnes_t:
                if l[c].strip():
                    l[c] = f"{float(l[c]) + décalage:.1f}"
            texte.append(",".join(l))
        variantes.append("\n".join(texte) + "\n")
    fichiers = []
    for i in range(n):
        f = os.path.join(dossier, f"station{i:04d}.csv")
        with open(f, "w", encoding="utf-8") as sortie:
            sortie.write(variantes[i % len(variantes)])
        fichiers.append(f)
    return fichiers


def colonnes(fichier):
    with open(fichier, encoding="utf-8", newline="") as f:
        lignes = list(csv.reader(f))
    entêtes, lignes = lignes[0], lignes[1:]
    c = {"dateHeure": np.array([l[0] for l in lignes], dtype="datetime64[s]")}
    for k, nom in enumerate(entêtes[1:], 1):
        if nom != "codeDonnée":
            c[nom] = np.array([float(l[k]) if l[k].strip() else np.nan for l in lignes], dtype=np.float32)
    return c


def chrono(f, fois=1, avant=None):
    """The best time of `fois` runs, and the last result; avant() runs before each, untimed."""
    meilleur = None
    for _ in range(fois):
        if avant is not None:
            avant()
        t = time.perf_counter()
        r = f()
        d = time.perf_counter() - t
        meilleur = d if meilleur is None else min(meilleur, d)
    return meilleur, r


def pic_mémoire():
    """The peak resident memory of this process, in bytes."""
    import resource
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024


def lot_pool(sources):
    import pandas as pd
    return pd.DataFrame(dict(qv.saisons(sources, site=SITE)))


def grille(ny, nx):
    import xarray as xr
    entêtes, lignes = lire_saison()
    temps = np.array([l[0] for l in lignes], dtype="datetime64[ns]")
    variables = {}
    décalage = np.linspace(-2, 2, ny, dtype=np.float32)[:, None] + np.zeros((1, nx), np.float32)
    for k, nom in enumerate(entêtes[1:], 1):
        if nom not in UNITÉS:
            continue
        v = np.array([float(l[k]) if l[k].strip() else np.nan for l in lignes], dtype=np.float32)
        a = np.broadcast_to(v[:, None, None], (len(temps), ny, nx)).copy()
        if nom in TEMPÉRATURES:
            a += décalage[None]
        variables[nom] = (("time", "y", "x"), a, {"units": UNITÉS[nom]})
    return xr.Dataset(variables, coords={"time": temps, "y": np.arange(ny), "x": np.arange(nx)})


def principal():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--stations", type=int, default=1000)
    p.add_argument("--travailleurs", type=int, default=8)
    p.add_argument("--lot", default=None, help="stations per task, or several sizes 25,64,100 (default: qd.TAILLE_LOT)")
    p.add_argument("--fois", type=int, default=5, help="runs of the pool and of Dask in turn, the best of each kept")
    p.add_argument("--grille", default="80x50", help="cells of the grid, NYxNX")
    p.add_argument("--saturation", type=float, default=None,
                   help="distributed.scheduler.worker-saturation (inf: every task sent to the workers at once)")
    a = p.parse_args()
    print(f"machine: {os.cpu_count()} cores seen, load average {os.getloadavg()[0]:.1f} at the start; "
          f"qel_vimbo10 {qv.__version__}", flush=True)
    dossier = tempfile.mkdtemp(prefix="qel-bench-")
    try:
        fichiers = écrire_stations(dossier, a.stations)

        # ---- one core
        échantillon = fichiers[:200]
        qv.saisons(échantillon[:5], site=SITE)  # warm: libraries loaded, files cached
        t_fichiers, _ = chrono(lambda: qv.saisons(échantillon, site=SITE))
        en_mémoire = [colonnes(f) for f in échantillon]
        t_colonnes, _ = chrono(lambda: qv.saisons(en_mémoire, site=SITE))
        print(f"one thread, {len(échantillon)} stations: from files {len(échantillon) / t_fichiers:.0f} stations/s, "
              f"from columns {len(échantillon) / t_colonnes:.0f} stations/s (columns/files time "
              f"{t_colonnes / t_fichiers:.2f})", flush=True)

        # ---- threads in one process
        quatre = fichiers[:400]
        t1, _ = chrono(lambda: qv.saisons(quatre, site=SITE, jobs=1))
        t4, _ = chrono(lambda: qv.saisons(quatre, site=SITE, jobs=4))
        parts = [quatre[i::4] for i in range(4)]

        def fils():
            f = [threading.Thread(target=qv.saisons, args=(q,), kwargs={"site": SITE}) for q in parts]
            for x in f:
                x.start()
            for x in f:
                x.join()
        tp, _ = chrono(fils)
        print(f"threads, {len(quatre)} stations: jobs=1 {t1:.2f} s, jobs=4 {t4:.2f} s ({t1 / t4:.2f}x), "
              f"4 Python threads {tp:.2f} s ({t1 / tp:.2f}x)", flush=True)

        # ---- a pool of processes and a Dask cluster, the same batches at each batch size
        # both give one data frame of every row, the best of three runs each
        import pandas as pd
        import dask
        import distributed
        import qel_vimbo10.dask as qd
        tailles = [int(x) for x in (a.lot or str(qd.TAILLE_LOT)).split(",")]
        colonnes_titres = qv.titres_possibles(site=SITE)
        if a.saturation is not None:
            dask.config.set({"distributed.scheduler.worker-saturation": a.saturation})
        contexte = multiprocessing.get_context("forkserver")
        with contexte.Pool(a.travailleurs) as pool, \
                distributed.LocalCluster(n_workers=a.travailleurs, threads_per_worker=1, processes=True,
                                         dashboard_address=":0", silence_logs=40) as grappe, \
                distributed.Client(grappe) as client:
            pool.map(lot_pool, [fichiers[:2]] * a.travailleurs)  # started and warm
            qd.préparer(client)
            qd.titres(fichiers[:a.travailleurs * 2], 2, titres=colonnes_titres, site=SITE).compute()  # warm
            mémoire_départ = client.run(pic_mémoire)
            clés_vues = set()
            horloge = [time.time_ns()]

            def nouvelles_clés():
                # a new modification time for every file: every batch's key is new
                horloge[0] += 1_000_000_000
                for f in fichiers:
                    os.utime(f, ns=(horloge[0], horloge[0]))

            for taille in tailles:
                lots = [fichiers[i:i + taille] for i in range(0, len(fichiers), taille)]

                def calcul():
                    cadre = qd.titres(fichiers, taille, titres=colonnes_titres, site=SITE)
                    clés = set(cadre.__dask_keys__())
                    assert not clés & clés_vues, "a run would reuse keys of an earlier one"
                    clés_vues.update(clés)
                    return cadre.compute()
                # the two in turn, so that a change of the machine's load falls on both
                t_pool = t_dask = float("inf")
                for _ in range(a.fois):
                    t_pool = min(t_pool, chrono(lambda: pd.concat(pool.map(lot_pool, lots, chunksize=1)))[0])
                    t, df = chrono(calcul, avant=nouvelles_clés)
                    t_dask = min(t_dask, t)
                    assert len(df) == len(fichiers) and (df["statut"] == "succès").all()
                print(f"batches of {taille} ({len(lots)} tasks): multiprocessing.Pool({a.travailleurs}) {t_pool:.2f} s, "
                      f"{len(fichiers) / t_pool:.0f} stations/s; Dask {a.travailleurs} workers x 1 thread "
                      f"{t_dask:.2f} s, {len(fichiers) / t_dask:.0f} stations/s: {t_pool / t_dask:.2f}x the pool's rate",
                      flush=True)
            mémoire_stations = client.run(pic_mémoire)
            # the same stations in this process, on as many C++ threads as there are workers
            t_jobs, t = chrono(lambda: qv.saisons(fichiers, titres=colonnes_titres, site=SITE, jobs=a.travailleurs), 3)
            assert len(t["statut"]) == len(fichiers)
            print(f"qv.saisons(jobs={a.travailleurs}), the same {len(fichiers)} stations in one process: {t_jobs:.2f} s, "
                  f"{len(fichiers) / t_jobs:.0f} stations/s", flush=True)

            # the grid read by the workers from a Zarr store, as a weather product is
            import xarray as xr
            ny, nx = (int(x) for x in a.grille.split("x"))
            brute = grille(ny, nx)
            brute.chunk(qd.morceaux_conseillés(brute)).to_zarr(os.path.join(dossier, "météo.zarr"))
            ds = xr.open_zarr(os.path.join(dossier, "météo.zarr"))
            g = qd.grille(ds, titres=colonnes_titres, site=SITE)  # the default cells per task
            t_grille, calculé = chrono(lambda: g.compute())
            n = ny * nx
            assert int((calculé["statut"] == 0).sum()) == n
            print(f"Dask grid {ny}x{nx} ({n} cells, chunks {dict(ds.chunks)['y'][0]} rows, "
                  f"{qd.TAILLE_BLOC} cells a task): {t_grille:.2f} s, {n / t_grille:.0f} cells/s, "
                  f"{n / t_grille / a.travailleurs:.0f} cells/s per worker", flush=True)
            mémoire_grille = client.run(pic_mémoire)
            for quoi, m in (("started and warm", mémoire_départ), ("after the stations", mémoire_stations),
                            ("after the grid", mémoire_grille)):
                v = sorted(m.values())
                print(f"peak memory of a worker {quoi}: {v[0] / 2**20:.0f}-{v[-1] / 2**20:.0f} MiB "
                      f"(limit {grappe.workers[next(iter(grappe.workers))].memory_limit / 2**30:.1f} GiB)", flush=True)

        # ---- the grid on one core: the work of a worker
        petite = grille(4, 50)
        with dask.config.set(scheduler="synchronous"):
            g = qd.grille(petite, taille_bloc=50, titres=colonnes_titres, site=SITE)
            t_g1, _ = chrono(lambda: g.compute())
        print(f"grid on one core (200 cells, synchronous): {200 / t_g1:.0f} cells/s "
              f"(stations from files on one core: {len(échantillon) / t_fichiers:.0f}/s)", flush=True)
        print(f"load average at the end {os.getloadavg()[0]:.1f}")
    finally:
        shutil.rmtree(dossier, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(principal())
