# The package qel_vimbo10: the extension _qel_vimbo10 (every registered class, saison(),
# saisons()) under the module's own name, and qel_vimbo10.dask, imported on its own, which runs
# stations and grids on a Dask cluster.
from . import _qel_vimbo10
from ._qel_vimbo10 import *  # noqa: F401,F403
from ._qel_vimbo10 import __doc__, __version__, _colonnes_mesures  # noqa: F401

# The classes are shown, and pickled, as the package's own.
for _nom in ("ErreurVimbo", "MembreInconnu", "Saison", "Titres", "Série", "Objet", "Méthode"):
    getattr(_qel_vimbo10, _nom).__module__ = __name__
del _nom
