"""Units of weather products, converted to those of the station columns.

A station column holds temperatures in °C, humidity in %, precipitation in mm per hour and
solar radiation as the hour's mean W m⁻². Gridded products give the same quantities in other
units (kelvin, fractions, metres or kg m⁻² s⁻¹ of water, J m⁻² per step) and sometimes
accumulated from the start of a forecast: each is converted here or refused, naming the
variable and its unit, never taken as it comes.

A unit is declared as the CF attribute "units" says it ("K", "degC", "kg m-2 s-1", "m",
"1", "%", "W m-2", "J m-2", …), and a column may be declared accumulated ("… cumul"), its
hourly values then being the differences between successive hours (a value lower than the one
before starts a new accumulation).
"""

import numpy as np

__all__ = ["convertir", "lire_unité", "désaccumuler", "UNITÉS_DÉCLARABLES", "humidité_depuis_rosée", "ROSÉE", "TEMPÉRATURES"]

TEMPÉRATURES = ("températureMoyAir", "températureMaxAir", "températureMinAir", "températureSol5cm")
# The dewpoint is no station column: with the air temperature it makes humiditéRelative.
ROSÉE = "pointDeRosée"


def _clé(unité):
    """A unit's spelling made comparable: no spaces, powers written without ** or ^."""
    u = str(unité).strip().lower().replace("**", "").replace("^", "").replace("·", " ").replace("⁻¹", "-1")
    u = u.replace("⁻²", "-2").replace("²", "2")
    return " ".join(u.split())


# (quantity kind, unit spelling) -> (scale, offset, per second), station value = value × scale + offset;
# a flux per second becomes the hour's amount.
_CELSIUS = {"degc": (1, 0), "°c": (1, 0), "c": (1, 0), "celsius": (1, 0), "deg_c": (1, 0),
            "degree_celsius": (1, 0), "degrees_celsius": (1, 0), "k": (1, -273.15), "kelvin": (1, -273.15),
            "degf": (5 / 9, -32 * 5 / 9), "°f": (5 / 9, -32 * 5 / 9), "f": (5 / 9, -32 * 5 / 9),
            "fahrenheit": (5 / 9, -32 * 5 / 9), "deg_f": (5 / 9, -32 * 5 / 9),
            "degrees_fahrenheit": (5 / 9, -32 * 5 / 9)}
_PLUIE = {"mm": (1, 0), "kg m-2": (1, 0), "kg/m2": (1, 0), "mm/h": (1, 0), "mm h-1": (1, 0), "mm/hr": (1, 0),
          "m": (1000, 0), "kg m-2 s-1": (3600, 0), "kg/m2/s": (3600, 0), "mm s-1": (3600, 0), "mm/s": (3600, 0),
          "in": (25.4, 0), "inch": (25.4, 0), "inches": (25.4, 0)}
_HUMIDITÉ = {"%": (1, 0), "percent": (1, 0), "1": (100, 0), "fraction": (100, 0), "0-1": (100, 0)}
_RAYONNEMENT = {"w m-2": (1, 0), "w/m2": (1, 0), "j m-2": (1 / 3600, 0), "j/m2": (1 / 3600, 0)}
_SANS_UNITÉ = {"1": (1, 0), "hhmm": (1, 0), "": (1, 0)}
_TABLES = {**{t: _CELSIUS for t in TEMPÉRATURES}, ROSÉE: _CELSIUS, "précipitations": _PLUIE,
           "humiditéRelative": _HUMIDITÉ, "radiationSolaire": _RAYONNEMENT, "débutPluieHeureMinute": _SANS_UNITÉ}


def lire_unité(colonne, unité, quoi, variable=None):
    """(scale, offset, accumulated) of a declared unit for a column; ValueError naming `quoi`
    (the variable) and the unit when it is none the column takes."""
    if colonne not in _TABLES:
        raise ValueError(f"{quoi}: {colonne!r} is no station column (nor {ROSÉE!r})")
    if unité is None:
        if colonne == "débutPluieHeureMinute":
            return 1, 0, False
        raise ValueError(f"{quoi}: no units attribute; map it with its unit, "
                         f"variables={{{variable or colonne!r}: ({colonne!r}, 'UNIT')}}")
    clé = _clé(unité)
    cumul = clé.endswith(" cumul")
    if cumul:
        clé = clé[:-len(" cumul")]
    table = _TABLES[colonne]
    if clé not in table:
        connues = ", ".join(sorted({k for k in table if k}))
        raise ValueError(f"{quoi}: the unit {unité!r} is not one {colonne} can be converted from ({connues})")
    échelle, décalage = table[clé]
    return échelle, décalage, cumul


def désaccumuler(valeurs, axe=0):
    """Hourly amounts of values accumulated along `axe`: the difference with the hour before, the
    value itself where it went down (a new accumulation starts)."""
    v = np.asarray(valeurs)
    avant = np.concatenate([np.zeros_like(np.take(v, [0], axis=axe)), np.take(v, range(v.shape[axe] - 1), axis=axe)],
                           axis=axe)
    d = v - avant
    return np.where(d < 0, v, d)


def convertir(colonne, valeurs, unité, quoi="column", axe=0):
    """The values of a column in the station's unit, as float32 (NaN stays NaN)."""
    échelle, décalage, cumul = lire_unité(colonne, unité, quoi)
    v = np.asarray(valeurs, dtype=np.float64)
    if cumul:
        v = désaccumuler(v, axe)
    if échelle != 1 or décalage != 0:
        v = v * échelle + décalage
    return v.astype(np.float32)


def humidité_depuis_rosée(température, rosée):
    """Relative humidity (%) from the air temperature and the dewpoint (°C), by the Magnus
    formula with the coefficients of Alduchov and Eskridge (1996, J. Appl. Meteor. 35, 601–609),
    capped at 100 %."""
    t = np.asarray(température, dtype=np.float64)
    d = np.asarray(rosée, dtype=np.float64)
    hr = 100 * np.exp(17.625 * d / (243.04 + d) - 17.625 * t / (243.04 + t))
    return np.minimum(hr, 100).astype(np.float32)


# The columns of a station that take a declared unit.
UNITÉS_DÉCLARABLES = frozenset(_TABLES)
