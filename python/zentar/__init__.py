"""zentar: modelling and simulation of physical systems."""

from zentar import _zentar
from zentar._zentar import *  # noqa: F401,F403
from zentar._zentar import __all__, __version__  # noqa: F401
