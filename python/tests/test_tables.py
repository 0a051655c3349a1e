"""Station tables on Dask: one task per batch, and the table saved to Zarr whole (texts, dates,
column order) and read back, never over a folder the module did not write."""

import os
import unittest

import numpy as np

import qel_vimbo10 as qv
from commun import SAISON, dossier_temporaire
from test_grille import SITE, Synchrone, colonnes_saison

try:
    import dask.bag as db
    import pandas as pd
    import xarray as xr
    import qel_vimbo10.dask as qd
except ImportError as e:  # pragma: no cover - CI has them
    raise unittest.SkipTest(f"Dask or xarray missing: {e}")


def mêmes(a, b):
    """Two frames with the same columns in the same order and the same values row by row."""
    a, b = a.reset_index(drop=True), b.reset_index(drop=True)
    return list(a.columns) == list(b.columns) and a.equals(b)


class UneTâcheParLot(Synchrone):
    def test_un_lot_est_une_tâche(self):
        cadre = qd.titres([SAISON] * 5, 2, site=SITE)
        self.assertEqual(cadre.npartitions, 3)
        self.assertEqual(len(cadre.__dask_graph__()), 3)  # no task of its own to wrap a batch
        sac = db.from_sequence([SAISON] * 5, npartitions=2)
        du_sac = qd.titres(sac, 2, site=SITE)
        self.assertEqual(len(du_sac.__dask_graph__()), len(sac.__dask_graph__()) + 2)
        # the rows are those of the batches, in order, whatever the tasks
        r = cadre.compute()
        self.assertEqual(list(r["indice"]), list(range(5)))
        self.assertEqual(list(du_sac.compute()["partition"]), [0, 0, 0, 1, 1])


class TableÉcrite(Synchrone):
    @classmethod
    def setUpClass(cls):
        # a failing station among others: its long error text must come back whole
        cls.sources = [SAISON, os.path.join("/nonexistent", "x" * 150, "absente.csv"),
                       colonnes_saison(sans=["humiditéRelative"])]

    def test_aller_retour_de_chaque_forme_de_table(self):
        d = dossier_temporaire(self)
        cadre = qd.titres(self.sources, 2, site=SITE)
        attendu = cadre.compute()
        sac = qd.titres(db.from_sequence(self.sources, npartitions=2), 2, site=SITE)
        for nom, table, référence in [
            ("titres", cadre, attendu),
            ("sac", sac, sac.compute()),  # partitions of unknown lengths
            ("pandas", attendu, attendu),
            ("saisons", qv.saisons(self.sources, site=SITE), pd.DataFrame(dict(qv.saisons(self.sources, site=SITE)))),
            ("vide", qd.titres([], site=SITE), qd.titres([], site=SITE).compute()),
        ]:
            with self.subTest(nom):
                chemin = os.path.join(d, f"{nom}.zarr")
                qd.écrire(table, chemin)
                relue = qd.lire_table(chemin)
                self.assertTrue(mêmes(relue, référence), nom)
        relue = qd.lire_table(os.path.join(d, "titres.zarr"))
        self.assertEqual(relue["erreur"][1], attendu["erreur"].iloc[1])
        self.assertGreater(len(relue["erreur"][1]), qd.LARGEUR_ERREUR)  # not cut
        self.assertEqual(list(relue["statut"]), ["succès", "entrée", "succès"])
        self.assertEqual(relue["clsHoplocampe.VimboHoplocampe:5% adultes:date"].dtype.kind, "M")
        # xarray reads it too, one dimension of rows
        ds = xr.open_zarr(os.path.join(d, "titres.zarr"))
        self.assertEqual(dict(ds.sizes), {"ligne": 3})
        self.assertEqual(ds["station"].values.tolist(), attendu["station"].tolist())

    def test_ne_remplace_que_ce_que_le_module_a_écrit(self):
        d = dossier_temporaire(self)
        table = qd.titres(self.sources[:1], site=SITE)
        autre = os.path.join(d, "autre.zarr")
        os.mkdir(autre)
        with open(os.path.join(autre, "notes.txt"), "w", encoding="utf-8") as f:
            f.write("à garder\n")
        with self.assertRaisesRegex(FileExistsError, "not a Zarr store written by qel_vimbo10"):
            qd.écrire(table, autre)
        self.assertEqual(os.listdir(autre), ["notes.txt"])
        à_nous = os.path.join(d, "table.zarr")
        qd.écrire(qd.titres(self.sources, site=SITE), à_nous)
        qd.écrire(table, à_nous)  # its own store: replaced
        self.assertEqual(len(qd.lire_table(à_nous)), 1)
        for chemin, arguments, erreur, texte in [
            (à_nous, {"mode": "w-"}, FileExistsError, "exists"),
            (os.path.join(d, "table.nc"), {}, ValueError, "Zarr"),
            (os.path.join(d, "x.zarr"), {"chunk": 0}, ValueError, "chunk"),
            (os.path.join(d, "x.zarr"), {"mode": "a"}, ValueError, "mode"),
        ]:
            with self.subTest(arguments=arguments, chemin=chemin):
                with self.assertRaisesRegex(erreur, texte):
                    qd.écrire(table, chemin, **arguments)
        self.assertFalse(os.path.exists(os.path.join(d, "x.zarr")))
        self.assertEqual(len(qd.lire_table(à_nous)), 1)


if __name__ == "__main__":
    unittest.main()
