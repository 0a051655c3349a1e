"""The chunks of a grid's input: a product chunked along its time axis or in chunks too large for
a worker is told, with the chunks to use, before anything runs, and is rechunked once when asked;
the headlines do not depend on the chunks."""

import unittest
import warnings

import numpy as np

from test_grille import SITE, UNITÉS, Synchrone, colonnes_saison

try:
    import distributed
    import xarray as xr
    import qel_vimbo10.dask as qd
except ImportError as e:  # pragma: no cover - CI has them
    raise unittest.SkipTest(f"Dask or xarray missing: {e}")


def grille_météo(ny=4, nx=5):
    """The bundled season on every cell of ny × nx, a cell's temperatures shifted by its row."""
    c = colonnes_saison()
    heures = c.pop("dateHeure").astype("datetime64[ns]")
    décalage = np.linspace(-1, 1, ny, dtype=np.float32)[None, :, None]
    variables = {}
    for nom, v in c.items():
        a = np.broadcast_to(v[:, None, None], (len(heures), ny, nx)).copy()
        if nom.startswith("température"):
            a += décalage
        variables[nom] = (("time", "y", "x"), a, {"units": UNITÉS[nom]})
    return xr.Dataset(variables, coords={"time": heures, "y": np.arange(ny), "x": np.arange(nx)})


def avertissements(f):
    with warnings.catch_warnings(record=True) as w:
        warnings.simplefilter("always")
        r = f()
    return r, [x for x in w if issubclass(x.category, qd.MorceauxMalTaillés)]


class Morceaux(Synchrone):
    @classmethod
    def setUpClass(cls):
        cls.ds = grille_météo()
        cls.octets_rangée = sum(cls.ds.sizes["time"] * 5 * cls.ds[v].dtype.itemsize for v in cls.ds.data_vars)
        cls.référence = qd.grille(cls.ds, taille_bloc=10, site=SITE).compute()

    def vérifier_égale(self, g):
        for nom in ("dates", "nombres", "statut", "heures_manquantes", "avertissement"):
            self.assertTrue(g[nom].equals(self.référence[nom]), nom)

    def test_un_produit_par_jour_est_signalé_puis_remorcelé_une_fois(self):
        par_jour = self.ds.chunk({"time": 24, "y": 2})
        g, w = avertissements(lambda: qd.grille(par_jour, taille_bloc=10, site=SITE))
        self.assertEqual(len(w), 1)
        message = str(w[0].message)
        self.assertIn("split the time axis (365 chunks along 'time')", message)
        self.assertIn("{'time': -1, 'x': -1, 'y': 2}", message)  # 10 cells a task: 2 rows of 5
        self.assertIn("remorceler=True", message)
        self.assertEqual(w[0].filename, __file__)  # the warning points at the caller's line
        self.vérifier_égale(g.compute())
        # asked, the product is rechunked once to those chunks: no warning, half the tasks, the same grid
        refait, w = avertissements(lambda: qd.grille(par_jour, taille_bloc=10, site=SITE, remorceler=True))
        self.assertEqual(w, [])
        self.assertLess(len(refait.__dask_graph__()), 0.6 * len(g.__dask_graph__()))
        self.vérifier_égale(refait.compute())

    def test_un_morceau_trop_gros_pour_la_mémoire_d_un_travailleur(self):
        entier = self.ds.chunk({"time": -1, "y": 4})  # every cell in one chunk
        limite = 4 * self.octets_rangée / qd.PART_MÉMOIRE  # the whole grid just fits
        _, w = avertissements(lambda: qd.grille(entier, taille_bloc=5, site=SITE, mémoire_travailleur=limite))
        self.assertEqual(w, [])
        petite = 2 * self.octets_rangée / qd.PART_MÉMOIRE
        g, w = avertissements(lambda: qd.grille(entier, taille_bloc=5, site=SITE, mémoire_travailleur=petite))
        self.assertEqual(len(w), 1)
        self.assertRegex(str(w[0].message), r"holds [0-9.]+ MiB, more than 25% \([0-9.]+ MiB\) of a worker's "
                                            r"memory limit of [0-9.]+ MiB; better chunks: \{'time': -1, 'x': -1, 'y': 2\}")
        self.assertNotIn("split the time axis", str(w[0].message))
        refait, w = avertissements(lambda: qd.grille(entier, taille_bloc=5, site=SITE, mémoire_travailleur=petite,
                                                     remorceler=True))
        self.assertEqual(w, [])
        self.vérifier_égale(refait.compute())
        self.vérifier_égale(g.compute())

    def test_les_morceaux_conseillés(self):
        rangée = self.octets_rangée
        for taille_bloc, mémoire, rangées in [
            (10, None, 2),  # one task's rows
            (3, None, 1),  # fewer cells than a row: one row
            (1000, None, 4),  # never more rows than the grid
            (5, 3 * rangée / qd.PART_MÉMOIRE, 3),  # as many whole tasks of one row as the memory holds
            (10, 3 * rangée / qd.PART_MÉMOIRE, 2),  # whole tasks of two rows: one of them
            (10, 1.5 * rangée / qd.PART_MÉMOIRE, 1),  # less than a task's rows: what fits
            (10, 0.1 * rangée / qd.PART_MÉMOIRE, 1),  # not even a row: one row, never none
        ]:
            with self.subTest(taille_bloc=taille_bloc, mémoire=mémoire):
                self.assertEqual(qd.morceaux_conseillés(self.ds, taille_bloc=taille_bloc, mémoire_travailleur=mémoire),
                                 {"time": -1, "x": -1, "y": rangées})
        cellules = self.ds.stack(cellule=("y", "x")).reset_index("cellule", drop=True).transpose("time", "cellule")
        self.assertEqual(qd.morceaux_conseillés(cellules, taille_bloc=7), {"time": -1, "cellule": 7})

    def test_rien_à_dire_de_bons_morceaux_ni_d_une_grille_en_mémoire(self):
        for données in (self.ds, self.ds.chunk({"time": -1, "y": 2})):
            _, w = avertissements(lambda: qd.grille(données, taille_bloc=10, site=SITE, mémoire_travailleur=2**30))
            self.assertEqual(w, [])

    def test_la_limite_vient_des_travailleurs_du_client(self):
        # a cluster in this process: its workers' memory limit is what the chunks are checked against
        with distributed.LocalCluster(n_workers=1, threads_per_worker=1, processes=False, dashboard_address=None,
                                      memory_limit=int(2 * self.octets_rangée / qd.PART_MÉMOIRE),
                                      silence_logs=50) as grappe, distributed.Client(grappe):
            _, w = avertissements(lambda: qd.grille(self.ds.chunk({"time": -1, "y": 4}), taille_bloc=5, site=SITE))
            self.assertEqual(len(w), 1)
            self.assertIn("better chunks: {'time': -1, 'x': -1, 'y': 2}", str(w[0].message))
        _, w = avertissements(lambda: qd.grille(self.ds.chunk({"time": -1, "y": 4}), taille_bloc=5, site=SITE))
        self.assertEqual(w, [])  # no client, no limit


if __name__ == "__main__":
    unittest.main()
