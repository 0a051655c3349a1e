"""qel_vimbo10.saison() on station data as it comes: the input options as keyword arguments give
the season vimbo season gives with the same options, and the same refusals."""

import os
import unittest
import warnings

import qel_vimbo10 as qv
from commun import DONNÉES, SAISON, dossier_temporaire, exiger_vimbo, message_python, saison
from test_saison import SITE, CasSaison, vimbo_season

ENGLISH = {"dateHeure": "Date/Time (LST)", "températureMoyAir": "Temp (°C)", "températureMaxAir": "tmax",
           "températureMinAir": "tmin", "humiditéRelative": "Rel Hum (%)", "précipitations": "Precip. Amount (mm)",
           "débutPluieHeureMinute": "rain_start", "radiationSolaire": "solar_radiation",
           "températureSol5cm": "soil_temp_5cm", "codeDonnée": "flag"}
USCRN = [os.path.join(DONNÉES, "uscrn", f"CRNH0203-{a}-NY_Ithaca_13_E.txt") for a in (2022, 2023)]


def tableur(dossier, lignes=None):
    """The bundled season as a spreadsheet: English headers, ';', decimal commas and timestamps
    with their UTC offset."""
    s = saison()
    n = len(s["dateHeure"]) if lignes is None else lignes
    chemin = os.path.join(dossier, "tableur.csv")
    with open(chemin, "w", encoding="utf-8") as f:
        f.write(";".join(ENGLISH[c] for c in s) + "\n")
        for i in range(n):
            f.write(";".join(s[c][i] + "-05:00" if c == "dateHeure" else s[c][i].replace(".", ",") for c in s) + "\n")
    return chemin


class EntréeCommeVimbo(CasSaison):
    def test_a_spreadsheet_on_a_local_clock_gives_the_season_of_the_plain_file(self):
        dossier = dossier_temporaire(self)
        chemin = tableur(dossier)
        r = qv.saison(chemin, fuseau="America/New_York", site=SITE)
        self.assertTablesÉgales(r, qv.saison(SAISON, site=SITE))
        exiger_vimbo(self)
        sortie = os.path.join(dossier, "saison")
        code, résumé, erreurs = vimbo_season(sortie, "--tz", "America/New_York", "--site", "42.44,-76.25,-5",
                                             station=chemin)
        self.assertEqual(code, 0, erreurs)
        self.assertCommeVimbo(r, sortie, résumé)

    def test_the_yearly_uscrn_files_of_one_station_as_a_list(self):
        with warnings.catch_warnings(record=True) as w:
            warnings.simplefilter("always")
            r = qv.saison(USCRN, année=2022)
        self.assertEqual(r.station, "NY_Ithaca_13_E")
        self.assertTrue(any("heure(s) manquante(s)" in a for a in r.avertissements))
        self.assertEqual([str(x.message) for x in w], ["NY_Ithaca_13_E: " + a for a in r.avertissements])
        exiger_vimbo(self)
        dossier = dossier_temporaire(self)
        code, résumé, erreurs = vimbo_season(dossier, "--year", "2022", USCRN[1], station=USCRN[0])
        self.assertEqual(code, 0, erreurs)
        self.assertCommeVimbo(r, dossier, résumé)

    def test_columns_in_memory_take_the_same_options(self):
        s = saison()
        plain = {c: s[c][:72] for c in ("dateHeure", "températureMoyAir", "humiditéRelative", "précipitations")}
        english = {"timestamp": [d + "-05:00" for d in plain["dateHeure"]], "temp": plain["températureMoyAir"],
                   "rh": plain["humiditéRelative"], "Rain (mm)": plain["précipitations"]}
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            self.assertTablesÉgales(qv.saison(english, fuseau="America/New_York"), qv.saison(plain))

    def test_input_faults_are_refused_as_vimbo_refuses_them(self):
        exiger_vimbo(self)
        dossier = dossier_temporaire(self)
        chemin = tableur(dossier, 48)
        fahrenheit = os.path.join(dossier, "fahrenheit.csv")
        with open(fahrenheit, "w", encoding="utf-8") as f:
            f.write("dateHeure,temp\n" + "".join(f"2022-07-01T{h:02}:00,{60 + h}\n" for h in range(12)))
        ambiguës = os.path.join(dossier, "ambigues.csv")
        with open(ambiguës, "w", encoding="utf-8") as f:
            f.write("Date,Temp,RH\n" + "".join(f"01/06/2022 {h:02}:00,{10 + h},80\n" for h in range(12)))
        cas = [
            (chemin, [], {}),  # offsets need the zone
            (chemin, ["--tz", "Mars/Olympus"], {"fuseau": "Mars/Olympus"}),
            (chemin, ["--units", "kelvin"], {"unités": "kelvin"}),
            (chemin, ["--fill-gaps=-1"], {"combler_trous": -1}),
            (chemin, ["--format", "xls"], {"format": "xls"}),
            (chemin, ["--column", "vent=Wind"], {"colonnes": {"vent": "Wind"}}),
            (fahrenheit, [], {}),
            (ambiguës, [], {}),  # day and month not told apart
            (ambiguës, ["--date-format", "DM"], {"format_date": "DM"}),
        ]
        for station, options, kwargs in cas:
            with self.subTest(options=options, station=os.path.basename(station)):
                code, _, erreurs = vimbo_season(os.path.join(dossier, "r"), *options, station=station)
                self.assertEqual(code, 2)
                with self.assertRaises(ValueError) as e:
                    qv.saison(station, **kwargs)
                self.assertEqual(str(e.exception), message_python(erreurs))
        # the order given reads them, as --date-format does (twelve hours may run nothing)
        for ordre in ("DMY", "MDY"):
            with self.subTest(format_date=ordre), warnings.catch_warnings():
                warnings.simplefilter("ignore")
                try:
                    qv.saison(ambiguës, format_date=ordre)
                except ValueError as e:
                    self.assertNotIn("day from the month", str(e))
                    self.assertNotIn("format_date", str(e))

    def test_options_of_the_wrong_kind(self):
        for kwargs in ({"fuseau": 5}, {"unités": 5}, {"colonnes": ["temp"]}, {"combler_trous": "2"},
                       {"format_date": 1}):
            with self.subTest(kwargs=kwargs), self.assertRaises(TypeError):
                qv.saison(SAISON, **kwargs)


if __name__ == "__main__":
    unittest.main()
