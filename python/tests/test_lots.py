"""saisons(): many stations in one call, one row of headlines each. The headlines equal what the
tables of saison() give when read by hand, a station given as columns gives the row of its
file, a failing station is its own row, threads give what one thread gives; and what a worker
needs: pickling and the installation check."""

import os
import pickle
import subprocess
import sys
import threading
import unittest

import numpy as np

import qel_vimbo10 as qv
from commun import SAISON, bibliothèques_sans_base, dossier_temporaire, saison

SITE = (42.44, -76.25, -5)


def colonnes_saison():
    """The bundled station as columns: dates as datetime64, measurements as float32."""
    s = saison()
    c = {"dateHeure": np.array(s["dateHeure"], dtype="datetime64[s]")}
    for nom, cellules in s.items():
        if nom not in ("dateHeure", "codeDonnée"):
            c[nom] = np.array([float(x) if x.strip() else np.nan for x in cellules], dtype=np.float32)
    return c


class Titres(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.saison = qv.saison(SAISON, site=SITE)
        cls.titres = qv.saisons([SAISON], site=SITE)

    def valeur(self, nom):
        self.assertIn(nom, self.titres, nom)
        return self.titres[nom][0]

    def test_les_dates_de_stade_sont_le_premier_jour_où_le_cumul_atteint_le_seuil(self):
        for classe, méthode in [("clsHoplocampe", "VimboHoplocampe"), ("clsPhénoMcIntoshDJ", "VimboPhénoMcIntoshDJ"),
                                ("clsTordOrientPêcherMich", "VimboTordOrientPêcherMich")]:
            t = self.saison[f"{classe}.{méthode}"]
            st = self.saison.stades[classe]
            cumul = t["outputDegJourCumul"]
            vus = {}
            for k, nom in enumerate(st["noms"]):
                vus[nom] = vus.get(nom, 0) + 1
                étiquette = nom if vus[nom] == 1 else f"{nom} ({vus[nom]})"
                for genre, seuil in [("date", st["valeurs"][k])] + (
                        [("fin", st["max"][k])] if "max" in st and st["max"][k] != st["valeurs"][k] else []):
                    atteint = np.nonzero(cumul >= seuil)[0]
                    attendu = t["date"][atteint[0]] if len(atteint) else np.datetime64("NaT")
                    obtenu = self.valeur(f"{classe}.{méthode}:{étiquette}:{genre}")
                    self.assertTrue(obtenu == attendu or (np.isnat(obtenu) and np.isnat(attendu)),
                                    f"{classe} {étiquette} {genre}: {obtenu} != {attendu}")
        # windows give their end, and stages that repeat a name are numbered
        self.assertIn("clsTordOrientPêcherMich.VimboTordOrientPêcherMich:1re gén., 50% adultes:fin", self.titres)
        self.assertIn("clsTordOrientPêcherQel.VimboTordOrientPêcherQel:Seuil d'intervention (2):date", self.titres)
        self.assertEqual(self.titres["clsHoplocampe.VimboHoplocampe:5% adultes:date"].dtype,
                         np.dtype("datetime64[s]"))

    def test_les_jours_par_classe_comptent_le_maximum_de_chaque_jour(self):
        for classe, méthode, sortie in [("clsBrulureCougarblight", "VimboBrulureCougarblight", "outputValeurRisque"),
                                        ("clsTavelureMills", "VimboTavelureMills", "outputValeurInfection"),
                                        ("clsCharançonPrune", "VimboCharançonPrune", "outputTauxActivité")]:
            t = self.saison[f"{classe}.{méthode}"]
            st = self.saison.stades[classe]
            # an hourly series is read by the calendar day of each hour, labelled by its end as the
            # daily aggregation reads it (00:00 closes the day before)
            jours = (t["dateHeure"] - np.timedelta64(1, "s")).astype("datetime64[D]")
            maxima = [t[sortie][jours == j].max() for j in np.unique(jours)]
            valeurs = np.asarray(st["valeurs"], dtype=np.float64)
            n = [0] * (len(valeurs) + 1)
            for m in maxima:
                if "max" in st:
                    k = next((i for i in range(len(valeurs)) if valeurs[i] <= m <= st["max"][i]), -1)
                else:
                    atteints = np.nonzero(m >= valeurs)[0]
                    k = atteints[-1] if len(atteints) else -1
                n[k if k >= 0 else len(valeurs)] += 1
            obtenus = [self.valeur(f"{classe}.{méthode}:{nom}:jours") for nom in st["noms"]]
            obtenus.append(self.valeur(f"{classe}.{méthode}:(hors classes):jours"))
            self.assertEqual(obtenus, n, classe)
            self.assertEqual(self.titres[f"{classe}.{méthode}:(hors classes):jours"].dtype, np.int64)

    def test_les_périodes_de_mills_par_sévérité(self):
        t = self.saison["clsTavelureMills.VimboTavelureMillsDétailsPériodesInfection"]
        st = self.saison.stades["clsTavelureMills"]
        sévérités = t["outputValeurInfection"]
        total = 0
        for k, nom in enumerate(st["noms"]):
            haut = st["valeurs"][k + 1] if k + 1 < len(st["valeurs"]) else np.inf
            n = int(((sévérités >= st["valeurs"][k]) & (sévérités < haut)).sum())
            total += n
            self.assertEqual(self.valeur(f"clsTavelureMills.VimboTavelureMillsDétailsPériodesInfection:{nom}:périodes"),
                             n, nom)
        self.assertEqual(self.valeur("clsTavelureMills.VimboTavelureMillsDétailsPériodesInfection:périodes"),
                         len(sévérités))
        self.assertEqual(total, len(sévérités))

    def test_les_titres_sont_les_manchettes_du_rapport(self):
        # every headline column is of a computation that ran well, and each such computation of a
        # class with stages has some
        calculs = {n.split(":", 1)[0] for n in self.titres.titres}
        for clé, table in self.saison.items():
            classe = clé.split(".")[0]
            if classe in self.saison.stades and clé not in self.saison.état:
                self.assertIn(clé, calculs)
        for c in calculs:
            self.assertIn(c, self.saison)
            self.assertNotIn(c, self.saison.état)


class Lots(unittest.TestCase):
    def test_une_station_en_faute_est_sa_ligne(self):
        d = dossier_temporaire(self)
        mauvaise = colonnes_saison()
        mauvaise["humiditéRelative"] = mauvaise["humiditéRelative"].copy()
        mauvaise["humiditéRelative"][7] = 150
        en_trop = dict(colonnes_saison(), vent=np.zeros(len(mauvaise["dateHeure"])))
        sans_date = {"températureMoyAir": [1.0, 2.0]}
        illisible = os.path.join(d, "vide.csv")
        open(illisible, "w").close()
        sources = [SAISON, os.path.join(d, "absente.csv"), 42, mauvaise, colonnes_saison(), en_trop, sans_date,
                   illisible, {"dateHeure": ["demain"]}]
        t = qv.saisons(sources, site=SITE)
        self.assertEqual(list(t["indice"]), list(range(len(sources))))
        attendus = [("succès", ""), ("entrée", "absente.csv"), ("entrée", "int"),
                    ("entrée", "column 'humiditéRelative', element 7"), ("succès", ""), ("succès", ""),
                    ("entrée", "dateHeure"), ("entrée", "vide.csv"), ("entrée", "column 'dateHeure'")]
        for k, (statut, morceau) in enumerate(attendus):
            self.assertEqual(t["statut"][k], statut, f"{k}: {t['erreur'][k]}")
            self.assertIn(morceau, t["erreur"][k], k)
        self.assertEqual(t["station"][0], "NY_Ithaca_13_E-2022-hourly")
        self.assertEqual(t["station"][4], "")
        self.assertIn("'vent'", t["avertissements"][5])
        for nom in t.titres:
            v = t[nom]
            # a station from its columns gives the row of its file; a failing one has no value
            self.assertTrue(v[0] == v[4] == v[5] or all(np.isnat(v[[0, 4, 5]])), nom)
            for k in (1, 2, 3, 6, 7, 8):
                self.assertTrue(np.isnat(v[k]) if v.dtype.kind == "M" else v[k] == -1, (nom, k))

    def test_un_calcul_non_lancé_est_un_avertissement(self):
        # without the station's soil temperature the phenology model does not run
        c = colonnes_saison()
        del c["températureSol5cm"]
        t = qv.saisons([c], site=SITE)
        self.assertEqual(t["statut"][0], "succès")
        self.assertIn("clsPhénoMcIntoshBBCH.VimboPhénoMcIntoshBBCH: non lancé", t["avertissements"][0])
        # a station without its rain start takes each hour's own, and says so
        c = colonnes_saison()
        del c["débutPluieHeureMinute"]
        t = qv.saisons([c], site=SITE)
        self.assertIn("début de la pluie non relevé", t["avertissements"][0])
        self.assertNotIn("non lancé", t["avertissements"][0])

    def test_des_colonnes_demandées_sont_lues_quelle_que_soit_la_lecture_de_la_station(self):
        demandées = ["clsHoplocampe.VimboHoplocampe:50% adultes:date",
                     "clsHoplocampe.VimboHoplocampe:50% adultes:jours",  # a cumulative series by bands
                     "clsBrulureCougarblight.VimboBrulureCougarblight:Risque élevé:date",  # a risk by date
                     "clsInconnue.VimboRien:x:date",
                     "clsHoplocampe.VimboHoplocampe:pas un stade:jours",
                     "clsTavelureMills.VimboTavelureMillsDétailsPériodesInfection:périodes"]
        t = qv.saisons([SAISON, colonnes_saison()], titres=demandées, site=SITE)
        self.assertEqual(t.titres, demandées)
        propres = qv.saisons([SAISON], site=SITE)
        self.assertEqual(t[demandées[0]][0], propres[demandées[0]][0])
        self.assertGreater(t[demandées[1]][0], 0)
        cougar = qv.saison(SAISON, site=SITE)["clsBrulureCougarblight.VimboBrulureCougarblight"]
        seuil = qv.saison(SAISON, site=SITE).stades["clsBrulureCougarblight"]["valeurs"][2]
        self.assertEqual(t[demandées[2]][0], cougar["dateHeure"][np.nonzero(cougar["outputValeurRisque"] >= seuil)[0][0]])
        self.assertTrue(np.isnat(t[demandées[3]][0]))
        self.assertEqual(t[demandées[4]][0], -1)
        self.assertEqual(list(t[demandées[5]]), [24, 24])
        # no station: the columns with their types, for a frame's description
        vide = qv.saisons([], titres=demandées)
        self.assertEqual([vide[n].dtype.kind for n in demandées], ["M", "i", "M", "M", "i", "i"])
        self.assertEqual(len(vide["statut"]), 0)

    def test_the_input_options_reach_every_station(self):
        # a header the layout does not know, named by colonnes as qv.saison takes it
        with open(SAISON, encoding="utf-8") as f:
            lignes = f.read().splitlines()
        chemin = os.path.join(dossier_temporaire(self), "renommée.csv")
        with open(chemin, "w", encoding="utf-8") as f:
            f.write("\n".join([lignes[0].replace("températureMoyAir", "Air T")] + lignes[1:]) + "\n")
        t = qv.saisons([chemin], colonnes={"températureMoyAir": "Air T"})
        attendu = qv.saisons([SAISON])
        self.assertEqual(list(t["statut"]), ["succès"])
        for nom, colonne in attendu.items():
            if nom.startswith("cls"):
                np.testing.assert_array_equal(t[nom], colonne, nom)

    def test_arguments_refusés_avant_toute_station(self):
        for arguments, erreur in [({"titres": ["pas un nom"]}, ValueError), ({"titres": "x:y:date"}, TypeError),
                                  ({"titres": [3]}, TypeError), ({"jobs": -1}, ValueError),
                                  ({"jobs": 1.5}, TypeError), ({"jobs": True}, TypeError),
                                  ({"scénario": 7}, ValueError), ({"langue": "de"}, ValueError),
                                  ({"couleur": 1}, TypeError)]:
            with self.subTest(arguments=arguments), self.assertRaises(erreur):
                qv.saisons([os.path.join("n'existe", "pas.csv")], **arguments)
        for une_seule in (SAISON, colonnes_saison()):
            with self.assertRaises(TypeError):
                qv.saisons(une_seule)

    def test_des_fils_donnent_ce_que_donne_un_seul(self):
        sources = [SAISON, colonnes_saison(), 42] * 3
        un = qv.saisons(sources, site=SITE, langue="en")
        quatre = qv.saisons(sources, jobs=4, site=SITE, langue="en")
        self.assertEqual(un.titres, quatre.titres)
        self.assertTrue(any(":(outside the classes):jours" in n for n in un.titres))
        for nom in ["statut", "erreur", "station"] + un.titres:
            np.testing.assert_array_equal(un[nom], quatre[nom], nom)
        # saisons() lets go of the GIL: four Python threads at once give the same
        résultats = [None] * 4

        def travail(i):
            résultats[i] = qv.saisons(sources, site=SITE, langue="en")
        fils = [threading.Thread(target=travail, args=(i,)) for i in range(4)]
        for f in fils:
            f.start()
        for f in fils:
            f.join()
        for r in résultats:
            for nom in un.titres:
                np.testing.assert_array_equal(un[nom], r[nom], nom)


class Décapage(unittest.TestCase):
    def test_série_objet_et_méthode_se_décapent(self):
        for s in (qv.Série(-3, np.array([1.5, 2.5], dtype=np.float32)), qv.Série(0, np.array([], dtype=np.int16)),
                  qv.Série(5, np.array(["2022-03-01"], dtype="datetime64[s]"))):
            r = pickle.loads(pickle.dumps(s))
            self.assertEqual(r, s)
            self.assertEqual(r.valeurs.dtype, s.valeurs.dtype)
        o = qv.créer("clsHoplocampe")
        texte = pickle.dumps(o)
        self.assertIn(b"QEL_Vimbo10.clsHoplocampe", texte)
        self.assertLess(len(texte), 200)  # its class identifier and nothing else
        r = pickle.loads(texte)
        self.assertEqual(repr(r), repr(o))
        tmax, tmin = [20.0, 25.0, 22.0], [10.0, 12.0, 11.0]
        attendu = o.VimboHoplocampe(tmax, tmin)["outputDegJourCumul"]
        self.assertEqual(r.VimboHoplocampe(tmax, tmin)["outputDegJourCumul"], attendu)
        m = pickle.loads(pickle.dumps(o.VimboHoplocampe))
        self.assertEqual(m(tmax, tmin)["outputDegJourCumul"], attendu)
        self.assertEqual(m.__name__, "VimboHoplocampe")
        e = pickle.loads(pickle.dumps(qv.ErreurVimbo(53, "file not found")))
        self.assertEqual((type(e), e.numéro, e.description), (qv.ErreurVimbo, 53, "file not found"))
        self.assertEqual(type(pickle.loads(pickle.dumps(qv.ANGLAIS))), type(qv.ANGLAIS))


class Installation(unittest.TestCase):
    def test_l_installation_de_la_construction(self):
        i = qv.vérifier_installation()
        self.assertEqual(i["classes"], len(qv.classes()))
        self.assertTrue(os.path.isfile(i["base_phéno"]))
        self.assertEqual(os.path.dirname(i["base_phéno"]), i["dossier"])

    def test_une_base_phéno_absente_lève_une_erreur(self):
        # the libraries copied without their database: the season of a station gives its BBCH
        # phenology as a failure (statut 53), and the check raises it
        d = bibliothèques_sans_base(self)
        code = (
            "import qel_vimbo10 as qv, sys\n"
            f"t = qv.saisons([{SAISON!r}], site=(42.44, -76.25, -5))\n"
            "print(t['statut'][0]); print(t['erreur'][0])\n"
            "try:\n"
            "    qv.vérifier_installation()\n"
            "except qv.ErreurVimbo as e:\n"
            "    print('erreur', e.numéro, e.description); sys.exit(3)\n")
        env = dict(os.environ, LD_LIBRARY_PATH=d)
        p = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=env)
        self.assertEqual(p.returncode, 3, p.stderr)
        statut, erreur, ligne = p.stdout.splitlines()[:3]
        self.assertEqual(statut, "échec_calcul")
        self.assertIn("clsPhénoMcIntoshBBCH.VimboPhénoMcIntoshBBCH: échec : statut 53", erreur)
        self.assertTrue(ligne.startswith("erreur 53 "), ligne)
        self.assertIn(os.path.join(d, "ModèlesPhéno.mdb"), ligne)


if __name__ == "__main__":
    unittest.main()
