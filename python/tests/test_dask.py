"""qel_vimbo10.dask: batches of stations as a Dask DataFrame and a weather grid as a Dataset of
headlines, which equal what saisons() gives of the same stations here; the grid written to Zarr
and NetCDF reads back the same. On a LocalCluster of processes (not under the sanitizers, whose
runtime every worker process would load), and with Dask's synchronous scheduler."""

import os
import shutil
import subprocess
import sys
import time
import unittest

import numpy as np

import qel_vimbo10 as qv
from commun import SAISON, bibliothèques_sans_base, dossier_temporaire, saison

try:
    import dask
    import dask.bag
    import dask.dataframe  # noqa: F401
    import pandas  # noqa: F401 - the frames of titres()
    import xarray as xr
    import qel_vimbo10.dask as qd
except ImportError as e:  # pragma: no cover - CI has them
    raise unittest.SkipTest(f"Dask, pandas or xarray missing: {e}")

try:
    import distributed
except ImportError:  # pragma: no cover
    distributed = None

SITE = (42.44, -76.25, -5)
SOUS_SANITISEURS = "libasan" in os.environ.get("LD_PRELOAD", "")
VARIABLES = ["températureMoyAir", "températureMaxAir", "températureMinAir", "humiditéRelative", "précipitations",
             "débutPluieHeureMinute", "radiationSolaire", "températureSol5cm"]
UNITÉS = {"températureMoyAir": "degC", "températureMaxAir": "degC", "températureMinAir": "degC",
          "humiditéRelative": "%", "précipitations": "mm", "débutPluieHeureMinute": "hhmm",
          "radiationSolaire": "W m-2", "températureSol5cm": "degC"}


def grille_synthétique(ny, nx, *, cellules=False):
    """The bundled season on every cell, temperatures shifted by up to ±3 °C across y and rain
    scaled across x; one cell of a 2-D grid has an impossible humidity (an input fault)."""
    s = saison()
    temps = np.array(s["dateHeure"], dtype="datetime64[ns]")
    décalage = np.linspace(-3, 3, ny, dtype=np.float32)[:, None] + np.zeros((1, nx), np.float32)
    échelle = np.linspace(0.5, 1.5, nx, dtype=np.float32)[None, :] + np.zeros((ny, 1), np.float32)
    données = {}
    for v in VARIABLES:
        base = np.array([float(x) if x.strip() else np.nan for x in s[v]], dtype=np.float32)[:, None, None]
        if v.startswith("température"):
            a = base + décalage[None]
        elif v == "précipitations":
            a = np.round(base * échelle[None], 1)
        else:
            a = np.broadcast_to(base, (len(temps), ny, nx)).copy()
        données[v] = a
    if not cellules:
        données["humiditéRelative"][100, ny - 1, nx - 1] = 150
        ds = xr.Dataset({("hr" if v == "humiditéRelative" else v): (("time", "y", "x"), a, {"units": UNITÉS[v]})
                         for v, a in données.items()},
                        coords={"time": temps, "y": np.arange(ny) * 1000.0, "x": np.arange(nx) * 1000.0})
        return ds, données
    ds = xr.Dataset({v: (("time", "cell"), a.reshape(len(temps), ny * nx), {"units": UNITÉS[v]})
                     for v, a in données.items()},
                    coords={"time": temps, "cell": np.arange(ny * nx)})
    return ds, données


def cellule(données, temps, i, j):
    return {"dateHeure": temps, **{v: a[:, i, j] for v, a in données.items()}}


class Commun:
    """What is checked on any scheduler."""

    def vérifier_stations(self, taille_lot):
        d = dossier_temporaire(self)
        fichiers = []
        for k in range(3):
            f = os.path.join(d, f"station{k}.csv")
            shutil.copy(SAISON, f)
            fichiers.append(f)
        sources = [fichiers[0], os.path.join(d, "absente.csv"), fichiers[1], 7, fichiers[2], fichiers[0]]
        attendu = qv.saisons(sources, site=SITE, titres=qv.titres_possibles(site=SITE))
        cadre = qd.titres(sources, taille_lot, site=SITE)
        self.assertEqual(cadre.npartitions, -(-len(sources) // taille_lot))
        self.assertTrue(cadre.known_divisions)
        r = cadre.compute()
        self.assertEqual(list(r.index), list(range(len(sources))))
        self.assertEqual(list(r.columns), list(attendu))
        for nom in attendu:
            np.testing.assert_array_equal(r[nom].to_numpy(), np.asarray(attendu[nom]), nom)
        self.assertEqual(list(r["statut"]), ["succès", "entrée", "succès", "entrée", "succès", "succès"])
        self.assertEqual(r["clsHoplocampe.VimboHoplocampe:5% adultes:date"].dtype, np.dtype("datetime64[ns]"))
        # a bag: its partitions in batches, the same rows
        sac = dask.bag.from_sequence(sources, npartitions=2)
        b = qd.titres(sac, taille_lot, site=SITE).compute()
        self.assertEqual(list(b["partition"]), [0, 0, 0, 1, 1, 1])
        self.assertEqual(list(b["indice"]), [0, 1, 2, 0, 1, 2])
        for nom in attendu.titres:
            np.testing.assert_array_equal(b[nom].to_numpy(), r[nom].to_numpy(), nom)

    def vérifier_grille(self, ny, nx, taille_bloc, écrire):
        ds, données = grille_synthétique(ny, nx)
        temps = ds["time"].values
        g = qd.grille(ds, variables={v: ("humiditéRelative" if v == "hr" else v) for v in ds.data_vars},
                      taille_bloc=taille_bloc, site=SITE)
        self.assertEqual(g["dates"].dims, ("titre_date", "y", "x"))
        self.assertEqual(g["nombres"].dtype, np.int64)
        np.testing.assert_array_equal(g["x"].values, ds["x"].values)
        g = g.persist()
        cellules = [(0, 0), (ny // 2, nx // 3), (ny - 1, 0), (ny - 1, nx - 1)]
        attendu = qv.saisons([cellule(données, temps, i, j) for i, j in cellules],
                             titres=list(g["titre_date"].values) + list(g["titre_nombre"].values), site=SITE)
        calculé = g.compute()
        for k, (i, j) in enumerate(cellules):
            for nom in calculé["titre_date"].values:
                a, b = calculé["dates"].sel(titre_date=nom).values[i, j], attendu[nom][k]
                self.assertTrue(a == b or (np.isnat(a) and np.isnat(b)), (nom, i, j))
            for nom in calculé["titre_nombre"].values:
                self.assertEqual(calculé["nombres"].sel(titre_nombre=nom).values[i, j], attendu[nom][k], (nom, i, j))
            self.assertEqual(qd.STATUTS[calculé["statut"].values[i, j]], attendu["statut"][k])
        self.assertEqual(int((calculé["statut"] == 2).sum()), 1)
        self.assertIn("humiditéRelative", str(calculé["erreur"].values[ny - 1, nx - 1]))
        # warmer cells reach the sawfly's first stage sooner
        hoplocampe = calculé["dates"].sel(titre_date="clsHoplocampe.VimboHoplocampe:5% adultes:date").values[:, 0]
        self.assertTrue((np.diff(hoplocampe) <= np.timedelta64(0)).all() and hoplocampe[0] > hoplocampe[-1])
        if not écrire:
            return
        d = dossier_temporaire(self)
        for nom, ouvrir in [("grille.zarr", xr.open_zarr), ("grille.nc", xr.open_dataset)]:
            chemin = os.path.join(d, nom)
            qd.écrire(g, chemin)
            with ouvrir(chemin) as lu:
                self.assertEqual(lu["dates"].dtype.kind, "M")
                np.testing.assert_array_equal(lu["dates"].values, calculé["dates"].values)
                n = calculé["nombres"].values  # −1, no value, is the fill value
                np.testing.assert_array_equal(lu["nombres"].values, np.where(n == -1, np.nan, n))
                np.testing.assert_array_equal(lu["statut"].values, calculé["statut"].values)
                self.assertEqual(list(lu["titre_nombre"].values), list(calculé["titre_nombre"].values))


class Synchrone(unittest.TestCase, Commun):
    def setUp(self):
        self.contexte = dask.config.set(scheduler="synchronous")
        self.contexte.__enter__()
        self.addCleanup(self.contexte.__exit__, None, None, None)

    def test_stations(self):
        self.vérifier_stations(taille_lot=4)

    def test_grille(self):
        self.vérifier_grille(3, 4, taille_bloc=5, écrire=not SOUS_SANITISEURS)

    def test_grille_de_cellules(self):
        ds, données = grille_synthétique(2, 3, cellules=True)
        g = qd.grille(ds, taille_bloc=4, site=SITE).compute()
        self.assertEqual(g["nombres"].dims, ("titre_nombre", "cell"))
        attendu = qv.saisons([cellule(données, ds["time"].values, 1, 2)], titres=list(g["titre_nombre"].values),
                             site=SITE)
        for nom in g["titre_nombre"].values:
            self.assertEqual(g["nombres"].sel(titre_nombre=nom).values[5], attendu[nom][0])

    def test_arguments_refusés_avant_tout_calcul(self):
        ds, _ = grille_synthétique(1, 2)
        for appel, erreur in [(lambda: qd.titres([SAISON], 0), ValueError),
                              (lambda: qd.titres([SAISON], scénario=9), ValueError),
                              (lambda: qd.titres(SAISON), TypeError),
                              (lambda: qd.grille(ds[["hr"]]), ValueError),  # "hr" is no station column
                              (lambda: qd.grille(ds, variables={"vent": "températureMoyAir"}), ValueError),
                              (lambda: qd.grille(ds, temps="heure"), ValueError),
                              (lambda: qd.grille(ds.rename(hr="humiditéRelative"), taille_bloc=0), ValueError),
                              (lambda: qd.grille(ds.rename(hr="humiditéRelative"), langue="de"), ValueError)]:
            with self.assertRaises(erreur):
                appel()

    def test_le_démarrage_d_un_travailleur_échoue_sans_la_base(self):
        # a worker started with --preload qel_vimbo10.dask: its process ends, naming the database
        code = "import qel_vimbo10.dask as qd\nqd.dask_setup(None)\nprint('started')\n"
        p = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                           env=dict(os.environ, LD_LIBRARY_PATH=bibliothèques_sans_base(self)))
        self.assertEqual(p.returncode, 1, p.stdout)
        self.assertNotIn("started", p.stdout)
        self.assertIn("error 53", p.stderr)
        self.assertIn("ModèlesPhéno.mdb", p.stderr)
        self.assertEqual(qd.dask_setup(None), None)


@unittest.skipIf(distributed is None, "dask.distributed missing")
@unittest.skipIf(SOUS_SANITISEURS, "every worker process would load the sanitizers' runtime")
class Grappe(unittest.TestCase, Commun):
    @classmethod
    def setUpClass(cls):
        cls.grappe = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                              dashboard_address=None, silence_logs=50)
        cls.client = distributed.Client(cls.grappe)

    @classmethod
    def tearDownClass(cls):
        cls.client.close()
        cls.grappe.close()

    def test_les_travailleurs_vérifient_leur_installation(self):
        r = qd.préparer(self.client)
        self.assertEqual(len(r), 2)
        for i in r.values():
            self.assertEqual(i["classes"], len(qv.classes()))

    def test_stations(self):
        self.vérifier_stations(taille_lot=2)

    def test_un_fichier_changé_pendant_qu_un_cadre_persiste(self):
        d = dossier_temporaire(self)
        f = os.path.join(d, "station.csv")
        shutil.copy(SAISON, f)
        colonnes = qv.titres_possibles(site=SITE)
        gardé = qd.titres([f], site=SITE, titres=colonnes).persist()  # the first result lives on the workers
        self.assertEqual(list(gardé["statut"].compute()), ["succès"])
        with open(f, "w", encoding="utf-8") as s:
            s.write("dateHeure,températureMoyAir\n")  # one row: the season has no data now
        self.assertEqual(list(qd.titres([f], site=SITE, titres=colonnes)["statut"].compute()), ["entrée"])

    def test_grille_30_sur_30(self):
        self.vérifier_grille(30, 30, taille_bloc=120, écrire=True)


@unittest.skipIf(distributed is None, "dask.distributed missing")
@unittest.skipIf(SOUS_SANITISEURS, "every worker process would load the sanitizers' runtime")
class GrappeSansBase(unittest.TestCase):
    def test_la_commande_dask_worker_sans_base_s_arrête_avec_le_message(self):
        # the documented start: the nanny checks the installation, the command ends (no restart loop)
        import socket
        with socket.socket() as libre:
            libre.bind(("127.0.0.1", 0))
            port = libre.getsockname()[1]
        ordonnanceur = subprocess.Popen([sys.executable, "-m", "distributed.cli.dask_scheduler", "--host", "127.0.0.1",
                                         "--port", str(port), "--dashboard-address", ":0"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(ordonnanceur.wait)
        self.addCleanup(ordonnanceur.terminate)
        travailleur = subprocess.run(
            [sys.executable, "-m", "distributed.cli.dask_worker", f"tcp://127.0.0.1:{port}", "--nworkers", "2",
             "--nthreads", "1", "--preload-nanny", "qel_vimbo10.dask", "--no-dashboard"],
            env=dict(os.environ, LD_LIBRARY_PATH=bibliothèques_sans_base(self)), capture_output=True, text=True,
            timeout=120)
        self.assertEqual(travailleur.returncode, 1)
        self.assertIn("qel_vimbo10: this worker cannot run seasons: error 53", travailleur.stderr)

    def test_un_travailleur_sans_base_lève_et_quitte_la_grappe(self):
        # the workers' processes inherit a loader path to libraries without the database
        ancien = os.environ.get("LD_LIBRARY_PATH")
        os.environ["LD_LIBRARY_PATH"] = bibliothèques_sans_base(self)
        try:
            grappe = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                              dashboard_address=None, silence_logs=50)
        finally:
            if ancien is None:
                del os.environ["LD_LIBRARY_PATH"]
            else:
                os.environ["LD_LIBRARY_PATH"] = ancien
        with grappe, distributed.Client(grappe) as client:
            with self.assertRaises(qv.ErreurVimbo) as e:
                qd.préparer(client)
            self.assertEqual(e.exception.numéro, 53)
            for _ in range(100):
                if not client.scheduler_info()["workers"]:
                    break
                time.sleep(0.1)
            self.assertEqual(client.scheduler_info()["workers"], {})


if __name__ == "__main__":
    unittest.main()
