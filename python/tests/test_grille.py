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
UNITÉS = {"températureMoyAir": "degC", "températureMaxAir": "degC", "températureMinAir": "degC",
          "humiditéRelative": "%", "précipitations": "mm", "radiationSolaire": "W m-2", "températureSol5cm": "degC"}
MESURES = list(UNITÉS)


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
        self.assertEqual(list(cadres[0].columns)[8:], qv.titres_possibles(site=SITE))
        seul = qv.saisons([SAISON], site=SITE)
        for nom in seul.titres:
            self.assertTrue(égales(cadres[0][nom].to_numpy()[1], np.asarray(seul[nom])[0]), nom)
            self.assertTrue(égales(cadres[1][nom].to_numpy()[0], np.asarray(seul[nom])[0]), nom)


class CléesEtChemins(Synchrone):
    def test_un_fichier_changé_donne_le_nouveau_résultat(self):
        d = dossier_temporaire(self)
        f = os.path.join(d, "station.csv")
        shutil.copy(SAISON, f)
        avant = qd.titres([f, os.path.join(d, "absente.csv")], site=SITE)
        premier = avant.compute()
        # the same season a degree warmer: the same path, another size and time
        with open(SAISON, encoding="utf-8") as e:
            lignes = e.read().splitlines()
        entêtes = lignes[0].split(",")
        chaudes = [k for k, e in enumerate(entêtes) if e.startswith("température")]
        with open(f, "w", encoding="utf-8") as s:
            s.write(lignes[0] + "\n")
            for ligne in lignes[1:]:
                c = ligne.split(",")
                for k in chaudes:
                    c[k] = f"{float(c[k]) + 1:.1f}" if c[k] else c[k]
                s.write(",".join(c) + "\n")
        après = qd.titres([f, os.path.join(d, "absente.csv")], site=SITE)
        self.assertNotEqual(avant._name, après._name)
        nouveau = après.compute()
        attendu = qv.saisons([f], site=SITE, titres=qv.titres_possibles(site=SITE))
        nom = "clsHoplocampe.VimboHoplocampe:5% adultes:date"
        self.assertEqual(nouveau[nom].to_numpy()[0], attendu[nom][0])
        self.assertLess(nouveau[nom].to_numpy()[0], premier[nom].to_numpy()[0])
        # a station that cannot be read keeps its file's stem
        self.assertEqual(list(nouveau["station"]), ["station", "absente"])
        self.assertEqual(list(nouveau["statut"]), ["succès", "entrée"])

    def test_un_chemin_relatif_est_rendu_absolu_dans_le_client(self):
        d = dossier_temporaire(self)
        shutil.copy(SAISON, os.path.join(d, "relative.csv"))
        ici = os.getcwd()
        os.chdir(d)
        try:
            cadre = qd.titres(["relative.csv"], site=SITE)
        finally:
            os.chdir(ici)
        r = cadre.compute()  # run from another folder, as a worker would
        self.assertEqual(list(r["statut"]), ["succès"])
        self.assertEqual(list(r["station"]), ["relative"])


def grille_de(cellules, variables=MESURES):
    """A grid of 2 × 3 cells on the bundled season's hours, each cell's columns given (or the
    season's), as an xarray Dataset on (time, y, x)."""
    base = colonnes_saison()
    temps = base["dateHeure"].astype("datetime64[ns]")
    données = {v: np.stack([np.stack([cellules.get((i, j), base)[v] for j in range(3)], axis=-1)
                            for i in range(2)], axis=1) for v in variables}
    return xr.Dataset({v: (("time", "y", "x"), a, {"units": UNITÉS[v]}) for v, a in données.items()},
                      coords={"time": temps, "y": [0.0, 1.0], "x": [0.0, 1.0, 2.0]})


def modifiée(f):
    c = {k: v.copy() for k, v in colonnes_saison().items()}
    f(c)
    return c


class Cellules(Synchrone):
    def test_chaque_cellule_dit_ce_qui_lui_manque(self):
        vide = modifiée(lambda c: [c[v].fill(np.nan) for v in MESURES])
        tardive = modifiée(lambda c: [c[v].__setitem__(slice(0, 21 * 24), np.nan) for v in MESURES])
        trouée = modifiée(lambda c: [c[v].__setitem__(slice(3000, 3005), np.nan) for v in MESURES])
        à_combler = modifiée(lambda c: c["températureMoyAir"].__setitem__(slice(2000, 2003), np.nan))
        fausse = modifiée(lambda c: c["humiditéRelative"].__setitem__(100, 150))
        cellules = {(0, 0): vide, (0, 1): tardive, (0, 2): trouée, (1, 0): à_combler, (1, 1): fausse}
        g = qd.grille(grille_de(cellules), site=SITE, combler_trous=4).compute()
        n = len(colonnes_saison()["dateHeure"])
        self.assertEqual(sorted([*g["titre_date"].values, *g["titre_nombre"].values]),
                         sorted(qv.titres_possibles(site=SITE)))
        statut = [[qd.STATUTS[x] for x in rangée] for rangée in g["statut"].values]
        self.assertEqual(statut, [["sans_données", "succès", "succès"], ["succès", "entrée", "succès"]])
        # the cell without data costs nothing and has no value
        self.assertTrue(np.isnat(g["dates"].values[:, 0, 0]).all())
        self.assertTrue((g["nombres"].values[:, 0, 0] == -1).all())
        self.assertEqual(int(g["heures_manquantes"].values[0, 0]), n)
        self.assertEqual(str(g["erreur"].values[0, 0]), "")
        self.assertEqual(g["heures_manquantes"].values.tolist(), [[n, 21 * 24, 5], [0, 0, 0]])
        self.assertEqual(g["heures_remplies"].values.tolist(), [[0, 0, 0], [3, 0, 0]])
        # a late start is the cell's first warning; a gap is its station's
        self.assertIn("504", str(g["avertissement"].values[0, 1]))
        self.assertIn("2022-01-22", str(g["avertissement"].values[0, 1]))
        self.assertGreater(int(g["avertissements"].values[0, 2]), int(g["non_lancés"].values[0, 2]))
        # each cell equals its station run alone (its missing hours left out), counts included
        sources = [{k: v[~np.isnan(v)] if k != "dateHeure" else v[~np.isnan(c["températureMoyAir"])]
                    for k, v in c.items()} for c in (tardive, trouée)] + [à_combler, fausse, colonnes_saison()]
        attendu = qv.saisons(sources, site=SITE, combler_trous=4, titres=qv.titres_possibles(site=SITE))
        for k, (i, j) in enumerate([(0, 1), (0, 2), (1, 0), (1, 1), (1, 2)]):
            for nom in g["titre_date"].values:
                self.assertTrue(égales(g["dates"].sel(titre_date=nom).values[i, j], attendu[nom][k]), (nom, i, j))
            for nom in g["titre_nombre"].values:
                self.assertEqual(g["nombres"].sel(titre_nombre=nom).values[i, j], attendu[nom][k], (nom, i, j))
            self.assertEqual(g["non_lancés"].values[i, j], attendu["non_lancés"][k])
            self.assertEqual(str(g["erreur"].values[i, j]), qd.couper(attendu["erreur"][k]))
        # the late cell's degree-days start three weeks late: its stages come later or alike
        hoplocampe = g["dates"].sel(titre_date="clsHoplocampe.VimboHoplocampe:5% adultes:date").values[0]
        self.assertGreaterEqual(hoplocampe[1], hoplocampe[2])
        self.assertIn("humiditéRelative", str(g["erreur"].values[1, 1]))
        # no rain start in the grid: taken as mid-hour, as for a station file without one, so
        # every computation runs on the cells that passed
        self.assertTrue((g["non_lancés"].values[[0, 0, 1, 1], [1, 2, 0, 2]] == 0).all())

    def test_un_coin_masqué_en_premier_ne_change_pas_les_colonnes(self):
        vide = modifiée(lambda c: [c[v].fill(np.nan) for v in MESURES])
        cellules = {(0, 0): vide, (0, 1): vide, (0, 2): vide}
        g = qd.grille(grille_de(cellules), site=SITE, taille_bloc=3)
        plein = qd.grille(grille_de({}), site=SITE, taille_bloc=3)
        self.assertEqual(list(g["titre_date"].values), list(plein["titre_date"].values))
        self.assertEqual(list(g["titre_nombre"].values), list(plein["titre_nombre"].values))
        calculé = g.compute()
        self.assertEqual(calculé["statut"].values.tolist(), [[qd.SANS_DONNÉES] * 3, [0, 0, 0]])

    def test_un_texte_long_est_coupé_à_un_mot(self):
        for texte, largeur, attendu in [
            ("court", 96, "court"),
            ("a" * 10, 10, "a" * 10),
            ("un deux trois quatre", 12, "un deux…"),
            ("un deux, trois quatre", 16, "un deux, trois…"),
            ("un deux, trois quatre", 10, "un deux…"),
            ("x" * 30, 10, "x" * 9 + "…"),
            ("a " + "b" * 40, 20, "a " + "b" * 17 + "…"),
        ]:
            coupé = qd.couper(texte, largeur)
            self.assertEqual(coupé, attendu, (texte, largeur))
            self.assertLessEqual(len(coupé), largeur)


class UnitésEtHorloge(Synchrone):
    def grille_cf(self, dossier):
        """A CF NetCDF grid of 2 × 2 cells in UTC, as reanalyses give it: temperatures in K,
        precipitation in kg m-2 s-1, humidity as a fraction, radiation in J m-2 per hour; the
        cells at 76° W (UTC−5, the bundled season's clock) and 90° W (UTC−6); (0, 0) masked."""
        base = colonnes_saison()
        locale = base["dateHeure"]
        utc = (locale + np.timedelta64(5, "h")).astype("datetime64[ns]")
        fichier = {"températureMoyAir": ("tas", "K", lambda x: x + 273.15),
                   "températureMaxAir": ("tasmax", "K", lambda x: x + 273.15),
                   "températureMinAir": ("tasmin", "K", lambda x: x + 273.15),
                   "humiditéRelative": ("hurs", "1", lambda x: x / 100),
                   "précipitations": ("pr", "kg m-2 s-1", lambda x: x / 3600),
                   "radiationSolaire": ("rsds", "J m-2", lambda x: x * 3600),
                   "températureSol5cm": ("tsl", "degC", lambda x: x)}
        variables = {}
        for colonne, (nom, unité, f) in fichier.items():
            a = np.repeat(np.repeat(f(base[colonne].astype(np.float64))[:, None, None], 2, 1), 2, 2)
            a[:, 0, 0] = np.nan
            variables[nom] = (("time", "lat", "lon"), a, {"units": unité})
        ds = xr.Dataset(variables, coords={"time": utc, "lat": [42.0, 43.0], "lon": [-76.25, -90.0]},
                        attrs={"Conventions": "CF-1.8", "title": "essai"})
        chemin = os.path.join(dossier, "grille.nc")
        ds.to_netcdf(chemin, encoding={v: {"_FillValue": 1e20} for v in variables})
        return chemin, {nom: colonne for colonne, (nom, _, _) in fichier.items()}

    def test_une_grille_cf_en_utc_convertie_égale_ses_stations(self):
        chemin, variables = self.grille_cf(dossier_temporaire(self))
        with xr.open_dataset(chemin) as ds:
            self.assertTrue(np.isnan(ds["pr"].values[:, 0, 0]).all())
            g = qd.grille(ds, variables=variables, fuseau="UTC", site=SITE, taille_bloc=2).compute()
        self.assertEqual(sorted([*g["titre_date"].values, *g["titre_nombre"].values]),
                         sorted(qv.titres_possibles(site=SITE)))
        self.assertEqual(g["statut"].values.tolist(), [[qd.SANS_DONNÉES, 0], [0, 0]])
        # the same cells by hand: the station's own units, its hours in local standard time
        base = colonnes_saison()
        une_heure_plus_tôt = dict(base, dateHeure=base["dateHeure"] - np.timedelta64(1, "h"))
        attendu = qv.saisons([base, une_heure_plus_tôt], site=SITE, titres=qv.titres_possibles(site=SITE))
        for (i, j), k in [((1, 0), 0), ((0, 1), 1), ((1, 1), 1)]:
            for nom in g["titre_date"].values:
                self.assertTrue(égales(g["dates"].sel(titre_date=nom).values[i, j], attendu[nom][k]), (nom, i, j))
            for nom in g["titre_nombre"].values:
                self.assertEqual(g["nombres"].sel(titre_nombre=nom).values[i, j], attendu[nom][k], (nom, i, j))
        # rain kept: the scab infection periods are counted, not lost to a unit
        mills = "clsTavelureMills.VimboTavelureMillsDétailsPériodesInfection:périodes"
        self.assertGreater(int(g["nombres"].sel(titre_nombre=mills).values[1, 0]), 0)

    def test_les_unités_refusées_nomment_la_variable(self):
        chemin, variables = self.grille_cf(dossier_temporaire(self))
        with xr.open_dataset(chemin) as ds:
            sans = ds.copy()
            sans["pr"].attrs.pop("units")
            autre = ds.copy()
            autre["tas"].attrs["units"] = "kg m-2"
            for données, correspondance, texte in [
                (sans, variables, "'pr': no units"),
                (autre, variables, "'tas': the unit 'kg m-2'"),
                (ds, dict(variables, pr=("précipitations", "furlong")), "'furlong'"),
                (ds, {**variables, "tsl": "vent"}, "'vent' is no station column"),
                (ds, variables, "longitude"),  # fuseau='UTC' with no longitude
            ]:
                with self.subTest(texte):
                    if texte == "longitude":
                        données = ds.drop_vars("lon").rename_dims(lon="x")
                    with self.assertRaisesRegex(ValueError, texte):
                        qd.grille(données, variables=correspondance, fuseau="UTC", site=SITE)
            # a unit given with the column stands for a missing attribute
            qd.grille(sans, variables=dict(variables, pr=("précipitations", "kg m-2 s-1")), fuseau="UTC", site=SITE)

    def test_les_colonnes_d_une_station_prennent_les_mêmes_unités(self):
        c = colonnes_saison()
        simple = qv.saisons([c], site=SITE)
        déclarée = dict(c, précipitations=(c["précipitations"] / 3600.0, "kg m-2 s-1"),
                        températureMoyAir=(c["températureMoyAir"].astype(np.float64) + 273.15, "K"),
                        humiditéRelative=(c["humiditéRelative"].astype(np.float64) / 100, "1"))
        for t in (qv.saisons([déclarée], site=SITE), qv.saisons([déclarée], site=SITE, jobs=2)):
            for nom in simple.titres:
                self.assertTrue(égales(t[nom], simple[nom]), nom)
        self.assertEqual(set(qv.saison(déclarée, site=SITE)), set(qv.saison(c, site=SITE)))
        # a dewpoint equal to the air temperature is a saturated hour
        rosée = {k: v for k, v in c.items() if k != "humiditéRelative"}
        rosée["pointDeRosée"] = (c["températureMoyAir"], "degC")
        saturée = dict(c, humiditéRelative=np.full_like(c["températureMoyAir"], 100))
        a, b = qv.saisons([rosée, saturée], site=SITE), simple
        for nom in a.titres:
            self.assertTrue(égales(a[nom][0], a[nom][1]), nom)
        self.assertEqual(list(a["statut"]), ["succès", "succès"])
        with self.assertRaisesRegex(ValueError, "'précipitations'.*'furlong'"):
            qv.saison(dict(c, précipitations=(c["précipitations"], "furlong")))

    def test_convertisseurs(self):
        from qel_vimbo10 import unites
        for colonne, valeurs, unité, attendu in [
            ("températureMoyAir", [273.15, 283.15], "K", [0, 10]),
            ("températureMoyAir", [32, 50], "degF", [0, 10]),
            ("précipitations", [0.001, 0], "m", [1, 0]),
            ("précipitations", [1 / 3600], "kg m**-2 s**-1", [1]),
            ("humiditéRelative", [0.5, 1], "1", [50, 100]),
            ("radiationSolaire", [3600, 7200], "J m-2", [1, 2]),
            # accumulated from a start: hourly differences, a fall starts again
            ("précipitations", [0, 0.001, 0.003, 0.0005, 0.002], "m cumul", [0, 1, 2, 0.5, 1.5]),
            ("précipitations", [np.nan, 1], "mm", [np.nan, 1]),
        ]:
            np.testing.assert_allclose(unites.convertir(colonne, valeurs, unité), attendu, rtol=1e-6,
                                       err_msg=f"{colonne} {unité}")
        np.testing.assert_allclose(unites.humidité_depuis_rosée([20, 5, 10], [10, 5, 12]), [52.5, 100, 100],
                                   atol=0.1)


class SortieCF(Synchrone):
    def test_la_grille_écrite_porte_ses_attributs_cf(self):
        d = dossier_temporaire(self)
        vide = modifiée(lambda c: [c[v].fill(np.nan) for v in MESURES])
        ds = grille_de({(0, 0): vide})
        ds["crs"] = ((), np.int32(0), {"grid_mapping_name": "latitude_longitude", "epsg_code": "EPSG:4326"})
        for v in MESURES:
            ds[v].attrs["grid_mapping"] = "crs"
        ds.attrs.update(title="essai", institution="verger")
        g = qd.grille(ds, site=SITE)
        calculé = g.compute()
        for par_titre in (False, True):
            chemin = os.path.join(d, f"grille{int(par_titre)}.nc")
            qd.écrire(g, chemin, par_titre=par_titre)
            with xr.open_dataset(chemin, decode_cf=False) as brut:
                self.assertEqual(brut.attrs["Conventions"], "CF-1.8")
                self.assertEqual((brut.attrs["title"], brut.attrs["institution"]), ("essai", "verger"))
                self.assertEqual(brut["crs"].attrs["grid_mapping_name"], "latitude_longitude")
                for v in brut.data_vars:
                    if v != "crs":
                        self.assertEqual(brut[v].attrs.get("grid_mapping"), "crs", v)
                self.assertTrue(brut["statut"].attrs["flag_meanings"].isascii())
                self.assertIn("sans_donnees", brut["statut"].attrs["flag_meanings"])
                comptés = [v for v in brut.data_vars if brut[v].dtype.kind == "i" and v not in ("crs", "statut")]
                for v in comptés:
                    self.assertIn("long_name", brut[v].attrs, v)
                    self.assertIn("units", brut[v].attrs, v)
            with xr.open_dataset(chemin) as lu:
                if not par_titre:
                    self.assertEqual(lu["nombres"].attrs["units"], "1")
                    np.testing.assert_array_equal(lu["dates"].values, calculé["dates"].values)
                    n = calculé["nombres"].values
                    np.testing.assert_array_equal(lu["nombres"].values, np.where(n == -1, np.nan, n))
                    continue
                # one headline as a GIS tool reads it: a 2-D variable, its name, its projection
                nom = "clsHoplocampe.VimboHoplocampe:5% adultes:date"
                v = next(lu[x] for x in lu.data_vars if lu[x].attrs.get("long_name") == nom)
                self.assertEqual(v.name, "clsHoplocampe_VimboHoplocampe_5_adultes_date")
                self.assertEqual(v.dims, ("y", "x"))
                self.assertEqual(lu[v.attrs["grid_mapping"]].attrs["epsg_code"], "EPSG:4326")
                np.testing.assert_array_equal(v.values, calculé["dates"].sel(titre_date=nom).values)
                self.assertTrue(np.isnat(v.values[0, 0]))


if __name__ == "__main__":
    unittest.main()
