"""Many stations and weather grids on Dask.

Stations go to the workers in batches: each task runs qel_vimbo10.saisons() on a batch of
stations (one task per station would cost more than the station) and sends back only their
headline rows. The results are a Dask DataFrame (titres) or, for a grid, an xarray Dataset of
headline variables on the grid's own dimensions (grille).

A worker must have the module, its libraries and the phenology database (the Debian package
that cpack makes installs all of them). A worker that lacks the database would give every
station's BBCH phenology as a failure; the check of this module makes it fail as it starts:

    dask worker SCHEDULER --nworkers 8 --nthreads 1 --preload-nanny qel_vimbo10.dask
    client.register_worker_plugin(qel_vimbo10.dask.VérificationInstallation())   # or préparer(client)

A season holds the GIL only while a station's columns are converted, so threads would work,
but a process per core with one thread each (processes × 1 thread) keeps every core busy
without contention and isolates a worker that dies. Tasks of a fraction of a second gain from the
scheduler sending them all at once (distributed.scheduler.worker-saturation: inf).
"""

import warnings

import dask
import numpy as np

import qel_vimbo10 as qv
from qel_vimbo10 import unites as _unités

# Stations per task: enough that a task's cost on the cluster (a few milliseconds) is small beside
# its stations' (about 3 milliseconds each), few enough that a cluster's cores share the work.
# Measured (bench/dask_stations.py, 4,000 stations on 8 workers): 0.87x a process pool's rate at
# 64, 0.93x at 100 and at 125.
TAILLE_LOT = 100
# Cells per task of a grid, for the same reason; a block holds the hourly columns of its cells
# (a season of 5 variables in float32 is 175 kB a cell).
TAILLE_BLOC = 256

# The share of a worker's memory limit one chunk of the input (all its variables) may take: the
# chunk and the blocks it is cut into are both held while its cells' tasks run, and distributed
# starts moving data to disk at 60 % of the limit and pauses the worker at 80 %.
PART_MÉMOIRE = 0.25

__all__ = ["titres", "grille", "écrire", "encoder", "schéma", "préparer", "vérifier", "VérificationInstallation", "dask_setup",
           "MorceauxMalTaillés", "morceaux_conseillés", "lire_table", "TAILLE_LOT", "TAILLE_BLOC", "PART_MÉMOIRE"]


class MorceauxMalTaillés(UserWarning):
    """The chunks of a grid's input cost time or memory: a chunk splits the time axis (each
    cell's season must first be joined from several chunks), or a chunk would take more than
    PART_MÉMOIRE of a worker's memory limit. The message names the chunks to use."""


# ---- The check a worker makes -------------------------------------------------------------

def vérifier():
    """Imports the module and checks its installation (qel_vimbo10.vérifier_installation()):
    raises ErreurVimbo where a season could not run as it should."""
    return qv.vérifier_installation()


def dask_setup(worker):
    """Start-up of a nanny run with --preload-nanny qel_vimbo10.dask (or of a worker, with
    --preload): a machine that cannot run seasons ends the `dask worker` command with the
    message. With --preload the worker process ends but its nanny starts it again and again;
    checked in the nanny, the command itself stops. (distributed logs an exception of a preload
    and starts all the same: the check ends the process instead.)"""
    try:
        vérifier()
    except qv.ErreurVimbo as e:
        raise SystemExit(f"qel_vimbo10: this worker cannot run seasons: {e}") from e


try:
    from distributed import WorkerPlugin as _PluginDeTravailleur
except ImportError:  # Dask without distributed: local schedulers only
    _PluginDeTravailleur = object


class VérificationInstallation(_PluginDeTravailleur):
    """A worker plugin that checks the installation on every worker, those that join later
    included: client.register_worker_plugin(VérificationInstallation()) raises the error of a
    worker that fails, and a worker that fails leaves the cluster (with its nanny, which would
    otherwise start it again), where it would give every station's phenology as a failure."""

    name = "qel_vimbo10-vérification"

    def setup(self, worker):
        try:
            vérifier()
        except qv.ErreurVimbo:
            if worker is not None:
                worker.loop.add_callback(worker.close, nanny=True, reason="qel_vimbo10-installation")
            raise


def préparer(client):
    """Registers the check with the client's cluster and returns each worker's installation
    ({worker address: vérifier_installation()}); raises the error of a worker that fails."""
    client.register_worker_plugin(VérificationInstallation())
    return client.run(vérifier)


# ---- The memory of a worker process -------------------------------------------------------------

# The heap a worker keeps free before it gives memory back to the system. A dask nanny starts its
# workers with MALLOC_TRIM_THRESHOLD_=65536, so that freed memory goes back at once; a season
# allocates and frees arrays of a few hundred kilobytes, station after station, and so faults in
# the same pages again for every station (a batch took 10 % longer in a worker than in a plain
# process). 64 MiB kept per process serves the next stations and is small beside a worker's
# memory limit.
RÉSERVE_TAS = 64 * 1024 * 1024
_tas_réglé = False


def _régler_tas():
    """Once per process, the allocator's trim threshold set to RÉSERVE_TAS (glibc only)."""
    global _tas_réglé
    if _tas_réglé:
        return
    _tas_réglé = True
    try:
        import ctypes
        M_TRIM_THRESHOLD = -1
        ctypes.CDLL(None).mallopt(M_TRIM_THRESHOLD, RÉSERVE_TAS)
    except (OSError, AttributeError):  # another C library: its own behaviour
        pass


# ---- Stations -------------------------------------------------------------------------------

def _vide(colonnes, options):
    """An empty table of those headlines with those options: checks the options and gives the
    columns' types."""
    return qv.saisons([], titres=colonnes, **options)


def schéma(sources, *, essais=8, **options):
    """The headline columns of the first station among the first `essais` sources that runs
    (locally). [] when none of them runs. titres() and grille() no longer use it: their columns
    come from qel_vimbo10.titres_possibles(), which no station's data changes."""
    for k, s in enumerate(sources):
        if k >= essais:
            break
        t = qv.saisons([s], **options)
        if t["statut"][0] in STATUTS[:2] and t.titres:  # a success, or a failed computation
            return list(t.titres)
    warnings.warn(f"qel_vimbo10.dask: none of the first {essais} stations ran: the table has no headline",
                  stacklevel=2)
    return []


def _cadre(table, indice=None):
    import pandas as pd
    cadre = pd.DataFrame(dict(table))
    if indice is not None:
        cadre["indice"] = indice
        cadre.index = pd.Index(indice, name=None)
    return cadre


def _absolu(source):
    """A station's paths made absolute here, in the client: a worker runs in a folder of its own."""
    import os
    if isinstance(source, (str, bytes)) or isinstance(source, os.PathLike):
        return os.path.abspath(source)
    if isinstance(source, (list, tuple)) and all(isinstance(x, (str, bytes, os.PathLike)) for x in source):
        return type(source)(os.path.abspath(x) for x in source)
    return source


def _empreinte(source):
    """What a task's key must change with besides the path: each file's size and modification
    time (None for a file that cannot be read, and for columns, which Dask tokenizes itself)."""
    import os
    chemins = [source] if isinstance(source, (str, bytes)) else \
        list(source) if isinstance(source, (list, tuple)) and all(isinstance(x, (str, bytes)) for x in source) else []
    r = []
    for c in chemins:
        try:
            é = os.stat(c)
            r.append((é.st_size, é.st_mtime_ns))
        except OSError:
            r.append(None)
    return tuple(r)


def _lot(lot, colonnes, options):
    """One task: a batch of stations, lot = (sources, the position of its first, the files'
    sizes and times, which only make the task's key)."""
    sources, début, _ = lot
    _régler_tas()
    t = qv.saisons(sources, titres=colonnes, **options)
    return _cadre(t, np.arange(début, début + len(sources), dtype=np.int64))


def _partition(sources, partition, taille_lot, colonnes, options):
    """One partition of a bag, in batches of taille_lot."""
    import pandas as pd
    _régler_tas()
    sources = list(sources)
    parts = []
    for i in range(0, len(sources), taille_lot):
        c = _cadre(qv.saisons(sources[i:i + taille_lot], titres=colonnes, **options))
        c["indice"] += i
        parts.append(c)
    cadre = pd.concat(parts, ignore_index=True) if parts else _cadre(_vide(colonnes, options))
    cadre.insert(1, "partition", np.int64(partition))
    return cadre


def _sur_sac(sac, taille_lot, colonnes, options, meta):
    """A Dask DataFrame of one task per partition of the bag, each reading its partition: a
    frame built with from_delayed would add a task of its own per partition."""
    from dask.base import tokenize
    from dask.dataframe.core import new_dd_object
    from dask.highlevelgraph import HighLevelGraph

    nom = "qel-titres-sac-" + tokenize(sac, taille_lot, colonnes, options)
    couche = {(nom, k): (_partition, (sac.name, k), k, taille_lot, colonnes, options)
              for k in range(sac.npartitions)}
    graphe = HighLevelGraph.from_collections(nom, couche, dependencies=[sac])
    return new_dd_object(graphe, nom, meta, [None] * (sac.npartitions + 1))


def titres(sources, taille_lot=TAILLE_LOT, *, titres=None, **options):
    """The headline table of many stations as a Dask DataFrame, one row per station, with the
    columns of qel_vimbo10.saisons() (help(qel_vimbo10.Titres)).

    sources: a sequence of stations (paths of station files or mappings of columns), cut into
        tasks of taille_lot stations, the index being each station's position; or a dask.bag.Bag
        of them, each partition run in batches of taille_lot, with a column "partition" and
        "indice" the position within it.
    titres: the headline names every batch gives; default: every headline a season with these
        options may give (qel_vimbo10.titres_possibles()), so that every partition has the same
        columns whichever stations it holds.
    options: those of qel_vimbo10.saison(), checked here before anything is sent.

    Nothing runs until the frame is computed; a failing station is a row with its status and
    error, never a failed task.
    """
    import dask.bag as db
    import dask.dataframe as dd

    if not isinstance(taille_lot, int) or isinstance(taille_lot, bool) or taille_lot < 1:
        raise ValueError(f"titres(): taille_lot: expected a positive integer, got {taille_lot!r}")
    _vide([], options)
    colonnes = titres
    if isinstance(sources, db.Bag):
        colonnes = list(qv.titres_possibles(**options) if colonnes is None else colonnes)
        meta = _cadre(_vide(colonnes, options))
        meta.insert(1, "partition", np.int64(0))
        return _sur_sac(sources, taille_lot, colonnes, options, meta)

    if isinstance(sources, (str, bytes)) or hasattr(sources, "keys"):
        raise TypeError("titres(): sources: expected a sequence or a bag of stations, got one station")
    sources = [_absolu(s) for s in sources]
    colonnes = list(qv.titres_possibles(**options) if colonnes is None else colonnes)
    meta = _cadre(_vide(colonnes, options), np.arange(0, dtype=np.int64))
    débuts = list(range(0, len(sources), taille_lot))
    if not débuts:
        return dd.from_pandas(meta, npartitions=1)
    # one task per batch, whose key is made of its sources, the files' sizes and times and the
    # options: a file changed gives a new key, a batch unchanged the same one
    lots = [(sources[d:d + taille_lot], d, [_empreinte(s) for s in sources[d:d + taille_lot]]) for d in débuts]
    return dd.from_map(_lot, lots, args=[colonnes, options], meta=meta, divisions=débuts + [len(sources) - 1],
                       label="qel-titres", enforce_metadata=False)


# ---- Grids ----------------------------------------------------------------------------------

# The words of saisons()' column statut, in the module's order: succès, échec_calcul, entrée,
# échec, then sans_données, a grid cell without any value, which is not run.
STATUTS = qv._qel_vimbo10._statuts
SANS_DONNÉES = STATUTS.index("sans_données")
# The error and first warning of a cell, in characters: text of a fixed width writes without
# being computed first. A longer text is cut at a word, with an ellipsis.
LARGEUR_ERREUR = 96


def couper(texte, largeur=LARGEUR_ERREUR):
    """The text in at most `largeur` characters: cut after its last whole word that fits, with
    "…" to say so (mid-word only for a word longer than half the width)."""
    if len(texte) <= largeur:
        return texte
    coupé = texte[:largeur - 1]
    espace = coupé.rfind(" ")
    if espace >= largeur // 2 and not texte[largeur - 1].isspace():
        coupé = coupé[:espace]
    return coupé.rstrip(" ,;:") + "…"


# What a cell's task gives besides its headlines, with the type and meaning of each.
_COMPTES = {
    "heures_manquantes": "hours of the grid's time axis where the cell has no value",
    "heures_remplies": "hours filled by combler_trous (marked E)",
    "non_lancés": "computations that did not run",
    "avertissements": "warnings of the cell (missing hours, computations not run, …)",
}


def _début_tardif(heures, premier, anglais):
    début = str(np.datetime_as_string(heures[premier], unit="m"))
    if anglais:
        return f"first {premier} hour(s) without any value: the cell's data start at {début}"
    return f"{premier} première(s) heure(s) sans valeur : données de la cellule à partir du {début}"


def _bloc(colonnes_entrée, unités, temps, colonnes, options, décalages, *valeurs):
    """One task of a grid: its cells (the last axis of each variable's block) as stations, each
    variable converted to its column's unit (unités: (scale, offset, accumulated) per variable)
    and a dewpoint made relative humidity. An hour where every variable of a cell is missing is
    a missing hour of that cell's station; a cell with no value at all is not run
    (sans_données). décalages: per cell, the hours from the time axis to its local standard
    time (None: none)."""
    _régler_tas()
    n = valeurs[0].shape[-1] if valeurs else 0
    blocs = []  # (cell, time)
    for v, (échelle, décalage, cumul) in zip(valeurs, unités):
        b = np.asarray(v, dtype=np.float64).T
        if cumul:
            b = _unités.désaccumuler(b, axe=1)
        blocs.append(np.ascontiguousarray((b * échelle + décalage).astype(np.float32)))
    colonnes_entrée = list(colonnes_entrée)
    if _unités.ROSÉE in colonnes_entrée:
        k = colonnes_entrée.index(_unités.ROSÉE)
        blocs[k] = _unités.humidité_depuis_rosée(blocs[colonnes_entrée.index("températureMoyAir")], blocs[k])
        colonnes_entrée[k] = "humiditéRelative"
    présent = np.zeros((n, len(temps)), dtype=bool)
    for b in blocs:
        présent |= ~np.isnan(b)
    nombre_présent = présent.sum(axis=1)
    lancées = np.flatnonzero(nombre_présent > 0)
    sources = []
    for i in lancées:
        garder = présent[i]
        entier = bool(garder.all())
        heures = temps if décalages is None else temps + np.timedelta64(int(décalages[i]), "h")
        s = {"dateHeure": heures if entier else heures[garder]}
        for nom, b in zip(colonnes_entrée, blocs):
            s[nom] = b[i] if entier else b[i][garder]
        sources.append(s)
    t = qv.saisons(sources, titres=colonnes, **options)
    anglais = options.get("langue", "fr") in ("en", qv.ANGLAIS)

    dates = [c.endswith((":date", ":fin")) for c in colonnes]
    nombres = np.empty((len(colonnes), n), dtype=np.int64)
    for j, nom in enumerate(colonnes):
        nombres[j] = np.iinfo(np.int64).min if dates[j] else -1
        nombres[j, lancées] = t[nom].view(np.int64)
    statut = np.full(n, SANS_DONNÉES, dtype=np.int8)
    statut[lancées] = [STATUTS.index(x) for x in t["statut"]]
    erreur = np.full(n, "", dtype=f"U{LARGEUR_ERREUR}")
    avertissement = np.full(n, "", dtype=f"U{LARGEUR_ERREUR}")
    comptes = {k: np.zeros(n, dtype=np.int32) for k in _COMPTES}
    comptes["heures_manquantes"][:] = len(temps) - nombre_présent
    for r, i in enumerate(lancées):
        erreur[i] = couper(t["erreur"][r])
        lignes = [x for x in t["avertissements"][r].split("\n") if x]
        premier = int(np.argmax(présent[i]))
        if premier > 0:  # a late start is no gap between rows: said here
            lignes.insert(0, _début_tardif(temps, premier, anglais))
        avertissement[i] = couper(lignes[0]) if lignes else ""
        comptes["avertissements"][i] = len(lignes)
    comptes["heures_remplies"][lancées] = t["heures_remplies"]
    comptes["non_lancés"][lancées] = t["non_lancés"]
    return {"valeurs": nombres, "statut": statut, "erreur": erreur, "avertissement": avertissement, **comptes}


def _décalages(ds, temps, spatiales):
    """Per cell, the whole hours from UTC to its local standard time (int64, on the spatial
    dimensions in order)."""
    import xarray as xr
    zéros = xr.DataArray(np.zeros(tuple(ds.sizes[d] for d in spatiales), dtype=np.int8), dims=spatiales)
    if "utc_offset" in ds:
        if temps in ds["utc_offset"].dims:
            raise ValueError("grille(): utc_offset must not vary in time")
        h = ds["utc_offset"].variable
    else:
        lon = next((ds[c].variable for c in ("lon", "longitude") if c in ds.variables), None)
        if lon is None:
            raise ValueError("grille(): fuseau='UTC' needs each cell's longitude (a coordinate lon or longitude) "
                             "or a variable utc_offset (hours)")
        h = (lon.astype(np.float64) / 15).round()
    h = np.asarray((xr.DataArray(h) + zéros).transpose(*spatiales).values, dtype=np.float64)
    if not np.isfinite(h).all():
        raise ValueError("grille(): fuseau='UTC': a cell has no longitude or utc_offset")
    return h.astype(np.int64)


def _limite_mémoire():
    """The smallest memory limit of the workers of the current distributed client, in bytes;
    None without a client or without a limit."""
    try:
        import distributed
        client = distributed.default_client()
    except (ImportError, ValueError):
        return None
    try:
        limites = [w.get("memory_limit") or 0 for w in client.scheduler_info()["workers"].values()]
    except Exception:  # a client that lost its scheduler: no limit to check against
        return None
    limites = [x for x in limites if x > 0]
    return min(limites) if limites else None


def _octets_par_rangée(ds, variables, temps, spatiales):
    """The bytes of one row of the first spatial dimension over the whole time axis, all
    variables together: what a chunk of that many rows holds."""
    cellules = int(np.prod([ds.sizes[d] for d in spatiales[1:]])) if len(spatiales) > 1 else 1
    return sum(ds.sizes[temps] * cellules * ds[v].dtype.itemsize for v in variables)


def morceaux_conseillés(ds, variables=None, *, temps="time", taille_bloc=TAILLE_BLOC, mémoire_travailleur=None):
    """The chunks grille() runs best on: the whole time axis, whole rows of the spatial
    dimensions after the first, and as many rows of the first as make about taille_bloc cells
    per task, more if PART_MÉMOIRE of the worker's memory limit holds them (mémoire_travailleur,
    in bytes; default: the smallest limit of the current client's workers, None: none). A dict
    for Dataset.chunk()."""
    variables = list(ds.data_vars if variables is None else variables)
    spatiales = [d for d in ds[variables[0]].dims if d != temps]
    r = {temps: -1, **{d: -1 for d in spatiales[1:]}}
    if not spatiales:
        return r
    cellules = int(np.prod([ds.sizes[d] for d in spatiales[1:]])) if len(spatiales) > 1 else 1
    rangées = max(1, taille_bloc // cellules)
    mémoire = _limite_mémoire() if mémoire_travailleur is None else mémoire_travailleur
    par_rangée = _octets_par_rangée(ds, variables, temps, spatiales)
    if mémoire:
        tient = int(mémoire * PART_MÉMOIRE // max(1, par_rangée))
        # whole tasks per chunk where they fit, as few rows as one task's otherwise
        rangées = max(rangées, tient // rangées * rangées) if tient >= rangées else max(1, tient)
    r[spatiales[0]] = min(rangées, ds.sizes[spatiales[0]])
    return r


def _vérifier_morceaux(ds, variables, temps, spatiales, taille_bloc, remorceler, mémoire_travailleur):
    """The input's chunks checked, before anything runs: a warning that names the better chunks
    where a chunk splits the time axis or would exceed PART_MÉMOIRE of a worker's memory; with
    remorceler, the variables so chunked are rechunked once, here, to those chunks. Returns the
    dataset to run on."""
    morcelées = [v for v in variables if ds[v].chunks is not None]
    if not morcelées:
        return ds  # in memory: nothing to cut
    axe = {v: ds[v].dims.index(temps) for v in morcelées}
    coupe_temps = [v for v in morcelées if len(ds[v].chunks[axe[v]]) > 1]
    mémoire = _limite_mémoire() if mémoire_travailleur is None else mémoire_travailleur
    # a task that cuts a chunk into blocks loads that chunk of every variable
    octets = sum(int(np.prod([max(m) for m in ds[v].chunks])) * ds[v].dtype.itemsize for v in morcelées)
    trop_gros = bool(mémoire) and octets > mémoire * PART_MÉMOIRE
    if not coupe_temps and not trop_gros:
        return ds
    conseil = morceaux_conseillés(ds, list(variables), temps=temps, taille_bloc=taille_bloc,
                                  mémoire_travailleur=mémoire)
    if remorceler:
        ds = ds.copy()
        for v in morcelées:
            ds[v] = ds[v].chunk({d: conseil.get(d, -1) for d in ds[v].dims})
        return ds
    raisons = []
    if coupe_temps:
        raisons.append(f"the chunks of {', '.join(map(repr, coupe_temps))} split the time axis "
                       f"({len(ds[coupe_temps[0]].chunks[axe[coupe_temps[0]]])} chunks along {temps!r}): "
                       "each block of cells is first joined from all of them")
    if trop_gros:
        raisons.append(f"a chunk of all the variables holds {octets / 2**20:.1f} MiB, more than "
                       f"{PART_MÉMOIRE:.0%} ({mémoire * PART_MÉMOIRE / 2**20:.1f} MiB) of a worker's memory "
                       f"limit of {mémoire / 2**20:.1f} MiB")
    warnings.warn(f"qel_vimbo10.dask.grille(): {'; '.join(raisons)}; better chunks: {conseil} "
                  "(ds.chunk(…) before, or remorceler=True to have them made once here)",
                  MorceauxMalTaillés, stacklevel=3)
    return ds


def grille(ds, *, variables=None, temps="time", taille_bloc=TAILLE_BLOC, titres=None, remorceler=False,
           mémoire_travailleur=None, **options):
    """Runs every cell of a grid of hourly weather as a station and returns the headlines on the
    grid, as an xarray.Dataset whose variables are Dask arrays: nothing runs until they are
    computed, persisted or written (écrire()).

    ds: an xarray.Dataset of hourly variables on (temps, …): (time, y, x), (time, cell) or any
        other spatial dimensions after the time.
    variables: {variable of ds: station column} (températureMoyAir, humiditéRelative, …);
        default: the variables named as station columns. The time coordinate is dateHeure.
    taille_bloc: cells per task.
    remorceler: a product chunked along the time axis (daily files, say), or in chunks too
        large for a worker, is rechunked once to morceaux_conseillés() before it runs; without
        it such chunks give a MorceauxMalTaillés warning naming those chunks.
    mémoire_travailleur: a worker's memory limit in bytes for that check (default: the smallest
        of the current distributed client's workers; none without a client).
    titres: the headline names (default: qel_vimbo10.titres_possibles() of these options, the
        same whichever cells run first).
    options: those of qel_vimbo10.saison(), the same for every cell.

    The Dataset has, on the grid's spatial dimensions:
        dates (titre_date, …): datetime64, the date of each stage (and window end) headline,
            NaT when not reached or without value;
        nombres (titre_nombre, …): int64, the days per band and periods per severity, −1
            without value;
        statut (…): int8, the index of the cell's status in STATUTS (0 succès, 1 échec_calcul,
            2 entrée, 3 échec, 4 sans_données: no value at all, not run); erreur (…): str, as
            in saisons(); avertissement (…): the first of the cell's warnings (a late start,
            missing hours, a computation not run); both cut at a word to LARGEUR_ERREUR
            characters with "…";
        heures_manquantes, heures_remplies, non_lancés, avertissements (…): int32, the hours
            of the time axis where every variable of the cell is missing (such an hour is a
            missing hour of its station), the hours combler_trous filled, the computations not
            run and the cell's warnings;
    the coordinates titre_date and titre_nombre hold the headline names, and every coordinate
    of ds but the time is kept. écrire() writes it to Zarr or NetCDF in one computation.
    """
    import dask.array as da
    import xarray as xr

    if temps not in ds.dims:
        raise ValueError(f"grille(): the dataset has no dimension {temps!r} (temps=)")
    if variables is None:
        variables = {v: v for v in ds.data_vars if v in qv._colonnes_mesures}
    variables = dict(variables)
    if not variables:
        raise ValueError("grille(): no variable named as a station column; give variables={name: column}")
    for v in variables:
        if v not in ds.data_vars:
            raise ValueError(f"grille(): the dataset has no variable {v!r}")
    # each variable's column and unit: its own units attribute, or the one given with the column
    unités, noms_colonnes = [], []
    for v, c in variables.items():
        colonne, unité = (c, ds[v].attrs.get("units")) if isinstance(c, str) else tuple(c)
        unités.append(_unités.lire_unité(colonne, unité, f"grille(): variable {v!r}", v))
        noms_colonnes.append(colonne)
    if _unités.ROSÉE in noms_colonnes and "humiditéRelative" in noms_colonnes:
        raise ValueError("grille(): both a dewpoint and humiditéRelative: map one of them")
    if _unités.ROSÉE in noms_colonnes and "températureMoyAir" not in noms_colonnes:
        raise ValueError("grille(): the dewpoint makes relative humidity with températureMoyAir, which is not mapped")
    if len(set(noms_colonnes)) != len(noms_colonnes):
        raise ValueError(f"grille(): two variables mapped to one column: {noms_colonnes}")
    spatiales = [d for d in ds[next(iter(variables))].dims if d != temps]
    for v in variables:
        if set(ds[v].dims) != {temps, *spatiales}:
            raise ValueError(f"grille(): {v!r} is on {ds[v].dims}, not on ({temps}, {', '.join(spatiales)})")
    forme = tuple(ds.sizes[d] for d in spatiales)
    n = int(np.prod(forme)) if forme else 1
    if not isinstance(taille_bloc, int) or isinstance(taille_bloc, bool) or taille_bloc < 1:
        raise ValueError(f"grille(): taille_bloc: expected a positive integer, got {taille_bloc!r}")
    ds = _vérifier_morceaux(ds, list(variables), temps, spatiales, taille_bloc, remorceler, mémoire_travailleur)
    heures = np.asarray(ds[temps].values)
    options = dict(options)
    décalages = None
    if options.get("fuseau") == "UTC":
        # the hours are UTC: each cell goes to its local standard time, from a utc_offset
        # variable (hours) or from its longitude (15° an hour)
        options.pop("fuseau")
        décalages = _décalages(ds, temps, spatiales)
    _vide([], options)

    # each variable as (time, cell), one block of cells per task; a block holds whole rows of the
    # first spatial dimension, so that the headlines go back on the grid in chunks of one size
    rangée = int(np.prod(forme[1:])) if len(forme) > 1 else 1
    taille_bloc = max(1, taille_bloc // rangée) * rangée
    tableaux = []
    for v in variables:
        a = da.asarray(ds[v].transpose(temps, *spatiales).data)
        a = a.reshape((a.shape[0], n)).rechunk({0: -1, 1: taille_bloc})
        tableaux.append(a)
    morceaux = tableaux[0].chunks[1]
    colonnes = list(qv.titres_possibles(**options) if titres is None else titres)
    est_date = [c.endswith((":date", ":fin")) for c in colonnes]

    blocs = [a.to_delayed()[0] for a in tableaux]
    heures = dask.delayed(heures, pure=True)  # one copy in the graph, not one per task
    parts_décalages = [None] * len(morceaux)
    if décalages is not None:
        débuts = np.cumsum((0,) + morceaux)
        parts_décalages = [décalages.reshape(n)[débuts[k]:débuts[k + 1]] for k in range(len(morceaux))]
    résultats = [dask.delayed(_bloc, pure=True)(noms_colonnes, unités, heures, colonnes, options,
                                                parts_décalages[k], *[b[k] for b in blocs])
                 for k in range(len(morceaux))]

    def assembler(clé, forme_bloc, dtype):
        parties = [da.from_delayed(dask.delayed(dict.__getitem__)(r, clé), shape=forme_bloc(m), dtype=dtype)
                   for r, m in zip(résultats, morceaux)]
        return da.concatenate(parties, axis=-1)

    valeurs = assembler("valeurs", lambda m: (len(colonnes), m), np.int64)
    iv = [j for j, d in enumerate(est_date) if d]
    inb = [j for j, d in enumerate(est_date) if not d]
    dates = valeurs[iv].view("datetime64[s]").astype("datetime64[ns]").reshape((len(iv),) + forme)
    nombres = valeurs[inb].reshape((len(inb),) + forme)
    texte = np.dtype(f"U{LARGEUR_ERREUR}")
    par_cellule = {
        "statut": (assembler("statut", lambda m: (m,), np.int8),
                   {"flag_values": np.arange(len(STATUTS), dtype=np.int8), "flag_meanings": " ".join(STATUTS)}),
        "erreur": (assembler("erreur", lambda m: (m,), texte), {}),
        "avertissement": (assembler("avertissement", lambda m: (m,), texte), {}),
        **{k: (assembler(k, lambda m: (m,), np.int32), {"long_name": sens}) for k, sens in _COMPTES.items()},
    }

    # the grid's map projection: the variable its inputs name in grid_mapping (CF), or "crs"
    projection = next((ds[v].attrs["grid_mapping"] for v in variables if "grid_mapping" in ds[v].attrs), None)
    if projection is None and "crs" in ds.variables:
        projection = "crs"
    if projection is not None and projection not in ds.variables:
        projection = None
    coords = {k: c for k, c in ds.coords.items() if temps not in c.dims}
    if projection is not None and projection not in coords:
        coords[projection] = ds[projection].variable
    coords["titre_date"] = ("titre_date", [colonnes[j] for j in iv])
    coords["titre_nombre"] = ("titre_nombre", [colonnes[j] for j in inb])
    r = xr.Dataset(
        {
            "dates": (("titre_date", *spatiales), dates),
            "nombres": (("titre_nombre", *spatiales), nombres),
            **{k: (tuple(spatiales), a.reshape(forme), attrs) for k, (a, attrs) in par_cellule.items()},
        },
        coords=coords,
        attrs={**ds.attrs, "Conventions": "CF-1.8",
               "source": f"qel_vimbo10 {qv.__version__} headlines"
                         + (f"; from {ds.attrs['source']}" if "source" in ds.attrs else "")},
    )
    r["dates"].attrs.update(long_name="date of each stage headline (titre_date)")
    r["nombres"].attrs.update(long_name="days per band or periods per severity (titre_nombre)", units="1")
    r["nombres"].encoding["_FillValue"] = np.int64(-1)
    r["statut"].attrs.update(long_name="status of the cell's season",
                             flag_meanings=" ".join(_ascii(x) for x in STATUTS))
    r["erreur"].attrs["long_name"] = "why the cell has no headline, or which computations failed"
    r["avertissement"].attrs["long_name"] = "first warning of the cell"
    for k in _COMPTES:
        r[k].attrs["units"] = "1"
    if projection is not None:
        for v in r.data_vars:
            r[v].attrs["grid_mapping"] = projection
    r["dates"].encoding.update(_CODAGE_DATES)
    return r


def _ascii(texte):
    """The text with its accents taken off (sans_données: sans_donnees), for attributes that CF
    wants in ASCII."""
    import unicodedata
    return "".join(c for c in unicodedata.normalize("NFKD", texte) if not unicodedata.combining(c))


def _nom_variable(titre):
    """A NetCDF variable name of a headline: ASCII letters, digits and _."""
    import re
    return re.sub(r"_+", "_", re.sub(r"[^A-Za-z0-9]", "_", _ascii(titre))).strip("_")


_CODAGE_DATES = {"units": "seconds since 1970-01-01", "calendar": "proleptic_gregorian"}
_NAT = np.iinfo(np.int64).min


def encoder(ds, par_titre=False):
    """The headline grid as it is written: the dates as int64 seconds since 1970 with their CF
    units (NaT as the fill value), which xarray reads back as datetime64. Written so, a grid is
    computed once; xarray itself would compute its dates first to encode them.

    par_titre: one variable per headline (its name made ASCII, the headline as its long_name)
    instead of dates and nombres along a dimension of names, as GIS tools read a grid best."""
    import dask.array as da

    r = ds.copy()
    if par_titre:
        for tableau, dim in (("dates", "titre_date"), ("nombres", "titre_nombre")):
            if tableau not in r:
                continue
            for titre in r[dim].values:
                v = r[tableau].sel({dim: titre}, drop=True)
                v.attrs = {k: x for k, x in r[tableau].attrs.items() if k != "long_name"}
                v.attrs["long_name"] = str(titre)
                v.encoding = dict(r[tableau].encoding)
                r[_nom_variable(str(titre))] = v
            r = r.drop_vars([tableau, dim])
    for nom in [v for v in r.data_vars if r[v].dtype.kind == "M"]:
        ns = r[nom].data
        ns = ns.view("int64") if isinstance(ns, da.Array) else ns.astype("datetime64[ns]").view("int64")
        secondes = da.where(ns == _NAT, _NAT, ns // 1_000_000_000) if isinstance(ns, da.Array) else \
            np.where(ns == _NAT, _NAT, ns // 1_000_000_000)
        r[nom] = (r[nom].dims, secondes, dict(r[nom].attrs, **_CODAGE_DATES))
        r[nom].encoding = {"_FillValue": _NAT, "dtype": "int64"}
    return r


def écrire(ds, chemin, *, par_titre=False, **arguments):
    """Writes a headline grid, or a station table, in one computation.

    A grid (grille()): Zarr for a path ending in .zarr, NetCDF otherwise; arguments go to
    to_zarr or to_netcdf. xarray.open_dataset / open_zarr read it back with its dates as
    datetime64.

    A station table (titres(), a pandas DataFrame of one, or the table of
    qel_vimbo10.saisons()): a Zarr store (the path must end in .zarr), one array per column
    along the dimension "ligne", the texts whole (variable-length UTF-8), the dates as
    datetime64[s], the columns' order kept; a Dask frame's partitions are written by the workers
    that compute them. lire_table() reads it back as a pandas DataFrame, xarray.open_zarr as a
    Dataset. arguments: chunk= rows per chunk (default: the frame's first partition's, or 4096),
    mode= "w" (default: replaces a store this module wrote, never anything else) or "w-"
    (refuses any existing path)."""
    if _est_table(ds):
        return _écrire_table(ds, chemin, **arguments)
    e = encoder(ds, par_titre)
    if str(chemin).rstrip("/").endswith(".zarr"):
        return e.to_zarr(chemin, **{"mode": "w", **arguments})
    return e.to_netcdf(chemin, **arguments)


def _est_table(objet):
    import pandas as pd
    if isinstance(objet, (pd.DataFrame, qv.Titres)):
        return True
    try:
        import dask.dataframe as dd
    except ImportError:  # pragma: no cover - dask.dataframe comes with pandas
        return False
    return isinstance(objet, dd.DataFrame)


def _longueurs(cadre):
    """The rows of each partition of a Dask frame: from its divisions where they are the row
    positions (titres() of a sequence), computed otherwise (a bag's partitions)."""
    d = cadre.divisions
    if cadre.known_divisions and d[0] == 0 and all(isinstance(x, (int, np.integer)) for x in d):
        longueurs = [int(b - a) for a, b in zip(d[:-1], d[1:])]
        longueurs[-1] += 1  # the last division is the last row's position
        return longueurs
    return None


def _écrire_table(table, chemin, *, chunk=None, mode="w"):
    import os

    import dask.array as da
    import dask.dataframe as dd
    import numcodecs
    import pandas as pd
    import zarr

    if not str(chemin).rstrip("/").endswith(".zarr"):
        raise ValueError(f"écrire(): a station table is written to Zarr (a path ending in .zarr), not {chemin!r}")
    if mode not in ("w", "w-"):
        raise ValueError(f"écrire(): mode: expected 'w' or 'w-', got {mode!r}")
    if isinstance(table, qv.Titres):
        table = _cadre(table)
    if isinstance(table, pd.DataFrame):
        table = dd.from_pandas(table.reset_index(drop=True), npartitions=1)
    longueurs = _longueurs(table)
    if longueurs is None:
        # a bag's partitions: their lengths are only known once computed, so the frame is
        # computed (and held by the workers) once, then written
        table = table.persist()
        longueurs = [int(x) for x in table.map_partitions(len).compute()]
    n = sum(longueurs)
    if chunk is None:
        chunk = longueurs[0] if longueurs and longueurs[0] > 0 else 4096
    if not isinstance(chunk, int) or isinstance(chunk, bool) or chunk < 1:
        raise ValueError(f"écrire(): chunk: expected a positive integer, got {chunk!r}")
    if os.path.lexists(chemin):
        # replaced only if it is a table or grid this module wrote: a folder of anything else is
        # left as it is
        if mode == "w-":
            raise FileExistsError(f"écrire(): {chemin} exists (mode='w-')")
        try:
            à_nous = str(zarr.open_group(str(chemin), mode="r").attrs.get("source", "")).startswith("qel_vimbo10")
        except Exception:
            à_nous = False
        if not à_nous:
            raise FileExistsError(f"écrire(): {chemin} exists and is not a Zarr store written by qel_vimbo10: "
                                  "not replaced")
    groupe = zarr.open_group(str(chemin), mode=mode)
    groupe.attrs.update({"colonnes": list(table.columns), "source": f"qel_vimbo10 {qv.__version__} station table"})
    sources, cibles = [], []
    for nom in table.columns:
        colonne = table[nom]
        texte = colonne.dtype == object
        dtype = object if texte else np.dtype("datetime64[s]") if colonne.dtype.kind == "M" else colonne.dtype
        a = colonne.to_dask_array(lengths=longueurs)
        if colonne.dtype.kind == "M":
            a = a.astype("datetime64[s]")
        cible = groupe.create_dataset(nom, shape=(n,), chunks=(chunk,), dtype=dtype, overwrite=True,
                                      object_codec=numcodecs.VLenUTF8() if texte else None,
                                      fill_value=None if texte or colonne.dtype.kind == "M" else 0)
        cible.attrs["_ARRAY_DIMENSIONS"] = ["ligne"]  # xarray's name of the dimension
        sources.append(a.rechunk(chunk) if n else a)
        cibles.append(cible)
    if n:
        # every column of a partition from its one task, each chunk written by one worker
        da.store(sources, cibles, lock=False)
    zarr.consolidate_metadata(str(chemin))
    return None


def lire_table(chemin):
    """A station table written by écrire() as a pandas DataFrame, its columns in their order."""
    import pandas as pd
    import zarr
    groupe = zarr.open_group(str(chemin), mode="r")
    return pd.DataFrame({nom: groupe[nom][:] for nom in groupe.attrs["colonnes"]})
