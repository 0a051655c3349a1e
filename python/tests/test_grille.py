"""Tables of many stations and grids whose columns are fixed before anything runs, cells that
say what they lack, weather in the units and clocks of gridded products, and the headline grid
written as CF NetCDF. On Dask's synchronous scheduler: what is checked here does not depend on
where the tasks run."""

import os
import shutil
import unittest

import numpy as np

import qel_vimbo10 as qv
from commun import SAISON, dossier_temporaire, saison

try:
    import dask
    import xarray as xr
    import qel_vimbo10.dask as qd
except ImportError as e:  # pragma: no cover - CI has them
    raise unittest.SkipTest(f"Dask or xarray missing: {e}")

SITE = (42.44, -76.25, -5)
MESURES = ["températureMoyAir", "températureMaxAir", "températureMinAir", "humiditéRelative", "précipitations",
           "radiationSolaire", "températureSol5cm"]


def colonnes_saison(sans=()):
    """The bundled season as columns, without some of its quantities."""
    s = saison()
    c = {"dateHeure": np.array(s["dateHeure"], dtype="datetime64[s]")}
    for v in MESURES:
        if v not in sans:
            c[v] = np.array([float(x) if x.strip() else np.nan for x in s[v]], dtype=np.float32)
    return c


def égales(a, b):
    a, b = np.asarray(a), np.asarray(b)
    return a.shape == b.shape and bool(np.all((a == b) | (np.isnat(a) & np.isnat(b)) if a.dtype.kind == "M"
                                              else a == b))


class Synchrone(unittest.TestCase):
    def setUp(self):
        contexte = dask.config.set(scheduler="synchronous")
        contexte.__enter__()
        self.addCleanup(contexte.__exit__, None, None, None)


class TitresPossibles(Synchrone):
    def test_la_liste_couvre_toute_station_et_ne_dépend_pas_des_données(self):
        possibles = qv.titres_possibles(site=SITE)
        self.assertEqual(len(possibles), len(set(possibles)))
        complète = qv.saisons([SAISON], site=SITE)
        sans_hr = qv.saisons([colonnes_saison(sans=["humiditéRelative"])], site=SITE)
        for t in (complète, sans_hr):
            self.assertEqual(set(t.titres) - set(possibles), set())
        self.assertLess(len(sans_hr.titres), len(complète.titres))  # the scab headlines need humidity
        # read on the full list, a station's own headlines keep their values
        lue = qv.saisons([SAISON], site=SITE, titres=possibles)
        for nom in complète.titres:
            self.assertTrue(égales(lue[nom], complète[nom]), nom)
        # the stage labels follow the language, the list its length
        anglais = qv.titres_possibles(langue="en", site=SITE)
        self.assertEqual(len(anglais), len(possibles))
        self.assertIn("clsHoplocampe.VimboHoplocampe:5% adults:date", anglais)
        self.assertEqual(set(qv.saisons([SAISON], site=SITE, langue="en").titres) - set(anglais), set())
        with self.assertRaises(ValueError):
            qv.titres_possibles(langue="de")

    def test_les_colonnes_des_lots_ne_dépendent_pas_de_la_première_station(self):
        # a station without humidity first used to drop every scab headline of every station
        sans_hr = colonnes_saison(sans=["humiditéRelative"])
        cadres = [qd.titres(sources, 1, site=SITE).compute()
                  for sources in ([sans_hr, SAISON], [SAISON, sans_hr])]
        self.assertEqual(list(cadres[0].columns), list(cadres[1].columns))
        self.assertEqual(list(cadres[0].columns)[5:], qv.titres_possibles(site=SITE))
        seul = qv.saisons([SAISON], site=SITE)
        for nom in seul.titres:
            self.assertTrue(égales(cadres[0][nom].to_numpy()[1], np.asarray(seul[nom])[0]), nom)
            self.assertTrue(égales(cadres[1][nom].to_numpy()[0], np.asarray(seul[nom])[0]), nom)


if __name__ == "__main__":
    unittest.main()
