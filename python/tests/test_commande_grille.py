"""vimbo grid as an operator runs it: the vimbo program on a CF grid in Zarr or NetCDF, on a local
cluster and on a `dask scheduler` with a `dask worker` of its own on loopback, the headline grid
written whole and equal to the module's; what it refuses before anything runs, and an output it
did not write left as it is. Every process bounded in time and stopped by its id."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import numpy as np

from commun import VIMBO, dossier_temporaire
from test_grille import SITE, Synchrone
from test_morceaux import grille_météo

try:
    import dask
    import xarray as xr
    import qel_vimbo10.dask as qd
except ImportError as e:  # pragma: no cover - CI has them
    raise unittest.SkipTest(f"Dask or xarray missing: {e}")

ATTENTE = 240  # seconds any command of these tests may take


def produit(dossier):
    """A CF product of 3 × 4 cells: air temperature in kelvin as `tas`, humidity as a fraction,
    a masked corner; written to Zarr (daily chunks) and NetCDF. Returns (paths, --map arguments,
    the grid, its variables mapped to columns)."""
    ds = grille_météo(3, 4)
    ds = ds.rename(températureMoyAir="tas", humiditéRelative="hurs")
    ds["tas"] = ds["tas"] + 273.15
    ds["tas"].attrs["units"] = "K"
    ds["hurs"] = ds["hurs"] / 100
    ds["hurs"].attrs["units"] = "1"
    for v in ds.data_vars:
        ds[v][:, 0, 0] = np.nan  # the sea
    ds.attrs["title"] = "a small product"
    zarr, nc = os.path.join(dossier, "météo.zarr"), os.path.join(dossier, "météo.nc")
    ds.chunk({"time": 24, "y": 1}).to_zarr(zarr)
    ds.to_netcdf(nc)
    correspondances = {"tas": "températureMoyAir", "hurs": "humiditéRelative"}
    correspondances.update({v: v for v in ds.data_vars if v not in correspondances})
    arguments = [x for v, c in correspondances.items() for x in ("--map", f"{v}={c}")]
    return (zarr, nc), arguments, ds, correspondances


def vimbo_grid(*arguments, env=None):
    p = subprocess.run([VIMBO, "grid", *arguments], capture_output=True, text=True, encoding="utf-8",
                       timeout=ATTENTE, env=env)
    return p.returncode, p.stdout, p.stderr


class CommandeGrille(Synchrone):
    @classmethod
    def setUpClass(cls):
        if not VIMBO or not os.access(VIMBO, os.X_OK):
            raise unittest.SkipTest("QEL_VIMBO does not name the built vimbo program")
        cls.dossier = tempfile.mkdtemp(prefix="qel-grille-")
        (cls.zarr, cls.nc), cls.correspondances, ds, variables = produit(cls.dossier)
        with dask.config.set(scheduler="synchronous"):
            cls.attendu = qd.grille(ds, variables=variables, site=SITE).compute()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dossier, ignore_errors=True)

    def vérifier_sortie(self, chemin):
        with (xr.open_zarr(chemin) if chemin.endswith(".zarr") else xr.open_dataset(chemin)) as g:
            for nom in ("dates", "nombres", "statut", "heures_manquantes"):
                lu = g[nom].load()
                if nom == "nombres":  # −1, no value, is the fill value: read back as NaN
                    lu = lu.fillna(-1).astype(np.int64)
                self.assertTrue(lu.equals(self.attendu[nom]), nom)
            self.assertEqual(g["statut"].values[0, 0], qd.SANS_DONNÉES)
            self.assertEqual(g.attrs["title"], "a small product")
            self.assertEqual(g.attrs["Conventions"], "CF-1.8")
        # nothing of the write left beside it
        self.assertEqual(sorted(x for x in os.listdir(os.path.dirname(chemin)) if x.startswith(".")), [])

    def test_sur_une_grappe_locale_depuis_zarr_et_netcdf(self):
        d = dossier_temporaire(self)
        for entrée, sortie in ((self.zarr, os.path.join(d, "titres.zarr")), (self.nc, os.path.join(d, "titres.nc"))):
            with self.subTest(entrée=os.path.basename(entrée)):
                code, out, err = vimbo_grid(entrée, *self.correspondances, "--site", "42.44,-76.25,-5",
                                            "--workers", "2", "--rechunk", "--out", sortie)
                self.assertEqual(code, 0, err)
                self.assertEqual(out.strip(), f"{sortie}: 12 cells (11 succès, 1 sans_données)")
                self.assertNotIn("warning", err)  # --rechunk: the daily chunks made whole once
                self.vérifier_sortie(sortie)
        # its own output is replaced; the daily chunks without --rechunk are told, with the better ones
        code, _, err = vimbo_grid(self.zarr, *self.correspondances, "--site", "42.44,-76.25,-5", "--workers", "1",
                                  "--out", os.path.join(d, "titres.zarr"))
        self.assertEqual(code, 0, err)
        self.assertIn("vimbo grid: warning: the chunks of", err)
        self.assertIn("better chunks: {'time': -1, 'x': -1, 'y':", err)
        self.assertIn("--rechunk", err)
        self.vérifier_sortie(os.path.join(d, "titres.zarr"))

    def test_sur_un_ordonnanceur(self):
        d = dossier_temporaire(self)
        fichier = os.path.join(d, "ordonnanceur.json")
        env = dict(os.environ, PYTHONPATH=os.environ.get("PYTHONPATH", ""))
        commun = ["--no-dashboard"]
        ordonnanceur = subprocess.Popen([sys.executable, "-m", "distributed.cli.dask_scheduler", "--host", "127.0.0.1",
                                         "--port", "0", "--scheduler-file", fichier, *commun],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        processus = [ordonnanceur]
        try:
            fin = time.monotonic() + 60
            while not os.path.exists(fichier) and time.monotonic() < fin and ordonnanceur.poll() is None:
                time.sleep(0.1)
            self.assertTrue(os.path.exists(fichier), "the scheduler did not start")
            time.sleep(0.2)  # the file complete
            with open(fichier, encoding="utf-8") as f:
                adresse = json.load(f)["address"]
            self.assertTrue(adresse.startswith("tcp://127.0.0.1:"), adresse)
            processus.append(subprocess.Popen(
                [sys.executable, "-m", "distributed.cli.dask_worker", adresse, "--nworkers", "2", "--nthreads", "1",
                 "--preload-nanny", "qel_vimbo10.dask", "--host", "127.0.0.1", "--local-directory", d, *commun],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env))
            sortie = os.path.join(d, "titres.zarr")
            code, out, err = vimbo_grid(self.nc, *self.correspondances, "--site", "42.44,-76.25,-5",
                                        "--scheduler", adresse, "--out", sortie, "--by-headline")
            self.assertEqual(code, 0, err)
            self.assertIn("12 cells (11 succès, 1 sans_données)", out)
            with xr.open_zarr(sortie) as g:
                # one variable per headline, each with its map of values as the module gives it
                nom = "clsHoplocampe.VimboHoplocampe:5% adultes:date"
                v = next(x for x in g.data_vars if g[x].attrs.get("long_name") == nom)
                self.assertTrue(g[v].load().equals(self.attendu["dates"].sel(titre_date=nom, drop=True)))
        finally:
            for p in reversed(processus):
                p.terminate()
            for p in reversed(processus):
                try:
                    p.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait(timeout=30)

    def test_refusé_avant_tout_calcul(self):
        d = dossier_temporaire(self)
        étranger = os.path.join(d, "à_garder.zarr")
        os.mkdir(étranger)
        with open(os.path.join(étranger, "notes.txt"), "w", encoding="utf-8") as f:
            f.write("pas à nous\n")
        sortie = os.path.join(d, "titres.zarr")
        for arguments, code, texte in [
            ([self.zarr, "--map", "tas=vent", "--out", sortie], 2, "'vent' is no station column"),
            ([self.zarr, "--map", "tas", "--out", sortie], 2, "--map: expected NAME=VALUE"),
            ([self.zarr, *self.correspondances, "--map", "tas=températureMaxAir", "--out", sortie], 2,
             "mapped twice"),
            ([os.path.join(d, "absent.zarr"), "--out", sortie], 2, "no such file"),
            ([self.zarr, *self.correspondances, "--site", "42,x,-5", "--out", sortie], 2, "--site"),
            ([self.zarr, *self.correspondances, "--out", étranger], 2, "not a headline grid written by qel_vimbo10"),
            ([self.zarr, *self.correspondances, "--out", os.path.join(d, "nulle", "part.zarr")], 2,
             "no such folder"),
            ([self.zarr, *self.correspondances, "--workers", "2", "--scheduler", "tcp://127.0.0.1:1",
              "--out", sortie], 2, "not with --scheduler"),
            ([self.zarr, *self.correspondances, "--site", "42.44,-76.25,-5", "--scheduler", "tcp://127.0.0.1:1",
              "--timeout", "2", "--out", sortie], 1, "was not reached within 2 s"),
        ]:
            with self.subTest(texte):
                c, out, err = vimbo_grid(*arguments)
                self.assertEqual(c, code, err)
                self.assertIn(texte, err)
                self.assertEqual(err.count("\n"), 1, err)  # one line, no traceback
        self.assertEqual(os.listdir(étranger), ["notes.txt"])
        self.assertEqual(os.listdir(d), ["à_garder.zarr"])  # nothing written, nothing half-written
        # usage from the module, through vimbo
        c, out, _ = vimbo_grid("--help")
        self.assertEqual(c, 0)
        self.assertIn("--scheduler ADDRESS", out)


if __name__ == "__main__":
    unittest.main()
