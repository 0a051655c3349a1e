#!/usr/bin/python3
"""Throughput of many stations and of a grid: qel_vimbo10.saisons() on one core, from files and
from columns in memory, from threads; batches on a Dask LocalCluster of processes against a
multiprocessing.Pool of the same batches; a synthetic grid on the same cluster.

    PYTHONPATH=build/python /usr/bin/python3 bench/dask_stations.py [--stations 1000] [--travailleurs 8]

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


def chrono(f, fois=1):
    """The best time of `fois` runs, and the last result."""
    meilleur = None
    for _ in range(fois):
        t = time.perf_counter()
        r = f()
        d = time.perf_counter() - t
        meilleur = d if meilleur is None else min(meilleur, d)
    return meilleur, r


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
        if nom == "codeDonnée":
            continue
        v = np.array([float(l[k]) if l[k].strip() else np.nan for l in lignes], dtype=np.float32)
        a = np.broadcast_to(v[:, None, None], (len(temps), ny, nx)).copy()
        if nom in TEMPÉRATURES:
            a += décalage[None]
        variables[nom] = (("time", "y", "x"), a)
    return xr.Dataset(variables, coords={"time": temps, "y": np.arange(ny), "x": np.arange(nx)})


def principal():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--stations", type=int, default=1000)
    p.add_argument("--travailleurs", type=int, default=8)
    p.add_argument("--lot", type=int, default=25, help="stations per task")
    p.add_argument("--grille", default="80x50", help="cells of the grid, NYxNX")
    p.add_argument("--saturation", type=float, default=None,
                   help="distributed.scheduler.worker-saturation (inf: every task sent to the workers at once)")
    a = p.parse_args()
    print(f"machine: {os.cpu_count()} cores seen, load average {os.getloadavg()[0]:.1f} at the start; "
          f"qel_vimbo10 {qv.__version__}", flush=True)
    dossier = tempfile.mkdtemp(prefix="qel-bench-")
    try:
        fichiers = écrire_stations(dossier, a.stations)
        lots = [fichiers[i:i + a.lot] for i in range(0, len(fichiers), a.lot)]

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

        # ---- a pool of processes and a Dask cluster, the same batches
        # both give one data frame of every row, the best of three runs each
        import pandas as pd
        contexte = multiprocessing.get_context("forkserver")
        with contexte.Pool(a.travailleurs) as pool:
            pool.map(lot_pool, [fichiers[:2]] * a.travailleurs)  # started and warm
            t_pool, _ = chrono(lambda: pd.concat(pool.map(lot_pool, lots, chunksize=1)), 3)
        print(f"multiprocessing.Pool({a.travailleurs}), {len(fichiers)} stations in {len(lots)} batches: "
              f"{t_pool:.2f} s, {len(fichiers) / t_pool:.0f} stations/s", flush=True)

        import dask
        import distributed
        import qel_vimbo10.dask as qd
        if a.saturation is not None:
            dask.config.set({"distributed.scheduler.worker-saturation": a.saturation})
        with distributed.LocalCluster(n_workers=a.travailleurs, threads_per_worker=1, processes=True,
                                      dashboard_address=None, silence_logs=40) as grappe, \
                distributed.Client(grappe) as client:
            qd.préparer(client)
            colonnes_titres = qv.titres_possibles(site=SITE)
            qd.titres(fichiers[:a.travailleurs * 2], 2, titres=colonnes_titres, site=SITE).compute()  # warm
            t_dask, df = chrono(lambda: qd.titres(fichiers, a.lot, titres=colonnes_titres, site=SITE).compute(), 3)
            assert len(df) == len(fichiers) and (df["statut"] == "succès").all()
            print(f"Dask, {a.travailleurs} workers x 1 thread, the same batches: {t_dask:.2f} s, "
                  f"{len(fichiers) / t_dask:.0f} stations/s ({t_pool / t_dask:.2f}x the pool's rate)", flush=True)

            # the grid read by the workers from a Zarr store, as a weather product is
            import xarray as xr
            ny, nx = (int(x) for x in a.grille.split("x"))
            rangées = max(1, 100 // nx)
            grille(ny, nx).chunk({"time": -1, "y": rangées}).to_zarr(os.path.join(dossier, "météo.zarr"))
            ds = xr.open_zarr(os.path.join(dossier, "météo.zarr"))
            g = qd.grille(ds, taille_bloc=nx * rangées, titres=colonnes_titres, site=SITE)
            t_grille, calculé = chrono(lambda: g.compute())
            n = ny * nx
            assert int((calculé["statut"] == 0).sum()) == n
            print(f"Dask grid {ny}x{nx} ({n} cells): {t_grille:.2f} s, {n / t_grille:.0f} cells/s, "
                  f"{n / t_grille / a.travailleurs:.0f} cells/s per worker", flush=True)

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
